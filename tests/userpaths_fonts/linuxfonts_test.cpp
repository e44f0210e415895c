// Fonts as Linux has them, as a user meets them in the running application: Type 1 programs
// activated for other programs with their metrics files, a Japanese face found by its
// language, a colour emoji face with the characters it draws, bitmap and compressed fonts
// named in the import report, Type 1 texts as PostScript reads them, the style of an italic
// TrueType face, and file names that are not UTF-8.
#include "importpaths.h"

#include "inspect/widgets/infowindow.h"
#include "inspect/widgets/informationpanel.h"
#include "library/languagedatabase.h"
#include "browser/sourcescontroller.h"
#include "platform/paths.h"
#include "sets/widgets/smartseteditor.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

namespace linuxfonts_test {

namespace {

using namespace ImportPaths;
using RunningApp::runApplication;

// The metrics files linked beside a font's link.
QStringList metricsBeside(const QString &link)
{
    // QFileInfo keeps the link's own path and does not resolve it, so the search stays in the
    // folder of the link and not in that of the font it points to.
    const QFileInfo info(link);
    QStringList found;
    // The order of this list is the order of the result, and callers compare whole lists: a font
    // with both files must be expected as "afm", "pfm".
    for (const char *suffix : {".afm", ".pfm"}) {
        // completeBaseName() cuts just the last suffix, so "TypariumOne-Bold.pfb" is looked up as
        // "TypariumOne-Bold.afm" and then "TypariumOne-Bold.pfm".
        const QString companion = info.path() + QLatin1Char('/') + info.completeBaseName()
                                  + QLatin1String(suffix);
        // exists() follows symbolic links, so a metrics link whose target is gone counts as
        // missing.
        if (QFileInfo::exists(companion))
            found << QFileInfo(companion).suffix();
    }
    return found;
}

// Joins file names into one text with each name in double quotes: a.pfb and b.pfa become "a.pfb"
// "b.pfa". The quotes keep a name with spaces in one piece; a quote inside a name is not escaped,
// so names must not hold one.
QString quotedNames(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    return quoted.join(QLatin1Char(' '));
}

// The information window's tab of this title, chosen by a click.
void clickTab(QWidget *info, const QString &title)
{
    auto *tabs = info->findChild<QTabBar *>();
    // A failed ASSERT leaves just this helper. The caller goes on, and shownCharacterCount() would
    // then wait out its full minute before it fails too.
    ASSERT_TRUE(tabs);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == title) {
            // tabRect() is in the tab bar's own coordinates, which is why the click goes to the
            // bar and not to the window.
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            return;
        }
    ADD_FAILURE() << "no tab " << title.toStdString();
}

// Gives an empty string when the panel has no row of this title. A missing row therefore fails a
// comparison with a non-empty text instead of crashing, but looks the same as a row with empty
// text.
std::string summaryValue(InfoWindow *info, const QString &title)
{
    const InformationRow *row = info->summaryPanel()->itemWithTitle(title);
    return row ? row->text().toStdString() : std::string();
}

// The characters the characters tab counts, once the analysis has counted them.
int shownCharacterCount(InfoWindow *info)
{
    // The tab is opened before the wait, since the label read below belongs to it and may not
    // exist yet.
    clickTab(info, QStringLiteral("Characters"));
    int count = 0;
    EXPECT_TRUE(waitUntil([&] {
        QLabel *label = info->displayedCharacterCount();
        // Takes the text up to the first space as the number, so a label starting with "4 " gives
        // 4. toInt() gives 0 for text that is not a plain number, including one with thousands
        // separators, and 0 means "keep waiting".
        count = label ? label->text().section(QLatin1Char(' '), 0, 0).toInt() : 0;
        return count > 0;
    }, 60000));
    // After a timeout this is 0, with the failure already recorded. A face that truly has no
    // characters cannot be told from one whose count never came.
    return count;
}

// What fontTools counts of the face's characters and glyph variants (the glyph analysis'
// oracle), as the characters tab counts them together.
int fontToolsCharacterCount(const QString &path)
{
    QProcess process;
    process.start(QString::fromStdString(TestPaths::python()),
                  {QString::fromStdString(TestPaths::testSource("fontfile/fonttools_glyphs.py")),
                   QStringLiteral("--detail"), path});
    // Also false when the interpreter could not be started; the output is then empty and the count
    // below is 0.
    EXPECT_TRUE(process.waitForFinished(300000));
    const QString lines = QString::fromUtf8(process.readAllStandardOutput());
    // Counts occurrences of the two words with their trailing space, wherever they stand in the
    // output, so the script's detail lines must hold the fitting word once for each character or
    // variant.
    return int(lines.count(QStringLiteral("char ")) + lines.count(QStringLiteral("variant ")));
}

// The empty result for a package that is not unpacked matters: appending to an empty root would
// give "/usr/share/fonts", and the test would quietly read the system's own fonts. Callers check
// for empty before they use the path.
QString packageFonts(const std::string &package)
{
    const std::string root = TestPaths::unpackedPackage(package);
    return root.empty() ? QString() : QString::fromStdString(root) + QStringLiteral("/usr/share/fonts");
}

// A file whose name is these bytes, holding the fixture's bytes.
void writeRawName(const QByteArray &path, const char *fixture)
{
    // The fixture is read through QFile, as its name is ordinary text; the target goes through the
    // POSIX calls below, because a QString cannot be relied on to carry bytes that are not valid
    // UTF-8 back to the file system unchanged.
    QFile source(QString::fromStdString(TestPaths::fixture(fixture)));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    // write() may store fewer bytes than asked or return -1; both differ from the size and are
    // reported, so a truncated font is not taken for a good one.
    EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

} // namespace

TEST(UserPathsLinuxFonts, TypeOneProgramsAreActivatedForOtherProgramsWithTheirMetricsFiles)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Type 1");
    // Just the font programs are chosen. The AFM and PFM files are copied into the same folder but
    // not named here, so the application has to find them by itself.
    const QStringList names{QStringLiteral("TypariumOne-Bold.pfb"),
                            QStringLiteral("TypariumTwo-Bold.pfa"),
                            QStringLiteral("TypariumThree-Bold.t1")};
    for (const char *file : {"TypariumOne-Bold.pfb", "TypariumOne-Bold.pfm", "TypariumOne-Bold.afm",
                             "TypariumTwo-Bold.pfa", "TypariumThree-Bold.t1",
                             "TypariumThree-Bold.afm"})
        copyInto(folder, (std::string("type1-activation/") + file).c_str());
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        // A failed ASSERT in this lambda returns from the lambda, not from the test, and control
        // goes back to runApplication.
        ASSERT_TRUE(frame);
        importWithReport(frame, folder, quotedNames(names));
        // Six files lie in the folder but three fonts are expected: metrics files must not be
        // counted as fonts.
        EXPECT_TRUE(importReport().contains(QStringLiteral("3 PostScript fonts")));

        switchAllShown(frame, true);
        const QMap<QString, QString> active = activatedForOtherPrograms();
        // The PFB with its PFM and AFM, the PFA alone, the ".t1" with its AFM.
        const std::map<QString, QStringList> expected{
            {QStringLiteral("TypariumOne-Bold"), {QStringLiteral("afm"), QStringLiteral("pfm")}},
            {QStringLiteral("TypariumTwo-Bold"), {}},
            {QStringLiteral("TypariumThree-Bold"), {QStringLiteral("afm")}}};
        for (const auto &[psName, metrics] : expected) {
            SCOPED_TRACE(psName.toStdString());
            // Must stop the test before value() is used: a missing name would give an empty link
            // with no metrics beside it, and the PFA, which expects none, would seem to pass.
            ASSERT_TRUE(active.contains(psName)) << QStringList(active.keys()).join(u' ').toStdString();
            EXPECT_EQ(metricsBeside(active.value(psName)), metrics);
        }
        // The loop shows that the three names are there; the size shows that nothing else was
        // activated with them.
        EXPECT_EQ(active.size(), 3);

        switchAllShown(frame, false);
        EXPECT_TRUE(activatedForOtherPrograms().isEmpty());
    });
}

TEST(UserPathsLinuxFonts, AJapaneseFaceSupportsJapaneseInItsWindowAndInASmartSet)
{
    const QString fonts = packageFonts("fonts-ipafont-gothic");
    ASSERT_FALSE(fonts.isEmpty());
    const QString folder = fonts + QStringLiteral("/opentype/ipafont-gothic");
    runApplication({}, [&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        importWithReport(frame, folder,
                         quotedNames({QStringLiteral("ipag.ttf"), QStringLiteral("ipagp.ttf")}));
        importReport();
        const int japanese = LanguageDatabase::languageIdForCode(QStringLiteral("ja"));
        // value(0) gives an empty set when nothing is stored for the file, so a failed import
        // shows up as a failed check and not as an access out of range.
        EXPECT_TRUE(storedLanguages(folder + QStringLiteral("/ipag.ttf")).value(0).contains(japanese));

        // The Languages box of its information window.
        auto *info = qobject_cast<InfoWindow *>(openInformation(frame, QStringLiteral("IPAGothic")));
        ASSERT_TRUE(info);
        auto *languages = info->findChild<QListWidget *>(QStringLiteral("languages"));
        ASSERT_TRUE(languages);
        EXPECT_FALSE(languages->findItems(QStringLiteral("Japanese"), Qt::MatchExactly).isEmpty());
        info->close();

        // A smart set of the faces that support Japanese, made with the add button.
        activate(frame);
        auto *add = frame->findChild<QToolButton *>(QStringLiteral("addSourceButton"));
        ASSERT_TRUE(add);
        // The timer is set before the click below because a menu that runs its own event loop
        // keeps mouseClick() from returning until it closes. Code placed after the click would
        // then come too late to choose an entry.
        QTimer::singleShot(50, frame, [] {
            // Null when no popup is open; the loop then runs over an empty list and the failure
            // below is reported.
            QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            for (QAction *action : menu ? menu->actions() : QList<QAction *>())
                if (action->text() == QLatin1String("New Smart Set...")) {
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
                    return;
                }
            // The menu is closed after the failure too, since an open menu could hold up the click
            // that opened it and hang the test.
            ADD_FAILURE() << "no New Smart Set... in the add menu";
            if (menu)
                menu->close();
        });
        QTest::mouseClick(add, Qt::LeftButton);
        SmartSetEditor *editor = nullptr;
        // The sheet may appear some time after the menu entry is clicked, so the condition stores
        // the editor as it polls. The cast gives null for no sheet or a sheet of another type, and
        // the wait goes on.
        ASSERT_TRUE(waitUntil([&] {
            return (editor = qobject_cast<SmartSetEditor *>(frame->attachedSheet())) != nullptr;
        }));
        CriteriaRow *rule = editor->rows().first();
        // Typing picks an entry by its first letters. The check after it guards against another
        // entry that begins with "Lang", for which the row would offer no language list.
        QTest::keyClicks(rule->baseBox(), QStringLiteral("Lang"));
        ASSERT_EQ(rule->baseBox()->currentText(), QStringLiteral("Language"));
        QTreeWidget *list = rule->languageList();
        // An exact match without the recursive flag looks at top-level items and passes over
        // longer names that contain "Japanese".
        const QList<QTreeWidgetItem *> found =
            list->findItems(QStringLiteral("Japanese"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list->scrollToItem(found.first());
        // The space key acts on the current item, so the item has to be made current before the
        // key is sent.
        list->setCurrentItem(found.first());
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_EQ(found.first()->checkState(0), Qt::Checked);
        // Selecting the text first makes the typed name replace whatever the field holds instead
        // of being added to it.
        editor->nameField()->selectAll();
        QTest::keyClicks(editor->nameField(), QStringLiteral("Japanese Faces"));
        QTest::keyClick(editor->nameField(), Qt::Key_Return);
        // Waits until the new set is the selected source, because the rows checked next are those
        // of the selected source. selectedSet() may be null in the meantime.
        ASSERT_TRUE(waitUntil([&] {
            const SourceItemPtr set = delegate.sources()->selectedSet();
            return set && set->title() == QLatin1String("Japanese Faces");
        }));
        EXPECT_TRUE(waitUntil([&] {
            return rowShowing(frame->fontView(), QStringLiteral("IPAGothic")).isValid();
        }));
        // Both faces of the package, and only they.
        EXPECT_TRUE(rowShowing(frame->fontView(), QStringLiteral("IPAPGothic")).isValid());
        // Counts the rows after both names were found, so a third face let through by the rule
        // would be noticed here.
        EXPECT_EQ(frame->fontView()->model()->rowCount(), 2);
    });
}

TEST(UserPathsLinuxFonts, AColourEmojiFaceIsStoredAndShownWithTheCharactersItDraws)
{
    const QString fonts = packageFonts("fonts-noto-color-emoji");
    ASSERT_FALSE(fonts.isEmpty());
    const QString folder = fonts + QStringLiteral("/truetype/noto");
    const QString file = folder + QStringLiteral("/NotoColorEmoji.ttf");
    // Counted before the application starts, straight from the file. The lower bound below keeps
    // the later comparison meaningful: 1,447 + 2,480 = 3,927 passes it, while a script that failed
    // gives 0 and ends the test here.
    const int expected = fontToolsCharacterCount(file);
    // 1,447 characters of fontconfig's 1,485 (the others, joiners and tags, draw nothing) and
    // 2,480 glyphs drawn for sequences.
    ASSERT_GT(expected, 3900);
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        importWithReport(frame, folder, quotedNames({QStringLiteral("NotoColorEmoji.ttf")}));
        importReport();
        // The import's analysis finds the emoji: the face supports fontconfig's emoji
        // "language", whose characters lie in the Basic Multilingual Plane.
        EXPECT_TRUE(storedLanguages(file).value(0).contains(
            LanguageDatabase::languageIdForCode(QStringLiteral("und-zsye"))));
        // The window's analysis, of the same file, counts as the import's did.
        auto *info = qobject_cast<InfoWindow *>(openInformation(frame, QStringLiteral("Noto Color Emoji")));
        ASSERT_TRUE(info);
        // Two independent counts of one file must agree exactly; characters and glyphs for
        // sequences are added together on both sides.
        EXPECT_EQ(shownCharacterCount(info), expected);
        info->close();
    });
}

TEST(UserPathsLinuxFonts, BitmapAndCompressedFontsAreNamedInTheReportAndBitmapSfntIsRead)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Bitmap Fonts");
    QStringList names;
    for (const char *file : {"bitmap-fonts/TypariumBitmap-Medium.bdf",
                             "bitmap-fonts/TypariumBitmap-Medium.bdf.gz",
                             "bitmap-fonts/TypariumBitmap-Medium.pcf",
                             "bitmap-fonts/TypariumBitmap-Medium.pcf.gz", "GlyphBitmap-Medium.otb",
                             "TypariumTest-Regular.ttf"})
        names << QFileInfo(copyInto(folder, file)).fileName();
    // A TrueType file as some archives hold it, compressed.
    QProcess gzip;
    // With -c gzip writes to its standard output, which goes to this file, so the fixture itself
    // is left as it is. This comes after the copies, which have created the folder by then.
    gzip.setStandardOutputFile(folder + QStringLiteral("/TypariumTest-Regular.ttf.gz"));
    gzip.start(QStringLiteral("gzip"),
               {QStringLiteral("-c"), QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf"))});
    ASSERT_TRUE(gzip.waitForFinished(30000));
    names << QStringLiteral("TypariumTest-Regular.ttf.gz");
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        // Seven files are chosen: five that are refused, each with its own line, and two that are
        // read.
        importWithReport(frame, folder, quotedNames(names));
        const QString report = importReport();
        const std::pair<const char *, const char *> lines[] = {
            {"TypariumBitmap-Medium.bdf", "Bitmap fonts of this kind (BDF) are not read."},
            {"TypariumBitmap-Medium.pcf", "Bitmap fonts of this kind (PCF) are not read."},
            {"TypariumBitmap-Medium.bdf.gz",
             "Compressed bitmap fonts of this kind (BDF.GZ) are not read."},
            {"TypariumBitmap-Medium.pcf.gz",
             "Compressed bitmap fonts of this kind (PCF.GZ) are not read."},
            {"TypariumTest-Regular.ttf.gz",
             "Compressed font files (TTF.GZ) are not read; unpack the file to import its font."}};
        // The text sought runs from the full path over ": " to the reason. The colon matters:
        // without it the path ending in ".pcf" would also be found at the start of the ".pcf.gz"
        // line.
        for (const auto &[file, reason] : lines)
            EXPECT_TRUE(report.contains(folder + QLatin1Char('/') + QLatin1String(file) + QStringLiteral(": ")
                                        + QLatin1String(reason)))
                << file << "\n" << report.toStdString();
        // The two are TypariumTest-Regular.ttf and GlyphBitmap-Medium.otb: the bitmap-only file is
        // counted under TrueType.
        EXPECT_TRUE(report.contains(QStringLiteral("2 TrueType fonts"))) << report.toStdString();

        // The bitmap-only sfnt draws its four characters by its bitmap strike.
        auto *info = qobject_cast<InfoWindow *>(openInformation(frame, QStringLiteral("Typarium Bitmap")));
        ASSERT_TRUE(info);
        EXPECT_EQ(shownCharacterCount(info), 4);
        info->close();

        // A folder of nothing but fonts that are not read says why, not that nothing
        // compatible was there.
        const QString compressed = QDir::homePath() + QStringLiteral("/Only Compressed");
        copyInto(compressed, "bitmap-fonts/TypariumBitmap-Medium.pcf.gz");
        // The prompt is not passed to anything, so it has to exist before the import starts for
        // the message to be recorded in it.
        RecordingPrompt prompt;
        importChosenInPanel(frame, QDir::homePath(), {QStringLiteral("Only Compressed")});
        // The message may come after the panel is done. The wait also makes sure that last() is
        // not called on an empty list.
        ASSERT_TRUE(waitUntil([&] { return !prompt.messages.isEmpty(); }));
        // Compares the whole text, title and message joined by a line break, so an extra line or a
        // different title fails as well.
        EXPECT_EQ(prompt.messages.last().toStdString(),
                  QStringLiteral("No Fonts Imported\nNo font of the selected files or folders could be "
                                 "imported:\n\n%1/TypariumBitmap-Medium.pcf.gz: Compressed bitmap "
                                 "fonts of this kind (PCF.GZ) are not read.")
                      .arg(compressed)
                      .toStdString());
    });
}

TEST(UserPathsLinuxFonts, TypeOneTextsShowAsPostScriptReadsTheirStrings)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Notices");
    copyInto(folder, "TypariumNotice-Bold.pfb");
    // Debian's own: "/Notice ((URW)++,Copyright 2014 by (URW)++ Design & Development)".
    const QString urw = QStringLiteral("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular");
    // Both copies keep the same base name, so the AFM still lies beside its font program under a
    // matching name.
    for (const char *suffix : {".t1", ".afm"})
        ASSERT_TRUE(QFile::copy(urw + QLatin1String(suffix),
                                folder + QStringLiteral("/NimbusSans-Regular") + QLatin1String(suffix)));
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        importWithReport(frame, folder,
                         quotedNames({QStringLiteral("TypariumNotice-Bold.pfb"),
                                      QStringLiteral("NimbusSans-Regular.t1")}));
        importReport();
        // In PostScript, balanced parentheses inside a string belong to it. In "((URW)++,...)" the
        // depth goes 1, 2, back to 1 after "URW", and the string ends at the last parenthesis,
        // where it reaches 0. A reader stopping at the first closing one would show just "(URW".
        const struct {
            QString title, trademark, copyright;
        } cases[] = {
            {QStringLiteral("Typarium Notice"), QStringLiteral("(Typarium)++, (c) 2026 by (Typarium)++"),
             QStringLiteral("Copyright 2026")},
            {QStringLiteral("Nimbus Sans"),
             QStringLiteral("(URW)++,Copyright 2014 by (URW)++ Design & Development"),
             QStringLiteral("Copyright (URW)++,Copyright 2014 by (URW)++ Design & Development")}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.title.toStdString());
            auto *info = qobject_cast<InfoWindow *>(openInformation(frame, c.title));
            ASSERT_TRUE(info);
            EXPECT_EQ(summaryValue(info, QStringLiteral("Trademark")), c.trademark.toStdString());
            EXPECT_EQ(summaryValue(info, QStringLiteral("Copyright")), c.copyright.toStdString());
            info->close();
            // Lets the event loop run so that the closing of this window is dealt with before the
            // next one is opened and looked up.
            QTest::qWait(50);
        }
    });
}

TEST(UserPathsLinuxFonts, AnItalicTrueTypeFaceKeepsTheStyleItsNamesGive)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Italic");
    // Its 'post' table slants it by 12 degrees; its names call it Italic.
    copyInto(folder, "TypariumSlant-Italic.ttf");
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        importWithReport(frame, folder, quotedNames({QStringLiteral("TypariumSlant-Italic.ttf")}));
        importReport();
        auto *info = qobject_cast<InfoWindow *>(openInformation(frame, QStringLiteral("TypariumSlant")));
        ASSERT_TRUE(info);
        // The whole value must be "Italic", as the names give it; a style worked out from the
        // slant angle, or with something added to it, would differ.
        EXPECT_EQ(summaryValue(info, QStringLiteral("Style")), "Italic");
        info->close();
    });
}

TEST(UserPathsLinuxFonts, NamesThatAreNotUtf8InAnImportedFolderAreReportedWithWhatIsWrong)
{
    // Latin 1 names, as archives from older systems hold them: a file, and a folder with a
    // font in it, beside a font of a UTF-8 name. (A file of such a name handed over by
    // itself: tests/shell/application_test.cpp.)
    const QString folder = QDir::homePath() + QStringLiteral("/Old Names");
    copyInto(folder, "TypariumTest-Regular.ttf");
    // The folder's path is turned into bytes once, and the raw names are added to it as bytes, so
    // the odd byte does not pass through a QString.
    const QByteArray raw = QFile::encodeName(folder);
    // A hex escape in a C++ literal takes in all hex digits that follow. Here "\xe9" ends at the
    // "." and below at the quote or the "/"; a name going on with a letter from a to f or a digit
    // would need its literal split.
    writeRawName(raw + "/Caf\xe9.ttf", "TypariumSans-Bold.otf");
    ASSERT_EQ(::mkdir((raw + "/Vieux\xe9").constData(), 0755), 0);
    writeRawName(raw + "/Vieux\xe9/Mark.ttf", "TypariumMark-Regular.ttf");
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        // The chosen folder has a plain name itself, so the two bad names are met while its
        // contents are gone through.
        importChosenInPanel(frame, QDir::homePath(), {QStringLiteral("Old Names")});
        const QString report = importReport();
        // The report is expected to show the bad byte as the four characters \xE9, hence the
        // doubled backslash in the literal.
        EXPECT_TRUE(report.contains(folder + QStringLiteral("/Caf\\xE9.ttf: The file's name is not "
                                                            "valid UTF-8 text, so it cannot be "
                                                            "imported")))
            << report.toStdString();
        // One line for the folder stands for all it holds: Mark.ttf has a good name of its own but
        // cannot be reached by a valid path.
        EXPECT_TRUE(report.contains(folder + QStringLiteral("/Vieux\\xE9: The folder's name is not "
                                                            "valid UTF-8 text, so its fonts cannot "
                                                            "be imported")))
            << report.toStdString();
        // Just TypariumTest-Regular.ttf is imported, out of three fonts. The line break right
        // after "font" keeps a plural "fonts" from matching.
        EXPECT_TRUE(report.contains(QStringLiteral("1 TrueType font\n"))) << report.toStdString();
    });
}

} // namespace linuxfonts_test
