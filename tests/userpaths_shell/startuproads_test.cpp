// Starts that meet a library folder the program cannot use as it is: read-only, or on a disk
// that fills up while the first start writes the library. The user is told what happened, in
// words that fit it, and is offered what can be done.
#include "../activation/scriptedprompt.h"
#include "privatebus.h"
#include "privatemount.h"
#include "runningapp.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "additions/userdefaults.h"
#include "library/dbcontroller.h"
#include "shell/documentopener.h"
#include "platform/paths.h"
#include "sets/smartsetrefreshhold.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/tpxapplication.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace startuproads_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitUntil;

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// The start-up as main() runs it, to its end, however early that comes.
int runToTheEnd()
{
    auto &app = *static_cast<TPXApplication *>(QCoreApplication::instance());
    ApplicationDelegate delegate(app);
    ApplicationDelegate::Options options;
    options.automation = true;
    QObject::connect(&delegate, &ApplicationDelegate::startupDone, &delegate,
                     [&] { QTimer::singleShot(0, &delegate, [&] { delegate.requestQuit(); }); });
    return delegate.run(options);
}

} // namespace

// A library folder that cannot be written is said so in a window that names the folder and
// why, and offers to quit or to open a library in another folder; no false "already running",
// and the library in the folder stays as it was.
TEST(UserPathsStart, AReadOnlyLibraryFolderIsToldAndAnotherLibraryCanBeOpened)
{
    runApplication([](ApplicationDelegate &) {});
    const QString folder = Paths::applicationSupportDirectory();
    const QString library = Paths::libraryDatabasePath();
    const QByteArray before = digestOf(library);
    ASSERT_FALSE(before.isEmpty());
    TestIsolation::resetAsAtRestart();

    PrivateMount mounts;
    if (!mounts.ok)
        GTEST_SKIP() << "no rights to mount (tests run as root in CI)";
    ASSERT_TRUE(mounts.readOnly(folder));
    const auto usual = qScopeGuard([] { Paths::setApplicationSupportDirectory(QString()); });
    const QString title = QStringLiteral("Typarium cannot write its library folder");

    {
        ScriptedPrompt prompt;
        prompt.answer({0}); // Quit
        EXPECT_EQ(runToTheEnd(), 1);
        const QList<ScriptedPrompt::Asked> asked = prompt.askedAlerts();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].title, title);
        EXPECT_TRUE(asked[0].message.contains(folder)) << asked[0].message.toStdString();
        EXPECT_TRUE(asked[0].message.contains(QStringLiteral("Read-only file system"))) << asked[0].message.toStdString();
        EXPECT_EQ(asked[0].buttons, (QStringList{QStringLiteral("Quit"), QStringLiteral("Open Another Library...")}));
        EXPECT_EQ(asked[0].style, Prompt::Style::Critical);
    }

    // Another library, in a folder the user chooses, for this session.
    const QString other = QDir::homePath() + QStringLiteral("/Other Library");
    QDir().mkpath(other);
    {
        ScriptedPrompt prompt;
        prompt.answer({1});
        prompt.folder = other;
        runApplication([&](ApplicationDelegate &) {
            EXPECT_EQ(DBController::sharedController().databasePath(), other + QStringLiteral("/Typarium.tpxdb"));
            EXPECT_TRUE(DBController::sharedController().isOpen());
        });
        ASSERT_FALSE(prompt.askedAlerts().isEmpty());
        EXPECT_EQ(prompt.askedAlerts().first().title, title);
        EXPECT_TRUE(QFileInfo(other + QStringLiteral("/Typarium.tpxdb")).isFile());
    }
    EXPECT_EQ(digestOf(library), before);
}

// A first start whose disk fills up while it writes the new library says so: the library
// could not be written while Typarium started, not that imported fonts were lost.
TEST(UserPathsStart, AFullDiskAtAFirstStartIsToldAsWhatHappened)
{
    const QString folder = Paths::applicationSupportDirectory();
    QDir().mkpath(folder);
    PrivateMount mounts;
    if (!mounts.ok)
        GTEST_SKIP() << "no rights to mount (tests run as root in CI)";
    // Room for the new library, not for the system's fonts taken into it.
    ASSERT_TRUE(mounts.smallDisk(folder, 200 * 1024));
    ScriptedPrompt prompt;
    runApplication([&](ApplicationDelegate &) {
        ASSERT_TRUE(waitUntil([&] {
            for (const ScriptedPrompt::Asked &asked : prompt.askedAlerts())
                if (asked.message.startsWith(QStringLiteral("Your disk is full!")))
                    return true;
            return false;
        }));
    });
    QStringList full;
    for (const ScriptedPrompt::Asked &asked : prompt.askedAlerts())
        if (asked.message.startsWith(QStringLiteral("Your disk is full!")))
            full << asked.message;
    ASSERT_EQ(full.size(), 1) << full.join(u'\n').toStdString();
    EXPECT_TRUE(full[0].contains(QStringLiteral("could not write its library in \u201C%1\u201D while it started").arg(folder)))
        << full[0].toStdString();
    EXPECT_FALSE(full[0].contains(QStringLiteral("imported"))) << full[0].toStdString();
}

namespace {

// A later start of the built program, handing over its files to this one.
struct LaterStart
{
    int status = -1;
    QString errors;
    qint64 milliseconds = 0;
};

LaterStart startAgainWith(const QString &file)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TYPARIUM_AUTOMATION"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(TYPARIUM_APP_BUILD_DIR "/typarium"), {file});
    // This application answers from its own event loop, which turns meanwhile.
    const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000);
    LaterStart later;
    later.milliseconds = clock.elapsed();
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "the later start did not end";
        return later;
    }
    later.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    later.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return later;
}

int visibleFileDialogs()
{
    int count = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        count += qobject_cast<QFileDialog *>(window) && window->isVisible() ? 1 : 0;
    return count;
}

} // namespace

// While the running Typarium asks where the fonts of a backup go, a later start with another
// backup is answered at once: refused, with the reason, and no second question opens; a
// later start with a font is answered at once too, and the font is imported once the
// question has been answered.
TEST(UserPathsStart, ALaterStartDuringTheRestoreQuestionIsAnsweredAtOnce)
{
    PrivateBus bus;
    SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus-daemon");
    const QString backups = QDir::homePath() + QStringLiteral("/Backups");
    QDir().mkpath(backups);
    for (const char *name : {"first.tpxbackup", "second.tpxbackup"}) {
        QFile file(backups + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not read before the folder is chosen");
    }
    const QString font = QDir::homePath() + QStringLiteral("/TypariumWide-Bold.ttf");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumWide-Bold.ttf")), font));

    runApplication([&](ApplicationDelegate &delegate) {
        bool checked = false;
        QTimer::singleShot(0, qApp, [&] {
            QFileDialog *question = nullptr;
            if (!waitUntil([&] {
                    question = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                    return question && question->isVisible();
                })) {
                ADD_FAILURE() << "the restore did not ask for the fonts' folder";
                return;
            }
            for (int start = 0; start < 2; ++start) {
                const LaterStart later = startAgainWith(backups + QStringLiteral("/second.tpxbackup"));
                EXPECT_EQ(later.status, 1) << later.errors.toStdString();
                EXPECT_LT(later.milliseconds, 15000);
                EXPECT_TRUE(later.errors.contains(QStringLiteral(
                    "cannot open this now: A backup is being restored. Open \u201Csecond.tpxbackup\u201D again")))
                    << later.errors.toStdString();
                EXPECT_EQ(visibleFileDialogs(), 1);
            }
            const LaterStart withFont = startAgainWith(font);
            EXPECT_EQ(withFont.status, 0) << withFont.errors.toStdString();
            EXPECT_EQ(visibleFileDialogs(), 1);
            EXPECT_FALSE(FontController::sharedController().containerForPath(font));
            checked = true;
            question->reject();
        });
        delegate.documentOpener()->openFiles({backups + QStringLiteral("/first.tpxbackup")});
        EXPECT_TRUE(checked);
        // The font waited behind the question.
        EXPECT_TRUE(waitUntil([&] { return FontController::sharedController().containerForPath(font) != nullptr; }));
    });
}

// A library whose font folders were never chosen (its setup assistant did not run, or the
// preferences lost them) starts with the default folders, and the managed one is made, so
// that imported fonts have a place to go.
TEST(UserPathsStart, AbsentFontFoldersTakeTheirDefaultsAtStart)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString managed = QDir::homePath() + QStringLiteral("/Typarium/Font Library");
    const QString downloads = QDir::homePath() + QStringLiteral("/Typarium/Font Downloads");
    runApplication([](ApplicationDelegate &) {}); // a library to start into
    const bool manage = defaults.boolForKey(QStringLiteral("manageFonts"));
    const auto restore = qScopeGuard([&] { defaults.setBool(manage, QStringLiteral("manageFonts")); });
    defaults.setBool(true, QStringLiteral("manageFonts"));
    for (const char *key : {"fontFolderLocation", "storeFontFolder"})
        defaults.removeObjectForKey(QString::fromLatin1(key));
    QDir(managed).removeRecursively();

    runApplication([&](ApplicationDelegate &) {
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("fontFolderLocation")).toStdString(), managed.toStdString());
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("storeFontFolder")).toStdString(), downloads.toStdString());
        EXPECT_TRUE(QFileInfo(managed).isDir());
    });
    // A folder the user chose stays as it is.
    const QString chosen = QDir::homePath() + QStringLiteral("/Chosen Fonts");
    defaults.setString(chosen, QStringLiteral("fontFolderLocation"));
    runApplication([&](ApplicationDelegate &) {
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("fontFolderLocation")).toStdString(), chosen.toStdString());
        EXPECT_TRUE(QFileInfo(chosen).isDir());
    });
}

// The start draws its window before it evaluates the smart sets it does not show: while the
// main window has not painted they stay held, however long that takes, and once it has they
// are let go.
TEST(UserPathsStart, SmartSetsNotShownWaitForTheFirstFrame)
{
    runApplication([](ApplicationDelegate &) {}); // a library to start into
    // Keeps the main window from painting until told.
    struct PaintGate : QObject {
        bool closed = true;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            return closed && event->type() == QEvent::Paint && watched->inherits("MainWindowFrame");
        }
    } gate;
    qApp->installEventFilter(&gate);
    const auto remove = qScopeGuard([&] { qApp->removeEventFilter(&gate); });
    runApplication([&](ApplicationDelegate &delegate) {
        ASSERT_TRUE(delegate.mainWindow());
        ASSERT_TRUE(delegate.mainWindow()->isVisible());
        // Zero timers and posted events have run meanwhile.
        QTest::qWait(100);
        EXPECT_TRUE(SmartSetRefreshHold::isHeld());
        gate.closed = false;
        delegate.mainWindow()->update();
        EXPECT_TRUE(waitUntil([] { return !SmartSetRefreshHold::isHeld(); })) << "the smart sets let go";
    });
}

} // namespace startuproads_test
