// The whole road: the application runs as it is started from a desktop (its own program and
// start-up code) in the test's HOME on a private bus; the host simulator loads the plug-in
// core, opens a document, and the application activates the library fonts the host lacks.
#include "pluginroad.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace road_test {

using namespace Road;

TEST(PluginRoad, HostDocumentActivatesLibraryFontsAndHearsOfIt)
{
    const QString typarium = applicationProgram();
    const QString hostsim = hostProgram();
    ASSERT_TRUE(QFileInfo(hostsim).isExecutable()) << hostsim.toStdString();
    // The library takes the fonts without activating them; documents' fonts are activated.
    Application application;
    ASSERT_NO_FATAL_FAILURE(application.start(true));
    const QString home = QDir::homePath();

    QStringList systemNames = fontconfigNames();
    systemNames.removeIf([](const QString &name) { return name.startsWith(QLatin1String("Typarium")); });
    ASSERT_FALSE(systemNames.isEmpty());
    const QString systemFont = systemNames.first();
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
    host.start(hostProgram(), {QStringLiteral("--wait"), QStringLiteral("500"), document});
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
    ASSERT_TRUE(QFile::link(applicationProgram(), folder + QStringLiteral("/typarium")));
    writeFile(entry, ("[Desktop Action New]\nExec=false\n[Desktop Entry]\nType=Application\n"
                      "Name=Typarium\nExec=\"" + folder + "/typarium\" %U\n").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TYPARIUM_AUTOMATION", "1");
    QProcess starting;
    out = runHost(document, starting);
    qunsetenv("TYPARIUM_AUTOMATION");
    const qint64 pid = applicationPid();
    EXPECT_TRUE(EndProgram::end(pid)) << "Typarium did not end when asked to quit";
    EXPECT_EQ(starting.exitCode(), 0) << out.toStdString();
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(out.contains(QStringLiteral("protocol: 4.10"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("font: NoSuchFont-Regular count=0 active=0 inLibrary=0")))
        << out.toStdString();
    for (int wait = 0; wait < 200 && applicationPid() > 0; ++wait)
        QThread::msleep(100);
}

// What the plug-ins ask by name is found as the font request finds it, and what the
// application says of its store holds for the store it opens.
TEST(PluginRoad, AnActivationByNameAndTheStoreAnswerAsTheApplicationActs)
{
    {
        Application application;
        ASSERT_NO_FATAL_FAILURE(application.start(false));
        // The dialog's "Activate All" for a font whose container it was never told.
        auto record = std::make_shared<TPX::TPXFontInfo>();
        record->font.psName = "TypariumTest-Regular";
        record->selectedContainerID = "-1";
        TPX::TPXFontActivateEvent activate;
        activate.fontList = {record};
        activate.build();
        ASSERT_NE(activate.requestText.find("<containerID></containerID>"), std::string::npos) << activate.requestText;
        activate.send();
        EXPECT_NE(activate.replyText.find("<startingActivationProgress>1</startingActivationProgress>"), std::string::npos)
            << activate.replyText;
        EXPECT_TRUE(waitForFontconfig(QStringLiteral("TypariumTest-Regular"), true));
        // Nothing else was turned on.
        EXPECT_FALSE(fontconfigNames().contains(QStringLiteral("TypariumSans-Bold")));

        // The store is shown by default: replies say so, and a buy request is handled.
        const std::string state = sendRequest("<cmd>fontRequest</cmd>\n<font>\n<psName>TypariumSans-Bold</psName>\n"
                                              "<syncID>1</syncID>\n</font>\n</cmd>\n");
        EXPECT_NE(state.find("<canSearchFontsInStore>1</canSearchFontsInStore>"), std::string::npos) << state;
        const std::string buy = sendRequest("<cmd>buyRequest</cmd>\n<font>\n<psName>TypariumSans-Bold</psName>\n</font>\n</cmd>\n");
        EXPECT_NE(buy.find("<handled>1</handled>"), std::string::npos) << buy;
    }
    {
        // The user turned the store off: replies say so.
        Application application;
        ASSERT_NO_FATAL_FAILURE(application.start(false, "<key>showStore</key><false/>"));
        const std::string state = sendRequest("<cmd>fontRequest</cmd>\n<font>\n<psName>TypariumSans-Bold</psName>\n"
                                              "<syncID>1</syncID>\n</font>\n</cmd>\n");
        EXPECT_NE(state.find("<canSearchFontsInStore>0</canSearchFontsInStore>"), std::string::npos) << state;
    }
}

} // namespace road_test
