/*
 * Drives a real print window through its own widgets and checks that preview, controller, stored
 * preferences and PDF output agree. A fixed printer provider and a preference file in a temporary
 * directory give each window a known start. A change made in a box or button passes to the
 * controller's page setup and shows up in the preview's page count and page rectangles. The
 * printing test also goes the other way: a layout set on the QPrinter comes back into the window.
 * Many checks depend on focus, layout or activation, so the windows are shown and waited for
 * before input is sent.
 */
#include "print/widgets/printwindow.h"
#include "print/widgets/pageselector.h"
#include "additions/widgets/pagecontrols.h"

#include "additions/userdefaults.h"
#include "printpreviewsight.h"
#include "testenv.h"
#include "widgetrenders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace printwindow_test {

namespace {

const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Stands in for the system's printers, so that names, papers and borders are the same on every
// machine. Sizes and borders are in points.
class OnePrinter : public PrinterProvider
{
public:
    QStringList printers() const override { return {QStringLiteral("Office")}; }
    QString defaultPrinter() const override { return QStringLiteral("Office"); }
    QList<PaperEntry> papers(const QString &) const override
    {
        // The order counts: tests pick A5 with index 1 of the paper box. The last four numbers are
        // the paper's borders, which bound the margins from below: 20 points on A4, 10 on A5.
        return {{QStringLiteral("A4"), QStringLiteral("A4"), {595, 842}, {20, 20, 20, 20}},
                {QStringLiteral("A5"), QStringLiteral("A5"), {420, 595}, {10, 10, 10, 10}}};
    }
    QString defaultPaperIdentifier() const override { return QStringLiteral("A4"); }
};

} // namespace

TEST(PrintWindow, PreviewFollowsTemplatePaperAndMargins)
{
    SKIP_WITHOUT_FILE(kDejaVuBold, "fonts-dejavu-core");
    QTemporaryDir dir;
    // The file does not exist yet, so the window starts from default values and writes nothing
    // into the user's own preferences.
    UserDefaults defaults(dir.filePath(QStringLiteral("prefs.plist")));
    const QList<PrintFacePtr> faces{PrintFace::fromFile(QString::fromLatin1(kDejaVu)),
                                    PrintFace::fromFile(QString::fromLatin1(kDejaVuBold))};
    PrintWindow window(faces, std::make_shared<OnePrinter>(), defaults);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.printerBox()->currentText(), QStringLiteral("Office"));
    EXPECT_EQ(window.paperBox()->currentText(), QStringLiteral("A4"));
    const int specimenPages = window.preview()->pageCount();
    EXPECT_GE(specimenPages, 2);
    // Page rectangles are in preview pixels, that is paper points times zoom. At a zoom of 1.5, A4
    // would measure 892.5 by 1263.
    EXPECT_EQ(window.preview()->pageRect(0).size(), QSizeF(595, 842) * window.preview()->zoom());

    // Previewing one face only.
    window.fontBox()->setCurrentIndex(2);
    // Strictly fewer, because a choice that was ignored would leave the count the same.
    EXPECT_LT(window.preview()->pageCount(), specimenPages);

    // A smaller paper and a margin below the paper's border (shown as the border).
    window.paperBox()->setCurrentIndex(1);
    EXPECT_EQ(window.preview()->pageRect(0).size(), QSizeF(420, 595) * window.preview()->zoom());
    QDoubleSpinBox *left = window.marginBox(0);
    left->setFocus();
    left->selectAll();
    // The old number is selected, so the typed 0 replaces it. Leaving the field with Tab ends the
    // editing, and the value is read after that.
    QTest::keyClicks(left, QStringLiteral("0"));
    QTest::keyClick(left, Qt::Key_Tab);
    // The box works in display units, so its value is converted back to points. The typed 0 has
    // become 10, the border of A5; the tolerance takes up the rounding of the shown number.
    EXPECT_NEAR(PageSetup::displayToPoints(left->value()), 10, 0.2);

    // The font book and its PDF.
    window.templateBox()->setCurrentText(PrintController::fontbookTitle());
    EXPECT_TRUE(PrintConfig::isFontbook(window.controller().configuration()));
    EXPECT_GE(window.preview()->pageCount(), 1);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    ASSERT_TRUE(window.saveAsPdf(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));

    // Leaves the font book, so that the renders below show the first template.
    window.templateBox()->setCurrentIndex(0);
    for (qreal ratio : {1.0, 2.0}) {
        const QImage image = render(window, ratio);
        // The image is in device pixels: a window of 900 by 700 gives 1800 by 1400 at ratio 2.
        EXPECT_EQ(image.size(), window.size() * ratio);
        if (qEnvironmentVariableIsSet("TYPARIUM_SAVE_RENDERS"))
            saveRender(image, QStringLiteral("h21_printwindow_%1.png").arg(ratio));
        // The preview's first page is white paper with dark type on it.
        const QRectF page = window.preview()->pageRect(0);
        const QPoint inPage = window.preview()->mapTo(&window, page.center().toPoint());
        // The sample lies at the middle of the page's width but 3 pixels below its top edge, in
        // the empty margin, so no glyph can darken it. Both coordinates are mapped to the window
        // first and then multiplied by the ratio, since the image counts device pixels.
        EXPECT_EQ(QColor(image.pixel((inPage * ratio).x(), int(window.preview()->mapTo(&window, QPoint(0, int(page.top()) + 3)).y() * ratio))), QColor(Qt::white));
    }
}

// A window for one face on a printer with A4 and A5.
class OneFaceWindow : public ::testing::Test
{
protected:
    // A fatal failure here keeps gtest from running the test body, so the tests can use the window
    // and preview without checking them.
    void SetUp() override
    {
        SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
        window = std::make_unique<PrintWindow>(QList<PrintFacePtr>{PrintFace::fromFile(QString::fromLatin1(kDejaVu))},
                                               std::make_shared<OnePrinter>(), defaults);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        preview = window->preview();
    }

    // The order of these members matters. The preferences take their path from the directory, so
    // it must be built first; on destruction the window goes first, then the preferences, then the
    // directory.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("prefs.plist"))};
    std::unique_ptr<PrintWindow> window;
    // Borrowed from the window, which owns it.
    PrintPreview *preview = nullptr;
};

TEST_F(OneFaceWindow, ZoomPopUpFitsThePaper)
{
    ZoomPopUp *zoom = window->zoomBox();
    const QWidget *viewport = preview->parentWidget();

    // "Fit Width" at first: the page fills the visible width, the pop-up shows the zoom.
    EXPECT_EQ(zoom->currentData().toInt(), int(PrintPreview::FitWidth));
    // The fit leaves 32 pixels of the viewport free: 800 pixels of width give a page 768 wide.
    EXPECT_NEAR(preview->pageRect(0).width(), viewport->width() - 32, 0.5);
    EXPECT_EQ(zoom->shownTitle(), QStringLiteral("%1%").arg(qRound(preview->zoom() * 100)));
    const double narrow = preview->zoom();
    window->resize(window->width() + 300, window->height());
    // Delivers the pending layout and resize events; before them the preview could still have its
    // old zoom.
    QApplication::processEvents();
    EXPECT_GT(preview->zoom(), narrow);
    EXPECT_NEAR(preview->pageRect(0).width(), viewport->width() - 32, 0.5);
    // A smaller paper is fitted again.
    window->paperBox()->setCurrentIndex(1);
    EXPECT_NEAR(preview->pageRect(0).width(), viewport->width() - 32, 0.5);

    // "Fit Page": the whole page in sight.
    zoom->setCurrentIndex(zoom->findData(int(PrintPreview::FitPage)));
    EXPECT_LE(preview->pageRect(0).height(), viewport->height() - 32 + 0.5);
    EXPECT_LE(preview->pageRect(0).width(), viewport->width() - 32 + 0.5);
    // The free space is taken off first: 182 - 32 = 150 and 332 - 32 = 300, which allow zooms of
    // 1.5 and 3 for a page of 100 by 100. The smaller one wins. The next line swaps the sides, so
    // that the height is the limit.
    EXPECT_DOUBLE_EQ(PrintPreview::fittedZoom({100, 100}, {182, 332}, PrintPreview::FitPage), 1.5);
    EXPECT_DOUBLE_EQ(PrintPreview::fittedZoom({100, 100}, {332, 182}, PrintPreview::FitPage), 1.5);

    // A percentage stays put when the window changes.
    zoom->setCurrentIndex(zoom->findData(200));
    // The item data holds either a fit mode or a percentage, so 200 is found the same way as the
    // fits and means a zoom of 2.
    EXPECT_DOUBLE_EQ(preview->zoom(), 2.0);
    EXPECT_EQ(zoom->shownTitle(), QStringLiteral("200%"));
    window->resize(window->width() - 200, window->height());
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(preview->zoom(), 2.0);
    EXPECT_EQ(zoom->count(), 14); // eleven percentages, a separator and the two fits
}

TEST_F(OneFaceWindow, MarginGuidesFollowTheCheckBoxAndPreference)
{
    ASSERT_FALSE(window->marginsBox()->isChecked());

    // The right edge of the content frame, low on the first page.
    const QRectF page = preview->pageRect(0);
    const double zoom = preview->zoom();
    const QMarginsF margins = preview->pagination()->geometry.margins;
    const int x = int(page.right() - margins.right() * zoom);
    // 60 points above the lower end of the content frame. The guide runs through this height,
    // while the specimen leaves the spot blank, as the first check of the pixels confirms.
    const int y = int(page.bottom() - (margins.bottom() + 60) * zoom);
    // Returns the lowest lightness in five pixels across the expected edge, because rounding to
    // whole pixels or smoothing can move the line a little to either side. 255 means that all five
    // are white.
    auto darkest = [&](const QImage &image) {
        int lightness = 255;
        for (int dx = -2; dx <= 2; ++dx)
            lightness = std::min(lightness, QColor(image.pixel(x + dx, y)).lightness());
        return lightness;
    };
    EXPECT_EQ(darkest(preview->grab().toImage()), 255);
    // Aims at the indicator near the left end. The middle of a check box stretched by its layout
    // can lie beyond the label, where a click does not toggle it.
    QTest::mouseClick(window->marginsBox(), Qt::LeftButton, {}, QPoint(8, window->marginsBox()->height() / 2));
    EXPECT_TRUE(preview->showsMargins());
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("drawMarginsInPreview")));
    // Any visible tint is enough, as the guide may be thin and light.
    EXPECT_LT(darkest(preview->grab().toImage()), 250);
    if (qEnvironmentVariableIsSet("TYPARIUM_SAVE_RENDERS"))
        for (qreal ratio : {1.0, 2.0})
            saveRender(render(*window, ratio), QStringLiteral("h38_margins_%1.png").arg(ratio));

    // A new window starts as the preference says.
    PrintWindow again({}, std::make_shared<OnePrinter>(), defaults);
    // This window was not clicked and has no faces; it shares just the preferences with the first
    // one, so the tick must come from there.
    EXPECT_TRUE(again.marginsBox()->isChecked());
    EXPECT_TRUE(again.preview()->showsMargins());
}

TEST(PrintWindow, KeyboardLayoutIsReadAgainWhenTheWindowComesToTheFront)
{
    // The test writes and later removes a file in this directory, so it stops here if the variable
    // is unset.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    QDir().mkpath(config);
    // Replaces the whole file, so the earlier layout is gone. For "de" it holds the lines
    // "[Layout]", "LayoutList=de" and "Use=true". The file is closed when the lambda returns, so
    // the text is on disk before a window reads it.
    auto useLayout = [&](const char *layout) {
        QFile file(config + QStringLiteral("/kxkbrc"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Layout]\nLayoutList=") + layout + "\nUse=true\n");
    };
    // Must come before the window is activated, since that is when the layout is read.
    useLayout("us");
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("prefs.plist")));
    PrintWindow window({}, std::make_shared<OnePrinter>(), defaults);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QString us = PrintLayout::keystrokeStringForCharacter(U'@');
    EXPECT_FALSE(us.isEmpty());
    // No plain key of the US layout gives this letter, while the German one has a key for it. This
    // tells the two layouts apart without naming any keystroke.
    EXPECT_TRUE(PrintLayout::keystrokeStringForCharacter(U'ä').isEmpty());

    // The user switches layouts in another application and comes back.
    useLayout("de");
    // Takes the activation away, so that the first window can receive it anew.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(PrintLayout::keystrokeStringForCharacter(U'@'), us); // nothing read meanwhile
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The at sign is Shift+2 on a US keyboard and AltGr+Q on a German one, so the two strings must
    // differ.
    EXPECT_NE(PrintLayout::keystrokeStringForCharacter(U'@'), us);
    EXPECT_FALSE(PrintLayout::keystrokeStringForCharacter(U'ä').isEmpty());
    // Keeps the German layout from reaching tests that run later with the same directory.
    QFile::remove(config + QStringLiteral("/kxkbrc"));
}

namespace {

// What pdfinfo says of the document: "Title", "Pages", "Page size", ...
QHash<QString, QString> pdfInfo(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    // If the program fails or gives no output, the result is an empty hash, and the lookups yield
    // empty strings and zeros that the callers' checks reject.
    process.waitForFinished(60000);
    QHash<QString, QString> info;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const int colon = line.indexOf(QLatin1Char(':'));
        // Splits at the first colon, so a value such as a time of day keeps its own colons. Lines
        // without a label are dropped.
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

// Reads a value such as "841.89 x 595.28 pts (A4)": split at the spaces, parts 0 and 2 are width
// and height. A missing entry has fewer than three parts and gives an invalid size of -1 by -1,
// which fails the comparisons.
QSizeF pageSize(const QHash<QString, QString> &info)
{
    const QStringList parts = info.value(QStringLiteral("Page size")).split(QLatin1Char(' '));
    return parts.size() >= 3 ? QSizeF(parts.at(0).toDouble(), parts.at(2).toDouble()) : QSizeF();
}

} // namespace

TEST_F(OneFaceWindow, PrintsOnTheTurnedPaperAndTheDialogsChoice)
{
    SKIP_WITHOUT_PROGRAM("pdfinfo", "poppler-utils");
    // The user turns the page and narrows the left margin.
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(window->landscapeButton()))
                tabs->setCurrentIndex(i);
    // A button on a tab in the background is hidden and cannot be clicked as a user would, hence
    // the loop above, which raises each tab that contains it.
    ASSERT_TRUE(window->landscapeButton()->isVisible());
    QTest::mouseClick(window->landscapeButton(), Qt::LeftButton);
    ASSERT_TRUE(window->controller().pageSetup().landscape());
    QDoubleSpinBox *left = window->marginBox(0);
    left->setFocus();
    left->selectAll();
    // The text is written in the box's own locale, because a decimal point would not be understood
    // where a comma is expected.
    QTest::keyClicks(left, left->locale().toString(PageSetup::pointsToDisplay(50), 'f', 2));
    QTest::keyClick(left, Qt::Key_Tab);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString turned = dir.filePath(QStringLiteral("turned.pdf"));
    printer.setOutputFileName(turned);
    // Carries the window's page setup over to the printer. It has to run before printWith, which
    // takes the paper and orientation from the printer.
    window->preparePrinter(printer);
    // The printer gets its own A4 turned, not a paper of the turned size.
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    ASSERT_TRUE(window->printWith(printer));
    QHash<QString, QString> info = pdfInfo(turned);
    EXPECT_EQ(info.value(QStringLiteral("Title")), PrintController::jobTitle());
    // The PDF has the exact A4 size, whereas the provider rounds to whole points (842 by 595), so
    // a difference of up to 1 is allowed.
    EXPECT_NEAR(pageSize(info).width(), 841.89, 1) << qPrintable(info.value(QStringLiteral("Page size")));
    EXPECT_NEAR(pageSize(info).height(), 595.28, 1);
    EXPECT_EQ(info.value(QStringLiteral("Pages")).toInt(), window->controller().paginate(true).pageCount());

    // The dialog chose A5 upright: the pages are laid out for it and the window shows it.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF()));
    const QString upright = dir.filePath(QStringLiteral("upright.pdf"));
    printer.setOutputFileName(upright);
    ASSERT_TRUE(window->printWith(printer));
    info = pdfInfo(upright);
    EXPECT_NEAR(pageSize(info).width(), 419.53, 1) << qPrintable(info.value(QStringLiteral("Page size")));
    EXPECT_NEAR(pageSize(info).height(), 595.28, 1);
    EXPECT_EQ(window->paperBox()->currentText(), QStringLiteral("A5"));
    EXPECT_TRUE(window->portraitButton()->isChecked());
    EXPECT_EQ(info.value(QStringLiteral("Pages")).toInt(), window->controller().paginate(true).pageCount());
    // The preview takes the provider's A5 of 420 by 595, not the 419.53 by 595.28 of the printer's
    // page size.
    EXPECT_EQ(preview->pageRect(0).size(), QSizeF(420, 595) * preview->zoom());

    // The margin is kept for the next window.
    EXPECT_NEAR(defaults.doubleForKey(QStringLiteral("print_paperMargin_left")), 50, 0.5);
    PrintWindow next({}, std::make_shared<OnePrinter>(), defaults);
    EXPECT_NEAR(PageSetup::displayToPoints(next.marginBox(0)->value()), 50, 0.5);
}

TEST(PrintWindow, PageSelectorGoesToTheTypedPageAndFollowsScrolling)
{
    SKIP_WITHOUT_FILE(kDejaVuBold, "fonts-dejavu-core");
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("prefs.plist")));
    QList<PrintFacePtr> faces;
    for (const char *name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"})
        faces.append(PrintFace::fromFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(name)));
    PrintWindow window(faces, std::make_shared<OnePrinter>(), defaults);
    window.show();
    // Waits for activation and not just exposure, since the typing below needs keyboard focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const int count = window.preview()->pageCount();
    // The steps below go as far as the third page, so fewer pages would make them meaningless.
    ASSERT_GE(count, 3);
    PageSelectView *selector = window.pageSelector();
    VLDoubleclickTextField *counter = selector->counter();
    // In the row of the horizontal scroll bar, at its left.
    EXPECT_TRUE(window.previewScrollArea()->isAncestorOf(selector));
    EXPECT_TRUE(selector->isVisible());
    EXPECT_EQ(counter->accessibleName(), QStringLiteral("Page"));
    EXPECT_EQ(counter->text(), QStringLiteral("1 / %1").arg(count));
    EXPECT_FALSE(selector->firstButton()->isEnabled());

    // A double click opens the counter with the page number; a page and Return go there.
    QTest::mouseDClick(counter, Qt::LeftButton);
    ASSERT_TRUE(counter->isEditing());
    // Editing shows the bare number in place of "1 / n", and all of it is selected, so the next
    // typed digit replaces it.
    EXPECT_EQ(counter->text(), QStringLiteral("1"));
    EXPECT_EQ(counter->selectedText(), QStringLiteral("1"));
    QTest::keyClicks(counter, QStringLiteral("2"));
    QTest::keyClick(counter, Qt::Key_Return);
    EXPECT_FALSE(counter->isEditing());
    // The typed number counts from 1, the index from 0.
    EXPECT_EQ(window.currentPageIndex(), 1);
    EXPECT_EQ(counter->text(), QStringLiteral("2 / %1").arg(count));
    EXPECT_EQ(pageInSight(window), 1);

    // A number past the end goes to the last page; Escape gives up; text that is no number
    // leaves the page as it is.
    QTest::mouseDClick(counter, Qt::LeftButton);
    QTest::keyClicks(counter, QStringLiteral("999"));
    QTest::keyClick(counter, Qt::Key_Return);
    EXPECT_EQ(window.currentPageIndex(), count - 1);
    EXPECT_FALSE(selector->nextButton()->isEnabled());
    QTest::mouseDClick(counter, Qt::LeftButton);
    QTest::keyClicks(counter, QStringLiteral("1"));
    QTest::keyClick(counter, Qt::Key_Escape);
    // A committed 1 would have led to index 0, so staying on the last page shows that Escape
    // dropped the text.
    EXPECT_EQ(window.currentPageIndex(), count - 1);
    // Both markers are %1, so a single arg() fills them: with five pages the text is "5 / 5".
    EXPECT_EQ(counter->text(), QStringLiteral("%1 / %1").arg(count));
    counter->setFocus();
    QTest::keyClick(counter, Qt::Key_F2); // the keyboard's way in
    ASSERT_TRUE(counter->isEditing());
    QTest::keyClicks(counter, QStringLiteral("x"));
    QTest::keyClick(counter, Qt::Key_Return);
    EXPECT_EQ(window.currentPageIndex(), count - 1);

    // The buttons, and the counter following the user's scrolling.
    QTest::mouseClick(selector->firstButton(), Qt::LeftButton);
    EXPECT_EQ(window.currentPageIndex(), 0);
    EXPECT_EQ(pageInSight(window), 0);
    QTest::mouseClick(selector->nextButton(), Qt::LeftButton);
    EXPECT_EQ(window.currentPageIndex(), 1);
    QScrollBar *bar = window.previewScrollArea()->verticalScrollBar();
    // The bar's value is in preview pixels, so the top of page index 2 scrolls that page into
    // view. The index is read right afterwards without processing events, so it must follow the
    // scroll bar at once.
    bar->setValue(int(window.preview()->pageRect(2).top()));
    EXPECT_EQ(window.currentPageIndex(), 2);
    EXPECT_EQ(counter->text(), QStringLiteral("3 / %1").arg(count));

    // Renders at both ratios even if nothing is saved, so the painting code runs in each test run.
    for (qreal ratio : {1.0, 2.0}) {
        const QImage image = render(window, ratio);
        if (qEnvironmentVariableIsSet("TYPARIUM_SAVE_RENDERS"))
            image.save(QDir(qEnvironmentVariable("TYPARIUM_SAVE_RENDERS"))
                           .filePath(QStringLiteral("printwindow-pages@%1x.png").arg(ratio)));
    }
}

} // namespace printwindow_test
