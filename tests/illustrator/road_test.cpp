// The whole road: the application runs as a user starts it, on a private bus in the test's
// HOME; the simulated Illustrator host opens a PDF whose XMP packet lists library fonts, the
// plug-in's dialog is answered from a script, the application activates the fonts and the
// plug-in's wait ends on the host's notice of its changed font list.
#include "illustratortest.h"
#include "pluginroad.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace road_test {

using namespace Road;

TEST(IllustratorRoad, PdfFontsAreActivatedAndTheWaitEndsOnTheNotice)
{
    const QString typarium = applicationProgram();
    const QString hostsim = hostProgram();
    ASSERT_TRUE(QFileInfo(hostsim).isExecutable()) << hostsim.toStdString();
    // The library holds the fonts inactive and leaves activating them to the user's choice.
    Application application;
    ASSERT_NO_FATAL_FAILURE(application.start(false));
    const QString home = QDir::homePath();
    QStringList systemNames = fontconfigNames();
    systemNames.removeIf([](const QString &name) { return name.startsWith(QLatin1String("Typarium")); });
    ASSERT_FALSE(systemNames.isEmpty());
    systemNames.sort();
    const QString systemFont = systemNames.first();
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
    for (const char *line : {"missing at open: 3", "missing after request: 3", "window: TPXDialog", "dialog: ok",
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

    // The older hosts' plug-in shows the dialog laid out as their dialog manager draws it.
    writeFile(answers, "wait 300\nclick cancel\n");
    QProcess older;
    older.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    older.start(hostsim, {QStringLiteral("--host"), QStringLiteral("illustrator"), QStringLiteral("--legacy"),
                          QStringLiteral("--answers"), answers, QString::fromStdString(document)});
    ASSERT_TRUE(older.waitForFinished(60000));
    const QString olderOut = QString::fromUtf8(older.readAllStandardOutput());
    const QStringList olderLines = olderOut.split('\n', Qt::SkipEmptyParts);
    for (const char *line : {"host: Adobe Illustrator CS5", "missing after request: 1", "window: missingFontsDialog", "dialog: cancel"})
        EXPECT_TRUE(olderLines.contains(QLatin1String(line))) << line << "\n" << olderOut.toStdString();
}

// The user turns a font off in the application while the missing-fonts dialog is open: the
// dialog hears of it and lists the font again, but only opening a document activates. Both
// generations of the plug-in, each with its own dialog.
TEST(IllustratorRoad, ADialogFollowingTheLibraryDoesNotTurnBackOnWhatTheUserTurnedOff)
{
    Application application;
    ASSERT_NO_FATAL_FAILURE(application.start(true));
    const QString home = QDir::homePath();
    const std::string document = (home + QStringLiteral("/poster.pdf")).toStdString();
    IllustratorTest::writePdf(document, IllustratorTest::packet({{
                                            {"TypariumTest-Regular", "Regular", "True Type", "Typarium Test"},
                                            {"NoSuchFont-Regular", "Regular", "Type 1", "Aardvark"},
                                        }}));
    const QString answers = home + QStringLiteral("/answers.txt");
    writeFile(answers, "wait 7000\nrows\nclick ok\n");

    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "older hosts" : "current hosts");
        QProcess host;
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("--host"), QStringLiteral("illustrator"), QStringLiteral("--answers"), answers};
        if (legacy)
            arguments << QStringLiteral("--legacy");
        host.start(hostProgram(), arguments << QString::fromStdString(document));
        // Opening the document activates its library font; the dialog shows for the other.
        ASSERT_TRUE(waitForFontconfig(QStringLiteral("TypariumTest-Regular"), true));
        ASSERT_NO_FATAL_FAILURE(deactivate("TypariumTest-Regular"));
        ASSERT_TRUE(waitForFontconfig(QStringLiteral("TypariumTest-Regular"), false)) << "the font the user turned off is on again";
        // The dialog hears of it within half a second and asks for the fonts' states.
        QThread::msleep(2000);
        EXPECT_FALSE(fontconfigNames().contains(QStringLiteral("TypariumTest-Regular")));
        EXPECT_FALSE(fontState("TypariumTest-Regular")->font.isActive);

        ASSERT_TRUE(host.waitForFinished(60000));
        const QString out = QString::fromUtf8(host.readAllStandardOutput());
        EXPECT_EQ(host.exitCode(), 0) << out.toStdString();
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        EXPECT_TRUE(lines.contains(legacy ? QStringLiteral("window: missingFontsDialog") : QStringLiteral("window: TPXDialog")))
            << out.toStdString();
        // The turned-off font is listed again, in the library.
        EXPECT_TRUE(lines.contains(legacy ? QStringLiteral("row: Typarium Test | Regular | TrueType | In Typarium library")
                                          : QStringLiteral("row: Typarium Test | Regular | TrueType | Available")))
            << out.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("dialog: ok"))) << out.toStdString();
        EXPECT_FALSE(fontconfigNames().contains(QStringLiteral("TypariumTest-Regular")));
    }
}

} // namespace road_test
