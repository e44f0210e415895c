// The missing-fonts and replace dialogs as a user works in them, and their texts.
#include "illustratortest.h"

#include "dialoganswers.h"
#include "tpxcontroller.h"
#include "tpxlanguagemgr.h"
#include "typariumdialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace dialog_test {

using namespace TPX::Illustrator;
using IllustratorTest::FakeHost;

namespace {

// The records carry what the dialog needs to show a row. With choices = 2 the font gets the
// library entries "100" and "101", described as "<name> in set 0" and "<name> in set 1".
// font.count has to agree with the number of entries pushed below. isActive is not set here; tests
// that need it set it through the returned pointer.
TPX::TPXFontInfoPtr missingFont(const std::string &psName, bool inLibrary, int choices = 0)
{
    auto font = std::make_shared<TPX::TPXFontInfo>();
    font->font.psName = psName;
    font->documentFontName = psName;
    font->font.styleName = "Regular";
    font->isInLibrary = inLibrary;
    font->font.count = uint32_t(choices);
    for (int i = 0; i < choices; ++i)
        font->font.fontInfos.push_back({std::to_string(100 + i), psName + " in set " + std::to_string(i)});
    return font;
}

struct DialogFixture
{
    explicit DialogFixture(const TPX::TPXFontList &fonts) : dialog(fonts, &host)
    {
        // The names that the "pick ..." answers refer to; a test that picks another name has to
        // add it here first.
        host.fonts["Host-One"] = {1, true, true};
        host.fonts["Host-Two"] = {0, true, true};
        TPXLanguageMgr::getLanguageMgr(&host, false);
        // The command exits at once with a failure, so a click on Activate starts no real
        // application from a test.
        TPX::TPXController::setLaunchCommand({"false"});
        TPX::TPXController::setLaunchTimeout(2000);
        dialog.show();
        // The clicks in selectRows are aimed at item rectangles, which are meaningful once the
        // window is shown and laid out. The short wait after it lets events still queued be
        // handled.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(20);
    }
    // The body of the destructor runs before the members go, so the language manager is released
    // while the host it was given still exists.
    ~DialogFixture() { TPXLanguageMgr::getLanguageMgr(nullptr, true); }

    // Selects exactly the given top-level rows the way a user does. A Ctrl-click toggles, so the
    // selection is cleared first, and a row listed twice would end up unselected. An empty list
    // just clears. The indexes must exist, since topLevelItem gives null for others.
    void selectRows(std::initializer_list<int> rows)
    {
        QTreeWidget *list = dialog.list();
        list->clearSelection();
        for (int row : rows) {
            QTreeWidgetItem *item = list->topLevelItem(row);
            // The rectangle is in viewport coordinates, which is why the click goes to the
            // viewport and not to the tree widget itself.
            const QRect rect = list->visualItemRect(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.center());
        }
    }

    // Presses Replace; the replace dialog is answered with the line.
    void replaceWith(const QString &answer)
    {
        // The answers must be in place before the click: mouseClick delivers its events
        // synchronously, so the button's handler has run by the time it returns.
        DialogAnswers answers(&host, {answer});
        QTest::mouseClick(dialog.button("replace"), Qt::LeftButton);
    }

    // Declared before the dialog because the dialog is constructed with its address; members are
    // destroyed in reverse, so the host also outlives the dialog.
    FakeHost host;
    TypariumDialog dialog;
};

} // namespace

TEST(IllustratorDialog, ReplacementsAreCollectedPerRow)
{
    // The test keeps its own pointers to the records, so it can check the flags that the dialog
    // sets in them.
    auto a = missingFont("Alpha-Regular", false);
    auto b = missingFont("Beta-Regular", false);
    auto c = missingFont("Gamma-Regular", false);
    DialogFixture f({a, b, c});
    ASSERT_EQ(f.dialog.list()->topLevelItemCount(), 3);

    f.selectRows({0});
    f.replaceWith("pick Host-One");
    ASSERT_EQ(f.dialog.replacements().count("Alpha-Regular"), 1u);
    EXPECT_EQ(f.dialog.replacements().at("Alpha-Regular")->font.psName, "Host-One");
    EXPECT_TRUE(a->isReplaced);
    EXPECT_EQ(f.dialog.list()->topLevelItem(0)->text(3), QStringLiteral("Replaced"));

    // Cancelled: the second row is not replaced.
    f.selectRows({1});
    f.replaceWith("pick-cancel");
    EXPECT_EQ(f.dialog.replacements().count("Beta-Regular"), 0u);
    EXPECT_FALSE(b->isReplaced);

    // Two rows, one choice: both map to it.
    f.selectRows({1, 2});
    f.replaceWith("pick Host-Two");
    EXPECT_EQ(f.dialog.replacements().at("Beta-Regular")->font.psName, "Host-Two");
    EXPECT_EQ(f.dialog.replacements().at("Gamma-Regular")->font.psName, "Host-Two");
    // The first row was deselected before the second choice, so its earlier replacement must
    // survive.
    EXPECT_EQ(f.dialog.replacements().at("Alpha-Regular")->font.psName, "Host-One");
}

TEST(IllustratorDialog, ButtonsFollowTheSelection)
{
    // Row 0 is in the library with two choices, row 1 with one choice, and row 2 is not in the
    // library.
    DialogFixture f({missingFont("InLib-Regular", true, 2), missingFont("InLib-Bold", true, 1),
                     missingFont("Away-Regular", false)});
    QPushButton *info = f.dialog.button("info");
    QPushButton *buy = f.dialog.button("buy");
    QPushButton *activate = f.dialog.button("activate");
    QPushButton *replace = f.dialog.button("replace");
    struct Case
    {
        // Printed when an expectation fails, to tell which selection was meant. The four flags
        // below are the expected enabled states, in the order info, buy, activate, replace.
        const char *what;
        std::function<void()> select;
        bool info, buy, activate, replace;
        const char *activateText;
    };
    QTreeWidget *list = f.dialog.list();
    // No case depends on the one before, since each selection clears the previous one. Buy is on
    // for row 0 and for row 2 alone but off for both together. Activate stays on for the pair
    // because row 0 is in the library, while row 2 alone turns it off. A choice row, here the
    // second one below row 0, cannot be replaced.
    const Case cases[] = {
        {"nothing", [&] { list->clearSelection(); }, false, false, true, false, "Activate All"},
        {"a library font", [&] { f.selectRows({0}); }, true, true, true, true, "Activate"},
        {"two rows", [&] { f.selectRows({0, 2}); }, true, false, true, true, "Activate"},
        {"a font not in the library", [&] { f.selectRows({2}); }, false, true, false, true, "Activate"},
        {"a choice row",
         [&] { list->setCurrentItem(list->topLevelItem(0)->child(1), 0, QItemSelectionModel::ClearAndSelect); },
         true, true, true, false, "Activate"},
    };
    for (const Case &c : cases) {
        c.select();
        EXPECT_EQ(info->isEnabled(), c.info) << c.what;
        EXPECT_EQ(buy->isEnabled(), c.buy) << c.what;
        EXPECT_EQ(activate->isEnabled(), c.activate) << c.what;
        EXPECT_EQ(replace->isEnabled(), c.replace) << c.what;
        EXPECT_EQ(activate->text(), QLatin1String(c.activateText)) << c.what;
    }
    // One choice: collapsed; several: open.
    EXPECT_TRUE(list->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(list->topLevelItem(1)->isExpanded());
}

TEST(IllustratorDialog, TooOldApplicationEndsWithCancel)
{
    auto font = missingFont("Alpha-Regular", true);
    DialogFixture f({font});
    f.selectRows({0});
    f.replaceWith("pick Host-One");
    // Stands in for asking the running application its version; 1 has to count as too old.
    f.dialog.setRunningVersionCheck([] { return 1; });
    // With no row selected the button is in its "Activate All" state, and the replacement picked
    // before is still held by the dialog.
    f.selectRows({});
    QTest::mouseClick(f.dialog.button("activate"), Qt::LeftButton);
    // The user confirmed nothing: the caller must not take the replacements.
    EXPECT_EQ(f.dialog.result(), int(QDialog::Rejected));
    EXPECT_FALSE(f.dialog.isVisible());
}

TEST(IllustratorDialog, EndsWithOkOnceNothingIsMissing)
{
    auto a = missingFont("Alpha-Regular", true);
    auto b = missingFont("Beta-Regular", true);
    DialogFixture f({a, b});
    // The dialog shares this record, so the change becomes visible to it at the next
    // synchronizeDialog. An active font loses its row; once the second is active too, none is left
    // and the dialog closes as accepted.
    a->font.isActive = true;
    f.dialog.synchronizeDialog();
    EXPECT_TRUE(f.dialog.isVisible());
    EXPECT_EQ(f.dialog.list()->topLevelItemCount(), 1);
    b->font.isActive = true;
    f.dialog.synchronizeDialog();
    EXPECT_FALSE(f.dialog.isVisible());
    EXPECT_EQ(f.dialog.result(), int(QDialog::Accepted));
}

TEST(IllustratorDialog, LongDescriptionsBreakIntoLines)
{
    const QFontMetrics metrics(QApplication::font());
    const std::string text = "A description of a library font far wider than the list it is shown in, "
                             "with its set, its folder and its foundry named one after the other";
    int height = 0;
    const std::vector<std::string> lines = TypariumDialog::breakStringAtWidth(metrics, text, 120, height);
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    // Joining the lines must give back the text unchanged, so a break may not swallow the space it
    // falls on. A line may pass the limit of 120 by at most the width of the widest character.
    for (const std::string &line : lines) {
        joined += line;
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(line)), 120 + metrics.maxWidth());
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(height, int(lines.size()) * metrics.height());
    // Lines never end inside a character: each is valid UTF-8 on its own.
    const std::string accented = "Éditions Ã©lÃ©gantes â FaÃ§ade CaractÃ¨res Ã©troits";
    // fromUtf8 turns a cut sequence into a replacement character, so a line broken inside an
    // accented letter would not survive the round trip.
    for (const std::string &line : TypariumDialog::breakStringAtWidth(metrics, accented, 40, height))
        EXPECT_EQ(QString::fromUtf8(line).toUtf8().toStdString(), line) << line;
    // A leftover value shows that the height is overwritten and not added to: empty text still
    // gives one line and the height of one line.
    height = 7;
    EXPECT_EQ(TypariumDialog::breakStringAtWidth(metrics, "", 120, height).size(), 1u);
    EXPECT_EQ(height, metrics.height());
}

TEST(IllustratorLanguage, ListsByHostLocale)
{
    FakeHost host;
    // Locale, expected base id and the text for id 10. The whole locale decides: "fr_FR" gets the
    // French list, while a bare "fr" gets the same list as "en_US".
    const std::tuple<std::string, int, std::string> cases[] = {
        {"fr_FR", 19000, "Annuler"}, {"de_DE", 18000, "Abbrechen"}, {"en_US", 17000, "Cancel"},
        {"en_GB", 17000, "Cancel"},  {"fr", 17000, "Cancel"}};
    for (const auto &[locale, base, cancel] : cases) {
        host.m_locale = locale;
        // The manager is not released between the cases, so a call with a host has to choose the
        // list again from the locale the host reports now.
        const TPXLanguageMgr *manager = TPXLanguageMgr::getLanguageMgr(&host, false);
        EXPECT_EQ(manager->baseId(), base) << locale;
        EXPECT_EQ(manager->getString(10), cancel) << locale;
        EXPECT_EQ(manager->getString(20), "strtable error");
        // Read without a reference: the same instance.
        EXPECT_EQ(TPXLanguageMgr::getLanguageMgr(nullptr, false), manager);
    }
    // Releasing returns null. The next call without a host still gives a usable manager, whose
    // lookups yield the error text; it is released again so that later tests do not inherit it.
    EXPECT_EQ(TPXLanguageMgr::getLanguageMgr(nullptr, true), nullptr);
    EXPECT_EQ(TPXLanguageMgr::getLanguageMgr(nullptr, false)->getString(9), "strtable error");
    TPXLanguageMgr::getLanguageMgr(nullptr, true);
}

} // namespace dialog_test
