// The missing-fonts and replace dialogs, driven through their own widgets.
#include "replacedialog.h"
#include "tpxdialog.h"
#include "translations.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace dialogs_test {

using namespace TPX::Photoshop;

namespace {

// Builds a font with `count` library matches, none for 0. A count of 3 for "Many" gives the ids
// 10, 11 and 12 with the names "Many copy 1" to "Many copy 3". Type 1 is what the rows show as
// TrueType.
TPX::TPXFontInfoPtr record(const std::string &family, uint32_t count, bool inLibrary, bool active = false, bool replaced = false)
{
    auto font = std::make_shared<TPX::TPXFontInfo>();
    font->font.psName = family + "-Regular";
    font->font.familyName = family;
    font->font.styleName = "Regular";
    font->font.type = 1;
    font->font.count = count;
    font->font.isActive = active;
    font->isInLibrary = inLibrary;
    font->isReplaced = replaced;
    for (uint32_t i = 0; i < count; ++i)
        font->font.fontInfos.push_back({std::to_string(10 + i), family + " copy " + std::to_string(i + 1)});
    return font;
}

QTreeWidgetItem *rowOf(QTreeWidget *tree, const QString &family)
{
    // Without the recursive flag only top-level rows are searched, so the matches listed under a
    // font are not mistaken for its row.
    const auto found = tree->findItems(family, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// Runs `answer` once the next modal dialog is up.
void whenModal(std::function<void(QWidget *)> answer)
{
    // The timer needs an event loop, so this is called before the blocking exec() or click and
    // fires inside the dialog that opens. While no modal widget is up it queues itself again.
    QTimer::singleShot(0, [answer] {
        if (QWidget *modal = QApplication::activeModalWidget())
            answer(modal);
        else
            whenModal(answer);
    });
}

} // namespace

TEST(MissingFontsDialog, RowsShowEachFontsStateAndItsLibraryMatches)
{
    TPXDialog dialog;
    // Five fonts in different states. The third argument puts a font in the library, the fourth
    // makes it active and the fifth marks it as replaced.
    dialog.setFontData({record("Avail", 1, true), record("Gone", 0, false), record("Many", 3, true),
                        record("Swapped", 2, true, false, true), record("Active", 1, true, true)});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget *tree = dialog.treeWidget;
    EXPECT_EQ(tree->topLevelItemCount(), 4); // the active font has no row
    // Without fonts to replace with (a host that could not apply them), Replace is off.
    EXPECT_FALSE(dialog.btnReplace->isEnabled());
    // Pictures are written only when the variable names a folder. The tree is expanded for them
    // and collapsed again, so the checks below start from the same state either way.
    if (const QByteArray folder = qgetenv("TYPARIUM_SHOTS_DIR"); !folder.isEmpty()) {
        tree->expandAll();
        for (const int ratio : {1, 2}) {
            // Pixel size and device ratio grow together, so the 2x picture has the same layout at
            // twice the resolution.
            QImage image(dialog.size() * ratio, QImage::Format_ARGB32);
            image.setDevicePixelRatio(ratio);
            dialog.render(&image);
            image.save(QString::fromLocal8Bit(folder) + QStringLiteral("/missing-fonts@%1x.png").arg(ratio));
        }
        tree->collapseAll();
    }
    struct Expected
    {
        const char *family, *status;
        QColor colour;
        int matches;
    };
    // "Swapped" has two library matches but is expected without children: being replaced outranks
    // the number of matches. The other rows follow their count, with 0 as Missing, 1 as Available
    // and 3 as Multiple.
    const Expected expected[] = {{"Avail", "Available", QColor(51, 153, 102), 1},
                                 {"Gone", "Missing", QColor(204, 51, 51), 0},
                                 {"Many", "Multiple", QColor(229, 143, 28), 3},
                                 {"Swapped", "Replaced", QColor(0, 255, 0), 0}};
    for (const Expected &e : expected) {
        QTreeWidgetItem *row = rowOf(tree, QLatin1String(e.family));
        ASSERT_NE(row, nullptr) << e.family;
        EXPECT_EQ(row->text(1), QStringLiteral("Regular"));
        EXPECT_EQ(row->text(2), QStringLiteral("TrueType"));
        EXPECT_EQ(row->text(3), QLatin1String(e.status)) << e.family;
        EXPECT_EQ(row->foreground(3).color(), e.colour) << e.family;
        EXPECT_EQ(row->childCount(), e.matches) << e.family;
        EXPECT_EQ(row->childIndicatorPolicy(),
                  e.matches ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
    }
    // Child 2 is the third match, because record() numbers the copies from 1.
    EXPECT_EQ(rowOf(tree, QStringLiteral("Many"))->child(2)->toolTip(0), QStringLiteral("Many copy 3"));
    // Rows are sorted by name whatever the list's order.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Avail"));
    EXPECT_EQ(tree->topLevelItem(3)->text(0), QStringLiteral("Swapped"));
}

TEST(MissingFontsDialog, ButtonsFollowTheSelection)
{
    TPXDialog dialog;
    // With a font to offer, Replace depends on the selection alone in this test; an empty list
    // would keep it off throughout.
    dialog.setReplacementFonts({record("Other", 1, true)});
    dialog.setFontData({record("InLib", 1, true), record("Gone", 0, false), record("Lost", 0, false)});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget *tree = dialog.treeWidget;
    struct State
    {
        const char *activate;
        bool activateOn, infoOn, buyOn, replaceOn;
    };
    auto check = [&](const State &s, const char *what) {
        EXPECT_EQ(dialog.btnActivate->text(), QLatin1String(s.activate)) << what;
        EXPECT_EQ(dialog.btnActivate->isEnabled(), s.activateOn) << what;
        EXPECT_EQ(dialog.btnInfo->isEnabled(), s.infoOn) << what;
        EXPECT_EQ(dialog.btnBuy->isEnabled(), s.buyOn) << what;
        EXPECT_EQ(dialog.btnReplace->isEnabled(), s.replaceOn) << what;
    };
    // With no selection the button speaks for the whole list and is enabled, as "InLib" can be
    // activated. The other three need a selected row.
    check({"Activate All", true, false, false, false}, "nothing selected");

    // Keyboard: the first row (sorted: Gone) becomes current and selected.
    tree->setFocus();
    // Going to the end first makes Home a real move even if the first row was already current, so
    // that row ends up selected.
    QTest::keyClick(tree, Qt::Key_End);
    QTest::keyClick(tree, Qt::Key_Home);
    ASSERT_EQ(tree->selectedItems().size(), 1);
    check({"Activate", false, false, true, true}, "one font not in the library");

    // Shift extends the selection from "Gone" to "InLib", the next row in sorted order. Activate
    // comes on with a library font among the two, Buy goes off and Info stays off.
    QTest::keyClick(tree, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(tree->selectedItems().size(), 2);
    check({"Activate", true, true, false, true}, "two fonts, one in the library");
}

TEST(MissingFontsDialog, ReplaceRecordsTheChosenFontAndCancelDropsIt)
{
    // Both ways of closing the dialog run the same steps; only the last click and the result of
    // exec() differ.
    for (const bool accept : {true, false}) {
        auto gone = record("Gone", 0, false);
        TPXDialog dialog;
        dialog.setReplacementFonts({record("Zapfino", 1, true), record("Arial-BoldMT", 1, true), record("Courier", 1, true)});
        dialog.setFontData({gone, record("Kept", 0, false)});
        QStringList offered;
        // Registered before exec(), which blocks until the dialog closes.
        whenModal([&](QWidget *) {
            // The missing-fonts dialog is up: pick the row and ask for a replacement.
            QTreeWidget *tree = dialog.treeWidget;
            tree->setCurrentItem(rowOf(tree, QStringLiteral("Gone")));
            // This too must be registered before the click below, since the click does not return
            // until the replace dialog has closed.
            whenModal([&](QWidget *modal) {
                // The cast tells the replace dialog from the missing-fonts dialog, which is still
                // open beneath it.
                auto *replace = qobject_cast<ReplaceDialog *>(modal);
                ASSERT_NE(replace, nullptr);
                for (int i = 0; i < replace->lstFonts->count(); ++i)
                    offered << replace->lstFonts->item(i)->text();
                replace->lstFonts->setFocus();
                // Home then Down lands on the second entry. The list is sorted, so that is
                // Courier, although Zapfino was given first.
                QTest::keyClick(replace->lstFonts, Qt::Key_Home);
                QTest::keyClick(replace->lstFonts, Qt::Key_Down);
                QTest::mouseClick(replace->btnOk, Qt::LeftButton);
                // Queued so that the replace dialog can close and the missing-fonts dialog can
                // update its row before the status is read and the last button is clicked.
                QTimer::singleShot(0, [&] {
                    EXPECT_EQ(rowOf(dialog.treeWidget, QStringLiteral("Gone"))->text(3), QStringLiteral("Replaced"));
                    QTest::mouseClick(accept ? dialog.btnOk : dialog.btnCancel, Qt::LeftButton);
                });
            });
            QTest::mouseClick(dialog.btnReplace, Qt::LeftButton);
        });
        const int result = dialog.exec();
        EXPECT_EQ(offered, (QStringList{QStringLiteral("Arial-BoldMT-Regular"), QStringLiteral("Courier-Regular"),
                                        QStringLiteral("Zapfino-Regular")}));
        EXPECT_EQ(result, accept ? QDialog::Accepted : QDialog::Rejected);
        // The choice stays in the map and the record keeps its mark after Cancel as well as after
        // Done. A caller therefore has to look at the result of exec() before applying the
        // replacements.
        ASSERT_EQ(dialog.replacements().size(), 1u);
        EXPECT_EQ(dialog.replacements().at("Gone-Regular")->font.psName, "Courier-Regular");
        // The dialog works on the shared record it was given, so the change shows in the test's
        // own pointer.
        EXPECT_TRUE(gone->isReplaced);
    }
}

TEST(MissingFontsDialog, ClosesItselfWhenNothingIsMissing)
{
    TPXDialog dialog;
    // The only font is active and so gets no row; exec() has to end with Accepted without a click.
    dialog.setFontData({record("On", 1, true, true)});
    QTimer::singleShot(5000, &dialog, &QDialog::reject); // a hang fails instead of blocking
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.treeWidget->topLevelItemCount(), 0);
}

TEST(ReplaceDialog, OkWithoutASelectionChoosesNothing)
{
    // Accepted does not imply a choice: with an empty list Ok still closes the dialog, and
    // selectedFont stays null, so callers must test the pointer too.
    ReplaceDialog empty(nullptr, {}, {});
    QTimer::singleShot(0, [&] { QTest::mouseClick(empty.btnOk, Qt::LeftButton); });
    EXPECT_EQ(empty.exec(), QDialog::Accepted);
    EXPECT_EQ(empty.selectedFont, nullptr);

    ReplaceDialog dialog(nullptr, {}, {record("Courier", 1, true)});
    // A row is current here, yet Cancel leaves selectedFont null, so highlighting a font does not
    // choose it.
    dialog.lstFonts->setCurrentRow(0);
    QTimer::singleShot(0, [&] { QTest::mouseClick(dialog.btnCancel, Qt::LeftButton); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.selectedFont, nullptr);
}

TEST(MissingFontsDialog, TextsInTheSystemLanguage)
{
    // Portuguese expects the English texts, which covers a language with no translation for these
    // three strings.
    const struct
    {
        const char *language, *name, *done, *replaceTitle;
    } cases[] = {{"fr", "Nom:", "Termin\u00e9", "Remplacer des polices"},
                 {"de", "Name:", "Fertig", "Font Ersetzen"},
                 {"pt", "Name:", "Done", "Font Replacements"}};
    for (const auto &c : cases) {
        // The translator is in place only while the two dialogs are built. The checks run after
        // its removal, so they read texts set at construction, and the next language starts with
        // no translator left over.
        PluginTranslator translator{QLatin1String(c.language)};
        QCoreApplication::installTranslator(&translator);
        TPXDialog dialog;
        ReplaceDialog replace(nullptr, {}, {});
        QCoreApplication::removeTranslator(&translator);
        EXPECT_EQ(dialog.lblName->text(), QString::fromUtf8(c.name)) << c.language;
        EXPECT_EQ(dialog.btnOk->text(), QString::fromUtf8(c.done)) << c.language;
        EXPECT_EQ(replace.windowTitle(), QString::fromUtf8(c.replaceTitle)) << c.language;
        EXPECT_FALSE(dialog.treeWidget->accessibleName().isEmpty());
    }
}

} // namespace dialogs_test
