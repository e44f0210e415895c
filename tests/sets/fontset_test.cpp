/*
 * Builds trees of sets, folders and smart sets on a test library and checks them both as objects
 * and as rows read back with SQL. An item is made for a parent and then added to it with
 * addSubSet. Its serial number links the object, the serial controller and the rows in
 * sourceItems, setContainers and smartGroupRules. The tests go through storing, moving, deleting,
 * rebuilding from the database, titles, copies, membership, application sets and stored rule
 * values. The controllers are shared, so each test makes a library of its own before it uses them.
 */
#include "setstestlibrary.h"

#include "additions/notificationcenter.h"

namespace fontset_test {

using Lib = SetsTestLibrary;

TEST(FontSetTest, SetsFoldersAndSmartSetsAreStoredMovedAndDeletedInTheirRows)
{
    Lib lib;
    auto folder = FontSet::folderWithTitle(QStringLiteral("Work"), {}, lib.sets.get());
    lib.sets->addSubSet(folder);
    auto set = FontSet::setWithTitle(QStringLiteral("Serif"), lib.containers.mid(0, 2), folder.get());
    folder->addSubSet(set);
    auto smart = FontSet::smartSetWithTitle(QStringLiteral("Active"), lib.sets.get());
    lib.sets->addSubSet(smart);
    smart->setSmartGroupRules({rule(100, 0, 1)}, QStringLiteral("Active"), true, false);

    // 0 can't be a real serial: as a parent it stands for the top level, as the move below shows.
    EXPECT_NE(set->serialID(), 0u);
    EXPECT_EQ(SetSerialController::sharedController().fontSetForSerialID(set->serialID()), set);
    // Query results are texts, so numbers are compared in their written form. The parent column
    // holds the folder's serial.
    EXPECT_EQ(Lib::rows(QStringLiteral("SELECT type, title, parentSerialID FROM sourceItems WHERE serialID = ?;"),
                        {Lib::serial(set)}),
              (SqlRows{{QStringLiteral("7"), QStringLiteral("Serif"), QString::number(folder->serialID())}}));
    EXPECT_EQ(Lib::rows(QStringLiteral("SELECT COUNT(*) FROM setContainers WHERE serialID = ?;"), {Lib::serial(set)}),
              (SqlRows{{QStringLiteral("2")}}));
    EXPECT_EQ(Lib::rows(QStringLiteral("SELECT baseCriteria, subCriteria, value FROM smartGroupRules WHERE serialID = ?;"),
                        {Lib::serial(smart)}),
              (SqlRows{{QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("1")}}));
    EXPECT_EQ(Lib::rows(QStringLiteral("SELECT specialFlag FROM sourceItems WHERE serialID = ?;"), {Lib::serial(smart)}),
              (SqlRows{{QStringLiteral("1")}}));
    // Smart sets come before other items.
    EXPECT_EQ(lib.sets->itemAtIndex(0), smart);
    // Three levels up: the folder, the Sets item and the one above that.
    EXPECT_EQ(set->numberOfParents(), 3);

    // Moving the set to the top level rewrites its parent.
    set->deleteFromParent();
    lib.sets->addSubSet(set);
    EXPECT_EQ(Lib::rows(QStringLiteral("SELECT parentSerialID FROM sourceItems WHERE serialID = ?;"), {Lib::serial(set)}),
              (SqlRows{{QStringLiteral("0")}}));

    // Title, label, comment, sort state; an unchanged label writes nothing.
    set->setTitle(QStringLiteral("It's Serif"));
    set->setLabelColorID(3);
    set->setComment(QStringLiteral("o'clock"));
    set->setSortDescending(true);
    EXPECT_EQ(Lib::rows(QStringLiteral("SELECT title, labelColorID, comment, sortDirection FROM sourceItems WHERE serialID = ?;"),
                        {Lib::serial(set)}),
              (SqlRows{{QStringLiteral("It's Serif"), QStringLiteral("3"), QStringLiteral("o'clock"), QStringLiteral("1")}}));

    // Deleting a folder removes every row below it in one go.
    auto inner = FontSet::setWithTitle(QStringLiteral("Inner"), lib.containers.mid(0, 1), folder.get());
    folder->addSubSet(inner);
    auto innerSmart = FontSet::smartSetWithTitle(QStringLiteral("S"), folder.get());
    folder->addSubSet(innerSmart);
    innerSmart->setSmartGroupRules({rule(1, 6, QStringLiteral("Typ"))}, QStringLiteral("S"), false, false);
    // The serif set was moved out before, so the folder now holds just the inner set and the inner
    // smart set.
    folder->deleteFromParentAndDB(true);
    for (const auto &item : {SourceItemPtr(folder), SourceItemPtr(inner), SourceItemPtr(innerSmart)}) {
        EXPECT_TRUE(Lib::rows(QStringLiteral("SELECT * FROM sourceItems WHERE serialID = ?;"), {Lib::serial(item)}).isEmpty());
        // The serial controller must forget the items too, or a lookup would still give out a
        // deleted set.
        EXPECT_FALSE(SetSerialController::sharedController().fontSetForSerialID(item->serialID()));
    }
    EXPECT_TRUE(Lib::rows(QStringLiteral("SELECT * FROM setContainers WHERE serialID = ?;"), {Lib::serial(inner)}).isEmpty());
    EXPECT_TRUE(Lib::rows(QStringLiteral("SELECT * FROM smartGroupRules WHERE serialID = ?;"), {Lib::serial(innerSmart)}).isEmpty());
    // What remains is the first smart set and the serif set at the top level.
    EXPECT_EQ(lib.sets->count(), 2);
}

TEST(FontSetTest, StoredTreeIsRebuiltWithMembersRulesAndOrder)
{
    quint64 folderSerial = 0;
    // Kept beyond the library's block, so the fonts still exist when the tree is rebuilt, as after
    // a restart.
    std::shared_ptr<MemoryEngine> engine;
    {
        Lib lib;
        engine = lib.engine;
        auto folder = FontSet::folderWithTitle(QStringLiteral("Folder"), {}, lib.sets.get());
        lib.sets->addSubSet(folder);
        // Only the number is kept; the object itself must not be reused, since the rebuilt folder
        // is looked up by it later.
        folderSerial = folder->serialID();
        folder->addSubSet(FontSet::setWithTitle(QStringLiteral("Set 10"), lib.containers, folder.get()));
        folder->addSubSet(FontSet::setWithTitle(QStringLiteral("Set 2"), {}, folder.get()));
        auto smart = FontSet::smartSetWithTitle(QStringLiteral("Smart"), lib.sets.get());
        lib.sets->addSubSet(smart);
        smart->setSmartGroupRules({rule(1200, 0, QStringLiteral("3=12,1=2"))}, QStringLiteral("Smart"), false, false);
        auto empty = FontSet::smartSetWithTitle(QStringLiteral("No rules"), lib.sets.get());
        lib.sets->addSubSet(empty);
        lib.sets->addSubSet(FontSet::setWithTitle(QStringLiteral("Ad hoc Set"), {}, lib.sets.get()));
        // An orphan whose parent row is missing.
        DBController::sharedController().executeSqlQuery(
            QStringLiteral("INSERT INTO sourceItems (serialID, type, title, parentSerialID) VALUES (77, 7, 'Orphan', 99);"));
    }
    // Drops the objects of the first part, so each item found below was made from its rows.
    SetSerialController::sharedController().removeAllFontSets();
    auto sets = SpecialSet::specialSetWithTitle(QStringLiteral("Sets"), 13);
    sets->_loadAllFontsetsFromDatabase();
    QStringList titles;
    for (int i = 0; i < sets->count(); ++i)
        titles.append(sets->itemAtIndex(i)->title());
    // The new library's own smart set is among them.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Ad hoc Set"), QStringLiteral("Activated Fonts"),
                                   QStringLiteral("Smart"), QStringLiteral("Folder")}));
    auto adHoc = std::dynamic_pointer_cast<FontSet>(sets->itemAtIndex(0));
    // It was made with the plain setWithTitle, yet it comes back as the ad hoc set with its own
    // image.
    EXPECT_TRUE(adHoc->isAdHocSet());
    EXPECT_EQ(adHoc->image(), QStringLiteral("AdHocSet"));
    auto smart = std::dynamic_pointer_cast<FontSet>(sets->itemAtIndex(2));
    ASSERT_EQ(smart->smartGroupRules().size(), 1);
    // Stored as "3=12,1=2": loading turns the part 3=12 into 37=1 and leaves 1=2 alone.
    EXPECT_EQ(smart->smartGroupRules().first().value(QStringLiteral("Value")).toString(), QStringLiteral("37=1,1=2"));
    auto folder = SetSerialController::sharedController().fontSetForSerialID(folderSerial);
    ASSERT_TRUE(folder);
    // Numbers in titles sort by value. As plain text "Set 10" would come first.
    EXPECT_EQ(folder->itemAtIndex(0)->title(), QStringLiteral("Set 2"));
    EXPECT_EQ(folder->itemAtIndex(1)->numberOfContainers(), 4);
    // The folder has no members of its own; these are the four of "Set 10", as "Set 2" is empty.
    EXPECT_EQ(folder->containers().size(), 4);
}

TEST(FontSetTest, TitlesOfNewItemsAndCopies)
{
    Lib lib;
    for (const char *title : {"Set", "set 2", "Set 3", "Serif copy", "Serif copy 7"})
        lib.sets->addSubSet(FontSet::setWithTitle(QString::fromLatin1(title), {}, lib.sets.get()));
    // The next number after "Set 3". "Set 2" is not offered either, though the existing one is
    // written "set 2".
    EXPECT_EQ(lib.sets->validatedTitle(QStringLiteral("Set")), QStringLiteral("Set 4"));
    // The first free number is taken: 2, even though a copy 7 exists.
    EXPECT_EQ(FontSet::validatedCopiedTitle(QStringLiteral("Serif copy"), lib.sets.get()), QStringLiteral("Serif copy 2"));
    // A number already at the end is counted up, 7 to 8, and no second "copy" is added.
    EXPECT_EQ(FontSet::validatedCopiedTitle(QStringLiteral("Serif copy 7"), lib.sets.get()), QStringLiteral("Serif copy 8"));
    // A title nobody uses comes back unchanged.
    EXPECT_EQ(FontSet::validatedCopiedTitle(QStringLiteral("Fresh"), lib.sets.get()), QStringLiteral("Fresh"));
    EXPECT_EQ(FontSet::validatedCopiedTitle(QStringLiteral("Set"), lib.sets.get()), QStringLiteral("Set copy"));
}

TEST(FontSetTest, DuplicatesCopyMembersRulesAndChildrenButNotRequestSets)
{
    Lib lib;
    auto folder = FontSet::folderWithTitle(QStringLiteral("F"), {}, lib.sets.get());
    lib.sets->addSubSet(folder);
    folder->addSubSet(FontSet::setWithTitle(QStringLiteral("A"), lib.containers.mid(1, 2), folder.get()));
    auto smart = FontSet::smartSetWithTitle(QStringLiteral("S"), folder.get());
    folder->addSubSet(smart);
    smart->setSmartGroupRules({rule(4, 6, QStringLiteral("Sans"))}, QStringLiteral("S"), true, false);
    folder->setComment(QStringLiteral("note"));
    folder->setLabelColorID(2);

    // Goes down the tree: the children are copied as new items with rows of their own.
    auto copy = folder->duplicateToParent(lib.sets.get(), true);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->title(), QStringLiteral("F copy"));
    EXPECT_EQ(copy->count(), 2);
    // The smart set comes first in the copy as well, although it was added after "A".
    auto copiedSmart = std::dynamic_pointer_cast<FontSet>(copy->itemAtIndex(0));
    EXPECT_EQ(copiedSmart->smartGroupRules(), smart->smartGroupRules());
    EXPECT_TRUE(copiedSmart->smartGroupMustMatchAllCriterias());
    EXPECT_EQ(copy->itemAtIndex(1)->numberOfContainers(), 2);
    EXPECT_EQ(Lib::rows(QStringLiteral("SELECT comment, labelColorID FROM sourceItems WHERE serialID = ?;"), {Lib::serial(copy)}),
              (SqlRows{{QStringLiteral("note"), QStringLiteral("2")}}));
    // The members of the copied child are stored under its new serial, not just held in memory.
    EXPECT_EQ(Lib::rows(QStringLiteral("SELECT COUNT(*) FROM setContainers WHERE serialID = ?;"),
                        {Lib::serial(copy->itemAtIndex(1))}),
              (SqlRows{{QStringLiteral("2")}}));

    auto request = FontSet::globalRequestSetWithPath(QStringLiteral("/usr/share/applications/gimp.desktop"));
    // The title is the file name without folder and ending.
    EXPECT_EQ(request->title(), QStringLiteral("gimp"));
    // A request set gives null instead of a copy, so callers have to check the result.
    EXPECT_FALSE(request->duplicateToParent(lib.sets.get(), true));
}

TEST(FontSetTest, MembershipKeepsOrderIndexAndRows)
{
    Lib lib;
    auto set = FontSet::setWithTitle(QStringLiteral("M"), {}, lib.sets.get());
    lib.sets->addSubSet(set);
    int posts = 0;
    NotificationCenter::defaultCenter().addObserver(nullptr, QStringLiteral("SourceItemContentDidChange"),
                                                    [&posts](const QVariant &, const QVariantMap &) { ++posts; });
    set->addContainer(lib.containers[0]);
    set->addContainer(lib.containers[0]); // already a member: nothing stored, nothing posted
    EXPECT_EQ(posts, 1);
    set->addContainers({lib.containers[0], lib.containers[1], lib.containers[2]});
    // One notification for the whole call, though it brings two new members and one that was there
    // already.
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(set->directContainers(), (FontContainerList{lib.containers[0], lib.containers[1], lib.containers[2]}));
    EXPECT_TRUE(set->containsContainer(lib.containers[1].get()));
    // Asked at the root, so the search covers the sets below it.
    EXPECT_TRUE(lib.root->setsContainContainer(lib.containers[1].get(), nullptr));
    EXPECT_EQ(lib.root->namesOfSetsContainigContainer(lib.containers[1].get()),
              (QStringList{QStringLiteral("Font Library"), QStringLiteral("M")}));
    EXPECT_EQ(lib.root->containigContainerDescriptor(lib.containers[1].get()),
              QStringLiteral("is contained in \"Font Library\", \"M\""));

    set->replaceContainer(lib.containers[0], lib.containers[3]);
    // The new member takes the place of the old one instead of going to the end.
    EXPECT_EQ(set->directContainers().first(), lib.containers[3]);
    // Carrying this out would put containers[2] into the set twice, so the call leaves the set as
    // it is.
    set->replaceContainer(lib.containers[1], lib.containers[2]); // already a member: unchanged
    EXPECT_TRUE(set->containsContainer(lib.containers[1].get()));

    // Removing at the root also takes the containers out of the sets below. The members were 3, 1,
    // 2, so only 3 remains, in memory and in the table.
    lib.root->removeContainers({lib.containers[1], lib.containers[2]});
    EXPECT_EQ(set->directContainers(), (FontContainerList{lib.containers[3]}));
    EXPECT_EQ(Lib::rows(QStringLiteral("SELECT containerID FROM setContainers WHERE serialID = ?;"), {Lib::serial(set)}),
              (SqlRows{{QString::number(lib.containers[3]->containerID())}}));
    EXPECT_EQ(set->numberOfFonts(), qint64(lib.containers[3]->count()));
}

TEST(FontSetTest, ApplicationSetsHaveTheirSubSetsAndRefuseSystemFonts)
{
    Lib lib;
    auto app = FontSet::applicationSetWithTitle(QStringLiteral("Design"));
    // Nobody added these two; an application set makes its sub sets itself.
    ASSERT_EQ(app->count(), 2);
    EXPECT_EQ(app->itemAtIndex(0)->title(), QStringLiteral("Autoactivate"));
    // The rows of the sub sets have empty titles, so "Autoactivate" is not read from the title
    // column. The types 32 and 33 tell the two apart.
    EXPECT_EQ(Lib::rows(QStringLiteral("SELECT type, title, parentSerialID FROM sourceItems WHERE parentSerialID = ? ORDER BY type;"),
                        {Lib::serial(app)}),
              (SqlRows{{QStringLiteral("32"), QString(""), QString::number(app->serialID())},
                       {QStringLiteral("33"), QString(""), QString::number(app->serialID())}}));
    app->setApplicationPaths({QStringLiteral("/opt/a/Inkscape.app"), QStringLiteral("/usr/bin/gimp")});
    // One line for each path: the last part of it, without the .app ending.
    EXPECT_EQ(app->applicationSetProperties(), QString::fromUtf8("\u2022 Inkscape\n\u2022 gimp"));
    EXPECT_EQ(Lib::rows(QStringLiteral("SELECT path FROM applicationSetPaths WHERE serialID = ?;"), {Lib::serial(app)}).size(), 2);
    app->setApplicationPaths({});
    EXPECT_EQ(app->image(), QStringLiteral("Application Set"));
    // Null for an ordinary set, so the result may be used unchecked only for an application set.
    EXPECT_FALSE(FontSet::setWithTitle(QStringLiteral("x"), {}, nullptr)->autoactivateContainers());
    auto sub = std::dynamic_pointer_cast<FontSet>(app->itemAtIndex(0));
    sub->addContainers({lib.containers[0]});
    // The member was added to the first sub set and is seen through the application set.
    EXPECT_EQ(app->autoactivateContainers()->size(), 1);
}

TEST(FontSetTest, RuleValuesAreStoredAtTheirFullWidth)
{
    // 4294967301. Cut to 32 bits it would be 5 and name another set.
    const quint64 pastThirtyTwoBits = (quint64(1) << 32) + 5;
    const struct { QVariant value; const char *stored; } cases[] = {
        {QVariant(pastThirtyTwoBits), "4294967301"},
        {QVariant(qint64(pastThirtyTwoBits)), "4294967301"},
        {QVariant(~quint64(0)), "18446744073709551615"},
        {QVariant(3000000000u), "3000000000"},
        {QVariant(qint64(-7)), "-7"},
        {QVariant(true), "1"},
        {QVariant(QStringLiteral("12 7 ")), "12 7 "},
        {QVariant(), ""},
    };
    // The largest unsigned value must not turn into -1, nor 3000000000, which is past the signed
    // 32-bit limit of 2147483647, into a negative number. Texts keep their trailing space, and an
    // invalid variant becomes an empty text.
    for (const auto &c : cases)
        EXPECT_EQ(FontSet::storedRuleValue(c.value).toStdString(), c.stored);

    // A reference to a set whose serial runs past 32 bits still names that set once stored.
    Lib lib;
    auto set = FontSet::setWithTitle(QStringLiteral("Wide"), lib.containers.mid(0, 1), lib.sets.get());
    lib.sets->addSubSet(set);
    // The old number is given up first, so the set is registered only under the wide one.
    SetSerialController::sharedController().removeFontSet(set->serialID());
    SetSerialController::sharedController().setFontSet(set, pastThirtyTwoBits);
    auto smart = FontSet::smartSetWithTitle(QStringLiteral("In wide"), lib.sets.get());
    lib.sets->addSubSet(smart);
    smart->setSmartGroupRules({rule(500, 0, QVariant(pastThirtyTwoBits))}, QStringLiteral("In wide"), true, false);
    EXPECT_EQ(Lib::rows(QStringLiteral("SELECT value FROM smartGroupRules WHERE serialID = ?;"), {Lib::serial(smart)}),
              (SqlRows{{QStringLiteral("4294967301")}}));
}

} // namespace fontset_test
