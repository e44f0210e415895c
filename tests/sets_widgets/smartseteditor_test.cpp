/*
 * Fills in the smart set editor as a user would, confirms it, and follows the rules from the rows
 * of the sheet to the smartGroupRules table and on to the members of the saved set. EditorLibrary
 * supplies the imported fixtures, a plain set and a connected SmartGroupController, and has to
 * exist before an editor is built. The helpers imitate menu choices and compare a set's members
 * with a separate evaluation of the same rules. Other tests cover refused input, the limits on the
 * number of rows, and reopening a saved set.
 */
#include "../activation/importtestsupport.h"
#include "widgetrenders.h"

#include "library/fontlanguagecontroller.h"
#include "sets/classificationcontroller.h"
#include "sets/classificationtaggingmodel.h"
#include "sets/fontset.h"
#include "sets/smartseteditormodel.h"
#include "sets/smartgroupcontroller.h"
#include "sets/widgets/smartseteditor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace smartseteditor_test {

namespace {

// Fixture fonts imported through the engine, a plain set and the smart-set machinery.
struct EditorLibrary
{
    // Declared first, so it is built before the other members and destroyed after them; the
    // prompt, the folder and the plain set can rely on it throughout.
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir folder;
    FontSet::Ptr plain;

    EditorLibrary()
    {
        importFixtureCopies(folder.path(), {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf", "TypariumPair.ttc"});
        // Counts containers, one for each file. The collection is a single container although it
        // can hold several faces.
        EXPECT_EQ(engine().allContainers().size(), 3);
        // The controller is shared by the whole process, so it has to be pointed at this library's
        // sets and engine before rules can be evaluated here.
        SmartGroupController::sharedController().setSourceItems(library.sets, nullptr);
        SmartGroupController::sharedController().setFontController(&engine());
        // Holds the collection alone, so a "contained in" rule on this set has exactly one
        // container to find.
        plain = FontSet::setWithTitle(QStringLiteral("Plain"),
                                      {engine().containerForPath(folder.filePath("TypariumPair.ttc"))},
                                      library.sets.get());
        library.sets->addSubSet(plain);
    }
    // Takes the engine away from the shared controller, so that nothing is evaluated against it
    // once this library is gone.
    ~EditorLibrary() { SmartGroupController::sharedController().setFontController(nullptr); }
    static FontController &engine() { return FontController::sharedController(); }
};

QVariantMap rule(int base, int sub, const QVariant &value)
{
    // Builds a rule in the form setSmartGroupRules takes, for tests that need stored rules without
    // going through the editor.
    return {{QStringLiteral("BaseCriteria"), base}, {QStringLiteral("SubCriteria"), sub},
            {QStringLiteral("Value"), value}};
}

void clickOk(SmartSetEditor &editor)
{
    // Goes through the real button, so checking and saving run in the order they do for a user.
    QTest::mouseClick(editor.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

void choose(QComboBox *box, qint64 tag)
{
    const int index = box->findData(QVariant::fromValue(tag));
    // findData gives -1 for a tag the box does not offer. A failed ASSERT leaves this helper but
    // not the calling test, which carries on with the old choice, so the first reported failure is
    // the one to read.
    ASSERT_GE(index, 0) << tag;
    box->setCurrentIndex(index);
    // Qt emits activated only when a user picks an entry. Setting the index from code does not, so
    // the signal is sent by hand for the slots connected to it.
    emit box->activated(index);
}

QStringList namesOf(const FontContainerList &containers)
{
    QStringList names;
    for (const FontContainerPtr &c : containers)
        names << c->path();
    // Sorted because the two lists being compared need not be in the same order.
    names.sort();
    return names;
}

// Re-evaluates the smart sets and compares the saved set's members with the containers the
// engine's own evaluation of its rules gives; the number of members.
qsizetype membersMatchingTheEngine(EditorLibrary &lib, const FontSet::Ptr &saved)
{
    SmartGroupController &smart = SmartGroupController::sharedController();
    // Brings the saved set's containers up to date before they are compared. Without this the
    // check could see members from before the rules were saved.
    smart._refreshSmartGroupsInSets(lib.library.sets->subSets(), EditorLibrary::engine().allFonts());
    qint64 ttl = 0;
    const auto compiled = smart.smartGroupRulesFromCriterias(saved->smartGroupRules(), ttl);
    // EXPECT is used because ASSERT cannot return from a function with a result. The explicit
    // return of -1 keeps the empty result from being dereferenced and cannot be mistaken for a
    // number of members.
    EXPECT_TRUE(compiled);
    if (!compiled)
        return -1;
    FontContainerList expected;
    for (const FontContainerPtr &container : EditorLibrary::engine().allContainers())
        for (const FontPtr &font : container->fonts())
            if (SmartGroupController::fontMatchesAll(*font, *container, saved->smartGroupMustMatchAllCriterias(), *compiled)) {
                expected.append(container);
                // One matching face is enough to bring in its container. Without the break, a
                // collection with two matching faces would be listed twice and the comparison of
                // names would fail.
                break;
            }
    EXPECT_EQ(namesOf(saved->containers()), namesOf(expected));
    return expected.size();
}

QTreeWidgetItem *itemWithId(QTreeWidget *tree, int id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).isValid() && (*it)->data(0, Qt::UserRole).toInt() == id)
            return *it;
    return nullptr;
}

} // namespace

TEST(SmartSetEditor, RowsOfEachKindAreSavedAsRulesAndTheSetMatchesTheEngine)
{
    EditorLibrary lib;
    // A null last argument opens the editor for a new set; passing a set there edits that set
    // instead.
    SmartSetEditor editor(lib.library.sets.get(), lib.library.sets.get(), nullptr);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_EQ(editor.nameField()->text(), QStringLiteral("Untitled Smart Set"));
    ASSERT_EQ(editor.rows().size(), 1);
    EXPECT_FALSE(editor.rows().first()->removeButton()->isEnabled());

    // Text: family contains "pair", typed.
    CriteriaRow *text = editor.rows().first();
    choose(text->baseBox(), 4);
    choose(text->secondBox(), 6);
    QTest::keyClicks(text->textField(), QStringLiteral("pair"));
    // Rating below 3 stars, from the spin box by keyboard.
    QTest::mouseClick(text->addButton(), Qt::LeftButton);
    ASSERT_EQ(editor.rows().size(), 2);
    EXPECT_TRUE(text->removeButton()->isEnabled());
    CriteriaRow *rating = editor.rows().at(1);
    choose(rating->baseBox(), 400);
    choose(rating->secondBox(), 3);
    rating->ratingBox()->setFocus();
    // Three steps take the box from 0 to 3, the value expected in the stored rule below.
    QTest::keyClick(rating->ratingBox(), Qt::Key_Up);
    QTest::keyClick(rating->ratingBox(), Qt::Key_Up);
    QTest::keyClick(rating->ratingBox(), Qt::Key_Up);
    // Contained in the plain set; switching to "not contained" and back keeps it.
    CriteriaRow *contained = editor.addRowAfter(rating);
    choose(contained->baseBox(), 500);
    choose(contained->secondBox(), qint64(lib.plain->serialID()));
    // Both criteria choose from the sets, so the choice has to survive the change. If the second
    // box were refilled without restoring it, the rule would lose its set.
    choose(contained->baseBox(), 501);
    choose(contained->baseBox(), 500);
    EXPECT_EQ(contained->secondBox()->currentData().toLongLong(), qint64(lib.plain->serialID()));
    // Imported today: the day field hides, the rule still holds a day.
    CriteriaRow *imported = editor.addRowAfter(contained);
    choose(imported->baseBox(), 800);
    choose(imported->secondBox(), 4);
    // isVisibleTo asks whether the field would show within the editor, so the answer does not
    // depend on whether the editor itself is on screen.
    EXPECT_FALSE(imported->dateEdit()->isVisibleTo(&editor));
    // Activated is single-use: a second row cannot take it.
    CriteriaRow *active = editor.addRowAfter(imported);
    choose(active->baseBox(), 100);
    choose(active->secondBox(), 0);
    auto *model = qobject_cast<QStandardItemModel *>(text->baseBox()->model());
    // Asks the first row, not the one that took the criterion, since it is the other rows that
    // must lose the entry. Criterion 400 is in use as well but stays enabled, which shows that
    // being used does not block a criterion by itself.
    EXPECT_FALSE(model->item(text->baseBox()->findData(100))->isEnabled());
    EXPECT_TRUE(model->item(text->baseBox()->findData(400))->isEnabled());

    saveRenders(editor, QStringLiteral("h23-smartset"));
    editor.matchModeBox()->setCurrentIndex(1);
    clickOk(editor);
    ASSERT_TRUE(lib.prompt.alerts.isEmpty()) << lib.prompt.alerts.join(',').toStdString();
    const FontSet::Ptr saved = editor.savedSet();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->parent(), lib.library.sets.get());

    // Sorting by rowid gives the order of insertion, which is expected to be the order of the rows
    // in the sheet.
    const SqlRows rows = rowsOf(QStringLiteral("SELECT baseCriteria, subCriteria, value FROM smartGroupRules "
                                               "WHERE serialID = %1 ORDER BY rowid;").arg(saved->serialID()));
    ASSERT_EQ(rows.size(), 5);
    // For criterion 500 the second box picks the set, so its serial number is expected as the
    // value and the comparison is 0. A null QString marks a value that is not compared, here the
    // day, which changes with the date of the run.
    const struct { int base, sub; QString value; } expected[] = {
        {4, 6, QStringLiteral("pair")}, {400, 3, QStringLiteral("3")},
        {500, 0, QString::number(lib.plain->serialID())}, {800, 4, QString()}, {100, 0, QStringLiteral("0")}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows.at(i).value(0).toInt(), expected[i].base) << i;
        EXPECT_EQ(rows.at(i).value(1).toInt(), expected[i].sub) << i;
        if (!expected[i].value.isNull()) {
            EXPECT_EQ(rows.at(i).value(2), expected[i].value) << i;
        }
    }
    EXPECT_GT(rows.at(3).value(2).toLongLong(), 0); // the day is stored all the same

    // The set's members are the faces the engine's rules match.
    EXPECT_EQ(membersMatchingTheEngine(lib, saved), 1); // the pair collection
}

TEST(SmartSetEditor, RefusalsKeepTheSheetOpenAndSaveNothing)
{
    EditorLibrary lib;
    auto other = FontSet::smartSetWithTitle(QStringLiteral("Other"), lib.library.sets.get());
    lib.library.sets->addSubSet(other);
    auto self = FontSet::smartSetWithTitle(QStringLiteral("Self"), lib.library.sets.get());
    lib.library.sets->addSubSet(self);
    self->setSmartGroupRules({rule(500, 0, QString::number(other->serialID()))}, QStringLiteral("Self"), true, false);
    // Other already refers to Self, which refers to Other.
    other->setSmartGroupRules({rule(500, 0, QString::number(self->serialID()))}, QStringLiteral("Other"), true, false);

    // Title, base criterion, comparison, value (text or tag), the edited set; the warning's start.
    const struct { const char *title; int base, sub; QVariant value; bool editOther; const char *warning; } cases[] = {
        {"", 4, 0, QStringLiteral("x"), false, "The title can't be empty."},
        {"plain", 4, 0, QStringLiteral("x"), false, "The title for this Smart Set is already in use."},
        {"Fresh", 400, 3, 0, false, "The rule \"Rating is less than zero stars\""},
        {"Fresh", 400, 2, 5, false, "The rule \"Rating is greater than 5 stars\""},
        {"Fresh", 4, 6, QString(), false, "One or more necessary fields are empty."},
        {"Fresh", 500, 0, 0, false, "Please select a Set, Smart Set or Folder for the rule \"Contained in\"."},
        {"OTHER", 500, 0, QVariant(), true, "This Smart Set is already part of a rule"},
    };
    for (const auto &c : cases) {
        // The prompt is shared by all cases and keeps its alerts, so each case has to add exactly
        // one to the number before it.
        const qsizetype asked = lib.prompt.askedAlerts().size();
        SmartSetEditor editor(lib.library.sets.get(), lib.library.sets.get(), c.editOther ? other : nullptr);
        editor.show();
        editor.nameField()->setText(QString::fromLatin1(c.title));
        CriteriaRow *row = editor.rows().first();
        choose(row->baseBox(), c.base);
        if (c.base == 500) {
            // With criterion 500 the second box lists sets instead of comparisons. Tag 0 is the
            // entry for no set, which leads to the request to select one, while Self's serial
            // number closes the circle with Other.
            choose(row->secondBox(), c.editOther ? qint64(self->serialID()) : 0);
        } else {
            choose(row->secondBox(), c.sub);
            if (c.base == 400)
                row->ratingBox()->setValue(c.value.toInt());
            else
                row->textField()->setText(c.value.toString());
        }
        // Other and Self were given rules earlier, so the count is compared with the one just
        // before the click instead of with zero.
        const qint64 before = countOf(QStringLiteral("SELECT COUNT(*) FROM smartGroupRules;"));
        clickOk(editor);
        const auto alerts = lib.prompt.askedAlerts();
        ASSERT_EQ(alerts.size(), asked + 1) << c.warning;
        EXPECT_TRUE(alerts.last().message.startsWith(QString::fromLatin1(c.warning)))
            << alerts.last().message.toStdString();
        EXPECT_TRUE(editor.isVisible());
        // No saved set and a sheet that is still visible show that the refusal came before
        // anything was created and that the user can correct the input.
        EXPECT_FALSE(editor.savedSet());
        EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM smartGroupRules;")), before);
    }
    EXPECT_EQ(other->smartGroupRules().value(0).value(QStringLiteral("Value")).toString(),
              QString::number(self->serialID()));
}

TEST(SmartSetEditor, TwentyRulesAtMostAndTheLastOneStays)
{
    EditorLibrary lib;
    SmartSetEditor editor(lib.library.sets.get(), lib.library.sets.get(), nullptr);
    // Starts at 1 because the editor opens with one row: 19 additions make 20. The next one
    // returns null and warns.
    for (int i = 1; i < 20; ++i)
        ASSERT_TRUE(editor.addRowAfter(editor.rows().last()));
    EXPECT_FALSE(editor.addRowAfter(editor.rows().last()));
    EXPECT_EQ(editor.rows().size(), 20);
    EXPECT_TRUE(lib.prompt.alerts.contains(QStringLiteral("Warning")));
    while (editor.rows().size() > 1)
        QTest::mouseClick(editor.rows().last()->removeButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.rows().first()->removeButton()->isEnabled());
    // Calls the editor directly, past the disabled button, to show that removeRow itself refuses
    // to take the last row.
    editor.removeRow(editor.rows().first());
    EXPECT_EQ(editor.rows().size(), 1);
}

TEST(SmartSetEditor, ListAndMenuCriteriaAreSavedReopenedAndMatchTheEngine)
{
    EditorLibrary lib;
    FontController &engine = EditorLibrary::engine();
    const FontPtr sans = engine.fontWithPsName(QStringLiteral("TypariumSans-Bold"));
    ASSERT_TRUE(sans);
    // A usage of the user's, carried by one face.
    ClassificationController &classification = ClassificationController::sharedController();
    classification.reload(DBController::sharedController());
    // The id returned here is what the tag list is searched for later and what the stored rule has
    // to contain.
    const int usage = classification.addCustomEntryForClassificationType(1).value("id").toInt();
    ClassificationTaggingModel tagging(1);
    tagging.setFontsToClassify({sans});
    // The custom group is the last one at the top level and the new entry the last one in it, so
    // both are found by counting from the end. Toggling the entry tags the one face handed to the
    // model.
    const QModelIndex custom = tagging.index(tagging.rowCount() - 1, 0);
    tagging.toggle(tagging.index(tagging.rowCount(custom) - 1, 0, custom));
    const int english = FontLanguageController::sharedController().languageIdForLocaleIdentifier("en");
    // Checked first, since the id is used below to find the language's item, where a missing item
    // would mean a null pointer.
    ASSERT_GT(english, 0);
    // The vendor menu lists the vendors the library knows by name.
    const quint32 vendor = sans->container()->vendorID();
    // Replaces a row that already exists for this vendor, so the insert works whether or not the
    // import has added one.
    DBController::sharedController().executeSqlQuery(
        QStringLiteral("INSERT OR REPLACE INTO vendorinfo (vendorID, vendorName) VALUES (%1, 'Typarium Test');").arg(vendor));
    QHash<quint32, QString> vendors;
    DBController::sharedController().getVendorDictionary(&vendors);

    // The criterion, how the row is set, the stored comparison and value, the members.
    const struct Case {
        int base;
        std::function<void(CriteriaRow *)> build;
        int sub;
        QString value;
        int members;
    } cases[] = {
        {1000, [&](CriteriaRow *row) { itemWithId(row->tagList(), usage)->setCheckState(0, Qt::Checked); },
         6, QStringLiteral("%1 ").arg(usage), 1},
        // The group's box chooses every tag of the group.
        {1000, [&](CriteriaRow *row) {
             // Picks comparison 0, while the case before leaves the box untouched and is stored
             // with 6, so the default and a chosen comparison are both covered.
             choose(row->secondBox(), 0);
             // The last group holds the user's own usages. With one entry in it, checking the
             // whole group stores the same text as checking the entry: its id and a space.
             QTreeWidgetItem *group = row->tagList()->topLevelItem(row->tagList()->topLevelItemCount() - 1);
             group->setCheckState(0, Qt::Checked);
         }, 0, QStringLiteral("%1 ").arg(usage), 1},
        {1100, [&](CriteriaRow *row) { itemWithId(row->languageList(), english)->setCheckState(0, Qt::Checked); },
         0, QStringLiteral("%1 ").arg(english), -1},
        {1200, [&](CriteriaRow *row) {
             // Takes whichever feature comes first, so its stored text is not known beforehand;
             // the loop just looks for an equals sign in it.
             QTreeWidgetItem *first = row->featureList()->topLevelItem(0)->child(0);
             first->setCheckState(0, Qt::Checked);
         }, 0, QString(), -1},
        {300, [&](CriteriaRow *row) { choose(row->secondBox(), qint64(vendor)); }, -1,
         QString::number(vendor), 3}, // the fixtures share their vendor
        {1300, [&](CriteriaRow *row) { choose(row->secondBox(), 0); }, -1, QStringLiteral("0"), 3},
    };
    int made = 0;
    for (const Case &c : cases) {
        SmartSetEditor editor(lib.library.sets.get(), lib.library.sets.get(), nullptr);
        editor.show();
        // Saved sets stay in the library from one case to the next, and a title already in use is
        // refused, so the titles are numbered: "Made 1", "Made 2" and so on.
        editor.nameField()->setText(QStringLiteral("Made %1").arg(++made));
        CriteriaRow *row = editor.rows().first();
        // Measured before the criterion is chosen, since that choice is what makes the sheet grow.
        const int before = editor.height();
        choose(row->baseBox(), c.base);
        EXPECT_EQ(row->height(), SmartSetEditorModel::neededHeightForBaseCriteria(c.base)) << c.base;
        if (SmartSetEditorModel::neededHeightForBaseCriteria(c.base) > SmartSetEditorModel::kRowHeight) {
            EXPECT_GE(editor.height() - before, 150) << c.base; // the sheet grows with the row
        }
        c.build(row);
        if (c.base == 1200)
            saveRenders(editor, QStringLiteral("h31-smartset-features"));
        if (c.base == 1000 && c.sub == 6)
            saveRenders(editor, QStringLiteral("h31-smartset-usage"));
        clickOk(editor);
        ASSERT_TRUE(lib.prompt.alerts.isEmpty()) << c.base << lib.prompt.alerts.join(',').toStdString();
        const FontSet::Ptr saved = editor.savedSet();
        ASSERT_TRUE(saved) << c.base;
        const SqlRows rows = rowsOf(QStringLiteral("SELECT baseCriteria, subCriteria, value FROM smartGroupRules "
                                                   "WHERE serialID = %1;").arg(saved->serialID()));
        ASSERT_EQ(rows.size(), 1) << c.base;
        EXPECT_EQ(rows[0][0].toInt(), c.base);
        if (c.sub >= 0) {
            EXPECT_EQ(rows[0][1].toInt(), c.sub) << c.base;
        }
        if (c.base == 1200)
            EXPECT_TRUE(rows[0][2].contains(QLatin1Char('='))) << rows[0][2].toStdString();
        else
            EXPECT_EQ(rows[0][2], c.value) << c.base;
        // Runs for every case, including those with -1 members: there the number is left open, but
        // the set still has to agree with the engine.
        const qsizetype members = membersMatchingTheEngine(lib, saved);
        if (c.members >= 0) {
            EXPECT_EQ(members, c.members) << c.base;
        }

        // Opened again, the row shows the stored rule.
        SmartSetEditor reopened(lib.library.sets.get(), lib.library.sets.get(), saved);
        // The row gives its value in the editor's form, so storedRuleValue turns it into the text
        // kept in the database before the two are compared. This catches a rule that is saved
        // correctly but read back wrongly.
        EXPECT_EQ(FontSet::storedRuleValue(reopened.rows().first()->criteria().value(QStringLiteral("Value"))),
                  rows[0][2]) << c.base;
    }
}

} // namespace smartseteditor_test
