/*
 * Works the request rules model the way a rules sheet would and reads the outcome from its cells,
 * from the fontRequestRules table and from the user defaults. The rules are set in the shared
 * controller first and the model is made after that. Saving, sorting and removing then run as one
 * chain, so the counts at each step rest on the rows the steps before it left.
 */
#include "importtestsupport.h"

#include "activation/fontrequestrulesmodel.h"

#include <gtest/gtest.h>

namespace fontrequestrules_test {

namespace {

FontQueryController::Rule requestRule(const char *app, const char *font, const char *ignore = "0")
{
    // An empty font stands for no particular font and is shown as "any".
    return {{QStringLiteral("app"), QString::fromLatin1(app)},
            {QStringLiteral("font"), QString::fromLatin1(font)},
            {QStringLiteral("ignore"), QString::fromLatin1(ignore)},
            {QStringLiteral("active"), QStringLiteral("1")}};
}

QStringList column(const FontRequestRulesModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

} // namespace

TEST(FontRequestRules, SheetSavesRemovalsAndOrderAreStored)
{
    ImportTestLibrary library;
    FontQueryController &controller = FontQueryController::sharedController();
    controller.setIgnoreList({requestRule("Photoshop", ""), requestRule("Writer", "Font 10", "1")});
    FontRequestRulesModel model;
    // Two rules and the closing "All Others" row.
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(column(model, FontRequestRulesModel::AppColumn),
              (QStringList{"Photoshop CS & CS2", "Writer", "All Others"}));
    EXPECT_EQ(model.index(0, FontRequestRulesModel::FontColumn).data().toString(), QStringLiteral("any"));

    // Row, app, font, ignore, adding; the refusal's start, or empty when saved.
    const struct { int row; const char *app, *font; bool ignore, adding; const char *refusal; } cases[] = {
        {-1, "any", "", false, true, "Application and font can't be \"any\""},
        {-1, "Writer", "Font 10", false, true, "There is already a rule for \"Writer\" with the font \"Font 10\"."},
        {-1, "Writer", "Font 9", false, true, ""},
        {-1, "Photoshop", "Font 9", true, true, ""}, // same program, a named font
        {-2, "Writer", "Font 10", true, false, ""},  // an edit keeps its own pair
    };
    for (const auto &c : cases) {
        // Row -1 is passed on as a new rule, while -2 is looked up by its font at this point,
        // because the saves before it may have moved the rows.
        int row = c.row;
        for (int r = 0; row == -2 && r < model.rowCount(); ++r)
            if (model.index(r, FontRequestRulesModel::FontColumn).data() == QStringLiteral("Font 10"))
                row = r;
        const QString refusal = model.saveRule(row, QString::fromLatin1(c.app),
                                               QString::fromLatin1(c.font), c.ignore, c.adding);
        if (*c.refusal)
            EXPECT_TRUE(refusal.startsWith(QString::fromLatin1(c.refusal))) << refusal.toStdString();
        else
            EXPECT_TRUE(refusal.isEmpty()) << c.app << " " << refusal.toStdString();
    }
    // Two rules at the start and two saved ones make 4; the refusals and the edit add no row, and
    // "All Others" is not in this table.
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM fontRequestRules;")), 4);

    // By font, ascending then descending: numbers in numeric order.
    model.sort(FontRequestRulesModel::FontColumn, Qt::AscendingOrder);
    // As plain text "Font 10" would come before "Font 9".
    EXPECT_EQ(column(model, FontRequestRulesModel::FontColumn),
              (QStringList{"any", "Font 9", "Font 9", "Font 10", "All Others"}));
    model.sort(FontRequestRulesModel::FontColumn, Qt::DescendingOrder);
    EXPECT_EQ(column(model, FontRequestRulesModel::FontColumn).first(), QStringLiteral("Font 10"));

    // "All Others" keeps its check box and takes only its choice; removing it removes nothing.
    const int others = model.rowCount() - 1;
    EXPECT_FALSE(model.setData(model.index(others, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(model.saveRule(others, QString(), QString(), true, false).isEmpty());
    // The ignore choice of this row is kept in the user defaults and not in the table, so ignore
    // true turns the allow flag false.
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("fontRequestsAllowOther")));
    EXPECT_EQ(model.index(others, FontRequestRulesModel::RuleColumn).data().toString(),
              QStringLiteral("Ignore Requests"));
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM fontRequestRules WHERE active = '0';")), 1);
    // Two rows are given but one is removed: the model goes from 5 rows to 4 and the table from 4
    // to 3.
    model.removeRules({0, others});
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM fontRequestRules;")), 3);
}

} // namespace fontrequestrules_test
