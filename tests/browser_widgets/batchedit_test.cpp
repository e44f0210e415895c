// Batch edit of label, rating and comment over a real library database.
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "sets/batchedit.h"
#include "browser/widgets/batcheditsheet.h"
#include "additions/widgets/labelcolorpicker.h"
#include "additions/widgets/ratingcell.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace batchedit_test {

namespace {

QString fixturePath(const char *name) { return QString::fromStdString(TestPaths::fixture(name)); }

// A library with three faces in two containers: one from the ttf, two from the ttc. The database
// is the first member because the imports that follow need it in place.
struct BatchLibrary {
    DBController &db = createdSharedLibrary();
    FontContainerPtr single = importFile(fixturePath("TypariumTest-Regular.ttf"));
    FontContainerPtr pair = importFile(fixturePath("TypariumPair.ttc"));
    BatchEdit::FontList faces() const
    {
        // The single face comes first, so index 0 is the face alone in its container and 1 and 2
        // are the pair's.
        BatchEdit::FontList fonts{single->fonts().first()};
        for (const auto &font : pair->fonts())
            fonts.append(font);
        return fonts;
    }
    // One string per face in row order. The column name is pasted into the SQL text, so pass a
    // plain column name and nothing else.
    QStringList rows(const char *column) const
    {
        return sqliteLines(db.databasePath(),
                           QStringLiteral("SELECT %1 FROM fonts ORDER BY ROWID;").arg(QLatin1String(column)));
    }
};

TEST(BatchEdit, CommonValuesAndTheRatingFieldEncoding)
{
    BatchLibrary lib;
    const BatchEdit::FontList fonts = lib.faces();
    ASSERT_EQ(fonts.size(), 3);
    QString scratch;
    // The labels differ, the rating is given to each face, and the comment goes to one face only,
    // so of the three values just the rating is common.
    fonts[0]->setLabelColorID(1, &scratch);
    fonts[1]->setLabelColorID(5, &scratch);
    for (const auto &font : fonts)
        font->setRating(3, &scratch);
    fonts[2]->setComment(QStringLiteral("display"), &scratch);
    const BatchEdit::CommonValues common = BatchEdit::commonValues(fonts);
    // Mixed labels are reported as -1, while a mixed comment is an empty optional, which keeps it
    // apart from a comment that is an empty string.
    EXPECT_EQ(common.label, -1);
    EXPECT_EQ(common.rating, 3);
    EXPECT_FALSE(common.comment.has_value());

    // A ticked section shows the rating as it is, an unticked one shows it negated: 3 becomes -3
    // and back. Zero has no sign of its own, so 10 stands in for it: 0 unticked gives -10, and -10
    // ticked gives 0 again.
    const struct {
        qint64 current;
        bool on;
        qint64 shown;
    } encoding[] = {{3, false, -3}, {-3, true, 3}, {0, false, -10}, {-10, true, 0}, {10, true, 0}, {5, true, 5}};
    for (const auto &e : encoding)
        EXPECT_EQ(BatchEdit::ratingFieldValue(e.current, e.on), e.shown) << e.current << e.on;
}

TEST(BatchEdit, WritesEveryChangedRowInOneTransaction)
{
    BatchLibrary lib;
    const BatchEdit::FontList fonts = lib.faces();
    BatchEdit::Changes changes;
    changes.label = 4;
    changes.rating = 2;
    // The apostrophe would end an SQL string early if the text were put into the statement
    // unquoted.
    changes.comment = QStringLiteral("it's for titles");
    const BatchEdit::Result result = BatchEdit::apply(fonts, changes, lib.db);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.labelChanged && result.ratingChanged && result.commentChanged);
    // Three faces and three values, and the container comment of the single face.
    EXPECT_EQ(result.statements, 10);
    EXPECT_EQ(lib.rows("labelColorID"), QStringList(3, QStringLiteral("4")));
    EXPECT_EQ(lib.rows("rating"), QStringList(3, QStringLiteral("2")));
    EXPECT_EQ(lib.rows("comment"), QStringList(3, QStringLiteral("it's for titles")));
    EXPECT_EQ(sqliteLines(lib.db.databasePath(),
                          QStringLiteral("SELECT comment FROM containers WHERE containerID = %1;")
                              .arg(lib.single->containerID())),
              QStringList{QStringLiteral("it's for titles")});
    // The font objects in memory must follow the database, without being loaded again.
    for (const auto &font : fonts) {
        EXPECT_EQ(font->labelColorID(), 4);
        EXPECT_EQ(font->rating(), 2);
    }
    EXPECT_EQ(lib.single->comment(), QStringLiteral("it's for titles"));

    // The same values again write nothing (the pair's container keeps its own comment, so
    // only the single face is asked).
    const BatchEdit::Result again = BatchEdit::apply({fonts.first()}, changes, lib.db);
    // Having nothing to write counts as success, so callers tell it from a real change by the
    // statement count and the changed flags.
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.statements, 0);
    EXPECT_FALSE(again.commentChanged);
}

TEST(BatchEdit, AFailedWriteLeavesDatabaseAndMemoryAsTheyWere)
{
    BatchLibrary lib;
    const BatchEdit::FontList fonts = lib.faces();
    // The rating statements fail after the labels were written in the same transaction.
    ASSERT_TRUE(lib.db.executeSqlQuery(QStringLiteral(
        "CREATE TRIGGER refuseRating BEFORE UPDATE OF rating ON fonts BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    BatchEdit::Changes changes;
    changes.label = 6;
    changes.rating = 4;
    const BatchEdit::Result result = BatchEdit::apply(fonts, changes, lib.db);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    // RAISE(ABORT) undoes just the failing statement and leaves the transaction open with the
    // labels still in it. Labels back at 0 therefore show that the whole transaction was rolled
    // back.
    EXPECT_EQ(lib.rows("labelColorID"), QStringList(3, QStringLiteral("0")));
    // Label and rating in memory must not run ahead of the database: a face showing label 6 here
    // would disagree with its row.
    for (const auto &font : fonts) {
        EXPECT_EQ(font->labelColorID(), 0);
        EXPECT_EQ(font->rating(), 0);
    }
}

TEST(BatchEditSheet, SectionsFollowTheirCheckboxesAndSaveWrites)
{
    BatchLibrary lib;
    const BatchEdit::FontList fonts = lib.faces();
    // The second argument names the section that starts ticked; the label and comment sections
    // start unticked, so their views are disabled.
    BatchEditSheet sheet(fonts, BatchEditSheet::Rating);
    // All unrated: the ticked rating section shows 0, unticked -10.
    EXPECT_EQ(sheet.ratingField()->value().toInt(), 0);
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    // This was the one ticked section, so Save has nothing left to write and is disabled too.
    sheet.checkBox(BatchEditSheet::Rating)->setChecked(false);
    EXPECT_EQ(sheet.ratingField()->value().toInt(), -10);
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    EXPECT_FALSE(sheet.commentView()->isEnabled());
    EXPECT_FALSE(sheet.labelView()->isEnabled());

    // From the keyboard: Space ticks the comment, the text is typed, Space on Save saves.
    sheet.checkBox(BatchEditSheet::Comment)->setFocus();
    QTest::keyClick(sheet.checkBox(BatchEditSheet::Comment), Qt::Key_Space);
    ASSERT_TRUE(sheet.checkBox(BatchEditSheet::Comment)->isChecked());
    // Typing works only after the tick, since the comment view is disabled until then.
    QTest::keyClicks(sheet.commentView(), QStringLiteral("serif"));
    int saved = 0;
    // Connected before Save is pressed, or the signal would be missed. Counting the calls also
    // catches a save reported twice.
    QObject::connect(&sheet, &BatchEditSheet::saved, [&](const BatchEdit::Result &result) { saved += 1; EXPECT_TRUE(result.ok) << result.error.toStdString(); });
    QTest::keyClick(sheet.saveButton(), Qt::Key_Space);
    ASSERT_EQ(saved, 1);
    EXPECT_EQ(lib.rows("comment"), QStringList(3, QStringLiteral("serif")));
    // The rating section is still unticked, so the -10 in its field must not reach the database.
    EXPECT_EQ(lib.rows("rating"), QStringList(3, QStringLiteral("0")));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

} // namespace

} // namespace batchedit_test
