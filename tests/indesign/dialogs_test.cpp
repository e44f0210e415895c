// The plug-in's dialogs, shown offscreen over the suite's list and used with mouse and keys.
#include "hostfixture.h"
#include "tpxnotifyhandler.h"
#include "waituntil.h"
#include "widgets/fontsdialog.h"
#include "widgets/fonttreeviews.h"
#include "widgets/replacerdialog.h"
#include "widgets/waitingdialog.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace dialogs_test {

using namespace TPX;

namespace {

// Builds a record as the suite would hold it. Candidates get the container IDs 100, 101 and so on,
// so the candidate in row i is expected back as 100 + i; the present and the earlier availability
// start out equal.
TPXFontInfoPtr font(const std::string &ps, bool available, bool inLibrary, int candidates = 0)
{
    auto made = std::make_shared<TPXFontInfo>();
    made->font.syncID = "1-" + ps;
    made->font.psName = ps;
    made->documentFontName = ps;
    made->font.styleName = "Regular";
    made->isAvailableInHost = made->wasAvailableInHost = available;
    made->isInLibrary = inLibrary;
    for (int i = 0; i < candidates; ++i)
        made->font.fontInfos.push_back({std::to_string(100 + i), ps + " from the library, candidate " + std::to_string(i)});
    return made;
}

// Finds the button by its object name, so the names set in the dialogs are part of what these
// tests rely on.
QPushButton *button(QWidget *dialog, const char *name) { return dialog->findChild<QPushButton *>(QLatin1String(name)); }

// visualItemRect() is in viewport coordinates, so the click goes to the viewport and not to the
// tree. The row has to be laid out and its parent expanded, or there is no rectangle to hit.
void clickRow(QTreeWidget *tree, QTreeWidgetItem *item, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, tree->visualItemRect(item).center());
}

// Answers the next replacer dialog: picks the name (none when empty) and presses the button.
void answerReplacer(const QString &name, const char *buttonName)
{
    // Call this before the click that opens the dialog: that click does not return until the modal
    // dialog closes, and the timer fires inside the dialog's own event loop. buttonName is kept as
    // a bare pointer, so it must outlive the call; the callers pass literals.
    QTimer::singleShot(0, [name, buttonName] {
        waitUntil([] { return qobject_cast<ReplacerDialog *>(QApplication::activeModalWidget()) != nullptr; });
        auto *dialog = qobject_cast<ReplacerDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no replacer dialog";
            return;
        }
        if (!name.isEmpty()) {
            // A name may be listed more than once, as ArialMT is in this fixture; the first match
            // is clicked.
            const auto items = dialog->list()->findItems(name, Qt::MatchExactly);
            if (!items.isEmpty())
                QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {},
                                  dialog->list()->visualItemRect(items.first()).center());
        }
        button(dialog, buttonName)->click();
    });
}

class Dialogs : public FakeHostTest
{
protected:
    // The host's fonts are added after the base class has set up. ArialMT stands in both groups on
    // purpose, so that the replacer's list has a duplicate to show.
    void SetUp() override
    {
        FakeHostTest::SetUp();
        session.fonts.add("Helvetica", "Bold", "Helvetica-Bold");
        session.fonts.add("Arial", "Regular", "ArialMT");
        session.fonts.groups = {{"Helvetica-Bold", "ArialMT"}, {"ArialMT"}};
    }
    // Sends the font-changed notice through the same handler the dialogs listen to. Tests change
    // the shared records first and then call this, since changing a record tells nobody.
    static void notice() { NotifiyHandlerFactory::getNotifyHandler(false)->notifiyAll(kFontChangedNotice); }
};

} // namespace

TEST_F(Dialogs, FontsDialogButtonsFollowTheSelection)
{
    TPXFontInfoPtr inLibrary = font("Minion-Regular", false, true, 2);
    TPXFontInfoPtr outside = font("Gone-Bold", false, false);
    // Three records are set but two rows are expected: the font that is available in the host is
    // not listed.
    IDFontSuite::getFontSuite(false).setFontList({inLibrary, outside, font("Here", true, true)});
    IDFontSuite::getFontSuite(false).setDocument(&document);
    FontsDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget *tree = dialog.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded()); // two candidates open at once
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(3), QString::fromStdString(Helpers::text("0x11f300kTypariumMissingTextKey")));

    struct Expect { bool info, buy, activate, replace; QString caption; };
    // Compares the four buttons and the activate button's caption in one go; the text in when
    // tells which step failed.
    auto check = [&](const Expect &e, const char *when) {
        EXPECT_EQ(button(&dialog, "infoButton")->isEnabled(), e.info) << when;
        EXPECT_EQ(button(&dialog, "buyButton")->isEnabled(), e.buy) << when;
        EXPECT_EQ(button(&dialog, "activateButton")->isEnabled(), e.activate) << when;
        EXPECT_EQ(button(&dialog, "replaceButton")->isEnabled(), e.replace) << when;
        EXPECT_EQ(button(&dialog, "activateButton")->text(), e.caption) << when;
    };
    const QString all = QString::fromStdString(Helpers::text("0x11f300kActiveAllButtonCaptionKey"));
    const QString some = QString::fromStdString(Helpers::text("0x11f300kActiveButtonCaptionKey"));
    // With no selection the activate button stands for all fonts and stays enabled. Selecting a
    // row changes its caption and ties it to that row, so a font outside the library disables it
    // and enables buying instead.
    check({false, false, true, false, all}, "nothing selected");
    clickRow(tree, tree->topLevelItem(1));
    check({false, true, false, true, some}, "a font outside the library");
    // The Control key adds the row to the selection. With both fonts selected, the one in the
    // library brings back info and activate, while buy goes off although the outside font is still
    // selected.
    clickRow(tree, tree->topLevelItem(0), Qt::ControlModifier);
    check({true, false, true, true, some}, "two fonts");

    // A selected candidate becomes its font's choice.
    clickRow(tree, tree->topLevelItem(0)->child(1));
    const TPXFontList chosen = TypariumDialogController::chosenFonts(dialog.selectedNodes());
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], inLibrary);
    EXPECT_EQ(inLibrary->selectedContainerID, "101");

    // The user's closing of a row is kept for the rows made later.
    tree->collapseItem(tree->topLevelItem(0));
    EXPECT_TRUE(inLibrary->isCollapsed);
    tree->expandItem(tree->topLevelItem(0));
    EXPECT_FALSE(inLibrary->isCollapsed);
}

// Any pixel of the rectangle in (about) the colour.
bool showsColour(const QImage &image, const QRect &rect, const QColor &colour)
{
    // bottom() and right() of a QRect are the last pixels inside it, hence the inclusive bounds.
    // pixelColor() counts physical pixels whatever the image's ratio, so the rectangle must
    // already be scaled.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The three channel differences are added up and must stay below 40, which lets
            // blended glyph edges count. Against (250, 143, 102) a pixel of (240, 150, 110)
            // differs by 10 + 7 + 8 = 25 and matches.
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue())
                < 40)
                return true;
        }
    return false;
}

TEST_F(Dialogs, TheFontTreeDrawsItsOwnRowsAtBothPixelRatios)
{
    TPXFontInfoPtr replaced = font("Minion-Regular", false, true);
    replaced->isReplaced = true;
    TPXFontInfoPtr candidates = font("Gone-Bold", false, true);
    candidates->font.typeMatchingCount = 1;
    // One description long enough for three lines of the text view, one of one line.
    candidates->font.fontInfos = {{"100", std::string(3, ' ') + std::string(140, 'W')}, {"101", "Gone Bold, OpenType"}};
    // The candidates' rows are measured and drawn below, which needs their parent to be open.
    candidates->isCollapsed = false;
    IDFontSuite::getFontSuite(false).setFontList({replaced, candidates});
    IDFontSuite::getFontSuite(false).setDocument(&document);
    FontsDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget *tree = dialog.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    // The rows are told apart by their text, so the test does not depend on the order in which the
    // tree lists them.
    QTreeWidgetItem *gone = tree->topLevelItem(0)->text(0) == QLatin1String("Gone-Bold") ? tree->topLevelItem(0)
                                                                                         : tree->topLevelItem(1);
    QTreeWidgetItem *minion = gone == tree->topLevelItem(0) ? tree->topLevelItem(1) : tree->topLevelItem(0);
    ASSERT_TRUE(gone->isExpanded());
    const int line = FontTreeRows::lineHeight(QFontMetrics(tree->font()));
    EXPECT_EQ(line, 19);
    // Each row as high as its lines: a font row one, the candidates theirs.
    const int wrapped = gone->child(0)->data(0, FontTreeRows::LinesRole).toInt();
    EXPECT_GE(wrapped, 3);
    EXPECT_EQ(tree->visualItemRect(gone).height(), line);
    EXPECT_EQ(tree->visualItemRect(gone->child(0)).height(), wrapped * line);
    EXPECT_EQ(tree->visualItemRect(gone->child(1)).height(), line);
    // One row is selected and the other is not, so the drawing below has both backgrounds to
    // compare.
    clickRow(tree, minion);

    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        // The image has ratio times as many pixels per side, and the device pixel ratio makes the
        // painter scale the drawing to fill it.
        QImage image(tree->viewport()->size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        tree->viewport()->render(&image);
        const auto pixels = [&](const QRect &rect) {
            // Turns a widget rectangle into image pixels: at ratio 2 a row at y 19 with height 19
            // becomes y 38 with height 38.
            return QRect(rect.topLeft() * ratio, rect.size() * ratio);
        };
        // The selected row's background is the highlight; the others are the list's own.
        const QRect selected = tree->visualItemRect(minion);
        // Samples a point close to the row's top left corner, where the background is expected and
        // not a glyph.
        EXPECT_EQ(image.pixelColor(pixels(selected).left() + 3 * ratio, pixels(selected).top() + ratio),
                  tree->palette().color(QPalette::Highlight));
        const QRect other = tree->visualItemRect(gone);
        EXPECT_EQ(image.pixelColor(pixels(other).left() + 3 * ratio, pixels(other).top() + ratio),
                  tree->palette().color(QPalette::Base));
        // The statuses in their colours: replaced orange, available green.
        const auto statusOf = [&](QTreeWidgetItem *item) {
            return pixels(tree->visualRect(tree->indexFromItem(item, 3)));
        };
        EXPECT_TRUE(showsColour(image, statusOf(minion), QColor::fromRgbF(0.98f, 0.56f, 0.4f)));
        EXPECT_TRUE(showsColour(image, statusOf(gone), QColor::fromRgbF(0.2f, 0.6f, 0.4f)));
        // The long description reaches its third line.
        const QRect third = pixels(tree->visualItemRect(gone->child(0)).adjusted(0, 2 * line, 0, 0));
        EXPECT_TRUE(showsColour(image, third, tree->palette().color(QPalette::Text)));
        // Pictures are saved just when the variable names a folder; no check depends on them.
        if (const QByteArray folder = qgetenv("TYPARIUM_SHOTS_DIR"); !folder.isEmpty()) {
            image.save(QString::fromLocal8Bit(folder) + QStringLiteral("/indesign-tree@%1x.png").arg(ratio));
            QImage window(dialog.size() * ratio, QImage::Format_ARGB32);
            window.setDevicePixelRatio(ratio);
            window.fill(dialog.palette().window().color());
            dialog.render(&window);
            window.save(QString::fromLocal8Bit(folder) + QStringLiteral("/indesign-fonts@%1x.png").arg(ratio));
        }
    }
}

TEST_F(Dialogs, ReplaceMarksTheFontsAndOkAppliesTheTable)
{
    // One run for each missing font, so that OK has text to change for both replacements.
    const uint32_t minion = document.addFamily("Minion", {{"Regular", "Minion-Regular", 6}});
    const uint32_t gone = document.addFamily("Gone", {{"Bold", "Gone-Bold", 6}});
    document.stories = {{{4, minion, "Regular"}, {2, gone, "Bold"}}};
    TPXFontInfoPtr a = font("Minion-Regular", false, true);
    TPXFontInfoPtr b = font("Gone-Bold", false, false);
    IDFontSuite::getFontSuite(false).setFontList({a, b});
    IDFontSuite::getFontSuite(false).setDocument(&document);
    FontsDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget *tree = dialog.tree();

    // Cancelled: nothing recorded, the tree rebuilt all the same.
    clickRow(tree, tree->topLevelItem(0));
    answerReplacer(QString(), "cancelButton");
    button(&dialog, "replaceButton")->click();
    EXPECT_TRUE(dialog.controller().replacements().empty());
    EXPECT_FALSE(a->isReplaced);

    // The rows are fetched from the tree again, because the rebuild after the cancelled dialog may
    // have replaced the earlier items.
    clickRow(tree, tree->topLevelItem(0));
    clickRow(tree, tree->topLevelItem(1), Qt::ControlModifier);
    answerReplacer(QStringLiteral("Helvetica-Bold"), "okButton");
    button(&dialog, "replaceButton")->click();
    EXPECT_TRUE(a->isReplaced);
    EXPECT_TRUE(b->isReplaced);
    // The map is sorted by the missing font's name, so Gone-Bold comes first although
    // Minion-Regular was selected first.
    EXPECT_EQ(dialog.controller().replacements(),
              (std::map<std::string, std::string>{{"Gone-Bold", "Helvetica-Bold"}, {"Minion-Regular", "Helvetica-Bold"}}));
    EXPECT_EQ(tree->topLevelItem(0)->text(3), QString::fromStdString(Helpers::text("0x11f300kTypariumReplacedTextKey")));
    // Replaced fonts are no longer chosen.
    tree->selectAll();
    EXPECT_TRUE(TypariumDialogController::chosenFonts(dialog.selectedNodes()).empty());

    // Replace merely records the choice and marks the fonts. The document must stay untouched
    // until OK, otherwise cancelling the fonts dialog could not leave it as it was.
    EXPECT_EQ(document.commands, 0);
    button(&dialog, "okButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(document.commands, 4);
    // The first run was "Regular" and takes the style of Helvetica-Bold, so the style is replaced
    // along with the family; both runs end in the same family.
    EXPECT_EQ(document.stories[0][0].styleName, "Bold");
    EXPECT_EQ(document.stories[0][1].familyUID, document.stories[0][0].familyUID);
}

TEST_F(Dialogs, WithoutADocumentTheFontsDialogCannotReplace)
{
    // setDocument() is not called here. The font is listed and gets selected, which enables the
    // button in the tests that have a document.
    IDFontSuite::getFontSuite(false).setFontList({font("Minion-Regular", false, true)});
    FontsDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    clickRow(dialog.tree(), dialog.tree()->topLevelItem(0));
    EXPECT_FALSE(button(&dialog, "replaceButton")->isEnabled());
}

TEST_F(Dialogs, FontsDialogFollowsNoticesAndClosesOnceNothingIsMissing)
{
    TPXFontInfoPtr a = font("A-Regular", false, true), b = font("B-Regular", false, true);
    IDFontSuite::getFontSuite(false).setFontList({a, b});
    FontsDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    // The dialog shares this record but rereads it on the notice, so the row goes away then and
    // the other font keeps the dialog open.
    a->isAvailableInHost = true;
    notice();
    EXPECT_EQ(dialog.tree()->topLevelItemCount(), 1);
    EXPECT_EQ(finished.count(), 0);
    b->isAvailableInHost = true;
    notice();
    // A notice that arrives after the dialog has closed must not finish it a second time.
    notice();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(Dialogs, WaitingDialogShowsProgressAndClosesItself)
{
    TPXFontList list;
    // F0 to F2 are missing and F3 to F9 available, which makes the 7 of 10 expected below.
    for (int i = 0; i < 10; ++i)
        list.push_back(font("F" + std::to_string(i), i >= 3, true));
    IDFontSuite::getFontSuite(false).setFontList(list);
    WaitingDialog dialog;
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The text is waited for, since it need not be there as soon as the window is exposed.
    EXPECT_TRUE(waitUntil([&] { return dialog.status()->text() == QStringLiteral("Please Wait, 7 of 10 fonts activated"); }))
        << dialog.status()->text().toStdString();
    EXPECT_EQ(dialog.progress()->maximum(), 10);
    EXPECT_EQ(dialog.progress()->value(), 7);
    // The bar's own label, centred on it in black.
    for (const int ratio : {1, 2}) {
        QProgressBar *bar = dialog.progress();
        QImage image(bar->size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        bar->render(&image);
        // A strip 24 widget pixels wide around the centre and as high as the bar: at ratio 2 it
        // starts 24 image pixels left of the centre and is 48 wide. Black found there belongs to
        // the label and not to something at the bar's ends.
        const QRect middle(image.width() / 2 - 12 * ratio, 0, 24 * ratio, image.height());
        EXPECT_TRUE(showsColour(image, middle, Qt::black)) << ratio;
        if (const QByteArray folder = qgetenv("TYPARIUM_SHOTS_DIR"); !folder.isEmpty()) {
            QImage window(dialog.size() * ratio, QImage::Format_ARGB32);
            window.setDevicePixelRatio(ratio);
            dialog.render(&window);
            window.save(QString::fromLocal8Bit(folder) + QStringLiteral("/indesign-waiting@%1x.png").arg(ratio));
        }
    }
    for (const TPXFontInfoPtr &each : list)
        each->isAvailableInHost = true;
    notice();
    EXPECT_EQ(finished.count(), 1);
    // The last notice closes the dialog without another update of the text, so the label keeps the
    // old count and never shows 10 of 10.
    EXPECT_EQ(dialog.status()->text(), QStringLiteral("Please Wait, 7 of 10 fonts activated"));
    notice();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(Dialogs, WaitingDialogOpenedAfterTheFontsArrivedDoesNotWaitForever)
{
    // Nothing is missing from the start and no notice is sent, so the dialog has to find out by
    // itself that it can close.
    IDFontSuite::getFontSuite(false).setFontList({font("A", true, true)});
    WaitingDialog dialog;
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTimer::singleShot(20000, &dialog, &QDialog::reject); // a bound for the failure
    // The result tells the two endings apart: closing by itself gives Accepted, while the timer's
    // reject() would give Rejected. Without that timer a dialog that never closes would hang the
    // whole run in exec().
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(Dialogs, ReplacerListsTheHostsFontsAndReturnsTheFirstSelected)
{
    {
        ReplacerDialog dialog;
        QStringList names;
        for (int i = 0; i < dialog.list()->count(); ++i)
            names.append(dialog.list()->item(i)->text());
        // Sorted, a name offered by two groups listed twice.
        EXPECT_EQ(names, (QStringList{"ArialMT", "ArialMT", "Helvetica-Bold"}));
    }
    // Pressing OK with nothing selected gives an empty name, the same as no choice.
    answerReplacer(QString(), "okButton");
    EXPECT_EQ(ReplacerDialog::choose(nullptr), "");
    QTimer::singleShot(0, [] {
        waitUntil([] { return qobject_cast<ReplacerDialog *>(QApplication::activeModalWidget()) != nullptr; });
        auto *dialog = qobject_cast<ReplacerDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no replacer dialog";
            return;
        }
        // Row 2 is selected before row 0, yet the result is row 0's name: the order of the list
        // decides and not the order of selecting.
        dialog->list()->item(2)->setSelected(true);
        dialog->list()->item(0)->setSelected(true);
        button(dialog, "okButton")->click();
    });
    EXPECT_EQ(ReplacerDialog::choose(nullptr), "ArialMT");
    // A double click chooses the clicked name.
    QTimer::singleShot(0, [] {
        waitUntil([] { return qobject_cast<ReplacerDialog *>(QApplication::activeModalWidget()) != nullptr; });
        auto *dialog = qobject_cast<ReplacerDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no replacer dialog";
            return;
        }
        // The clicks are aimed at a row's position on screen, so the window has to be shown first.
        // On failure the dialog is rejected, since choose() would otherwise never return.
        if (!QTest::qWaitForWindowExposed(dialog)) {
            ADD_FAILURE() << "the replacer dialog was not shown";
            dialog->reject();
            return;
        }
        const QRect row = dialog->list()->visualItemRect(dialog->list()->item(2));
        // As the window system delivers it: a click, then the second press as a double click.
        QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(dialog->list()->viewport(), Qt::LeftButton, {}, row.center());
    });
    EXPECT_EQ(ReplacerDialog::choose(nullptr), "Helvetica-Bold");
    // A group the host cannot give leaves the list empty.
    session.fonts.brokenGroup = true;
    // The flag is set before the dialog is made, because the list is already filled by the
    // constructor; the dialog is never shown here.
    ReplacerDialog broken;
    EXPECT_EQ(broken.list()->count(), 0);
}

} // namespace dialogs_test
