#pragma once

// The application as a user meets it in a test: started through its own start-up code, its
// windows found as they open, the event loop turning while a test waits.
#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/tpxapplication.h"
#include "webpreview/widgets/webpreviewinstall.h"
#include "testwatchdog.h"
#include "waituntil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QAbstractButton>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace RunningApp {

using ::waitUntil;

// Starts the application with these command-line files, runs `steps` once it is ready and
// quits it the normal way unless the steps ended it themselves; answers the exit status.
inline int runApplication(const QStringList &arguments, const std::function<void(ApplicationDelegate &)> &steps)
{
    auto &app = *static_cast<TPXApplication *>(QCoreApplication::instance());
    ApplicationDelegate delegate(app);
    delegate.setWebPreview(WebPreviewInstall::attach);
    ApplicationDelegate::Options options;
    options.arguments = arguments;
    // Questions are answered headless with their first button.
    options.automation = true;
    bool ran = false;
    std::optional<TestWatchdog::Bound> quitting;
    QObject::connect(&delegate, &ApplicationDelegate::startupDone, &delegate, [&] {
        QTimer::singleShot(0, &delegate, [&] {
            ran = true;
            steps(delegate);
            quitting.emplace(TestWatchdog::kQuitSeconds, "the application to end after its quit");
            if (!delegate.isQuitting())
                delegate.requestQuit();
        });
    });
    // A bound against a start-up that hangs, so that the run ends with a failure.
    QTimer::singleShot(120000, &delegate, [&] {
        if (!ran) {
            ADD_FAILURE() << "the start-up did not end";
            QCoreApplication::exit(1);
        }
    });
    const int status = delegate.run(options);
    quitting.reset();
    EXPECT_TRUE(ran) << "the start-up never ended";
    return status;
}

inline int runApplication(const std::function<void(ApplicationDelegate &)> &steps)
{
    return runApplication({}, steps);
}

// Starts the application as at a user's first start: the setup assistant comes before the
// library, and questions are asked in the application's own message boxes. `steps` run once
// the assistant shows; they end the application (the assistant's quit), else it is ended
// here and the run fails. Answers the exit status.
inline int runFirstStart(const std::function<void(ApplicationDelegate &)> &steps)
{
    auto &app = *static_cast<TPXApplication *>(QCoreApplication::instance());
    ApplicationDelegate delegate(app);
    ApplicationDelegate::Options options;
    bool ran = false;
    std::optional<TestWatchdog::Bound> quitting;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &delegate, [&] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (!ran && window->inherits("SetupAssistantWindow") && window->isVisible()) {
                ran = true;
                poll.stop();
                QTimer::singleShot(0, &delegate, [&] {
                    steps(delegate);
                    quitting.emplace(TestWatchdog::kQuitSeconds, "the application to end after its quit");
                    QTimer::singleShot(2000, &delegate, [] {
                        ADD_FAILURE() << "the steps did not end the application";
                        QCoreApplication::exit(1);
                    });
                });
            }
    });
    poll.start(20);
    QTimer::singleShot(120000, &delegate, [&] {
        if (!ran) {
            ADD_FAILURE() << "the setup assistant did not show";
            QCoreApplication::exit(1);
        }
    });
    const int status = delegate.run(options);
    quitting.reset();
    EXPECT_TRUE(ran) << "the setup assistant never showed";
    return status;
}

// Answers the next message box of the application with the button of that text, once it
// shows; its text goes to `shown`. Call before the step that opens it: the box waits in an
// event loop of its own.
inline void answerNextMessageBox(const QString &button, QString *shown = nullptr)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [button, shown] {
        QMessageBox *box = nullptr;
        if (!waitUntil([&] { return (box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())); })) {
            ADD_FAILURE() << "no message box showed for " << button.toStdString();
            return;
        }
        if (shown)
            *shown = box->text() + QLatin1Char('\n') + box->informativeText();
        for (QAbstractButton *candidate : box->buttons())
            if (candidate->text() == button) {
                QTest::mouseClick(candidate, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "the message box has no button " << button.toStdString();
        box->reject();
    });
}

// The visible widget of this object name, a window or inside one, once it shows.
template<typename T> T *waitForWidget(const char *name)
{
    T *found = nullptr;
    waitUntil([&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String(name) && (found = qobject_cast<T *>(window)))
                return window->isVisible();
            if ((found = window->findChild<T *>(QLatin1String(name))) && found->isVisible())
                return true;
        }
        found = nullptr;
        return false;
    });
    return found;
}

// Waits while the library engine works (an import, an activation), the events turning.
inline void waitForEngine()
{
    QElapsedTimer timer;
    timer.start();
    do
        QTest::qWait(20);
    while (FontController::sharedController().isWorking() && timer.elapsed() < 60000);
    QTest::qWait(50);
}

// The logical column of a font list that shows the identifier.
inline int columnOf(QAbstractItemView *view, const QString &identifier)
{
    QAbstractItemModel *model = view->model();
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal, LibraryController::IdentifierRole).toString() == identifier)
            return column;
    return -1;
}

// What another program sees: the PostScript names of our test faces that fontconfig lists,
// asked in a process of its own with the test's HOME and fontconfig setting.
inline QStringList fontconfigFaces()
{
    QProcess process;
    process.start(QStringLiteral("fc-list"),
                  {QStringLiteral(":"), QStringLiteral("--format"), QStringLiteral("%{postscriptname}\n")});
    EXPECT_TRUE(process.waitForFinished(60000));
    QStringList names =
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.removeIf([](const QString &name) { return !name.startsWith(QLatin1String("Typarium")); });
    names.removeDuplicates();
    names.sort();
    return names;
}

} // namespace RunningApp
