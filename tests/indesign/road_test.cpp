// The whole road with the page-layout host: the application runs as the desktop starts it,
// on a private bus in the test's HOME; the simulated host opens IDML packages, the plug-in
// asks for the fonts the host lacks, the application activates them from its library, and
// the host's rescan lets the plug-in's dialog close.
#include "idmlwriter.h"
#include "pluginroad.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace road_test {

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

// The user turns a font off in the application while the fonts dialog is open: the host's
// rescan lets the plug-in's observer ask for the fonts' states and the dialog lists the font
// again, but only opening the document activates. The tree's rows are drawn as the host's
// views draw them: one line of 19 points for a font, a candidate's lines for a candidate, the
// status in its colour.
TEST(LayoutHostRoad, FollowingTheLibraryDoesNotTurnBackOnWhatTheUserTurnedOff)
{
    Application application;
    ASSERT_NO_FATAL_FAILURE(application.start(true));
    const QString poster = QDir::homePath() + QStringLiteral("/poster.idml");
    writeIdml(poster, {{"Typarium Test", "Regular", "TypariumTest-Regular", "TrueType"}, {"No Such", "Regular", "NoSuchFont-Regular"}},
              {{{"Typarium Test", "Regular", "Headline"}, {"No Such", "Regular", "Body"}}});
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(hostProgram(), {QStringLiteral("--host"), QStringLiteral("indesign"), QStringLiteral("--wait"),
                               QStringLiteral("60000"), QStringLiteral("--answer"),
                               QStringLiteral("fonts: pause=8000 expand=0,1 rows cancel"), poster});
    // Opening the document activates its library font; the fonts dialog shows for the other.
    ASSERT_TRUE(waitForFontconfig(QStringLiteral("TypariumTest-Regular"), true));
    ASSERT_NO_FATAL_FAILURE(deactivate("TypariumTest-Regular"));
    ASSERT_TRUE(waitForFontconfig(QStringLiteral("TypariumTest-Regular"), false)) << "the font the user turned off is on again";
    // The host notices the change within a second and the plug-in asks for the states.
    QThread::msleep(2500);
    EXPECT_FALSE(fontconfigNames().contains(QStringLiteral("TypariumTest-Regular")));
    EXPECT_FALSE(fontState("TypariumTest-Regular")->font.isActive);

    ASSERT_TRUE(host.waitForFinished(90000));
    const QStringList out = QString::fromUtf8(host.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const std::string text = out.join('\n').toStdString();
    EXPECT_EQ(host.exitCode(), 0) << text;
    EXPECT_TRUE(out.contains(QStringLiteral("dialog: fonts"))) << text;
    EXPECT_EQ(out.filter(QRegularExpression(QStringLiteral("^closed: fonts result=0"))).size(), 1) << text;
    EXPECT_FALSE(out.contains(QStringLiteral("timeout: fonts"))) << text;
    EXPECT_FALSE(fontconfigNames().contains(QStringLiteral("TypariumTest-Regular")));
    // After the rescan the turned-off font is listed again, in the library.
    const qsizetype drawnFrom = out.indexOf(QStringLiteral("answer: rows"));
    ASSERT_GE(drawnFrom, 0) << text;
    const QStringList after = out.mid(drawnFrom);
    EXPECT_EQ(after.filter(QRegularExpression(QStringLiteral("^row: Typarium Test \\| Regular \\| .* \\| Available$"))).size(), 1) << text;
    EXPECT_EQ(after.filter(QRegularExpression(QStringLiteral("^row: No Such \\| Regular \\| .* \\| Missing$"))).size(), 1) << text;
    // Each row as the fonts dialog's own views draw it.
    const QStringList drawn = after.filter(QRegularExpression(QStringLiteral("^drawn: ")));
    EXPECT_TRUE(drawn.contains(QStringLiteral("drawn: Typarium Test height=19 status=#339966 shown"))) << text;
    EXPECT_TRUE(drawn.contains(QStringLiteral("drawn: No Such height=19 status=#cc3333 shown"))) << text;
    // The candidate as high as its description's lines, however many the library's sets make.
    const QRegularExpressionMatch candidate =
        QRegularExpression(QStringLiteral("^drawn:   candidate lines=(\\d+) height=(\\d+)$")).match(drawn.filter(QStringLiteral("candidate")).value(0));
    ASSERT_TRUE(candidate.hasMatch()) << text;
    EXPECT_GE(candidate.captured(1).toInt(), 1) << text;
    EXPECT_EQ(candidate.captured(2).toInt(), 19 * candidate.captured(1).toInt()) << text;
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

} // namespace road_test
