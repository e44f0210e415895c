// The question for an unexpected exception.
#include "testenv.h"

#include "library/prompt.h"
#include "shell/errorreports.h"
#include "shell/exceptionhandler.h"

#include <gtest/gtest.h>

#include <functional>

namespace exceptionhandler_test {

namespace {

// Records the questions and answers with a chosen button.
class RecordingPrompt : public Prompt
{
public:
    int alert(const QString &title, const QString &message, const QStringList &buttons,
              Style) override
    {
        titles.append(title);
        messages.append(message);
        lastButtons = buttons;
        if (duringAlert)
            duringAlert();
        return 1; // "Continue"
    }
    QStringList titles;
    QStringList messages;
    QStringList lastButtons;
    std::function<void()> duringAlert;
};

} // namespace

TEST(ExceptionHandler, OneQuestionAtATimeWithTheReasonShownAsItStands)
{
    RecordingPrompt prompt;
    Prompt::setCurrent(&prompt);
    ExceptionHandler handler;

    handler.handleException(QStringLiteral("NSRangeException"),
                            QStringLiteral("*** -[__NSArrayM objectAtIndex:]: index 9 beyond bounds"));
    EXPECT_TRUE(prompt.titles.isEmpty());

    // A second exception while the question is open passes silently.
    prompt.duringAlert = [&handler] {
        EXPECT_TRUE(handler.handlingExceptionAlready());
        handler.handleException(QStringLiteral("std::runtime_error"), QStringLiteral("second"));
    };
    handler.handleException(QStringLiteral("std::runtime_error"), QStringLiteral("100% %1 broken"));
    ASSERT_EQ(prompt.titles, QStringList{QStringLiteral("Bug Discovered")});
    EXPECT_TRUE(prompt.messages.first().startsWith(QStringLiteral("100% %1 broken\n\n")));
    EXPECT_EQ(prompt.lastButtons, (QStringList{QStringLiteral("Submit Report..."),
                                               QStringLiteral("Continue"),
                                               QStringLiteral("Restart")}));
    // After "Continue" the next one asks again.
    prompt.duringAlert = nullptr;
    handler.handleException(QStringLiteral("std::runtime_error"), QStringLiteral("third"));
    EXPECT_EQ(prompt.titles.size(), 2);
    EXPECT_FALSE(handler.handlingExceptionAlready());
    // Answered reports are kept but not offered at the next start.
    EXPECT_TRUE(ErrorReports::pendingReports().isEmpty())
        << ErrorReports::pendingReports().join(QLatin1Char(' ')).toStdString();
    Prompt::setCurrent(nullptr);
}

} // namespace exceptionhandler_test
