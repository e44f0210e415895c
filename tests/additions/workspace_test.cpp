/*
 * Exercises the desktop integration against real but contained surroundings: copies of /bin/sleep
 * run as applications, desktop entries are written to disk, and file manager requests go over a
 * private D-Bus. Results that arrive later are awaited with waitFor, which keeps the Qt event loop
 * turning. Several tests change state shared by the whole process, namely PATH, the handler for
 * file URLs and the bus connection named "app", and put it back before they end. The Bundle and
 * Exception tests need no such setup and compare returned paths and text.
 */
#include "additions/bundleadditions.h"
#include "additions/exceptionadditions.h"
#include "additions/workspaceadditions.h"
#include "platform/workspace.h"

#include "fakefilemanager.h"
#include "privatebus.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <stdexcept>
#include <unistd.h>

namespace workspace_test {

namespace {

// Turns the event loop until the condition holds or the time is up. The condition is asked once
// more at the end, so a result that arrives in the last round still counts. A condition that is
// never true makes this a plain delay with events running.
bool waitFor(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A copy of a real program under a folder name the tests choose.
QString placeProgram(const QString &folder)
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/sleep");
    QFile::copy(QStringLiteral("/bin/sleep"), path);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    // Canonical, so that the path can be compared with one resolved from a running process even if
    // the temporary folder is reached through a symbolic link. It is empty if the copy failed.
    return QFileInfo(path).canonicalFilePath();
}

// Returns void because ASSERT_TRUE needs that; a failure leaves this function but not the calling
// test. Exec puts the program in quotes since the folders used here contain spaces, as in
// "QuarkXPress 1".
void writeDesktopEntry(const QString &id, const QString &exec, const QString &extra = {})
{
    const QString dir = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(dir);
    QFile file(dir + QLatin1Char('/') + id + QStringLiteral(".desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\" 600\n%3\n")
                   .arg(id, exec, extra).toUtf8());
}

// Owns the started programs and ends them on destruction, so none outlives its test even when an
// assertion returns early.
struct Processes
{
    std::vector<std::unique_ptr<QProcess>> list;
    qint64 start(const QString &program)
    {
        auto p = std::make_unique<QProcess>();
        p->start(program, {QStringLiteral("600")});
        // The process id is read next and would be 0 if the program had not started.
        p->waitForStarted();
        const qint64 pid = p->processId();
        list.push_back(std::move(p));
        return pid;
    }
    ~Processes()
    {
        for (auto &p : list) {
            p->kill();
            // Waits for the killed child to be collected, so that no QProcess is destroyed while
            // its program still runs.
            p->waitForFinished();
        }
    }
};

} // namespace

TEST(Workspace, RunningApplicationsByPidSignatureAndVisibility)
{
    QTemporaryDir dir;
    const QString first = placeProgram(dir.path() + QStringLiteral("/QuarkXPress 1/bin"));
    const QString second = placeProgram(dir.path() + QStringLiteral("/QuarkXPress 2/bin"));
    const QString hidden = placeProgram(dir.path() + QStringLiteral("/Agent/bin"));
    const QString files = placeProgram(dir.path() + QStringLiteral("/Files/bin"));
    writeDesktopEntry(QStringLiteral("com.example.xpress1"), first);
    writeDesktopEntry(QStringLiteral("com.example.xpress2"), second);
    writeDesktopEntry(QStringLiteral("com.example.agent"), hidden, QStringLiteral("NoDisplay=true"));
    writeDesktopEntry(QStringLiteral("com.example.files"), files,
                      QStringLiteral("Categories=System;FileManager;"));
    // Declared after dir, hence destroyed before it: the programs are stopped before their folder
    // is deleted.
    Processes processes;
    const qint64 firstPid = processes.start(first);
    processes.start(second);
    processes.start(hidden);
    processes.start(files);

    // The process id may come as a number or, as in the next check, as text. With an id that is
    // not 0 the path follows from the id, whatever the signature says.
    EXPECT_EQ(pathOfRunningApplicationWithPid(QVariant(firstPid), QString()), first);
    EXPECT_EQ(pathOfRunningApplicationWithPid(QString::number(::getpid()), QStringLiteral("8BIM")),
              QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    // Process id 0: the first program in process order whose path names the host. Another run
    // of this test beside this one has programs of the same names, and may come first.
    const QString byName = pathOfRunningApplicationWithPid(0, QStringLiteral("XPR3"));
    if (byName.startsWith(QFileInfo(dir.path()).canonicalFilePath() + QLatin1Char('/')))
        EXPECT_EQ(byName, first);
    else
        EXPECT_TRUE(byName.contains(QStringLiteral("/QuarkXPress "))) << byName.toStdString();
    // An unknown signature leaves only the active application, which a test has none of.
    EXPECT_TRUE(pathOfRunningApplicationWithPid(0, QStringLiteral("ZZZZ")).isEmpty());

    const QStringList visible = pathsForRunningApplicationsExceptFinderAndTPX();
    EXPECT_TRUE(visible.contains(first));
    EXPECT_TRUE(visible.contains(second));
    // The two checks above matter here: indexOf gives -1 for a missing path, which would pass as
    // smaller.
    EXPECT_LT(visible.indexOf(first), visible.indexOf(second));
    // Both programs are running and have entries; NoDisplay=true keeps out the first and the
    // FileManager category the second.
    EXPECT_FALSE(visible.contains(hidden));
    EXPECT_FALSE(visible.contains(files));
}

TEST(Workspace, DesktopEntryReading)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.desktop"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Exec needs real parsing: "env", the assignment LANG=C and the field code %U must be passed
    // over to arrive at sleep. The NoDisplay in the action group must not reach the main entry,
    // and the semicolon ending Categories must not add an empty item.
    file.write("[Desktop Entry]\nType=Application\nName=Sleeper\n"
               "Exec=env LANG=C sleep %U\nCategories=Utility;\n"
               "[Desktop Action new]\nExec=other\nNoDisplay=true\n");
    // Closing flushes the text to disk before the reader opens the file by its path.
    file.close();
    Workspace::DesktopEntry entry;
    ASSERT_TRUE(Workspace::readDesktopEntry(path, QStringLiteral("x"), &entry));
    EXPECT_EQ(entry.name, QStringLiteral("Sleeper"));
    EXPECT_EQ(entry.executable, QFileInfo(QStandardPaths::findExecutable("sleep")).canonicalFilePath());
    EXPECT_EQ(entry.categories, QStringList{QStringLiteral("Utility")});
    EXPECT_FALSE(entry.noDisplay);

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Desktop Entry]\nType=Link\nURL=http://x\n");
    file.close();
    // An entry whose Type is Link is refused, though it is well formed.
    EXPECT_FALSE(Workspace::readDesktopEntry(path, QStringLiteral("x"), &entry));
}

// QDesktopServices calls its handler by slot name, so this class needs Q_OBJECT and the moc
// include that ends the file.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};


TEST(Workspace, RevealAsksTheFileManagerOnTheBus)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon not available";
    FakeFileManager manager(bus.address());
    ASSERT_TRUE(manager.registered);
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("app"));

    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    revealFilesInFinder({QStringLiteral("/tmp/a b.otf"), QString(), QStringLiteral("/tmp/c.ttf")},
                        client);
    EXPECT_TRUE(waitFor([&] { return !manager.shown.isEmpty(); }));
    // The empty path is dropped, the order is kept and the space becomes %20. The recorder staying
    // empty shows that the folder was not opened as well.
    EXPECT_EQ(manager.shown, (QStringList{QStringLiteral("file:///tmp/a%20b.otf"),
                                          QStringLiteral("file:///tmp/c.ttf")}));
    EXPECT_TRUE(recorder.opened.isEmpty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
}

// Without a file manager on the bus the folder is opened with xdg-open (here a stand-in that
// notes what it was given and answers as xdg-open does); when that cannot open it, or there is
// no xdg-open at all, the caller hears why.
TEST(Workspace, RevealFallsBackToOpeningTheFolderAndSaysWhenNothingCan)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon not available";
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("app"));
    QTemporaryDir programs;
    const QString opened = programs.filePath(QStringLiteral("opened"));
    const QByteArray path = qgetenv("PATH");
    // An empty "told" means the callback must stay silent; otherwise it is a part of the reason
    // expected.
    const struct {
        const char *name;
        int status; // -1: no xdg-open
        const char *told;
    } cases[] = {
        {"xdg-open opens it", 0, ""},
        {"nothing set up for folders", 3, "No file manager is installed or set up"},
        {"the file manager refused", 4, "could not open the folder"},
        {"no xdg-open", -1, "No file manager is installed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so that an old result or script cannot satisfy this
        // one.
        QFile::remove(opened);
        QFile::remove(programs.filePath(QStringLiteral("xdg-open")));
        if (c.status >= 0) {
            QFile script(programs.filePath(QStringLiteral("xdg-open")));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\nexit %2\n").arg(opened).arg(c.status).toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Replaces PATH entirely, so an xdg-open installed on the machine is not found. The script
        // still runs, as it names /bin/sh in full and echo is built into the shell.
        qputenv("PATH", programs.path().toUtf8());
        QString reason;
        bool told = false;
        // The callback may run after this call returns, so reason and told have to live until the
        // waits below are over.
        Workspace::showItemsInFileManager({QStringLiteral("/tmp/fonts/a.otf")}, client, [&](const QString &why) {
            reason = why;
            told = true;
        });
        if (c.status >= 0) {
            // Waits for content, not mere existence: the shell creates the file empty before echo
            // writes to it.
            EXPECT_TRUE(waitFor([&] { return QFileInfo(opened).size() > 0; }));
            QFile file(opened);
            file.open(QIODevice::ReadOnly);
            EXPECT_EQ(file.readAll().trimmed(), QByteArray("file:///tmp/fonts"));
        }
        if (*c.told) {
            EXPECT_TRUE(waitFor([&] { return told; }));
            EXPECT_TRUE(reason.contains(QLatin1String(c.told))) << reason.toStdString();
        } else {
            // Silence can only be observed by waiting a while, so the result of this wait is
            // ignored and told is checked afterwards.
            waitFor([&] { return told; }, 500);
            EXPECT_FALSE(told) << reason.toStdString();
        }
        qputenv("PATH", path);
    }

    // Nothing to show: nothing happens.
    QFile::remove(opened);
    revealFilesInFinder({QString()}, client);
    waitFor([] { return false; }, 200);
    EXPECT_FALSE(QFile::exists(opened));
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
}

TEST(Bundle, HelpersInThePrivateProgramFolder)
{
    // The trailing slash must not disturb the step from bin to its sibling libexec.
    const Bundle bundle(QStringLiteral("/opt/typarium/bin/"));
    EXPECT_EQ(bundle.pathForHelper(QStringLiteral("typarium-vaultkeep")),
              QStringLiteral("/opt/typarium/libexec/typarium/typarium-vaultkeep"));
    // A null extension adds no dot, whereas "sh" below is appended as ".sh".
    EXPECT_EQ(bundle.pathForHelper(QStringLiteral("updater"), QString()),
              QStringLiteral("/opt/typarium/libexec/typarium/updater"));
    EXPECT_EQ(bundle.pathForHelper(QStringLiteral("privhelper"), QStringLiteral("sh")),
              QStringLiteral("/opt/typarium/libexec/typarium/privhelper.sh"));
    EXPECT_EQ(Bundle::mainBundle().executableDirectory(), QCoreApplication::applicationDirPath());
}

// The plug-ins lie beside the executable in the build and in a copy of the user's, and in the
// private library folder where the program is installed.
TEST(Bundle, PluginsBesideTheExecutableElseInThePrivateLibraryFolder)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir().mkpath(prefix.filePath("bin")));
    const Bundle installed(prefix.filePath("bin"));
    // There is no bin/plugins folder yet, so the library folder is chosen. No plug-in file is
    // created in either case; the folder's presence decides.
    EXPECT_EQ(installed.pathForPlugin(QStringLiteral("PlugIns"), QStringLiteral("bundle")),
              prefix.filePath("lib/typarium/plugins/PlugIns.bundle"));
    ASSERT_TRUE(QDir().mkpath(prefix.filePath("bin/plugins")));
    // The same Bundle object now answers differently, so the folder must be looked up at each call
    // and not remembered from construction.
    EXPECT_EQ(installed.pathForPlugin(QStringLiteral("korvel"), QStringLiteral("so")),
              prefix.filePath("bin/plugins/korvel.so"));
}

TEST(Exception, DescriptionNamesOwnFramesForAddr2line)
{
    // The exception is never thrown, so the trace can only describe the place of this call.
    const QString text = descriptionWithStackTrace(std::runtime_error("disk gone"));
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "Error Name: std::runtime_error\nError Reason: disk gone\nStack Trace: ")))
        << text.toStdString();
    // Frames of this executable are left to addr2line; those of system libraries are named.
    EXPECT_TRUE(text.contains(QStringLiteral("SYMBOLIZE ME! (in ")));
    // The part after __libc_start is left open because glibc versions name their startup frames
    // differently.
    const QRegularExpression libcFrame(QStringLiteral("0x[0-9a-f]+: (__libc_start\\w+) \\(in [^)]*libc\\.so\\.6\\) [0-9a-f]+\n"));
    EXPECT_TRUE(libcFrame.match(text).hasMatch()) << text.toStdString();
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // The path is quoted for the shell, and at least one address must follow it.
    EXPECT_TRUE(text.contains(QStringLiteral("\nCommand: addr2line -C -f -e \"%1\" 0x").arg(exe)));
}

} // namespace workspace_test

#include "workspace_test.moc"
