// The whole road with the page-layout host: the application runs as the desktop starts it,
// on a private bus in the test's HOME; the simulated host opens IDML packages, the plug-in
// asks for the fonts the host lacks, the application activates them from its library, and
// the host's rescan lets the plug-in's dialog close.
#include "idmlwriter.h"
#include "pluginroad.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Road;

namespace {

QStringList runHost(const QStringList &arguments, int *exitCode, QString *errors = nullptr)
{
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(environment);
    host.start(hostProgram(), QStringList{QStringLiteral("--host"), QStringLiteral("indesign")} + arguments);
    EXPECT_TRUE(host.waitForFinished(180000));
    *exitCode = host.exitCode();
    if (errors)
        *errors = QString::fromUtf8(host.readAllStandardError());
    return QString::fromUtf8(host.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(LayoutHostRoad, LibraryFontsOfAnIdmlDocumentAreActivatedAndTheDialogCloses)
{
    const QString typarium = applicationProgram();
    Application application;
    ASSERT_NO_FATAL_FAILURE(application.start(true));
    const QString home = QDir::homePath();
    ASSERT_FALSE(fontconfigNames().contains(QStringLiteral("TypariumTest-Regular")));

    // Both fonts are in the library: the waiting dialog shows until the host has them.
    const QString poster = home + QStringLiteral("/poster.idml");
    writeIdml(poster, {{"Typarium Test", "Regular", "TypariumTest-Regular", "TrueType"},
                       {"Typarium Sans", "Bold", "TypariumSans-Bold"}},
              {{{"Typarium Test", "Regular", "Headline"}, {"Typarium Sans", "Bold", "Body"}}});
    int status = -1;
    QStringList out = runHost({QStringLiteral("--launch"), typarium, QStringLiteral("--"), QStringLiteral("--wait"),
                               QStringLiteral("60000"), QStringLiteral("--answer"), QStringLiteral("waiting: wait"),
                               poster},
                              &status);
    const std::string text = out.join('\n').toStdString();
    EXPECT_EQ(status, 0) << text;
    EXPECT_TRUE(out.contains(QStringLiteral("dialog: waiting"))) << text;
    EXPECT_EQ(out.filter(QRegularExpression(QStringLiteral("^closed: waiting result=1 "))).size(), 1) << text;
    EXPECT_FALSE(out.contains(QStringLiteral("timeout: waiting"))) << text;
    EXPECT_FALSE(out.contains(QStringLiteral("host font changes: 0"))) << text;
    EXPECT_EQ(out.value(out.size() - 1), QStringLiteral("missing:")) << text;
    const QStringList after = fontconfigNames();
    EXPECT_TRUE(after.contains(QStringLiteral("TypariumTest-Regular")));
    EXPECT_TRUE(after.contains(QStringLiteral("TypariumSans-Bold")));

    // A font no library holds: the fonts dialog lists it as missing; the user replaces it
    // with one the host has and confirms.
    const QString letter = home + QStringLiteral("/letter.idml");
    writeIdml(letter, {{"No Such", "Regular", "NoSuchFont-Regular"}}, {{{"No Such", "Regular", "Dear"}}});
    out = runHost({QStringLiteral("--wait"), QStringLiteral("20000"), QStringLiteral("--answer"),
                   QStringLiteral("fonts: select=0 press=replaceButton ok"), QStringLiteral("--answer"),
                   QStringLiteral("replacer: pick=TypariumSans-Bold ok"), letter},
                  &status);
    const std::string second = out.join('\n').toStdString();
    EXPECT_EQ(status, 0) << second;
    EXPECT_TRUE(out.contains(QStringLiteral("dialog: fonts"))) << second;
    EXPECT_TRUE(out.contains(QStringLiteral("row: No Such | Regular | OpenType PostScript | Missing"))) << second;
    EXPECT_TRUE(out.contains(QStringLiteral("dialog: replacer"))) << second;
    // The host's two commands, family then style.
    EXPECT_TRUE(out.contains(QStringLiteral("commands: 2"))) << second;
    EXPECT_EQ(out.filter(QStringLiteral("command: ")),
              (QStringList{QStringLiteral("command: family 0 0 4 Typarium Sans"), QStringLiteral("command: style 0 0 4 Bold")}))
        << second;
    EXPECT_TRUE(out.contains(QStringLiteral("run: 0 0 4 TypariumSans-Bold"))) << second;
}

TEST(LayoutHostRoad, ADamagedPackageIsReportedAndNothingElseHappens)
{
    const QString path = QDir::homePath() + QStringLiteral("/broken.idml");
    writeZip(path, {{QStringLiteral("designmap.xml"), "<Document><idPkg:Fonts src=\"Resources/Fonts.xml\"", {}}});
    int status = -1;
    QString errors;
    const QStringList out = runHost({path}, &status, &errors);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("cannot be opened: designmap.xml"))) << errors.toStdString();
    EXPECT_FALSE(out.join('\n').contains(QStringLiteral("document:")));
}
