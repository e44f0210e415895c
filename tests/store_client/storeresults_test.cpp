// The store's result lists, search form, sort settings and preview addresses, without windows.
#include "../peers/store/storecatalogue.h"
#include "storetestsupport.h"

#include "store/storelinks.h"
#include "store/storepreview.h"
#include "additions/deferredrelease.h"
#include "store/storeresultmodel.h"
#include "store/storesearch.h"

#include <QAbstractItemModelTester>
#include <QEventLoop>
#include <QTimer>

namespace storeresults_test {

namespace {

// Makes a new tree at each call. Two calls give equal contents under different roots, which the
// check with a mismatched outline needs.
std::shared_ptr<StoreItem> catalogueRoot()
{
    return StoreItem::storeItemWithArray(StoreCatalogue::families());
}

// The first row of the name; a pack's members repeat their weights' names a level deeper.
QModelIndex rowNamed(const StoreResultModel &model, const QString &name, int maxDepth = 1)
{
    // Looks through the shown rows from the top. Depth 0 is a family, 1 a weight or pack, 2 a
    // pack's member, so the default limit passes over members. What is hidden in a closed row is
    // not found, and the result is then an invalid index.
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex index = model.index(r, 0);
        if (index.data().toString() == name && model.depthAt(index) <= maxDepth)
            return index;
    }
    return {};
}

// Lists the rows as one flat column from top to bottom, so both the order and the open or closed
// state show in the result.
QStringList shownNames(const StoreResultModel &model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, 0).data().toString();
    return out;
}

// Reads through the pointers in the fonts, so whatever holds their data, the model's tree for
// instance, has to be alive.
QStringList names(const std::vector<StoreSelectedFont> &fonts)
{
    QStringList out;
    for (const StoreSelectedFont &font : fonts)
        out << font.infos->value("name").toString();
    return out;
}

} // namespace

TEST(StoreResultModel, ShowsFamiliesWeightsAndPacksAndStaysConsistentThroughResetsAndSorts)
{
    StoreResultModel model;
    // The tester follows the model's signals and checks its answers after each change. In fatal
    // mode a breach ends the run where it happens, so it cannot be missed among later failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setCurrency("EUR");
    model.setRootItem(catalogueRoot());
    // Uses the default settings, with names ascending. The order expected below is the result of
    // this sort and not of the catalogue's own order.
    model.sortWithParameters(StoreSearch::SortSettings().parameters());
    // Families open, each weight a row under its family; value packs first, packs closed.
    EXPECT_EQ(shownNames(model),
              QStringList({"Aurelia (Velmo Type)", "Aurelia Family Pack", "Aurelia Regular", "Aurelia Bold",
                           "Brixton Sans (Velmo Type)", "Brixton Sans Light", "Brixton Sans Black",
                           "Corvid Serif (Northline)", "Corvid Serif Text"}));
    EXPECT_EQ(model.familyIndexes().size(), 3);

    const QModelIndex aurelia = model.index(0, 0);
    EXPECT_TRUE(aurelia.data(Qt::FontRole).value<QFont>().bold());
    // The pack and the two weights. While the pack is closed its members are not counted, and when
    // it is open they belong to the pack's own row.
    EXPECT_EQ(model.rowsUnder(aurelia).size(), 3);
    EXPECT_EQ(model.depthAt(aurelia), 0);
    const QModelIndex pack = model.rowsUnder(aurelia).first();
    EXPECT_EQ(model.depthAt(pack), 1);
    // ownerRow goes the opposite way to rowsUnder: from a row back to the one it stands under.
    EXPECT_EQ(model.ownerRow(pack), aurelia);
    // A pack can hold fonts of several formats, so its own format cell stays empty; its members
    // show theirs.
    EXPECT_EQ(pack.siblingAtColumn(StoreResultModel::Format).data().toString(), QString());
    EXPECT_TRUE(model.isExpandable(pack));
    EXPECT_FALSE(model.isOpen(pack));
    // The answer tells whether anything changed. Opening the pack adds its two members, which
    // takes the list from 9 rows to 11.
    EXPECT_TRUE(model.setOpen(pack, true));
    ASSERT_EQ(model.rowsUnder(pack).size(), 2);
    EXPECT_EQ(model.rowsUnder(pack).first().siblingAtColumn(StoreResultModel::Format).data().toString(), "OpenType");
    EXPECT_EQ(model.depthAt(model.rowsUnder(pack).first()), 2);
    // With the pack open, its member of the same name stands higher up in the list; the depth
    // limit in the search passes over it and finds the weight.
    const QModelIndex regular = rowNamed(model, "Aurelia Regular");
    EXPECT_FALSE(model.isExpandable(regular));
    EXPECT_EQ(regular.siblingAtColumn(StoreResultModel::Price).data().toString(), "49.00 EUR");
    EXPECT_EQ(regular.siblingAtColumn(StoreResultModel::Features).data().toString(), "Latin, Kerning");
    // The role gives the features as a list of codes, while the shown text and the accessible text
    // join them with commas. All three have to agree.
    EXPECT_EQ(regular.siblingAtColumn(StoreResultModel::Features).data(StoreResultModel::FeatureCodesRole).toStringList(),
              QStringList({"Latin", "Kerning"}));
    EXPECT_EQ(regular.siblingAtColumn(StoreResultModel::Features).data(Qt::AccessibleTextRole).toString(),
              "Latin, Kerning");
    EXPECT_FALSE(aurelia.siblingAtColumn(StoreResultModel::Features).data(StoreResultModel::FeatureCodesRole).isValid());
    // Only the horizontal part is looked at, as the value may also hold a vertical alignment.
    EXPECT_EQ(regular.siblingAtColumn(StoreResultModel::Price).data(Qt::TextAlignmentRole).value<Qt::Alignment>()
                  & Qt::AlignRight,
              Qt::AlignRight);

    // A selected weight follows its item through a sort that moves it, with the pack open.
    const QPersistentModelIndex kept(rowNamed(model, "Aurelia Bold"));
    // Persistent indexes are moved along by the model when rows change places. Plain ones would go
    // on pointing at the old row numbers.
    const QPersistentModelIndex member(model.rowsUnder(pack).last());
    const QString memberName = member.data().toString();
    const int before = kept.row();
    StoreSearch::SortSettings sort;
    // Reverses the names inside a family, which puts Bold ahead of Regular.
    sort.namesDescending = true;
    model.sortWithParameters(sort.parameters());
    EXPECT_TRUE(kept.isValid());
    EXPECT_EQ(kept.data().toString(), "Aurelia Bold");
    // Proves that the sort moved the row. Had it stayed where it was, the checks on the persistent
    // index would show nothing.
    EXPECT_NE(kept.row(), before);
    EXPECT_EQ(member.data().toString(), memberName);
    // Still 11, so the pack stayed open through the sort.
    EXPECT_EQ(model.rowCount(), 11);

    // The same root again changes nothing; another one replaces it, its families open; none
    // empties the list.
    model.setRootItem(model.rootItem());
    // A list built anew would have 9 rows with the pack closed. The 11 rows show that setting the
    // same root keeps what is open.
    EXPECT_EQ(model.rowCount(), 11);
    model.setRootItem(StoreItem::storeItemWithArray({StoreCatalogue::families().at(2)}));
    EXPECT_EQ(shownNames(model), QStringList({"Corvid Serif (Northline)", "Corvid Serif Text"}));
    model.setRootItem(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(StoreResultModel, OpeningAndClosingRowsMovesOnlyTheRowsUnderThemAndKeepsTreePlaces)
{
    StoreResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRootItem(catalogueRoot());
    const QModelIndex aurelia = model.index(0, 0);
    const QPersistentModelIndex black(rowNamed(model, "Brixton Sans Black"));
    // A tree place gives the position at each level, from the top down: {1, 1} is the second child
    // of the second family. It does not count shown rows, so opening and closing leaves it as it
    // is.
    const QList<int> blackPlace = model.treePath(black);
    EXPECT_EQ(blackPlace, QList<int>({1, 1}));
    const QModelIndex pack = rowNamed(model, "Aurelia Family Pack");
    model.setOpen(pack, true);
    EXPECT_EQ(model.rowCount(), 11);

    // Every shown row is found again by its place in the tree.
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(model.rowForTreePath(model.treePath(model.index(r, 0))), model.index(r, 0)) << r;

    // Closing the family takes its weights and the open pack's members; rows below follow.
    EXPECT_EQ(aurelia.data(Qt::AccessibleDescriptionRole).toString(), "expanded");
    // Takes away five rows, the pack, its two members and the two weights, so the 11 rows become
    // 6. Brixton Sans Black moves from row 8 to row 3, while its tree place stays {1, 1}.
    EXPECT_TRUE(model.setOpen(aurelia, false));
    // Closing a closed row changes nothing and says so.
    EXPECT_FALSE(model.setOpen(aurelia, false));
    EXPECT_EQ(aurelia.data(Qt::AccessibleDescriptionRole).toString(), "collapsed");
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(black.row(), 3);
    EXPECT_EQ(model.treePath(black), blackPlace);
    EXPECT_EQ(model.rowForTreePath(blackPlace), QModelIndex(black));
    EXPECT_FALSE(model.rowForTreePath({0, 1}).isValid()); // hidden
    EXPECT_FALSE(model.rowForTreePath({5}).isValid());    // gone
    EXPECT_FALSE(model.rowForTreePath({1, 7}).isValid());
    // A plain weight cannot be opened, so it has no state to describe, and the answer is invalid
    // rather than "collapsed".
    EXPECT_FALSE(rowNamed(model, "Corvid Serif Text").data(Qt::AccessibleDescriptionRole).isValid());
    // Opened again: the pack kept its own state.
    EXPECT_TRUE(model.setOpen(aurelia, true));
    // 11 and not 9: closing the family hid the open pack but did not close it, so its two members
    // come back.
    EXPECT_EQ(model.rowCount(), 11);
    EXPECT_EQ(model.rowsUnder(rowNamed(model, "Aurelia Family Pack")).size(), 2);
    EXPECT_EQ(black.row(), 8);

    // A weight not expandable does not open.
    EXPECT_FALSE(model.setOpen(black, true));

    // Type-to-select looks at the families only, from the row given, round to the top.
    struct Case { int from; QString text; int row; };
    // Case is ignored and the search begins with the given row itself, so "AUR" from row 0 stays
    // at 0. From row 1, "aur" runs to the end and round to 0. "Aurelia B" and "Brixton Sans Light"
    // fit weights but no family, which gives -1, as does an empty text.
    const Case cases[] = {{0, "br", 6}, {0, "AUR", 0}, {1, "aur", 0}, {8, "c", 9}, {0, "Aurelia B", -1},
                          {0, "Brixton Sans Light", -1}, {0, "", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(model.topRowStartingWith(c.from, c.text), c.row) << c.text.toStdString();

    // Found weights in a closed family: the family opens to show them.
    model.setOpen(model.index(6, 0), false);
    // The results come in the order of the rows, not in the order asked: number 2002 is asked for
    // first, yet Aurelia Regular, further up, is returned first.
    const QModelIndexList found = model.weightsWithMaterialNumbers({"2002", "1001"});
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].data().toString(), "Aurelia Regular");
    EXPECT_EQ(found[1].data().toString(), "Brixton Sans Black");
    EXPECT_TRUE(model.isOpen(model.index(6, 0)));

    // A root of libraries: libraries closed, their families open once shown.
    const QVariantList families = StoreCatalogue::families();
    // Adds a level above the families, so depths and tree places grow by one compared with the
    // catalogue used so far.
    model.setRootItem(StoreItem::libraryStoreItemWithArray(
        {QVariantMap{{"name", "Velmo Type"}, {"families", QVariantList{families[0], families[1]}}},
         QVariantMap{{"name", "Northline"}, {"families", QVariantList{families[2]}}}}));
    EXPECT_EQ(shownNames(model), QStringList({"Velmo Type", "Northline"}));
    // One step shows two rows, the family and its weight, since a family counts as open as soon as
    // its library shows it.
    EXPECT_TRUE(model.setOpen(model.index(1, 0), true));
    EXPECT_EQ(shownNames(model), QStringList({"Velmo Type", "Northline", "Corvid Serif (Northline)", "Corvid Serif Text"}));
    // Library, family, weight: the second library, its first family and that family's first
    // weight.
    EXPECT_EQ(model.treePath(model.index(3, 0)), QList<int>({1, 0, 0}));
    EXPECT_EQ(model.rowForTreePath({1, 0, 0}), model.index(3, 0));
    EXPECT_EQ(model.depthAt(model.index(3, 0)), 2);

    // Rows made apart for a root (on a worker) are the ones the model makes; made for another
    // root, they are not taken.
    const std::shared_ptr<StoreItem> root = catalogueRoot();
    StoreResultModel built, made, mismatched;
    built.setRootItem(root);
    // The outline was made from this very root, so it can be used as it is and must show the same
    // rows as the model that built its own.
    made.setRootItem(root, StoreResultModel::outlineFor(root));
    // This outline comes from a tree with the same contents but another root. What counts is the
    // root it was made for, not how the contents compare.
    mismatched.setRootItem(root, StoreResultModel::outlineFor(catalogueRoot()));
    EXPECT_EQ(built.rowCount(), 9);
    EXPECT_EQ(shownNames(made), shownNames(built));
    EXPECT_EQ(shownNames(mismatched), shownNames(built));
}

TEST(StoreResultModel, SelectionsCollectEachFontOnceAndCopyOneLinePerWeight)
{
    StoreResultModel model;
    model.setCurrency("EUR");
    model.setRootItem(catalogueRoot());
    // These plain indexes may be kept, because nothing in this test opens, closes or sorts rows.
    const QModelIndex aurelia = model.index(0, 0);
    const QModelIndex pack = rowNamed(model, "Aurelia Family Pack");
    const QModelIndex regular = rowNamed(model, "Aurelia Regular");
    const QModelIndex bold = rowNamed(model, "Aurelia Bold");

    // A family gives its weights, a pack its members instead of itself; the weight selected
    // with its family comes once.
    EXPECT_EQ(names(model.fontsForRows({aurelia})),
              QStringList({"Aurelia Regular", "Aurelia Bold", "Aurelia Regular", "Aurelia Bold"}));
    EXPECT_EQ(model.fontsForRows({aurelia}).size(), 4u);
    // Regular is selected by itself and through its family, and still the result has four fonts
    // and not five. The pack's member of the same name is a font of its own and stays.
    EXPECT_EQ(model.fontsForRows({regular, aurelia}).size(), 4u);
    EXPECT_EQ(names(model.fontsForRows({pack})), QStringList({"Aurelia Regular", "Aurelia Bold"}));
    // The mark tells a font reached through its pack from the weight of the same name.
    EXPECT_TRUE(model.fontsForRows({pack}).front().isPackMember);

    // Lines in row order whatever the selection order; no break after the last selected row.
    EXPECT_EQ(model.copyText({bold, aurelia, regular}),
              "Aurelia Regular\tOpenType\t49.00 EUR\nAurelia Bold\tOpenType\t49.00 EUR");
    const QModelIndex brixton = rowNamed(model, "Brixton Sans (Velmo Type)");
    // The family is the last selected row and has no line of its own. The break after Regular
    // stays, because Regular is not the last selected row, and so the text ends with it.
    EXPECT_EQ(model.copyText({regular, brixton}), "Aurelia Regular\tOpenType\t49.00 EUR\n");

    // The number 9999 belongs to no weight and is passed over without leaving a gap in the result.
    const QModelIndexList found = model.weightsWithMaterialNumbers({"2002", "3001", "9999"});
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].data().toString(), "Brixton Sans Black");
    EXPECT_EQ(found[1].data().toString(), "Corvid Serif Text");
}

TEST(StoreSortSettings, ColumnClicksFollowThePriorityRules)
{
    struct Case { QStringList clicks; bool names; bool namesDesc; bool formatsDesc; };
    // A click on the column that already leads turns its direction; a click on the other one only
    // gives it the lead. Names lead at the start, so one click on "name" makes them descending.
    // "format" twice first takes the lead and then turns the formats. "name" then "format" leaves
    // the names descending behind the formats. A column that cannot be sorted by, such as
    // "designer", changes nothing.
    const Case cases[] = {
        {{"name"}, true, true, false},
        {{"name", "name"}, true, false, false},
        {{"name", "format"}, false, true, false},
        {{"format", "format"}, false, false, true},
        {{"format", "name"}, true, false, false},
        {{"designer"}, true, false, false},
    };
    for (const Case &c : cases) {
        StoreSearch::SortSettings sort;
        for (const QString &click : c.clicks)
            sort.clickColumn(click);
        SCOPED_TRACE(c.clicks.join(",").toStdString());
        EXPECT_EQ(sort.priorityOnNames, c.names);
        EXPECT_EQ(sort.namesDescending, c.namesDesc);
        EXPECT_EQ(sort.formatsDescending, c.formatsDesc);
        // The first sort key follows the leading column: "sortkey" stands for the names.
        EXPECT_EQ(sort.parameters().value("primKey").toString(), c.names ? "sortkey" : "format");
        // The direction inside value packs follows the names even when the formats lead, as in the
        // row with "name" and then "format".
        EXPECT_EQ(sort.parameters().value("sortNamesDescendingInValuePacks").toBool(), c.namesDesc);
    }
}

TEST(StoreSearchForm, FieldsExcludeEachOtherAndTheSearchButtonWantsAWordOfThreeLetters)
{
    using F = StoreSearchForm;
    // The last three members are what the form should allow after the text is entered: searching,
    // typing in the other fields, and changing the options.
    struct Case { F::Field field; QString text; bool search; bool others; bool options; };
    // "ab cd" has five characters but no word of three, so it cannot be searched; "efg" makes the
    // difference. The rule is for the text field alone, as the number "12" is enough. A blank is
    // kept in the PostScript name field and so locks the others without being searchable, while
    // the number field drops it and stays empty.
    const Case cases[] = {
        {F::Text, "ab cd", false, false, true},
        {F::Text, "ab cd efg", true, false, true},
        {F::Text, "", false, true, true},
        {F::MaterialNumber, "12", true, false, false},
        {F::MaterialNumber, "   ", false, true, true}, // digits only: nothing kept
        {F::PostScriptName, "Aurelia-Bold", true, false, false},
        {F::PostScriptName, " ", false, false, false},
    };
    // A new form for each case, since a text left in one field would lock the others.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        StoreSearchForm form;
        form.setText(c.field, c.text);
        EXPECT_EQ(form.searchEnabled(), c.search);
        EXPECT_FALSE(form.cancelEnabled());
        for (int other = 0; other < F::FieldCount; ++other)
            if (other != c.field) {
                EXPECT_EQ(form.fieldEnabled(F::Field(other)), c.others);
            }
        EXPECT_EQ(form.optionsEnabled(), c.options);
    }

    StoreSearchForm form;
    // Letters are dropped before the length is cut: "12a345678901" leaves eleven digits, of which
    // the first eight stay.
    form.setText(F::MaterialNumber, "12a345678901");
    EXPECT_EQ(form.text(F::MaterialNumber), "12345678");
    form.setText(F::MaterialNumber, "");
    // Emptying the field frees the others again, which the next step needs to type a text.
    EXPECT_TRUE(form.fieldEnabled(F::Text));
    form.setText(F::Text, "  Aurelia  ");
    form.setOption(F::Designers, true);
    // Submitting hands back the trimmed text with its options and puts the form into its waiting
    // state: searching is locked and cancelling possible until requestEnded() is called. The text
    // stays, so the same search can be started again after that.
    const auto submitted = form.submit();
    ASSERT_TRUE(submitted);
    // Code 4 is the plain text search, which formForLink turns into request 100 in the next test.
    EXPECT_EQ(submitted->linkCode, 4);
    EXPECT_EQ(submitted->text, "Aurelia");
    EXPECT_EQ(submitted->options.value("designers").toInt(), 1);
    EXPECT_FALSE(form.searchEnabled());
    EXPECT_TRUE(form.cancelEnabled());
    form.requestEnded();
    EXPECT_TRUE(form.searchEnabled());
    EXPECT_FALSE(form.cancelEnabled());
}

TEST(StoreSearchRequests, LinkCodesMakeTheirRequestsAndValuesStayInsideTheirFields)
{
    struct Case { int link; QString body; };
    const QVariantMap options{{"names", 1}, {"families", 0}, {"description", 1}, {"keywords", 0}, {"designers", 1}};
    // Codes 1 to 3 use the identifier and leave the text aside; 4 to 6 use the text and leave the
    // identifier aside. The text "a&b=c" has to arrive as one value, a%26b%3Dc, and must not open
    // a field named b. The options are called names and designers here but travel as name and
    // designer.
    const Case cases[] = {
        {1, "request=201&data%5Blibraryid%5D=7"},
        {2, "request=202&data%5Bfamilyid%5D=7"},
        {3, "request=203&data%5Bfamilyid%5D=7"},
        {4, "request=100&data%5Bsearch%5D=a%26b%3Dc&data%5Bname%5D=1&data%5Bkeywords%5D=0"
            "&data%5Bdescription%5D=1&data%5Bdesigner%5D=1&data%5Bfamily%5D=0"},
        {5, "request=100&data%5Bmaterialnr%5D=1&data%5Bsearch%5D=a%26b%3Dc"},
        {6, "request=400&data%5Bname%5D=a%26b%3Dc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        const auto form = StoreSearch::formForLink(c.link, "7", "a&b=c", options);
        ASSERT_TRUE(form);
        // Only the beginning is compared, since the suffix with the version follows.
        EXPECT_TRUE(QString::fromLatin1(StoreRequest::body(*form)).startsWith(c.body))
            << StoreRequest::body(*form).toStdString();
    }
    // 0 and 7 lie just outside the known codes and give no form, so the caller has no request to
    // send.
    EXPECT_FALSE(StoreSearch::formForLink(0, "7", "x"));
    EXPECT_FALSE(StoreSearch::formForLink(7, "7", "x"));
}

TEST(StorePreviewAddress, ColoursSizesWidthsAndTextAreEncodedAsTheImageServiceReadsThem)
{
    StorePreview::Settings settings;
    // Letters and digits go as they are; another character becomes a numeric reference whose own
    // signs are percent-encoded. The space, number 32, turns into &#32; and travels as %26%2332;
    // between "Ab" and "1".
    settings.text = "Ab 1";
    struct Case { QColor fg; QColor bg; qint64 size; double width; QString expected; };
    // Half intensity is 127.5 of 255 and is cut to 127, not rounded up. A size of 36 is sent as
    // 48, 11 as 12 and 2 as 0. A negative width gives 0, so no minus sign gets into the address.
    const Case cases[] = {
        {Qt::red, Qt::white, 36, 420,
         "https://s/p?fg_r=255&fg_g=0&fg_b=0&bg_r=255&bg_g=255&bg_b=255&ID=X1&text=Ab%26%2332;1&sizex=600&fontsize=48"},
        {QColor::fromRgbF(0.5, 0.5, 0.5), Qt::black, 11, 21,
         "https://s/p?fg_r=127&fg_g=127&fg_b=127&bg_r=0&bg_g=0&bg_b=0&ID=X1&text=Ab%26%2332;1&sizex=1&fontsize=12"},
        {Qt::black, Qt::white, 2, -1,
         "https://s/p?fg_r=0&fg_g=0&fg_b=0&bg_r=255&bg_g=255&bg_b=255&ID=X1&text=Ab%26%2332;1&sizex=0&fontsize=0"},
    };
    for (const Case &c : cases) {
        settings.fontColor = c.fg;
        settings.backgroundColor = c.bg;
        settings.size = c.size;
        EXPECT_EQ(StorePreview::tileAddress("https://s/p?", settings, "X1", "Aurelia", c.width), c.expected);
    }
    // An identifier from a reply adds no fields to the address.
    EXPECT_TRUE(StorePreview::tileAddress("", settings, "X1&fontsize=999", "A", 100).contains("ID=X1%26fontsize%3D999&"));

    EXPECT_EQ(StorePreview::previewText("  Sample\n", "Aurelia"), "Sample");
    // The placeholder is found in capitals as well as in small letters. The name takes its place,
    // and the exclamation mark, number 33, is then encoded like any other sign.
    EXPECT_EQ(StorePreview::previewText("<FONTNAME>!", "Ab"), "Ab%26%2333;");
    EXPECT_EQ(StorePreview::previewText("<fontname>", "Ab"), "Ab");

    StorePreview::changePreviewSizeTo(12.7);
    // The fraction is cut off, not rounded: 12.7 is kept as 12.
    EXPECT_EQ(StorePreview::currentPreviewSize(), 12.0);
}

TEST(StorePreviewPager, SelectionsBecomeTilesTenToAPage)
{
    StoreResultModel model;
    model.setRootItem(catalogueRoot());
    const QModelIndex aurelia = model.index(0, 0);
    const QModelIndex brixton = rowNamed(model, "Brixton Sans (Velmo Type)");
    StorePreview::Settings settings;
    StorePreview::Pager pager;

    // A family with a pack of two among three weights: the two other weights and the pack's
    // two fonts, which name the same faces but are tiles of their own.
    pager.buildFromSelection(model.fontsForRows({aurelia}), false, "u?", settings, 200);
    EXPECT_EQ(pager.entries().size(), 4u);
    // Extending keeps the tiles there and adds the new ones at their place; taking a row away
    // removes only its tiles.
    const void *first = pager.entries().front().item;
    // The model keeps its root between these calls, so a font is known again by the address of its
    // item. A new root would make each tile a new one.
    pager.buildFromSelection(model.fontsForRows({aurelia, brixton}), false, "u?", settings, 200);
    EXPECT_EQ(pager.entries().size(), 6u);
    // The same item as before is still in front: the tile was kept in its place and the new ones
    // were added after it.
    EXPECT_EQ(pager.entries().front().item, first);
    EXPECT_EQ(pager.entries().back().title, "Brixton Sans Black");
    pager.buildFromSelection(model.fontsForRows({brixton}), false, "u?", settings, 200);
    EXPECT_EQ(pager.entries().size(), 2u);
    // Two tiles fit on one page, so the pager is not needed.
    EXPECT_FALSE(pager.pagerWanted());

    // A font without an image gets no tile.
    auto noImage = StoreCatalogue::families();
    // Each step down takes a copy of a map or list. The change is therefore written back from the
    // inside out, material, materials, weight, family; leaving out one step would lose it.
    QVariantMap corvid = noImage[2].toMap();
    QVariantList weights = corvid["weights"].toList();
    QVariantMap text = weights[0].toMap();
    QVariantList materials = text["materials"].toList();
    QVariantMap material = materials[0].toMap();
    material["image"] = "";
    text["materials"] = QVariantList{material};
    corvid["weights"] = QVariantList{text};
    model.setRootItem(StoreItem::storeItemWithArray({corvid}));
    pager.buildFromSelection(model.fontsForRows({model.index(0, 0)}), true, "u?", settings, 200);
    EXPECT_TRUE(pager.entries().empty());

    // Pages of ten.
    std::vector<StoreSelectedFont> many;
    // Given its full size at once, because the fonts keep pointers into it. Growing it in the loop
    // would move the maps and leave those pointers behind.
    std::vector<QVariantMap> infos(25);
    for (int i = 0; i < 25; ++i) {
        infos[size_t(i)] = {{"name", QString("Font %1").arg(i)}, {"image", QString::number(i)}};
        // The address of the font's own map also serves to identify it, so the 25 fonts are told
        // apart.
        many.push_back({&infos[size_t(i)], false, &infos[size_t(i)]});
    }
    pager.buildFromSelection(many, true, "u?", settings, 200);
    EXPECT_EQ(pager.page().size(), 10u);
    EXPECT_TRUE(pager.pagerWanted());
    EXPECT_FALSE(pager.backVisible());
    pager.goBack(); // at the first page: stays there
    // The index is that of the first tile on the page, not a page number: it goes 0, 10, 20.
    EXPECT_EQ(pager.pageIndex(), 0);
    pager.goForward();
    pager.goForward();
    // Two steps forward lead to index 20. People count from one, so the text starts at 21, and the
    // last page ends at 25 with five tiles.
    EXPECT_EQ(pager.infoText(), "21-25 of 25");
    EXPECT_EQ(pager.page().size(), 5u);
    EXPECT_FALSE(pager.forwardVisible());
    pager.goForward(); // past the last page: stays
    EXPECT_EQ(pager.pageIndex(), 20);
    EXPECT_TRUE(pager.backVisible());
    pager.goBack();
    EXPECT_EQ(pager.infoText(), "11-20 of 25");
}

TEST(StoreLinks, OnlyTheExactFormsCountAndNoneAddsFields)
{
    using K = StoreLinks::Link::Kind;
    struct Case { QString text; K kind; QString term; int code; QString id; };
    // A link has to match as a whole. Something before "req", a further field at the end, an empty
    // part or an identifier with a letter in it makes it ignored, not partly read. "search"
    // without a term beeps, two letters are too short, and three are searched for.
    const Case cases[] = {
        {"", K::Ignored, "", 0, ""},
        {"search", K::Beep, "", 0, ""},
        {"search/ab", K::TooShort, "ab", 0, ""},
        {"search/abc", K::Search, "abc", 0, ""},
        {"search/a&data[key]=x", K::Ignored, "", 0, ""},
        {"req=2&id=12&s=Sans", K::Request, "Sans", 2, "12"},
        {"req=5&id=1&s=x", K::Ignored, "", 0, ""},
        {"req=1&id=&s=x", K::Ignored, "", 0, ""},
        {"req=1&id=12&s=", K::Ignored, "", 0, ""},
        {"req=1&id=12&s=Sans&data[x]=1", K::Ignored, "", 0, ""},
        {"req=1&id=1a&s=x", K::Ignored, "", 0, ""},
        {"xreq=1&id=1&s=x", K::Ignored, "", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const StoreLinks::Link link = StoreLinks::parse(c.text);
        EXPECT_EQ(link.kind, c.kind);
        // A term is compared for the kinds that carry one. Code and identifier are checked for
        // each link, so one that is not a request must leave them at 0 and empty.
        if (c.kind == K::Search || c.kind == K::TooShort || c.kind == K::Request) {
            EXPECT_EQ(link.term, c.term);
        }
        EXPECT_EQ(link.linkCode, c.code);
        EXPECT_EQ(link.identifier, c.id);
    }
    // The host counts because it stands in the list handed in; the path after it does not matter.
    EXPECT_EQ(StoreLinks::parse("shop.example.com/x", {"shop.example.com"}).kind, K::StoreHost);
}

TEST(StoreResultModel, AReplacedCatalogueIsFreedBetweenEventsNotAtOnce)
{
    // Adds the three families again and again until there are 5001, so that the old result is
    // large enough for the way it is freed to matter.
    QVariantList many;
    while (many.size() < 5000)
        many += StoreCatalogue::families();
    StoreResultModel model;
    model.setRootItem(StoreItem::storeItemWithArray(many));
    // Outside the window's event loop (a worker, a tool) the old result goes at once.
    model.setRootItem(catalogueRoot());
    EXPECT_EQ(DeferredRelease::waiting(), 0u);

    model.setRootItem(StoreItem::storeItemWithArray(many));
    // The second exchange is made from a timer inside a running loop, since being within an event
    // loop is what makes the model put off the freeing.
    QEventLoop loop;
    std::size_t waiting = 0;
    QTimer::singleShot(0, &loop, [&] {
        model.setRootItem(catalogueRoot());
        // Read right after the exchange, before the loop can turn again and free a part of the old
        // result.
        waiting = DeferredRelease::waiting();
        loop.quit();
    });
    loop.exec();
    EXPECT_EQ(waiting, 1u); // the old result's families, freed in parts
    // The new result is in use while parts of the old one may still be waiting; the two do not
    // depend on each other.
    EXPECT_EQ(model.familyIndexes().size(), 3);
    // Each turn lets some of the waiting parts go. The bound of 1000 turns makes a release that
    // never ends fail the check below instead of hanging the test.
    for (int turn = 0; turn < 1000 && DeferredRelease::waiting() > 0; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(DeferredRelease::waiting(), 0u);
}

} // namespace storeresults_test
