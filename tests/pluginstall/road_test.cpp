// The road a user takes, from the build's own plug-ins package: the hosts are installed, the
// plug-ins go into them with plugsmith, and each host opens a document of its own kind through
// the plug-in it loads from its own folder; the application, started as the desktop starts
// it, activates the document's library font, and every other program sees it.
#include "pluginroad.h"
#include "../illustrator/illustratortest.h"
#include "../indesign/idmlwriter.h"
#include "../photoshop/psdwriter.h"

#include "platform/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace road_test {

using namespace Road;

namespace {

QString runProgram(const QString &program, const QStringList &arguments, int *status, QString *log = nullptr)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    *status = process.exitCode();
    if (log)
        *log = QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A document of each host's kind that uses the library font TypariumTest-Regular, and an
// empty script of answers for the Photoshop host's dialogs.
struct Documents
{
    QString psd, ai, idml, script;
};

Documents writeDocuments(const QString &folder)
{
    namespace W = PsdWriter;
    Documents documents{folder + QStringLiteral("/poster.psd"), folder + QStringLiteral("/poster.ai"),
                        folder + QStringLiteral("/letter.idml"), folder + QStringLiteral("/no-answers.txt")};
    W::Document poster;
    poster.layers = {W::textLayer("Headline", {"TypariumTest-Regular"})};
    const std::string bytes = W::write(poster);
    writeFile(documents.psd, QByteArray(bytes.data(), qsizetype(bytes.size())));
    IllustratorTest::writePdf(documents.ai.toStdString(),
                              IllustratorTest::packet({{{"TypariumTest-Regular", "Regular", "True Type", "Typarium Test"}}}));
    writeIdml(documents.idml, {{"Typarium Test", "Regular", "TypariumTest-Regular", "TrueType"}},
              {{{"Typarium Test", "Regular", "Dear"}}});
    writeFile(documents.script, "");
    return documents;
}

// One host of the package's list, the plug-in it takes and how it opens its documents.
struct HostRoad
{
    QString host;
    QString plugin;
    QStringList arguments;
};

} // namespace

TEST(PluginPackageRoad, PlugsmithInstallsEveryPlugInAndEachHostActivatesThroughIt)
{
    const QString home = QDir::homePath();
    int status = -1;
    QString out = runProgram(hostProgram(), {QStringLiteral("--install-hosts")}, &status);
    ASSERT_EQ(status, 0) << out.toStdString();
    QString log;
    runProgram(buildPath(QStringLiteral("app/plugsmith")), {QStringLiteral("--install")}, &status, &log);
    EXPECT_EQ(status, 0);

    // One document of each kind, using a font of the library.
    const Documents documents = writeDocuments(home);
    const QString &psd = documents.psd, &pdf = documents.ai, &idml = documents.idml, &script = documents.script;

    const QStringList photoshop{QStringLiteral("--host"), QStringLiteral("photoshop"), QStringLiteral("--script"), script, psd};
    const QStringList illustrator{QStringLiteral("--host"), QStringLiteral("illustrator"), pdf};
    const QStringList layout{QStringLiteral("--host"), QStringLiteral("indesign"), QStringLiteral("--wait"), QStringLiteral("15000"),
                             QStringLiteral("--answer"), QStringLiteral("waiting: wait"), idml};
    const HostRoad roads[] = {
        {QStringLiteral("Adobe Photoshop CC 2014"), QStringLiteral("Typarium for Photoshop CC 2014.plugin"), photoshop},
        {QStringLiteral("Adobe Photoshop CS4"), QStringLiteral("Typarium for Photoshop CS4.plugin"), photoshop},
        {QStringLiteral("Adobe Illustrator CC"), QStringLiteral("Typarium for Illustrator CC.aip"), illustrator},
        {QStringLiteral("Adobe Illustrator CS5"), QStringLiteral("Typarium for Illustrator CS5.aip"), illustrator},
        {QStringLiteral("Adobe InDesign CC 2014"), QStringLiteral("Typarium for InDesign CC 2014.InDesignPlugin"), layout},
        {QStringLiteral("Adobe InCopy CC 2014"), QStringLiteral("Typarium for InDesign CC 2014.InDesignPlugin"), layout},
        {QStringLiteral("Adobe InCopy CS6"), QStringLiteral("Typarium for InCopy CS6.InDesignPlugin"), layout},
        {QStringLiteral("Adobe InCopy CS5.5"), QStringLiteral("Typarium for InCopy CS5.5.InDesignPlugin"), layout},
    };
    // Every host of the package's list got its plug-in.
    for (const HostRoad &road : roads)
        EXPECT_TRUE(log.contains(QStringLiteral("Installed PlugIn for %1: YES\n").arg(road.host))) << log.toStdString();

    Application application;
    ASSERT_NO_FATAL_FAILURE(application.start(true));
    for (const HostRoad &road : roads) {
        SCOPED_TRACE(road.host.toStdString());

        // Each host starts from a library font that is off.
        if (fontconfigNames().contains(QStringLiteral("TypariumTest-Regular"))) {
            ASSERT_NO_FATAL_FAILURE(deactivate("TypariumTest-Regular"));
            ASSERT_TRUE(waitForFontconfig(QStringLiteral("TypariumTest-Regular"), false));
        }
        QStringList arguments = road.arguments;
        arguments.insert(2, QStringLiteral("--installed"));
        arguments.insert(3, QStringLiteral("--host-version"));
        arguments.insert(4, road.host);
        out = runProgram(hostProgram(), arguments, &status, &log);
        const std::string text = (out + log).toStdString();
        EXPECT_EQ(status, 0) << text;
        EXPECT_TRUE(out.contains(QStringLiteral("host: ") + road.host + QLatin1Char('\n'))) << text;
        // The plug-in the host found in its own folder, and only that one.
        EXPECT_TRUE(out.contains(QStringLiteral("plug-in: ") + road.plugin + QLatin1Char(' '))) << text;
        EXPECT_FALSE(out.contains(QStringLiteral("plug-in refused"))) << text;
        EXPECT_TRUE(waitForFontconfig(QStringLiteral("TypariumTest-Regular"), true)) << text;
    }
}

namespace {

// The run paths an ELF file names (RPATH and RUNPATH); empty for any other file.
QStringList runPathsOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(4) != QByteArray("\x7F" "ELF"))
        return {};
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), path});
    readelf.waitForFinished(60000);
    QStringList paths;
    static const QRegularExpression entry(QStringLiteral("\\((?:RPATH|RUNPATH)\\).*\\[(.*)\\]"));
    for (const QString &line : QString::fromUtf8(readelf.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (const QRegularExpressionMatch match = entry.match(line); match.hasMatch())
            paths << match.captured(1);
    return paths;
}

} // namespace

// What a user installs looks for libraries only in its own folders: no program, library or
// plug-in of the install, of the plug-ins package or put into a host by plugsmith names the
// build folder. A plug-in's library names only its own folder, where its core lies.
TEST(PluginPackageRoad, ShippedFilesLookForTheirLibrariesOnlyBesideThemselves)
{
    const QString home = QDir::homePath();
    const QString prefix = home + QStringLiteral("/prefix");
    int status = -1;
    QString log;
    runProgram(QStringLiteral("cmake"), {QStringLiteral("--install"), buildPath(QString()), QStringLiteral("--prefix"), prefix},
               &status, &log);
    ASSERT_EQ(status, 0) << log.toStdString();
    const QString package = prefix + QStringLiteral("/lib/typarium/plugins/PlugIns.bundle");
    ASSERT_TRUE(QFileInfo(package + QStringLiteral("/Contents/Resources/Hosts.plist")).isFile());
    // The package's archives, as plugsmith puts them into the hosts' folders.
    runProgram(hostProgram(), {QStringLiteral("--install-hosts")}, &status);
    ASSERT_EQ(status, 0);
    runProgram(prefix + QStringLiteral("/bin/plugsmith"), {QStringLiteral("--install")}, &status, &log);
    ASSERT_EQ(status, 0) << log.toStdString();

    const QString hosts = Paths::dataHome() + QStringLiteral("/typarium-hostsim");
    int plugins = 0;
    for (const QString &folder : {prefix, hosts}) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QStringList paths = runPathsOf(path);
            for (const QString &runPath : paths)
                EXPECT_EQ(runPath.toStdString(), "$ORIGIN") << path.toStdString();
            if (folder == hosts && !paths.isEmpty())
                ++plugins;
        }
    }
    // Every host's plug-in was looked at.
    EXPECT_GE(plugins, 8);
}

// A host whose document misses a library font while the application runs but does not answer
// (stopped, as a hung program is): each host is held only a few seconds, the user is told that
// Typarium does not answer, and the document opens.
TEST(PluginPackageRoad, AHostGoesOnWithinSecondsWhenTheApplicationDoesNotAnswer)
{
    const QString home = QDir::homePath();
    int status = -1;
    QString log;
    runProgram(hostProgram(), {QStringLiteral("--install-hosts")}, &status);
    ASSERT_EQ(status, 0);
    runProgram(buildPath(QStringLiteral("app/plugsmith")), {QStringLiteral("--install")}, &status, &log);
    ASSERT_EQ(status, 0) << log.toStdString();

    const Documents documents = writeDocuments(home);
    const QString &psd = documents.psd, &ai = documents.ai, &idml = documents.idml, &script = documents.script;

    Application application;
    ASSERT_NO_FATAL_FAILURE(application.start(true));
    if (fontconfigNames().contains(QStringLiteral("TypariumTest-Regular"))) {
        ASSERT_NO_FATAL_FAILURE(deactivate("TypariumTest-Regular"));
        ASSERT_TRUE(waitForFontconfig(QStringLiteral("TypariumTest-Regular"), false));
    }
    application.signal(SIGSTOP);
    const struct
    {
        QString host;
        QStringList arguments;
        QString told;    // what the user is shown
        QString opened;  // the host went on with the document
    } roads[] = {
        {QStringLiteral("Adobe Photoshop CC 2014"),
         {QStringLiteral("--host"), QStringLiteral("photoshop"), QStringLiteral("--script"), script, psd},
         QStringLiteral("startup error: Typarium does not answer."), QStringLiteral("layer: 1/1 Headline")},
        {QStringLiteral("Adobe Illustrator CC"), {QStringLiteral("--host"), QStringLiteral("illustrator"), ai},
         QStringLiteral("box: Startup Error: Typarium does not answer."), QStringLiteral("check: FMT?")},
        {QStringLiteral("Adobe InDesign CC 2014"),
         {QStringLiteral("--host"), QStringLiteral("indesign"), QStringLiteral("--wait"), QStringLiteral("2000"), idml},
         QStringLiteral("alert: Typarium does not answer."), QStringLiteral("run: 0 0 4 TypariumTest-Regular")},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.host.toStdString());
        QStringList arguments = road.arguments;
        arguments.insert(2, QStringLiteral("--installed"));
        arguments.insert(3, QStringLiteral("--host-version"));
        arguments.insert(4, road.host);
        QElapsedTimer held;
        held.start();
        const QString out = runProgram(hostProgram(), arguments, &status, &log);
        const qint64 milliseconds = held.elapsed();
        std::printf("%s held %lld ms by a Typarium that does not answer\n", road.host.toUtf8().constData(),
                    static_cast<long long>(milliseconds));
        const std::string text = (out + log).toStdString();
        EXPECT_EQ(status, 0) << text;
        EXPECT_TRUE(out.contains(road.told)) << text;
        EXPECT_TRUE(out.contains(road.opened)) << text;
        EXPECT_LT(milliseconds, 30000) << text;
    }
    application.signal(SIGCONT);
}

} // namespace road_test
