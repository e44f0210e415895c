// The whole road as Photoshop takes it: the application runs as the desktop starts it on a
// private bus; the simulator plays the host, opens a real PSD whose text layers name library
// fonts, and the plug-in has them activated and shows what stays missing.
#include "pluginroad.h"
#include "psdwriter.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace road_test {

using namespace Road;

namespace {

QStringList runHost(const QStringList &arguments, QString &out, bool display = true)
{
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    if (display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(hostProgram(), QStringList{QStringLiteral("--host"), QStringLiteral("photoshop")} + arguments);
    EXPECT_TRUE(host.waitForFinished(180000));
    out = QString::fromUtf8(host.readAllStandardOutput());
    EXPECT_EQ(host.exitCode(), 0) << out.toStdString();
    return out.split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(PhotoshopRoad, OpenedDocumentGetsItsLibraryFontsAndTheDialogReplacesTheRest)
{
    const QString typarium = applicationProgram();
    Application application;
    ASSERT_NO_FATAL_FAILURE(application.start(true));
    const QString home = QDir::homePath();
    QStringList systemNames = fontconfigNames();
    systemNames.removeIf([](const QString &name) { return name.startsWith(QLatin1String("Typarium")) || !name.contains('-'); });
    ASSERT_FALSE(systemNames.isEmpty());
    const QString systemFont = systemNames.first();
    ASSERT_FALSE(fontconfigNames().contains(QStringLiteral("TypariumTest-Regular")));

    namespace W = PsdWriter;
    W::Document poster;
    poster.layers = {W::textLayer("Headline", {"TypariumSans-Bold", "NoSuchFont-Regular"}), W::Layer{},
                     W::textLayer("Body", {"TypariumTest-Regular"})};
    const QString document = home + QStringLiteral("/poster.psd");
    const std::string bytes = W::write(poster);
    writeFile(document, QByteArray(bytes.data(), qsizetype(bytes.size())));

    // Opened: the library fonts are activated, the dialog shows what stays missing and is
    // answered with a replacement; the host then opens the file itself.
    const QString script = home + QStringLiteral("/answers.txt");
    writeFile(script, ("rows\nselect NoSuchFont-Regular\nrows\nreplace " + systemFont + "\nrows\nok\n").toUtf8());
    QString out;
    QStringList lines = runHost({QStringLiteral("--launch"), typarium, QStringLiteral("--"), QStringLiteral("--script"), script, document}, out);
    EXPECT_TRUE(lines.contains(QStringLiteral("document fonts: 3"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("font: NoSuchFont-Regular count=0 active=0 inLibrary=0"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("dialog: fonts stay missing"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("row: NoSuchFont | Regular | Unknown | Missing | #cc3333"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("row: NoSuchFont | Regular | Unknown | Replaced | #00ff00"))) << out.toStdString();
    // One font selected: Buy is offered, as the application searches its store for it.
    EXPECT_TRUE(lines.contains(QStringLiteral("offered: info=0 buy=1 replace=1"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("dialog: accepted"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("replace once opened: NoSuchFont-Regular -> ") + systemFont))
        << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("filter result: -30501"))) << out.toStdString();
    // The replacement waits for the host to open the document, then lands in it: the range
    // that used the missing font, nothing else, and the document lacks nothing any more.
    const qsizetype opened = lines.indexOf(QStringLiteral("filter result: -30501"));
    EXPECT_EQ(lines.filter(QStringLiteral("set: ")), QStringList{QStringLiteral("set: 1/1 0-10 ") + systemFont}) << out.toStdString();
    EXPECT_GT(lines.indexOf(QStringLiteral("set: 1/1 0-10 ") + systemFont), opened) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("replaced: NoSuchFont-Regular -> ") + systemFont)) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("layer: 1/1 Headline: ") + systemFont + QStringLiteral("(0-10) TypariumSans-Bold(10-20)")))
        << out.toStdString();
    EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("missing:")) << out.toStdString();

    // Every other program sees the activated fonts.
    const QStringList after = fontconfigNames();
    EXPECT_TRUE(after.contains(QStringLiteral("TypariumTest-Regular")));
    EXPECT_TRUE(after.contains(QStringLiteral("TypariumSans-Bold")));

    // A host that tells no one of opened documents: Replace is not offered, so none is
    // promised; the document keeps its missing font.
    W::Document note;
    note.layers = {W::textLayer("Note", {"NoSuchFont-Regular"})};
    const QString noteFile = home + QStringLiteral("/note.psd");
    const std::string noteBytes = W::write(note);
    writeFile(noteFile, QByteArray(noteBytes.data(), qsizetype(noteBytes.size())));
    lines = runHost({QStringLiteral("--no-notifications"), QStringLiteral("--script"), script, noteFile}, out);
    EXPECT_TRUE(lines.contains(QStringLiteral("offered: info=0 buy=1 replace=0"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("dialog: accepted"))) << out.toStdString();
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^replace"))).isEmpty()) << out.toStdString();
    EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("missing: NoSuchFont-Regular")) << out.toStdString();

    // Through the automation path the open document's text is changed: only the range that
    // used the missing font is written back.
    lines = runHost({QStringLiteral("--script"), script, QStringLiteral("--automation"), document}, out);
    EXPECT_TRUE(lines.contains(QStringLiteral("do it: 0"))) << out.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("set: ")), QStringList{QStringLiteral("set: 1/1 0-10 ") + systemFont}) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("layer: 1/1 Headline: ") + systemFont + QStringLiteral("(0-10) TypariumSans-Bold(10-20)")))
        << out.toStdString();
    EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("missing:")) << out.toStdString();

    // An older host with the legacy plug-in: called back once the document is open, its
    // dialog answered by the host's dialog manager; the replacement lands in the open document.
    const QString legacyScript = home + QStringLiteral("/legacy.txt");
    writeFile(legacyScript, ("rows\nselect NoSuchFont-Regular\nreplace " + systemFont + "\nrows\nok\n").toUtf8());
    lines = runHost({QStringLiteral("--legacy"), QStringLiteral("--script"), legacyScript, document}, out);
    EXPECT_TRUE(lines.contains(QStringLiteral("startup: 0"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("dialog: Typarium"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("row: NoSuchFont-Regular | Regular | Missing"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("row: NoSuchFont-Regular | Regular | Replaced"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("dialog ended with item 1"))) << out.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("set: ")), QStringList{QStringLiteral("set: 1/1 0-10 ") + systemFont}) << out.toStdString();
    EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("missing:")) << out.toStdString();
}

// The user turns a font off in the application while the dialog is open: the dialog follows
// the change and shows the font again, but only the opening of a document activates. The
// current plug-in and the older hosts' legacy one, each with its own dialog.
TEST(PhotoshopRoad, ADialogFollowingTheLibraryDoesNotTurnBackOnWhatTheUserTurnedOff)
{
    Application application;
    ASSERT_NO_FATAL_FAILURE(application.start(true));
    const QString home = QDir::homePath();
    namespace W = PsdWriter;
    W::Document poster;
    poster.layers = {W::textLayer("Headline", {"TypariumTest-Regular", "NoSuchFont-Regular"})};
    const QString document = home + QStringLiteral("/poster.psd");
    const std::string bytes = W::write(poster);
    writeFile(document, QByteArray(bytes.data(), qsizetype(bytes.size())));
    const QString script = home + QStringLiteral("/answers.txt");
    writeFile(script, "wait 7000\nrows\nok\n");

    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy plug-in" : "current plug-in");
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        host.setProcessEnvironment(environment);
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("--host"), QStringLiteral("photoshop"), QStringLiteral("--script"), script};
        if (legacy)
            arguments << QStringLiteral("--legacy");
        host.start(hostProgram(), arguments << document);
        // Opening the document activates its library font; the dialog shows for the other.
        ASSERT_TRUE(waitForFontconfig(QStringLiteral("TypariumTest-Regular"), true));
        ASSERT_NO_FATAL_FAILURE(deactivate("TypariumTest-Regular"));
        ASSERT_TRUE(waitForFontconfig(QStringLiteral("TypariumTest-Regular"), false)) << "the font the user turned off is on again";
        // The dialog hears of it within a second and asks for the fonts' states.
        QThread::msleep(2500);
        EXPECT_FALSE(fontconfigNames().contains(QStringLiteral("TypariumTest-Regular")));
        EXPECT_FALSE(fontState("TypariumTest-Regular")->font.isActive);

        ASSERT_TRUE(host.waitForFinished(60000));
        const QString out = QString::fromUtf8(host.readAllStandardOutput());
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        // The turned-off font is listed again, available in the library.
        if (legacy) {
            EXPECT_TRUE(lines.contains(QStringLiteral("dialog: Typarium"))) << out.toStdString();
            EXPECT_TRUE(lines.contains(QStringLiteral("row: TypariumTest-Regular | Regular | Available"))) << out.toStdString();
            EXPECT_TRUE(lines.contains(QStringLiteral("dialog ended with item 1"))) << out.toStdString();
        } else {
            EXPECT_TRUE(lines.contains(QStringLiteral("dialog: fonts stay missing"))) << out.toStdString();
            EXPECT_TRUE(lines.contains(QStringLiteral("row: TypariumTest | Regular | Unknown | Available | #339966")))
                << out.toStdString();
        }
        EXPECT_FALSE(fontconfigNames().contains(QStringLiteral("TypariumTest-Regular")));
    }
}

// Whatever the file, the host is told to open it itself; what the plug-in could not do is
// reported, never thrown at the host.
TEST(PhotoshopRoad, FilterFileAlwaysLetsTheHostOpenTheFile)
{
    namespace W = PsdWriter;
    const QString home = QDir::homePath();
    W::Document plain;
    plain.layers = {W::Layer{}};
    W::Document text;
    text.layers = {W::textLayer("Title", {"NoSuchFont-Bold"})};
    text.layers[0].channelBytes = 1000; // the cut falls into the image data
    std::string cut = W::write(text);
    cut.resize(cut.size() - 40);
    const std::pair<const char *, std::string> files[] = {
        {"picture.jpg", std::string("\xFF\xD8\xFF\xE0 not a document", 20)},
        {"plain.psd", W::write(plain)},
        {"cut.psd", cut},
    };
    QStringList arguments{QStringLiteral("--launch"), QStringLiteral("/bin/false"), QStringLiteral("--"),
                          QStringLiteral("--script"), QStringLiteral("/dev/null"), QStringLiteral("--about")};
    for (const auto &[name, bytes] : files) {
        writeFile(home + QLatin1Char('/') + QLatin1String(name), QByteArray(bytes.data(), qsizetype(bytes.size())));
        arguments << home + QLatin1Char('/') + QLatin1String(name);
    }
    QString out;
    const QStringList lines = runHost(arguments, out);
    EXPECT_TRUE(lines.contains(QStringLiteral("about result: 0"))) << out.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("filter result: -30501")).size(), 3) << out.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("selector: 17")).size(), 3) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("not read: not a Photoshop document"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("document fonts: 0"))) << out.toStdString();
    // The cut file still names its font; the application cannot be started.
    EXPECT_TRUE(lines.contains(QStringLiteral("document fonts: 1"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("startup error: Typarium could not be found."))) << out.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("startup error")).size(), 1) << out.toStdString();

    // A host without a display and without a script: nothing can be shown, and nothing ends
    // the host's process.
    const QStringList quiet = runHost({QStringLiteral("--launch"), QStringLiteral("/bin/false"), QStringLiteral("--"),
                                       QStringLiteral("--about"), home + QStringLiteral("/cut.psd")},
                                      out, false);
    EXPECT_TRUE(quiet.contains(QStringLiteral("about result: 0"))) << out.toStdString();
    EXPECT_TRUE(quiet.contains(QStringLiteral("filter result: -30501"))) << out.toStdString();
}

} // namespace road_test
