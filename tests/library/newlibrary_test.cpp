/*
 * Lets the shared controller create a library file, then reads that file back by its path and
 * compares the default font request rules and smart groups row by row. The last check ties a
 * stored rule value to the text that the smart group controller shows for it.
 */
#include "dbtestutil.h"

#include "library/dbcontroller.h"
#include "platform/paths.h"
#include "sets/smartgroupcontroller.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace newlibrary_test {

// The library the application makes at its first start: the shared controller in a fresh
// home, with nothing installed by the test.
TEST(NewLibrary, CreatedByTheSharedControllerHasItsDefaultRows)
{
    // The expected titles are English, so the locale is fixed before the controller makes the
    // rows.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    DBController &db = DBController::sharedController();
    ASSERT_EQ(db.checkIfIsFirstStart().road, DBController::FirstStartResult::Created);
    // The rows are read by path below, and another SQLite connection sees only what has been
    // committed.
    db.commitTransaction();
    const QString path = Paths::libraryDatabasePath();

    EXPECT_EQ(DBTest::rows(path, "SELECT ignore, app, font, active FROM fontRequestRules "
                                 "ORDER BY rowid;"),
              (SqlRows{{"0", "Photoshop", "", "1"},
                       {"0", "ImageReady", "", "1"},
                       {"1", "Safari", "", "1"},
                       {"1", "Entourage", "", "1"},
                       {"1", "Microsoft Entourage", "", "1"},
                       {"1", "Microsoft Outlook", "", "1"}}));
    // The inner join lists only items that have a rule, so a smart group stored without its rule
    // would be missing here.
    EXPECT_EQ(DBTest::rows(path, "SELECT s.serialID, s.type, s.title, r.baseCriteria, r.value "
                                 "FROM sourceItems AS s JOIN smartGroupRules AS r USING "
                                 "(serialID) ORDER BY s.serialID;"),
              (SqlRows{{"1", "6", "Activated Fonts", "100", "1"},
                       {"3", "6", "Language supports English", "1100", "149"}}));
    // The rule's description names the language from the same table.
    EXPECT_EQ(SmartGroupController::sharedController().descriptionForCriteria(
                  {{QStringLiteral("BaseCriteria"), 1100},
                   {QStringLiteral("SubCriteria"), 0},
                   {QStringLiteral("Value"), QStringLiteral("149")}},
                  true),
              QStringLiteral("Language supports English"));
}

} // namespace newlibrary_test
