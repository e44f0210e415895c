// Store replies as catalogue, order, licence and character-map trees.
#include "storetestsupport.h"

#include "store/storeconnection.h"
#include "store/storeitems.h"

namespace storeitems_test {

namespace {

QVariantMap material(const char *format, const char *price, const char *sortkey, QVariantMap more = {})
{
    more.insert("format", format);
    more.insert("price", price);
    more.insert("sortkey", sortkey);
    return more;
}

QStringList column(const StoreLibraryFamily &family, const char *key)
{
    QStringList values;
    for (const auto &weight : family.weights())
        values.append(weight->infos().value(key).toString());
    return values;
}

} // namespace

TEST_F(StoreTest, ASearchReplyBecomesFamiliesWithOneRowPerMaterial)
{
    // The reply travels as the service writes it and is read back by the client.
    const QVariantMap family{
        {"name", "Arvo"}, {"id", "7"}, {"desc", "Slab"}, {"designer", "Ann"},
        {"weights",
         QVariantList{
             QVariantMap{{"name", "Regular"},
                         {"cf", "liga,kern"},
                         {"materials", QVariantList{material("PS", "10", "b"), material("TT", "10", "a"),
                                                    material("OT", "12.5", "c", {{"flavour", "tt"}})}}},
             QVariantMap{{"name", "No materials"}},
             QVariantMap{{"name", "Pack"},
                         {"materials",
                          QVariantList{material("OT", "30", "z",
                                                {{"packContent",
                                                  QVariantList{QVariantMap{{"name", "B"}, {"sortkey", "2"}, {"flavour", "ps"}},
                                                               QVariantMap{{"name", "A"}, {"sortkey", "1"}}}}})}}},
         }}};
    service.setReply(100, {{"status", StoreService::status(0, {{"vatfactor", "1.19"}})},
                           {"families", QVariantList{family}}});
    StoreRequest::Form form;
    form.kind = StoreRequest::Kind::Search;
    const auto reply = dictionaryReply(form);
    ASSERT_TRUE(reply.has_value());
    const StoreStatus status = StoreStatus::fromDictionary(reply->value("status").toMap());
    const auto root = StoreItem::storeItemWithArray(reply->value("families").toList(), status.vatFactor);

    ASSERT_EQ(root->count(), 1);
    const StoreLibraryFamily &arvo = *root->families()[0];
    EXPECT_EQ(arvo.name(), QStringLiteral("Arvo"));
    EXPECT_EQ(arvo.designer(), QStringLiteral("Ann"));
    ASSERT_EQ(arvo.count(), 4); // three materials, none, one pack
    EXPECT_EQ(column(arvo, "name"), (QStringList{"Regular", "Regular", "Regular", "Pack"}));
    EXPECT_EQ(column(arvo, "format"), (QStringList{"PostScript", "TrueType", "OpenType", "OpenType"}));
    EXPECT_EQ(column(arvo, "formatextended"),
              (QStringList{"PostScript", "TrueType", "OpenType (TrueType Flavored)", "OpenType"}));
    EXPECT_EQ(column(arvo, "priceWithVat"), (QStringList{"11.90", "11.90", "14.88", "35.70"}));
    EXPECT_FALSE(arvo.weights()[0]->infos().contains("materials"));
    EXPECT_EQ(arvo.weights()[0]->infos().value("cf").toList(), (QVariantList{"liga", "kern"}));
    EXPECT_EQ(arvo.weights()[3]->infos().value("cf").toList(), QVariantList{});

    // The pack's members take the pack's format code, read by their own flavour, in key order.
    const StoreLibraryFamilyWeight &pack = *arvo.weights()[3];
    ASSERT_TRUE(pack.isValuePack());
    ASSERT_EQ(pack.count(), 2);
    EXPECT_EQ(pack.valuePackContent()[0]->infos().value("name").toString(), QStringLiteral("A"));
    EXPECT_EQ(pack.valuePackContent()[0]->infos().value("formatextended").toString(), QStringLiteral("OpenType"));
    EXPECT_EQ(pack.valuePackContent()[1]->infos().value("formatextended").toString(),
              QStringLiteral("OpenType (PostScript Flavored)"));
}

// A row is the weight with each material entry over it, keys on either side of each other;
// shared feature lists and prices follow the text and the factor of each build.
TEST(StoreItemModel, MaterialEntriesReplaceTheWeightsAndRowsKeepTheirOwnTexts)
{
    const QVariantMap weight{{"a", "weight only"}, {"cf", "liga,kern"}, {"name", "Bold"}, {"price", "5"},
                             {"zz", "weight"}};
    QVariantMap weightWithMaterials = weight;
    weightWithMaterials.insert("materials",
                               QVariantList{QVariantMap{{"price", "10"}, {"zz", "material"}, {"b", "material only"},
                                                        {"materials", "nested"}},
                                            QVariantMap{{"cf", "smcp"}, {"name", "Bold Alt"}}});
    const QVariantList families{QVariantMap{{"weights", QVariantList{weightWithMaterials}}}};
    for (const double vat : {1.0, 2.0}) {
        const auto root = StoreItem::storeItemWithArray(families, vat);
        const auto &rows = root->families()[0]->weights();
        ASSERT_EQ(rows.size(), 2u);
        const QVariantMap first = rows[0]->infos();
        EXPECT_EQ(first.value("a"), "weight only");
        EXPECT_EQ(first.value("b"), "material only");
        EXPECT_EQ(first.value("name"), "Bold");
        EXPECT_EQ(first.value("zz"), "material");
        EXPECT_EQ(first.value("price"), "10");
        EXPECT_FALSE(first.contains("materials"));
        EXPECT_EQ(first.value("priceWithVat"), vat == 1.0 ? "10.00" : "20.00");
        EXPECT_EQ(first.value("cf").toList(), (QVariantList{"liga", "kern"}));
        EXPECT_EQ(first.keys(), (QStringList{"a", "b", "cf", "name", "price", "priceWithVat", "zz"}));
        const QVariantMap second = rows[1]->infos();
        EXPECT_EQ(second.value("name"), "Bold Alt");
        EXPECT_EQ(second.value("zz"), "weight");
        EXPECT_EQ(second.value("priceWithVat"), vat == 1.0 ? "5.00" : "10.00");
        EXPECT_EQ(second.value("cf").toList(), QVariantList{"smcp"});
    }
}

TEST(StoreItemModel, ValuePacksLeadAndWeightsSortByTheChosenKeys)
{
    const QVariantMap family{
        {"weights",
         QVariantList{QVariantMap{{"materials", QVariantList{material("TT", "1", "2"), material("PS", "1", "1"),
                                                             material("TT", "1", "1")}}},
                      QVariantMap{{"materials",
                                   QVariantList{material("ZZ", "1", "9",
                                                         {{"packContent", QVariantList{QVariantMap{{"sortkey", "1"}},
                                                                                       QVariantMap{{"sortkey", "2"}}}}})}}}}}};
    const auto root = StoreItem::storeItemWithArray({family});
    StoreLibraryFamily &f = *root->families()[0];
    const auto sorted = [&](bool primaryDesc, bool secondaryDesc) {
        root->sortFamilyWeightsWithParameters({{"primKey", "format"}, {"primarySortsDesc", primaryDesc},
                                               {"secondaryKey", "sortkey"}, {"secondarySortsDesc", secondaryDesc}});
        QStringList rows;
        for (const auto &w : f.weights())
            rows.append(w->infos().value("format").toString() + w->infos().value("sortkey").toString());
        return rows;
    };
    EXPECT_EQ(sorted(false, false), (QStringList{"ZZ9", "PostScript1", "TrueType1", "TrueType2"}));
    EXPECT_EQ(sorted(true, true), (QStringList{"ZZ9", "TrueType2", "TrueType1", "PostScript1"}));

    // Asking twice for descending members turns them once.
    StoreLibraryFamilyWeight &pack = *f.weights()[0];
    pack.sortValuePackDescending(true);
    pack.sortValuePackDescending(true);
    EXPECT_EQ(pack.valuePackContent()[0]->infos().value("sortkey").toString(), QStringLiteral("2"));
    EXPECT_EQ(pack.infos().value("packContent").toList().value(0).toMap().value("sortkey").toString(),
              QStringLiteral("2"));
}

TEST(StoreItemModel, MissingAndForeignEntriesGiveEmptyResults)
{
    // Not dictionaries where dictionaries belong, missing lists and prices: nothing crashes.
    const auto families = StoreItem::storeItemWithArray(
        {QVariant("text"), QVariantMap{{"weights", "no list"}},
         QVariantMap{{"weights", QVariantList{QVariantMap{{"materials", QVariantList{1, QVariantMap{}}}}}}}});
    ASSERT_EQ(families->count(), 2);
    EXPECT_EQ(families->families()[0]->count(), 0);
    ASSERT_EQ(families->families()[1]->count(), 1);
    EXPECT_EQ(families->families()[1]->weights()[0]->infos().value("priceWithVat").toString(), QStringLiteral("0.00"));

    const auto libraries = StoreItem::libraryStoreItemWithArray(
        {QVariantMap{{"name", "Lib"}, {"id", "12"}, {"families", QVariantList{QVariantMap{{"name", "F"}}}}}});
    EXPECT_FALSE(libraries->hasFamilies());
    ASSERT_EQ(libraries->count(), 1);
    EXPECT_EQ(libraries->libraries()[0]->libraryId(), 12);
    EXPECT_EQ(libraries->libraries()[0]->families()[0]->parent(), libraries->libraries()[0].get());
}

TEST(StoreItemModel, OrdersShowTheirDateAndArticles)
{
    const auto root = OrderRootItem::orderItemWithArray(
        {QVariantMap{{"orderid", "77"},
                     {"orderdate", qint64(1700000000)},
                     {"articles", QVariantList{QVariantMap{{"format", "OT"}, {"cf", "a,b"}}}}},
         QVariantMap{{"orderid", "78"}}});
    ASSERT_EQ(root->count(), 2);
    const OrderItem &first = *root->itemAtIndex(0);
    EXPECT_FALSE(first.infos().contains("articles"));
    EXPECT_EQ(first.infos().value("orderdate").toString(), StoreItems::orderDateText(1700000000));
    ASSERT_EQ(first.count(), 1);
    EXPECT_EQ(first.fonts()[0]->infos().value("format").toString(), QStringLiteral("OpenType"));
    EXPECT_FALSE(first.fonts()[0]->infos().contains("formatextended"));
    EXPECT_EQ(root->itemAtIndex(1)->infos().value("orderdate").toString(), StoreItems::orderDateText(0));
    EXPECT_FALSE(root->itemAtIndex(1)->isExpandable());
    EXPECT_EQ(root->itemAtIndex(2), nullptr);
}

TEST(StoreItemModel, TitledTreesBecomeLeavesAgainWhenEmptied)
{
    LicenseItem root;
    EXPECT_EQ(root.numberOfItems(), -1);
    EXPECT_EQ(root.indexOfItem(&root), LicenseItem::kNotFound);
    const auto child = root.addItemWithTitle("Font");
    EXPECT_EQ(child->type(), 2);
    EXPECT_EQ(child->parentItem(), &root);
    root.removeItem(child.get());
    EXPECT_EQ(root.numberOfItems(), -1);
    EXPECT_EQ(child->parentItem(), &root);

    StoreInfoCharacterMapItem map;
    const auto x = std::make_shared<StoreInfoCharacterMapItem>("x", QVariant(), 1);
    const auto y = std::make_shared<StoreInfoCharacterMapItem>("y", QVariant(), 1);
    map.addItemWithTitle("z");
    map.insertItems({x, y}, -1);
    EXPECT_EQ(map.itemAtIndex(0), x);
    EXPECT_EQ(map.itemAtIndex(1), y);
    EXPECT_EQ(map.itemAtIndex(2)->type(), 3);
    y->removeFromParentItem();
    EXPECT_EQ(map.indexOfItem(y.get()), StoreInfoCharacterMapItem::kNotFound);
    x->setTitle(QString());
    EXPECT_EQ(x->title(), QStringLiteral("x"));
    map.removeAllItems();
    EXPECT_EQ(map.numberOfItems(), -1);
}

} // namespace storeitems_test
