// The global hot key on a real X server: a private Xvfb, the combination pressed there by
// xdotool. The test runs itself again on that display (this process draws offscreen).
#include "privatexserver.h"
#include "shell/preferencescontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace globalhotkey_test {

TEST(GlobalHotKey, CombinationPressedAnywhereOnX11BringsTheApplicationForward)
{
    // The child process started further down comes in here, because its environment selects xcb.
    // This branch returns before the launching part, which keeps the child from starting a child
    // of its own.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        PreferencesController controller;
        QSignalSpy pressed(&controller, &PreferencesController::hotKeyPressed);
        PreferencesController::setHotKeyText("Ctrl+Alt+F");
        ASSERT_TRUE(controller.initHotKey());
        const auto press = [](const char *keys) {
            // Blocks until xdotool has exited, so the presses arrive in the order written.
            QProcess::execute("xdotool", {"key", QString::fromLatin1(keys)});
        };
        press("ctrl+alt+f");
        EXPECT_TRUE(pressed.wait(30000));
        press("ctrl+f"); // other modifiers: not ours
        press("ctrl+alt+g");
        // A wrong signal would arrive through the event loop, so it gets 300 ms to show up before
        // the count is compared.
        QTest::qWait(300);
        EXPECT_EQ(pressed.count(), 1);

        PreferencesController::setHotKeyText(QString()); // cleared: released
        // Storing an empty text is followed by another initHotKey call, which now returns false as
        // there is no combination to register.
        EXPECT_FALSE(controller.initHotKey());
        press("ctrl+alt+f");
        QTest::qWait(300);
        EXPECT_EQ(pressed.count(), 1);
        return;
    }
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    PrivateXServer server;
    const int display = server.display();
    ASSERT_GE(display, 0) << "Xvfb gave no display number";

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", QStringLiteral(":%1").arg(display));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter repeats this test's own name and must be changed along with it.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=GlobalHotKey.CombinationPressedAnywhereOnX11BringsTheApplicationForward"});
    const bool finished = child.waitForFinished(60000);
    const QByteArray output = child.readAll();
    ASSERT_TRUE(finished) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // A filter that matches nothing can still end with exit code 0, so the output must also say
    // that one test ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

} // namespace globalhotkey_test
