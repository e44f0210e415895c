// Other programs' requests for missing fonts: the filters, the rules and the activation.
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "activation/appleeventscontroller.h"
#include "activation/fontquerycontroller.h"
#include "activation/hostactivation.h"
#include "platform/fontmanager.h"
#include "additions/userdefaults.h"
#include "sourcelistfixture.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace fontquery_test {

namespace {
// The switches travel inside the request, so a case handed to _handleFontQueryWithProperties()
// does not depend on the stored user defaults.
QVariantMap request(const QString &name, bool allowOther = true, bool autoActivate = false)
{
    return {{QStringLiteral("NSFontNameAttribute"), name},
            {QStringLiteral("fontRequestsEnabled"), true},
            {QStringLiteral("fontRequestsAllowOther"), allowOther},
            {QStringLiteral("fontRequestsAutoActivate"), autoActivate},
            {QStringLiteral("fontRequestsDontShowIfNoFontFound"), true}};
}
} // namespace

// Each call returns the reason why the request ended, so a case shows not only that a name was
// dropped but which filter dropped it.
TEST(FontRequests, FiltersAndRules)
{
    createdSharedLibrary();
    FontQueryController &queries = FontQueryController::sharedController();
    // Starts from the default rules, so that nothing left by another test decides a case.
    queries.reloadDefaultRulesAndCommit(true);
    const QString app = QStringLiteral("/usr/bin/editor");
    struct Case { QString name; QString appName; bool allowOther; const char *reason; };
    // The last two rows both ask with allowOther off: Editor ends for want of a rule, while
    // Photoshop gets past the rules and ends only because no font has the name.
    const Case cases[] = {
        {"ab", "Editor", true, "ignore request because invalid name: ab"},
        {"data:font/x", "Editor", true, "ignore request because name begins with 'data:font/': data:font/x"},
        {"Foo-ATESynth", "Editor", true, "ignore request because name contains '-ATESynth': Foo-ATESynth"},
        {"STHeiti", "Editor", true, "ignore request because in '_psNamesToIgnore'"},
        {"Some-Font", "QuarkXPress", true, "ignore request because in '_appNamesToIgnore'"},
        {"Some-Font", "Safari", true, "ignore request because in '_ignoreList'"},
        {"Other-Font", "Editor", false, "ignore request because no rule allows it"},
        {"Unknown-Font", "Photoshop", false, "return because of PREF_KEY_FONTREQUEST_IGNORE_UNKNOWN"},
    };
    // The program path is the same for all rows, so only the font name, the shown name and
    // allowOther decide. The Safari row also leaves "Some-Font" remembered for the check after the
    // loop, which has to come within a second of it.
    for (const Case &c : cases)
        EXPECT_EQ(queries._handleFontQueryWithProperties(request(c.name, c.allowOther), c.appName, app)
                      .toStdString(),
                  c.reason)
            << c.name.toStdString();
    // Dropped by a rule: ignored once more within a second.
    EXPECT_EQ(queries._handleFontQueryWithProperties(request("Some-Font"), "Editor", app).toStdString(),
              "ignore request because in '_ignoreOnce'");

    // The rules are stored in the library database.
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          "SELECT ignore, app, font, active FROM fontRequestRules;")
                  .size(),
              6);
}

TEST(FontRequests, ASingleMatchIsActivatedForTheAskingProgram)
{
    createdSharedLibrary();
    // The list has to live until the end of the test, since the recorded request is looked up
    // after the activation.
    RequestSourceList list;
    const FontContainerPtr sans =
        importFile(QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")));
    ASSERT_TRUE(sans);
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // handleFontRequest() is given no properties, unlike the calls made with request(), so here
    // the switches have to be set in the user defaults.
    defaults.setBool(true, "fontRequestsEnabled");
    defaults.setBool(true, "fontRequestsAllowOther");
    defaults.setBool(true, "fontRequestsAutoActivate");
    // The asking program is this one, found from its process id.
    FontQueryController::sharedController().handleFontRequest("TypariumSans-Bold", QString(),
                                                             QCoreApplication::applicationPid());
    // The call above can return before the request is done, so the font's state is read only after
    // this wait, which fails the test if it runs out.
    ASSERT_TRUE(FontQueryController::sharedController().waitForRequests(30000));
    EXPECT_TRUE(sans->isActive());
    EXPECT_NE(FontManager::sharedManager().scopeForFile(sans->path()), FontManagerScope::None);
    // Links are resolved because the asking program was found from its process id, which leads to
    // the real file; a linked path would not compare equal.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // With false the sets of font requests are searched; those of plug-in requests are kept apart
    // and found with true.
    EXPECT_EQ(HostActivation::recordedRequestContainers(self, false), FontContainerList{sans});
}

} // namespace fontquery_test
