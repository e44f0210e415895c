// Another program asks for a font the library lacks; the user answers in Typarium's font
// request window, and the program that asked comes back to the front. On a real X server with
// a window manager (Xvfb and openbox): the test runs itself again there, this process drawing
// offscreen.
#include "endprogram.h"
#include "privatebus.h"
#include "privatexserver.h"
#include "runningapp.h"
#include "shellpaths.h"
#include "testenv.h"

#include "activation/widgets/fontrequestwindow.h"
#include "additions/userdefaults.h"
#include "shell/widgets/applicationdelegate.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace fontrequest_roads_test {

using RunningApp::runApplication;
using RunningApp::waitUntil;

namespace {

const char *const kTestName = "UserPathsShell.AfterAFontRequestTheProgramThatAskedComesBackToTheFront";

// The window the window manager holds active, as other programs read it.
quint64 activeWindow()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    xprop.waitForFinished(10000);
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("window id # (0x[0-9a-fA-F]+)")).match(QString::fromLatin1(xprop.readAll()));
    return id.hasMatch() ? id.captured(1).toULongLong(nullptr, 16) : 0;
}

} // namespace

TEST(UserPathsShell, AfterAFontRequestTheProgramThatAskedComesBackToTheFront)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        for (const char *program : {"Xvfb", "openbox", "xprop", "xdotool"})
            if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
                GTEST_SKIP() << program << " is not installed";
        PrivateXServer server(QStringLiteral("1680x1050x24"));
        ASSERT_GE(server.display(), 0) << "Xvfb gave no display number";
        const QString name = server.name();
        qputenv("DISPLAY", name.toUtf8());
        // The window manager is up once it announces itself on the root window. Twice in a
        // long run of a loaded machine it never did: one that ends or stays silent is started
        // again, and what it said is kept for the failure.
        const auto announced = [] {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            xprop.waitForFinished(10000);
            return xprop.readAll().contains("window id #");
        };
        QProcess manager;
        manager.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray managerSaid;
        bool managerUp = false;
        for (int attempt = 0; attempt < 3 && !managerUp; ++attempt) {
            manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            ASSERT_TRUE(manager.waitForStarted(30000));
            managerUp = waitUntil([&] { return manager.state() == QProcess::NotRunning || announced(); })
                        && manager.state() == QProcess::Running;
            if (!managerUp) {
                EndProgram::end(manager, 2000);
                managerSaid += manager.readAll();
                managerSaid += QByteArray("(exit ") + QByteArray::number(manager.exitCode()) + ")\n";
            }
        }
        ASSERT_TRUE(managerUp) << "openbox did not start: " << managerSaid.constData();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), name);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(kTestName)});
        const bool finished = child.waitForFinished(240000);
        if (!finished)
            child.kill();
        const QByteArray output = child.readAll();
        EndProgram::end(manager, 2000);
        qunsetenv("DISPLAY");
        ASSERT_TRUE(finished) << output.constData();
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
        return;
    }

    // The program that asks and Typarium meet on a bus of the test's own.
    PrivateBus bus;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("fontRequestsEnabled"));
    defaults.setBool(true, QStringLiteral("fontRequestsAllowOther"));
    defaults.setBool(false, QStringLiteral("fontRequestsAutoActivate"));
    defaults.setBool(false, QStringLiteral("fontRequestsDontShowIfNoFontFound"));
    runApplication([&](ApplicationDelegate &) {
        QProcess requester;
        requester.start(QStringLiteral(TYPARIUM_TEST_REQUESTER), {QStringLiteral("Missing-Font"), QStringLiteral("--again")});
        ASSERT_TRUE(requester.waitForStarted(30000));
        QByteArray said;
        ASSERT_TRUE(waitUntil([&] {
            requester.waitForReadyRead(20);
            said += requester.readAllStandardOutput();
            return said.contains('\n');
        })) << "the requester showed no window";
        const quint64 requesterWindow = said.mid(said.indexOf("window ") + 7).trimmed().toULongLong();
        ASSERT_NE(requesterWindow, 0u) << said.constData();

        // The request window comes up in front with the name the program asked for.
        FontRequestWindow &window = FontRequestWindow::sharedWindow();
        ASSERT_TRUE(waitUntil([&] { return window.isVisible(); })) << "no font request window";
        EXPECT_EQ(window.nameLabel()->text(), QStringLiteral("Missing-Font"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The user looks at Typarium's main window, then turns to the request: left alone, the
        // window manager would give the focus back to the main window, Typarium's last.
        const auto turnTo = [](QWidget *shown) {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                         QString::number(shown->winId())});
            return waitUntil([&] { return activeWindow() == shown->winId(); });
        };
        MainWindowFrame *frame = ShellPaths::mainWindow();
        ASSERT_TRUE(frame && QTest::qWaitForWindowExposed(frame));
        ASSERT_TRUE(turnTo(frame)) << "the main window is not active";
        ASSERT_TRUE(turnTo(&window)) << "the request window is not active";

        // Ignored, only this time: the request ends and the program is in front again.
        QTest::mouseClick(window.forwardButton(), Qt::LeftButton);
        ASSERT_TRUE(window.ignoreChoices()->button(1)->isVisible());
        QTest::mouseClick(window.forwardButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] {
            requester.waitForReadyRead(20);
            said += requester.readAllStandardOutput();
            return said.contains("answered");
        }, 10000)) << said.constData();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(waitUntil([&] { return activeWindow() == requesterWindow; }, 10000))
            << "active: " << activeWindow() << ", the program that asked: " << requesterWindow;

        // The program asks again a little later: a name ignored only this time is asked about
        // again, the window comes back.
        EXPECT_TRUE(waitUntil([&] { return window.isVisible(); }, 10000)) << "the second request was not shown";
        EXPECT_EQ(window.nameLabel()->text(), QStringLiteral("Missing-Font"));
        requester.kill();
        requester.waitForFinished(5000);
    });
}

} // namespace fontrequest_roads_test
