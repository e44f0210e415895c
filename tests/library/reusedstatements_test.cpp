// Statements with bound values are prepared once and reused for every row.
#include "dbtestutil.h"

#include "library/dbcontroller.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace reusedstatements_test {

TEST(ReusedStatements, EveryRowAfterAFailureAndASchemaChangeIsWrittenRight)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Typarium.tpxdb");
    DBController db{path};
    ASSERT_TRUE(db.executeSqlQuery("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT UNIQUE);"));
    const QString insert = QStringLiteral("INSERT INTO t (v) VALUES (?);");
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(db.executeSqlQueryAndReturnLastRowID(insert, {QString::number(i)}), i);

    // A failing row leaves the statement ready for the next one.
    SqlError error;
    EXPECT_EQ(db.executeSqlQueryAndReturnLastRowID(insert, {QStringLiteral("2")}, &error), 0);
    EXPECT_EQ(error.code, SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_FALSE(db.executeSqlQuery(insert, {QStringLiteral("3")}, &error));
    EXPECT_EQ(db.executeSqlQueryAndReturnLastRowID(insert, {QStringLiteral("4")}, &error), 4);
    EXPECT_FALSE(error.isError());
    // Unbound values of the row before do not carry over.
    EXPECT_EQ(db.executeSqlQueryAndReturnLastRowID(insert, {}), 5);
    EXPECT_EQ(DBTest::rows(path, "SELECT count(*) FROM t WHERE v IS NULL;").value(0).value(0), "1");

    // The table made anew under the same text.
    ASSERT_TRUE(db.executeSqlQuery("DROP TABLE t; CREATE TABLE t (id INTEGER PRIMARY KEY, "
                                   "extra TEXT DEFAULT 'x', v TEXT UNIQUE);"));
    EXPECT_EQ(db.executeSqlQueryAndReturnLastRowID(insert, {QStringLiteral("new")}), 1);
    EXPECT_EQ(DBTest::rows(path, "SELECT extra, v FROM t;"), (QList<QStringList>{{"x", "new"}}));

    // Several statements in one text run all, each with the values.
    EXPECT_TRUE(db.executeSqlQuery("INSERT INTO t (v) VALUES (?); INSERT INTO t (v) VALUES (? || '2');",
                                   {QStringLiteral("pair")}));
    EXPECT_EQ(DBTest::rows(path, "SELECT v FROM t WHERE v LIKE 'pair%' ORDER BY v;"),
              (QList<QStringList>{{"pair"}, {"pair2"}}));
}

} // namespace reusedstatements_test
