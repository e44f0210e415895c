// The whole road: the application runs as it is started from a desktop (its own program and
// start-up code) in the test's HOME on a private bus; the host simulator loads the plug-in
// core, opens a document, and the application activates the library fonts the host lacks.
#include "privatebus.h"
#include "testenv.h"

#include "tpxevents.h"
#include "tpxnotifyhandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QString buildPath(const QString &relative)
{
    // The test program lives in <build>/tests.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absoluteFilePath(relative);
}

QStringList fontconfigNames()
{
    QProcess process;
    process.start(QStringLiteral("fc-list"),
                  {QStringLiteral(":"), QStringLiteral("--format"), QStringLiteral("%{postscriptname}\n")});
    EXPECT_TRUE(process.waitForFinished(60000));
    QStringList names = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    names.removeDuplicates();
    return names;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// How many of the fonts the application's library holds, asked as a plug-in asks.
uint32_t libraryCount(const std::string &psName)
{
    auto record = std::make_shared<TPX::TPXFontInfo>();
    record->font.psName = psName;
    TPX::TPXFontInfoEvent show;
    show.fontList = {record};
    show.build();
    show.send();
    return show.hasValidReply ? record->font.count : 0;
}

} // namespace

TEST(PluginRoad, HostDocumentActivatesLibraryFontsAndHearsOfIt)
{
    const QString typarium = buildPath(QStringLiteral("app/typarium"));
    const QString hostsim = buildPath(QStringLiteral("tools/hostsim/typarium-hostsim"));
    ASSERT_TRUE(QFileInfo(typarium).isExecutable()) << typarium.toStdString();
    ASSERT_TRUE(QFileInfo(hostsim).isExecutable()) << hostsim.toStdString();
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());

    const QString home = QDir::homePath();
    const QString fonts = home + QStringLiteral("/Test Fonts");
    QDir().mkpath(fonts);
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf"})
        ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture(name)),
                                fonts + QLatin1Char('/') + QLatin1String(name)));
    // The library takes the fonts without activating them; documents' fonts are activated.
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Velmora/com.velmora.Typarium.plist"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>plugInsActivateAutomatically</key><true/>"
              "<key>activateWhileImporting</key><false/></dict></plist>\n");

    QStringList systemNames = fontconfigNames();
    systemNames.removeIf([](const QString &name) { return name.startsWith(QLatin1String("Typarium")); });
    ASSERT_FALSE(systemNames.isEmpty());
    const QString systemFont = systemNames.first();

    // Started as a user starts it with a folder to add.
    QProcess application;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TYPARIUM_AUTOMATION"), QStringLiteral("1"));
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    application.start(typarium, {fonts});
    ASSERT_TRUE(application.waitForStarted(10000));
    struct Stop
    {
        QProcess &process;
        ~Stop()
        {
            process.terminate();
            if (!process.waitForFinished(20000))
                process.kill();
            process.waitForFinished(5000);
        }
    } stop{application};

    QElapsedTimer timer;
    timer.start();
    while (!TPX::Bus::applicationIsRunning() && timer.elapsed() < 60000)
        QThread::msleep(100);
    ASSERT_TRUE(TPX::Bus::applicationIsRunning());
    while ((libraryCount("TypariumTest-Regular") == 0 || libraryCount("TypariumSans-Bold") == 0)
           && timer.elapsed() < 120000)
        QThread::msleep(200);
    ASSERT_EQ(libraryCount("TypariumSans-Bold"), 1u);
    EXPECT_FALSE(fontconfigNames().contains(QStringLiteral("TypariumTest-Regular")));

    const QString document = home + QStringLiteral("/poster.fonts");
    writeFile(document, ("# poster\nTypariumTest-Regular\tTT\nTypariumSans-Bold\n" + systemFont
                         + "\nNoSuchFont-Regular\nTypariumTest-Regular\n")
                            .toUtf8());
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The notice follows the activation and fontconfig's rescan, which a busy machine can
    // stretch past a few seconds.
    host.start(hostsim, {QStringLiteral("--launch"), typarium, QStringLiteral("--"),
                         QStringLiteral("--wait"), QStringLiteral("10000"), document});
    ASSERT_TRUE(host.waitForFinished(180000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    EXPECT_EQ(host.exitCode(), 0) << out.toStdString();
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);

    EXPECT_TRUE(lines.contains(QStringLiteral("host has: ") + systemFont)) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("font: TypariumTest-Regular count=1 active=0 inLibrary=1")))
        << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("font: NoSuchFont-Regular count=0 active=0 inLibrary=0")))
        << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("notice: fonts changed"))) << out.toStdString();
    // The activation is heard of, the font still missing is asked for once more, then the
    // plug-in and the application stay quiet.
    const int notices = lines.filter(QRegularExpression(QStringLiteral("^notices: "))).value(0).mid(9).toInt();
    EXPECT_GE(notices, 1) << out.toStdString();
    EXPECT_LE(notices, 2) << out.toStdString();
    EXPECT_LE(lines.filter(QStringLiteral("font: NoSuchFont-Regular")).size(), 2) << out.toStdString();
    EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("missing: NoSuchFont-Regular")) << out.toStdString();

    // Every other program sees the activated fonts.
    const QStringList after = fontconfigNames();
    EXPECT_TRUE(after.contains(QStringLiteral("TypariumTest-Regular")));
    EXPECT_TRUE(after.contains(QStringLiteral("TypariumSans-Bold")));

    // The same document once more: its fonts are on already, so the library does not change
    // and no host is told it did.
    QProcess again;
    again.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    again.start(hostsim, {QStringLiteral("--wait"), QStringLiteral("3000"), document});
    ASSERT_TRUE(again.waitForFinished(180000));
    const QString secondOut = QString::fromUtf8(again.readAllStandardOutput());
    const QStringList second = secondOut.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(again.exitCode(), 0) << secondOut.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("host has: TypariumSans-Bold"))) << secondOut.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("notices: 0"))) << secondOut.toStdString();
}

namespace {

QString runHost(const QString &document, QProcess &host)
{
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(buildPath(QStringLiteral("tools/hostsim/typarium-hostsim")),
               {QStringLiteral("--wait"), QStringLiteral("500"), document});
    EXPECT_TRUE(host.waitForFinished(120000));
    return QString::fromUtf8(host.readAllStandardOutput());
}

// The process that holds the application's bus name.
qint64 applicationPid()
{
    QProcess query;
    query.start(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                 QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                 QStringLiteral("string:com.velmora.Typarium")});
    query.waitForFinished(10000);
    const QString out = QString::fromUtf8(query.readAllStandardOutput());
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("uint32 (\\d+)")).match(out);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

TEST(PluginRoad, HostStartsTheApplicationAsTheDesktopDoes)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const QString home = QDir::homePath();
    const QString document = home + QStringLiteral("/letter.fonts");
    writeFile(document, "NoSuchFont-Regular\n");
    const QString entry = qEnvironmentVariable("XDG_DATA_HOME")
                          + QStringLiteral("/applications/com.velmora.Typarium.desktop");

    // A desktop entry whose program fails: the host hears at once that there is none.
    writeFile(entry, "[Desktop Entry]\nType=Application\nName=Typarium\nExec=false %U\n");
    QProcess failing;
    QString out = runHost(document, failing);
    EXPECT_EQ(failing.exitCode(), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("error: Typarium was not found"))) << out.toStdString();

    // The real one, with a blank in its path as installed programs may have.
    const QString folder = home + QStringLiteral("/Program Files");
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::link(buildPath(QStringLiteral("app/typarium")), folder + QStringLiteral("/typarium")));
    writeFile(entry, ("[Desktop Action New]\nExec=false\n[Desktop Entry]\nType=Application\n"
                      "Name=Typarium\nExec=\"" + folder + "/typarium\" %U\n").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TYPARIUM_AUTOMATION", "1");
    QProcess starting;
    out = runHost(document, starting);
    qunsetenv("TYPARIUM_AUTOMATION");
    const qint64 pid = applicationPid();
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
    EXPECT_EQ(starting.exitCode(), 0) << out.toStdString();
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(out.contains(QStringLiteral("protocol: 4.10"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("font: NoSuchFont-Regular count=0 active=0 inLibrary=0")))
        << out.toStdString();
    for (int wait = 0; wait < 200 && applicationPid() > 0; ++wait)
        QThread::msleep(100);
}
