// The whole road: the application runs as a user starts it, on a private bus in the test's
// HOME; the simulated Illustrator host opens a PDF whose XMP packet lists library fonts, the
// plug-in's dialog is answered from a script, the application activates the fonts and the
// plug-in's wait ends on the host's notice of its changed font list.
#include "illustratortest.h"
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
#include <QThread>

#include <gtest/gtest.h>

namespace {

QString buildPath(const QString &relative)
{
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

TEST(IllustratorRoad, PdfFontsAreActivatedAndTheWaitEndsOnTheNotice)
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
    // The library holds the fonts inactive and leaves activating them to the user's choice.
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Velmora/com.velmora.Typarium.plist"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>plugInsActivateAutomatically</key><false/>"
              "<key>activateWhileImporting</key><false/></dict></plist>\n");
    QStringList systemNames = fontconfigNames();
    systemNames.removeIf([](const QString &name) { return name.startsWith(QLatin1String("Typarium")); });
    ASSERT_FALSE(systemNames.isEmpty());
    systemNames.sort();
    const QString systemFont = systemNames.first();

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

    const std::string document = (home + QStringLiteral("/poster.pdf")).toStdString();
    IllustratorTest::writePdf(document, IllustratorTest::packet({{
                                            {"TypariumTest-Regular", "Regular", "True Type", "Typarium Test"},
                                            {"TypariumSans-Bold", "Bold", "Open Type", "Typarium Sans"},
                                            {"NoSuchFont-Regular", "Regular", "Type 1", "Aardvark"},
                                        }}));
    const QString art = home + QStringLiteral("/poster.art");
    writeFile(art, "layer\nframe NoSuchFont-Regular,TypariumTest-Regular\ngroup\nframe NoSuchFont-Regular\nend\n");
    // Activate all, let the notices arrive, replace the font nobody has, OK.
    const QString answers = home + QStringLiteral("/answers.txt");
    writeFile(answers, ("click activate\nwait 8000\nselect 0\nclick replace\npick " + systemFont + "\nclick ok\n").toUtf8());

    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(hostsim, {QStringLiteral("--host"), QStringLiteral("illustrator"), QStringLiteral("--launch"), typarium,
                         QStringLiteral("--"), QStringLiteral("--answers"), answers, QStringLiteral("--art"), art,
                         QString::fromStdString(document)});
    ASSERT_TRUE(host.waitForFinished(180000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    EXPECT_EQ(host.exitCode(), 0) << out.toStdString();
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    for (const char *line : {"missing at open: 3", "missing after request: 3", "dialog: ok",
                             "host: font list changed", "check: FMT?"})
        EXPECT_TRUE(lines.contains(QLatin1String(line))) << line << "\n" << out.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("wait: font list changed after ")).size(), 1) << out.toStdString();
    // The document's runs after the host opened it: the replacement reached the nested frame.
    const QStringList runs = lines.filter(QStringLiteral("run:"));
    EXPECT_EQ(runs, (QStringList{QStringLiteral("run: ") + systemFont, QStringLiteral("run: TypariumTest-Regular"),
                                 QStringLiteral("run:   ") + systemFont}))
        << out.toStdString();

    // Every other program sees the activated fonts.
    const QStringList after = fontconfigNames();
    EXPECT_TRUE(after.contains(QStringLiteral("TypariumTest-Regular")));
    EXPECT_TRUE(after.contains(QStringLiteral("TypariumSans-Bold")));
}
