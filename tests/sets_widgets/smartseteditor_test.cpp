#include "../activation/importtestsupport.h"
#include "widgetrenders.h"

#include "sets/fontset.h"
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

#include <gtest/gtest.h>

namespace {

// Fixture fonts imported through the engine, a plain set and the smart-set machinery.
struct EditorLibrary
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir folder;
    FontSet::Ptr plain;

    EditorLibrary()
    {
        importFixtureCopies(folder.path(), {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf", "TypariumPair.ttc"});
        EXPECT_EQ(engine().allContainers().size(), 3);
        SmartGroupController::sharedController().setSourceItems(library.sets, nullptr);
        SmartGroupController::sharedController().setFontController(&engine());
        plain = FontSet::setWithTitle(QStringLiteral("Plain"),
                                      {engine().containerForPath(folder.filePath("TypariumPair.ttc"))},
                                      library.sets.get());
        library.sets->addSubSet(plain);
    }
    ~EditorLibrary() { SmartGroupController::sharedController().setFontController(nullptr); }
    static FontController &engine() { return FontController::sharedController(); }
};

QVariantMap rule(int base, int sub, const QVariant &value)
{
    return {{QStringLiteral("BaseCriteria"), base}, {QStringLiteral("SubCriteria"), sub},
            {QStringLiteral("Value"), value}};
}

void clickOk(SmartSetEditor &editor)
{
    QTest::mouseClick(editor.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

void choose(QComboBox *box, qint64 tag)
{
    const int index = box->findData(QVariant::fromValue(tag));
    ASSERT_GE(index, 0) << tag;
    box->setCurrentIndex(index);
    emit box->activated(index);
}

QStringList namesOf(const FontContainerList &containers)
{
    QStringList names;
    for (const FontContainerPtr &c : containers)
        names << c->path();
    names.sort();
    return names;
}

} // namespace

TEST(SmartSetEditor, RowsOfEachKindAreSavedAsRulesAndTheSetMatchesTheEngine)
{
    EditorLibrary lib;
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
    QTest::keyClick(rating->ratingBox(), Qt::Key_Up);
    QTest::keyClick(rating->ratingBox(), Qt::Key_Up);
    QTest::keyClick(rating->ratingBox(), Qt::Key_Up);
    // Contained in the plain set; switching to "not contained" and back keeps it.
    CriteriaRow *contained = editor.addRowAfter(rating);
    choose(contained->baseBox(), 500);
    choose(contained->secondBox(), qint64(lib.plain->serialID()));
    choose(contained->baseBox(), 501);
    choose(contained->baseBox(), 500);
    EXPECT_EQ(contained->secondBox()->currentData().toLongLong(), qint64(lib.plain->serialID()));
    // Imported today: the day field hides, the rule still holds a day.
    CriteriaRow *imported = editor.addRowAfter(contained);
    choose(imported->baseBox(), 800);
    choose(imported->secondBox(), 4);
    EXPECT_FALSE(imported->dateEdit()->isVisibleTo(&editor));
    // Activated is single-use: a second row cannot take it.
    CriteriaRow *active = editor.addRowAfter(imported);
    choose(active->baseBox(), 100);
    choose(active->secondBox(), 0);
    auto *model = qobject_cast<QStandardItemModel *>(text->baseBox()->model());
    EXPECT_FALSE(model->item(text->baseBox()->findData(100))->isEnabled());
    EXPECT_TRUE(model->item(text->baseBox()->findData(400))->isEnabled());

    saveRenders(editor, QStringLiteral("/tmp/h23-smartset"));
    editor.matchModeBox()->setCurrentIndex(1);
    clickOk(editor);
    ASSERT_TRUE(lib.prompt.alerts.isEmpty()) << lib.prompt.alerts.join(',').toStdString();
    const FontSet::Ptr saved = editor.savedSet();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->parent(), lib.library.sets.get());

    const SqlRows rows = rowsOf(QStringLiteral("SELECT baseCriteria, subCriteria, value FROM smartGroupRules "
                                               "WHERE serialID = %1 ORDER BY rowid;").arg(saved->serialID()));
    ASSERT_EQ(rows.size(), 5);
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
    SmartGroupController &smart = SmartGroupController::sharedController();
    smart._refreshSmartGroupsInSets(lib.library.sets->subSets(), EditorLibrary::engine().allFonts());
    qint64 ttl = 0;
    const auto compiled = smart.smartGroupRulesFromCriterias(saved->smartGroupRules(), ttl);
    ASSERT_TRUE(compiled);
    FontContainerList expectedContainers;
    for (const FontContainerPtr &container : EditorLibrary::engine().allContainers())
        for (const FontPtr &font : container->fonts())
            if (SmartGroupController::fontMatchesAll(*font, *container, true, *compiled)) {
                expectedContainers.append(container);
                break;
            }
    EXPECT_EQ(namesOf(saved->containers()), namesOf(expectedContainers));
    EXPECT_EQ(expectedContainers.size(), 1); // the pair collection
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
        const qsizetype asked = lib.prompt.askedAlerts().size();
        SmartSetEditor editor(lib.library.sets.get(), lib.library.sets.get(), c.editOther ? other : nullptr);
        editor.show();
        editor.nameField()->setText(QString::fromLatin1(c.title));
        CriteriaRow *row = editor.rows().first();
        choose(row->baseBox(), c.base);
        if (c.base == 500) {
            choose(row->secondBox(), c.editOther ? qint64(self->serialID()) : 0);
        } else {
            choose(row->secondBox(), c.sub);
            if (c.base == 400)
                row->ratingBox()->setValue(c.value.toInt());
            else
                row->textField()->setText(c.value.toString());
        }
        const qint64 before = countOf(QStringLiteral("SELECT COUNT(*) FROM smartGroupRules;"));
        clickOk(editor);
        const auto alerts = lib.prompt.askedAlerts();
        ASSERT_EQ(alerts.size(), asked + 1) << c.warning;
        EXPECT_TRUE(alerts.last().message.startsWith(QString::fromLatin1(c.warning)))
            << alerts.last().message.toStdString();
        EXPECT_TRUE(editor.isVisible());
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
    for (int i = 1; i < 20; ++i)
        ASSERT_TRUE(editor.addRowAfter(editor.rows().last()));
    EXPECT_FALSE(editor.addRowAfter(editor.rows().last()));
    EXPECT_EQ(editor.rows().size(), 20);
    EXPECT_TRUE(lib.prompt.alerts.contains(QStringLiteral("Warning")));
    while (editor.rows().size() > 1)
        QTest::mouseClick(editor.rows().last()->removeButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.rows().first()->removeButton()->isEnabled());
    editor.removeRow(editor.rows().first());
    EXPECT_EQ(editor.rows().size(), 1);
}
