// The built application, started in a private home on a private session bus, offscreen.
#include "eventloop.h"
#include "typariumprocess.h"
#include "privatebus.h"
#include "testenv.h"

#include "additions/fileadditions.h"
#include "platform/hostbus.h"
#include "platform/paths.h"
#include "shell/documentopener.h"
#include "shell/applicationinstance.h"
#include "shell/errorreports.h"
#include "additions/userdefaults.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sqlite3.h>

#include <fontconfig/fontconfig.h>

namespace application_test {

namespace {

bool fcListShows(const QString &postScriptName)
{
    QProcess list;
    list.start(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("postscriptname")});
    list.waitForFinished(60000);
    return QString::fromUtf8(list.readAllStandardOutput()).contains(postScriptName);
}

// Read while the application writes: a busy library is waited for, never an error.
bool libraryHoldsPath(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(Paths::libraryDatabasePath()).constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt *statement = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM containers WHERE path = ?;", -1, &statement,
                           nullptr)
        == SQLITE_OK) {
        const QByteArray bytes = path.toUtf8();
        sqlite3_bind_text(statement, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        found = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 1;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return found;
}

#define SKIP_WITHOUT_BUS(bus)                                                              \
    SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus");                                           \
    if ((bus).address().isEmpty())                                                         \
    GTEST_SKIP() << "the private session bus did not start"

} // namespace

TEST(Application, FirstStartShowsTheLibraryAndASecondStartHandsOverItsFile)
{
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    const QString font = QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf"));
    // Another font manager set to start at login is found once the window is up.
    const QString autostart = Paths::configHome() + QStringLiteral("/autostart");
    QDir().mkpath(autostart);
    QFile entry(autostart + QStringLiteral("/font-manager.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Font Manager\nExec=font-manager\n");
    entry.close();
    Typarium first;
    ASSERT_TRUE(first.waitForMarker(QStringLiteral("ready"))) << first.errors().toStdString();
    EXPECT_TRUE(QFileInfo::exists(Paths::libraryDatabasePath()));
    EXPECT_TRUE(first.waitForMarker(QStringLiteral("other font managers found"), 20000))
        << first.errors().toStdString();
    QFile::remove(entry.fileName());

    Typarium second({font});
    EXPECT_EQ(second.waitForExit(), 0) << second.errors().toStdString();
    EXPECT_TRUE(second.saw(QStringLiteral("forwarded")));
    // The second start never opened the library.
    EXPECT_FALSE(second.saw(QStringLiteral("library open")));
    EXPECT_TRUE(turnEventLoopUntil([&] { return libraryHoldsPath(font); }, 60000));

    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(), 0) << first.errors().toStdString();
    EXPECT_TRUE(first.saw(QStringLiteral("quit")));
}

// The first start writes fontconfig's caches of the font folders side by side: every folder,
// to the deepest, has a valid cache afterwards, and what the caches list is what a scan of its
// own finds.
TEST(Application, TheFirstStartsFontconfigCachesListWhatAScanOfItsOwnFinds)
{
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    const QString fonts = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/fonts");
    const QString deep = fonts + QStringLiteral("/Studio/Sans/Bold");
    ASSERT_TRUE(QDir().mkpath(deep) && QDir().mkpath(fonts + QStringLiteral("/Studio/Empty")));
    const QString top = fonts + QStringLiteral("/Studio/TypariumTest-Regular.ttf");
    const QString bottom = deep + QStringLiteral("/TypariumSans-Bold.otf");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")), top));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")), bottom));

    Typarium first;
    ASSERT_TRUE(first.waitForMarker(QStringLiteral("ready"))) << first.errors().toStdString();
    EXPECT_TRUE(turnEventLoopUntil([&] { return libraryHoldsPath(top) && libraryHoldsPath(bottom); }, 60000));

    // Loaded, never scanned: a folder without a valid cache has no answer here.
    FcConfig *config = FcInitLoadConfig();
    ASSERT_NE(config, nullptr);
    const auto cleanup = qScopeGuard([config] { FcConfigDestroy(config); });
    QStringList folders;
    if (FcStrList *dirs = FcConfigGetFontDirs(config)) {
        while (const FcChar8 *dir = FcStrListNext(dirs))
            folders << QFile::decodeName(reinterpret_cast<const char *>(dir));
        FcStrListDone(dirs);
    }
    QStringList cached;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (!QFileInfo(folders.at(i)).isDir())
            continue;
        const QByteArray dir = QFile::encodeName(folders.at(i));
        FcCache *cache = FcDirCacheLoad(reinterpret_cast<const FcChar8 *>(dir.constData()), config, nullptr);
        EXPECT_NE(cache, nullptr) << "no cache of " << dir.constData();
        if (!cache)
            continue;
        cached << folders.at(i);
        for (int sub = 0; sub < FcCacheNumSubdir(cache); ++sub)
            folders << QFile::decodeName(reinterpret_cast<const char *>(FcCacheSubdir(cache, sub)));
        FcDirCacheUnload(cache);
    }
    EXPECT_TRUE(cached.contains(deep) && cached.contains(fonts + QStringLiteral("/Studio/Empty"))) << cached.join(u' ').toStdString();

    // The same configuration with a cache folder of its own, which fc-list fills by scanning.
    QFile conf(qEnvironmentVariable("FONTCONFIG_FILE"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(conf.readAll());
    const QString fresh = QDir::homePath() + QStringLiteral("/fresh-cache");
    text.replace(QRegularExpression(QStringLiteral("<cachedir>[^<]*</cachedir>")),
                 QStringLiteral("<cachedir>%1</cachedir>").arg(fresh));
    QFile freshConf(QDir::homePath() + QStringLiteral("/fresh-fonts.conf"));
    ASSERT_TRUE(freshConf.open(QIODevice::WriteOnly) && freshConf.write(text.toUtf8()) > 0);
    freshConf.close();
    const auto list = [](const QString &confFile) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), confFile);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("fc-list"), {QStringLiteral("--format"),
                                                  QStringLiteral("%{file}|%{index}|%{fullname}|%{charset}|%{lang}\\n")});
        process.waitForFinished(120000);
        QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    };
    const QStringList fromCaches = list(conf.fileName());
    const QStringList scanned = list(freshConf.fileName());
    EXPECT_GT(scanned.size(), 2);
    EXPECT_EQ(fromCaches, scanned);
    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(), 0) << first.errors().toStdString();
}

// A font file whose name is not UTF-8 (Latin 1, as archives of older systems hold it), handed
// over on the command line as its bytes: the import says what is wrong with it, not that it
// held no compatible font.
TEST(Application, AFileNamedInLatin1OnTheCommandLineIsRefusedWithWhatIsWrong)
{
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    const QByteArray folder = QFile::encodeName(QDir::homePath());
    QFile font(QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")));
    ASSERT_TRUE(font.open(QIODevice::ReadOnly));
    const QByteArray bytes = font.readAll();
    const int fd = ::open((folder + "/Caf\xe9.ttf").constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
    // The shell writes the name's byte 0xE9 (octal 351) into the argument.
    Typarium typarium({QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf '%b' \"$1\")\""),
                       QStringLiteral(TYPARIUM_EXECUTABLE),
                       QDir::homePath() + QStringLiteral("/Caf\\0351.ttf")},
                      {}, {}, QStringLiteral("/bin/sh"));
    ASSERT_TRUE(typarium.waitForMarker(QStringLiteral("ready"))) << typarium.errors().toStdString();
    EXPECT_TRUE(typarium.waitForText(QStringLiteral("No Fonts Imported: No font of the selected "
                                                    "files or folders could be imported"), 120000))
        << typarium.errors().toStdString();
    EXPECT_TRUE(typarium.waitForText(QStringLiteral("Caf\uFFFD.ttf: The name is not valid UTF-8 "
                                                    "text, so the file cannot be found by it")))
        << typarium.errors().toStdString();
    typarium.signal(SIGTERM);
    EXPECT_EQ(typarium.waitForExit(), 0) << typarium.errors().toStdString();
}

// A folder handed over on the command line that holds FIFOs named as fonts and as metadata
// files, and a link to a FIFO, beside two good fonts: the import reads to its end, both fonts
// are in the library, and a SIGTERM then ends Typarium as ever.
TEST(Application, AnImportAmongFifosEndsAndSIGTERMStillQuits)
{
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    const QString folder = QDir::homePath() + QStringLiteral("/Pipes");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/a")) && QDir().mkpath(folder + QStringLiteral("/b")));
    for (const char *fifo : {"/a/fifo.ttf", "/a/fifo.tpxfont", "/b/pipe", "/b/fifo.otf"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QLatin1String(fifo)).constData(), 0600), 0) << fifo;
    ASSERT_TRUE(QFile::link(QStringLiteral("pipe"), folder + QStringLiteral("/b/link-to-fifo.woff")));
    const QString first = folder + QStringLiteral("/a/TypariumSans-Bold.otf");
    const QString second = folder + QStringLiteral("/b/TypariumTest-Regular.ttf");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")), first));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")), second));

    Typarium app({folder});
    ASSERT_TRUE(app.waitForMarker(QStringLiteral("ready"))) << app.errors().toStdString();
    EXPECT_TRUE(turnEventLoopUntil([&] { return libraryHoldsPath(first) && libraryHoldsPath(second); },
                                   60000));
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.errors().toStdString();
    EXPECT_TRUE(app.saw(QStringLiteral("quit")));
}

TEST(Application, AQuitDuringStartUpWaitsForItAndThenEnds)
{
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    Typarium app;
    ASSERT_TRUE(app.waitForMarker(QStringLiteral("library open"))) << app.errors().toStdString();
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(kStartTimeoutMs), 0) << app.errors().toStdString();
    // The library was loaded to its end before the quit.
    EXPECT_LT(app.errors().indexOf(QStringLiteral("typarium: ready")),
              app.errors().indexOf(QStringLiteral("typarium: quit")));
    EXPECT_TRUE(app.saw(QStringLiteral("ready")));
}

TEST(Application, QuittingRemovesTheFontsActivatedUntilQuit)
{
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    SKIP_WITHOUT_PROGRAM("fc-list", "fontconfig");
    {
        // Requests of other programs activate a matching library font at once, until quit.
        UserDefaults defaults(Paths::preferencesFilePath(QStringLiteral("com.velmora.Typarium")));
        for (const char *key : {"fontRequestsEnabled", "fontRequestsAllowOther",
                                "fontRequestsAutoActivate"})
            defaults.setBool(true, QString::fromLatin1(key));
        defaults.setInteger(2, QStringLiteral("activationStyle"));
        ASSERT_TRUE(defaults.synchronize());
    }
    const QString font = QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf"));
    Typarium app({font});
    ASSERT_TRUE(app.waitForMarker(QStringLiteral("ready"))) << app.errors().toStdString();
    ASSERT_TRUE(turnEventLoopUntil([&] { return libraryHoldsPath(font); }, 60000));
    ASSERT_FALSE(fcListShows(QStringLiteral("TypariumSans-Bold")));

    QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("application-test"));
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("com.velmora.Typarium"), QStringLiteral("/com/velmora/Typarium"),
        QStringLiteral("com.velmora.Typarium"), QStringLiteral("RequestFonts"));
    request << QStringLiteral("TypariumSans-Bold") << QString();
    const QDBusMessage reply = connection.call(request, QDBus::Block, 120000);
    QDBusConnection::disconnectFromBus(QStringLiteral("application-test"));
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(turnEventLoopUntil([] { return fcListShows(QStringLiteral("TypariumSans-Bold")); },
                                   60000));

    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.errors().toStdString();
    EXPECT_FALSE(fcListShows(QStringLiteral("TypariumSans-Bold")));
}

// A killed instance's bus name is held until the bus sees its connection close, and longer
// while a child it started keeps that connection: a start meanwhile waits for the name rather
// than handing its work to a process that is gone.
TEST(Application, AStartAfterAKilledInstanceWaitsForTheNameItLeft)
{
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    // Owns the name, leaves a child holding the connection for two seconds, and ends.
    const QString holderScript = QStringLiteral(
        "import dbus, os, sys, time\n"
        "bus = dbus.bus.BusConnection(os.environ['DBUS_SESSION_BUS_ADDRESS'])\n"
        "if bus.request_name(sys.argv[1], dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:\n"
        "    sys.exit(1)\n"
        "if os.fork() == 0:\n"
        "    null = os.open(os.devnull, os.O_RDWR)\n"
        "    for fd in (0, 1, 2):\n"
        "        os.dup2(null, fd)\n"
        "    time.sleep(2)\n"
        "    os._exit(0)\n"
        "print('held', flush=True)\n"
        "os._exit(0)\n");
    QProcess holder;
    holder.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), holderScript, HostBus::serviceName()});
    ASSERT_TRUE(holder.waitForFinished(30000));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), QByteArray("held")) << holder.readAllStandardError().toStdString();

    Typarium app;
    ASSERT_TRUE(app.waitForMarker(QStringLiteral("ready"))) << app.errors().toStdString();
    EXPECT_FALSE(app.saw(QStringLiteral("forwarded")));
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.errors().toStdString();
}

TEST(Application, ACrashLeavesAReportThatTheNextStartOffers)
{
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    {
        Typarium crashing;
        ASSERT_TRUE(crashing.waitForMarker(QStringLiteral("ready")))
            << crashing.errors().toStdString();
        crashing.signal(SIGSEGV);
        EXPECT_EQ(crashing.waitForExit(), -1);
    }
    const QStringList reports = ErrorReports::pendingReports();
    ASSERT_EQ(reports.size(), 1);
    QFile report(reports.first());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("PreferencesId: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Error Reason: Segmentation fault")));
    EXPECT_TRUE(text.contains(QStringLiteral("typarium"))); // frames of the program

    Typarium next;
    ASSERT_TRUE(next.waitForMarker(QStringLiteral("report offered"))) << next.errors().toStdString();
    EXPECT_TRUE(next.errors().contains(reports.first()));
    ASSERT_TRUE(next.waitForMarker(QStringLiteral("ready")));
    // Offered once.
    EXPECT_TRUE(ErrorReports::pendingReports().isEmpty());
    next.signal(SIGTERM);
    EXPECT_EQ(next.waitForExit(), 0);
}

// Qt WebEngine takes hundreds of milliseconds to load: a start does without it, and the web
// preview brings it in when it opens (here at start, as its preference asks).
TEST(Application, TheWebEngineIsLoadedOnlyWhenTheWebPreviewOpens)
{
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    const QString engine = QStringLiteral("libQt6WebEngineCore");
    const QString plugin = QStringLiteral("typarium_webpreview.so");
    {
        Typarium app;
        ASSERT_TRUE(app.waitForMarker(QStringLiteral("ready"))) << app.errors().toStdString();
        turnEventLoopUntil([] { return false; }, 500);
        EXPECT_TRUE(app.maps(QStringLiteral("libQt6Widgets")));
        EXPECT_FALSE(app.maps(engine));
        EXPECT_FALSE(app.maps(plugin));
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0) << app.errors().toStdString();
    }
    {
        UserDefaults defaults(Paths::preferencesFilePath(QStringLiteral("com.velmora.Typarium")));
        defaults.setBool(true, QStringLiteral("openWebPreviewOnLaunch"));
        ASSERT_TRUE(defaults.synchronize());
    }
    // As the administrator the engine runs only without its sandbox.
    const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const auto restore = qScopeGuard([&] {
        if (sandbox.isNull())
            qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        else
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
    });
    Typarium app;
    ASSERT_TRUE(app.waitForMarker(QStringLiteral("ready"))) << app.errors().toStdString();
    EXPECT_TRUE(turnEventLoopUntil([&] { return app.maps(plugin) && app.maps(engine); }, 60000))
        << app.errors().toStdString();
    // What it wrote meanwhile is read while waiting for a marker that never comes.
    app.waitForMarker(QStringLiteral("no such marker"), 2000);
    // Its font scheme was registered before the engine started.
    EXPECT_FALSE(app.errors().contains(QStringLiteral("Too late to register"))) << app.errors().toStdString();
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.errors().toStdString();
}

// glibc reserves 64 MB for each malloc arena and makes up to eight a core as threads come:
// on a machine of a few cores that alone passes a limit like this one. The application starts
// under it all the same; an import that then finds no room for its worker's thread tells the
// user, and once there is room again the same import works.
TEST(Application, UnderAnAddressSpaceLimitItStartsAndAnImportWithoutAThreadIsAnError)
{
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    constexpr rlim_t kLimit = rlim_t(600) << 20;
    // Thread stacks of a known size, and none kept for reuse once their thread has ended, so
    // that a new thread needs fresh address space.
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.pthread.stack_cache_size=0"));
    Typarium app({}, [] {
        const rlimit stack{rlim_t(8) << 20, rlim_t(8) << 20};
        const rlimit space{kLimit, kLimit};
        setrlimit(RLIMIT_STACK, &stack);
        setrlimit(RLIMIT_AS, &space);
    }, extra);
    ASSERT_TRUE(app.waitForMarker(QStringLiteral("ready"))) << app.errors().toStdString();

    const auto addressSpaceInUse = [&] {
        QFile status(QStringLiteral("/proc/%1/status").arg(app.processId()));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                return rlim_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) << 10;
        return rlim_t(0);
    };
    const auto limitTo = [&](rlim_t bytes) {
        const rlimit space{bytes, kLimit};
        return prlimit(pid_t(app.processId()), RLIMIT_AS, &space, nullptr) == 0;
    };
    // Room for what the main thread allocates, none for a thread's stack of 8 MB.
    const rlim_t inUse = addressSpaceInUse();
    ASSERT_GT(inUse, rlim_t(0));
    ASSERT_TRUE(limitTo(inUse + (rlim_t(6) << 20)));
    const QString font = QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf"));
    {
        Typarium importing({font});
        EXPECT_EQ(importing.waitForExit(), 0) << importing.errors().toStdString();
    }
    EXPECT_TRUE(app.waitForText(QStringLiteral("The fonts could not be imported.")))
        << app.errors().toStdString();
    EXPECT_FALSE(libraryHoldsPath(font));

    ASSERT_TRUE(limitTo(kLimit));
    {
        Typarium importing({font});
        EXPECT_EQ(importing.waitForExit(), 0) << importing.errors().toStdString();
    }
    EXPECT_TRUE(turnEventLoopUntil([&] { return libraryHoldsPath(font); }, 60000)) << app.errors().toStdString();

    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.errors().toStdString();
    EXPECT_FALSE(app.crashed());
}

// The desktop entry offers the application for what it opens: font files it imports, the
// documents whose fonts it finds, its own backups, print templates and addresses; never a kind
// it would only refuse (WOFF2, X11 bitmap fonts, TTX).
TEST(Application, TheDesktopEntryClaimsOnlyWhatTheApplicationOpens)
{
    QFile entry(QStringLiteral(TYPARIUM_DESKTOP_DIR) + QStringLiteral("/com.velmora.Typarium.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QStringList types;
    for (const QString &line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("MimeType=")))
            types = line.mid(9).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    ASSERT_GE(types.size(), 5);
    // Types Debian's shared MIME database does not know, by the extension they stand for.
    const QHash<QString, QString> unknownToTheDatabase{
        {QStringLiteral("application/vnd.ms-fontobject"), QStringLiteral("eot")},
        {QStringLiteral("application/x-font-dfont"), QStringLiteral("dfont")},
        // The program's own, defined by the MIME file installed beside the entry.
        {QStringLiteral("application/x-typarium-backup"), QStringLiteral("tpxbackup")},
        {QStringLiteral("application/x-typarium-print-template"), QStringLiteral("tpxprinttempl")}};
    const auto opensItsOwn = [](const QString &suffix) {
        const OpenFilesAction action =
            decideOpenFiles({QStringLiteral("/a.") + suffix}, OpenFilesState{}).action;
        return action == OpenFilesAction::LoadBackup || action == OpenFilesAction::ImportPrintTemplate;
    };
    const QMimeDatabase database;
    for (const QString &type : std::as_const(types)) {
        SCOPED_TRACE(type.toStdString());
        if (type == QLatin1String("x-scheme-handler/tpx"))
            continue;
        const QMimeType known = database.mimeTypeForName(type);
        const QStringList suffixes = known.isValid() ? known.suffixes()
                                                     : QStringList{unknownToTheDatabase.value(type)};
        EXPECT_TRUE(std::any_of(suffixes.cbegin(), suffixes.cend(), [&](const QString &suffix) {
            return FileManager::fontFileExtensions().contains(suffix) || isDocumentExtension(suffix)
                   || opensItsOwn(suffix);
        })) << suffixes.join(u' ').toStdString();
    }
}

TEST(Application, DesktopEntryAndMetainfoValidate)
{
    SKIP_WITHOUT_PROGRAM("desktop-file-validate", "desktop-file-utils");
    SKIP_WITHOUT_PROGRAM("appstreamcli", "appstream");
    const QString folder = QStringLiteral(TYPARIUM_DESKTOP_DIR);
    QProcess desktop;
    desktop.start(QStringLiteral("desktop-file-validate"),
                  {folder + QStringLiteral("/com.velmora.Typarium.desktop")});
    ASSERT_TRUE(desktop.waitForFinished(60000));
    EXPECT_EQ(desktop.exitCode(), 0) << desktop.readAll().toStdString();
    EXPECT_TRUE(desktop.readAll().isEmpty());
    QProcess metainfo;
    metainfo.start(QStringLiteral("appstreamcli"),
                   {QStringLiteral("validate"), QStringLiteral("--no-net"),
                    folder + QStringLiteral("/com.velmora.Typarium.metainfo.xml")});
    ASSERT_TRUE(metainfo.waitForFinished(60000));
    EXPECT_EQ(metainfo.exitCode(), 0) << metainfo.readAll().toStdString();
}

TEST(ApplicationInstance, ArgumentsAreHandedOverAsAbsolutePathsAndAddresses)
{
    const QStringList normalized = ApplicationInstance::normalizedArguments(
        {QStringLiteral("fonts/a.otf"), QStringLiteral("file:///tmp/b%20c.ttf"),
         QStringLiteral("tpx://store/item"), QStringLiteral("https://example.org/x.otf"),
         QStringLiteral("/abs/../d.otf"), QString()},
        QStringLiteral("/home/user"));
    EXPECT_EQ(normalized, (QStringList{QStringLiteral("/home/user/fonts/a.otf"),
                                       QStringLiteral("/tmp/b c.ttf"),
                                       QStringLiteral("tpx://store/item"),
                                       QStringLiteral("/d.otf")}));
    QStringList files, addresses;
    ApplicationInstance::splitArguments(normalized, &files, &addresses);
    EXPECT_EQ(addresses, QStringList{QStringLiteral("tpx://store/item")});
    EXPECT_EQ(files.size(), 3);
}

// A copy unpacked into the user's folders (with its Info.plist) whose folder is renamed while
// it runs: Typarium says it cannot go on so and quits the normal way.
TEST(Application, ACopyMovedWhileItRunsTellsSoAndQuits)
{
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    const QString copy = QDir::homePath() + QStringLiteral("/Programs/Typarium");
    ASSERT_TRUE(QDir().mkpath(copy));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TYPARIUM_EXECUTABLE), copy + QStringLiteral("/typarium")));
    QFile::setPermissions(copy + QStringLiteral("/typarium"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile info(copy + QStringLiteral("/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write(UserDefaults::xmlDataFromPropertyList(
        QVariantMap{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")},
                    {QStringLiteral("CFBundleVersion"), QStringLiteral("10")},
                    {QStringLiteral("CFBundleExecutable"), QStringLiteral("typarium")},
                    {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.velmora.Typarium")}}));
    info.close();
    Typarium running({}, {}, {}, copy + QStringLiteral("/typarium"));
    ASSERT_TRUE(running.waitForMarker(QStringLiteral("ready"))) << running.errors().toStdString();
    // Other changes beside it are no move.
    QFile beside(QDir::homePath() + QStringLiteral("/Programs/notes.txt"));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();
    EXPECT_FALSE(running.waitForText(QStringLiteral("copy moved"), 1000));

    ASSERT_TRUE(QDir().rename(QDir::homePath() + QStringLiteral("/Programs"), QDir::homePath() + QStringLiteral("/Moved")));
    EXPECT_TRUE(running.waitForText(QStringLiteral("Typarium or its parent directory cannot be renamed or moved while "
                                                   "the application is running."), 30000))
        << running.errors().toStdString();
    EXPECT_EQ(running.waitForExit(), 0) << running.errors().toStdString();
    EXPECT_TRUE(running.saw(QStringLiteral("quit")));
}

// Typarium's web preview from outside: a second start with a web address (the command line a
// desktop's text service runs), and the desktop entry's action for the copied address, are
// handed to the running Typarium, which opens its web preview on the address.
TEST(Application, ASecondStartOpensAWebAddressInTheRunningWebPreview)
{
    PrivateBus bus;
    SKIP_WITHOUT_BUS(bus);
    QProcessEnvironment engine;
    // The engine refuses its sandbox as root, as tests run.
    engine.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    engine.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu --no-sandbox"));
    Typarium first({}, {}, engine);
    ASSERT_TRUE(first.waitForMarker(QStringLiteral("ready"))) << first.errors().toStdString();

    Typarium second({QStringLiteral("--web-preview"), QStringLiteral("HTTPS://Example.org/Fonts/Specimen.html")});
    EXPECT_EQ(second.waitForExit(), 0) << second.errors().toStdString();
    EXPECT_TRUE(second.saw(QStringLiteral("forwarded")));
    EXPECT_FALSE(second.saw(QStringLiteral("library open")));
    // The host in lower case, the path as it was.
    EXPECT_TRUE(first.waitForMarker(QStringLiteral("web preview https://example.org/Fonts/Specimen.html"), 60000))
        << first.errors().toStdString();

    // The desktop entry's action runs Typarium with the option for the copied address.
    QFile entry(QStringLiteral(TYPARIUM_DESKTOP_DIR "/com.velmora.Typarium.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    const qsizetype action = text.indexOf(QStringLiteral("[Desktop Action web-preview-copied]"));
    ASSERT_GE(action, 0);
    EXPECT_TRUE(text.left(action).contains(QStringLiteral("\nActions=web-preview-copied;")));
    const qsizetype exec = text.indexOf(QStringLiteral("\nExec=typarium "), action);
    ASSERT_GT(exec, action);
    const QStringList arguments = text.mid(exec + 15, text.indexOf(QLatin1Char('\n'), exec + 1) - exec - 15)
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    EXPECT_EQ(arguments, QStringList{QStringLiteral("--web-preview-copied")});
    Typarium fromAction(arguments);
    EXPECT_EQ(fromAction.waitForExit(), 0) << fromAction.errors().toStdString();
    EXPECT_TRUE(fromAction.saw(QStringLiteral("forwarded")));

    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(), 0) << first.errors().toStdString();
}

} // namespace application_test
