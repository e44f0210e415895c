#include "additions/easylock.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace easylockinput_test {

// The main thread's wait keeps the user's clicks and keys (sent as the window system sends
// them, to the window) from the windows that were open when it began, and lets a window opened during the wait (a question the awaited work
// asks) be answered.
TEST(EasyLock, MainThreadWaitHoldsInputFromTheOpenWindowsOnly)
{
    QPushButton main(QStringLiteral("Main"));
    main.resize(200, 80);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    int mainClicks = 0;
    QObject::connect(&main, &QPushButton::clicked, [&] { ++mainClicks; });

    std::unique_ptr<QPushButton> question;
    int questionClicks = 0;
    auto lock = EasyLock::lockedLock();
    int mainClicksAtOpen = -1;
    QTimer::singleShot(20, &main, [&] {
        QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, main.rect().center());
        QTest::keyClick(main.windowHandle(), Qt::Key_Space);
        mainClicksAtOpen = mainClicks;
        // The question is a window of the protected one, as the application parents it.
        question = std::make_unique<QPushButton>(QStringLiteral("Answer"), &main);
        question->setWindowFlag(Qt::Window);
        question->resize(200, 80);
        question->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(question.get()));
        QObject::connect(question.get(), &QPushButton::clicked, [&] {
            ++questionClicks;
            if (questionClicks == 2)
                lock->unlock();
        });
        QTest::mouseClick(question->windowHandle(), Qt::LeftButton, {}, question->rect().center());
        question->setFocus();
        QTest::keyClick(question->windowHandle(), Qt::Key_Space);
    });
    // Unlocked only by the question's second answer; a guard ends a wait that never would.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { lock->unlock(); });
    guard.start(20000);
    lock->waitWhileLocked();
    EXPECT_EQ(mainClicksAtOpen, 0);
    EXPECT_EQ(questionClicks, 2) << "the question was answered by a click and a key";
    EXPECT_EQ(mainClicks, 0);

    // After the wait the window takes input again.
    QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, main.rect().center());
    EXPECT_EQ(mainClicks, 1);
}

} // namespace easylockinput_test
