// Other programs' requests that wait for the user's answer, and what the answer leaves.
#include "../library/modeltestutil.h"
#include "eventloop.h"
#include "testenv.h"

#include "activation/fontquerycontroller.h"
#include "activation/hostactivation.h"
#include "additions/userdefaults.h"
#include "sourcelistfixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fontrequestanswers_test {

namespace {

using Rule = FontQueryController::Rule;

// Here fontRequestsDontShowIfNoFontFound is off, so a name without a font in the library is put to
// the request window and not dropped without a word.
QVariantMap request(const QString &name, bool autoActivate = false)
{
    return {{QStringLiteral("NSFontNameAttribute"), name},
            {QStringLiteral("fontRequestsEnabled"), true},
            {QStringLiteral("fontRequestsAllowOther"), true},
            {QStringLiteral("fontRequestsAutoActivate"), autoActivate},
            {QStringLiteral("fontRequestsDontShowIfNoFontFound"), false}};
}

// The values are strings throughout, the flags too, because a Rule is compared whole with the
// entries of ignoreList(). An empty app makes the rule hold for every program.
Rule ignoring(const QString &app, const QString &font)
{
    return {{QStringLiteral("ignore"), QStringLiteral("1")}, {QStringLiteral("app"), app},
            {QStringLiteral("font"), font}, {QStringLiteral("active"), QStringLiteral("1")}};
}

} // namespace

// The answers are given straight to endRequestWithInfosIgnoreType(), without a window or a running
// request, so that only their effect on the rules is seen.
TEST(FontRequestAnswers, IgnoreTypesBecomeLastingRules)
{
    createdSharedLibrary();
    FontQueryController &queries = FontQueryController::sharedController();
    // Expectations are built on the default rules as they are, not on a copied list; only the last
    // part needs the first of them to be Photoshop's.
    const QList<Rule> defaults = FontQueryController::defaultRules();
    struct Case { QString app; int type; QList<Rule> added; };
    // Type 1 leaves no rule, 2 a rule for the program with an empty font, 3 one for the program
    // and the font together, and 4 one for the font with an empty program.
    const Case cases[] = {
        {"Editor", 1, {}},
        {"Editor", 2, {ignoring("Editor", "")}},
        {"Editor", 3, {ignoring("Editor", "Missing-Font")}},
        {"Editor", 4, {ignoring("", "Missing-Font")}},
        {"Editor", 7, {}}, // no such answer: the request only ends
    };
    for (const Case &c : cases) {
        // Without this reset the rule added by type 2 would still be in the list when type 3 is
        // compared.
        queries.reloadDefaultRulesAndCommit(true);
        auto infos = std::make_shared<FontQueryController::RequestInfos>();
        infos->app = c.app;
        infos->psName = QStringLiteral("Missing-Font");
        queries.endRequestWithInfosIgnoreType(infos, c.type);
        // A request waits on this lock, so each answer has to leave it open, even the unknown type
        // 7; otherwise the request would hang.
        EXPECT_FALSE(infos->thread->isLocked()) << c.type;
        // A new rule goes behind the defaults, so the order of the list is compared as well.
        EXPECT_EQ(queries.ignoreList(), defaults + c.added) << c.type;
        // The stored rules must keep step with the list in memory: types 2, 3 and 4 each leave one
        // row more than the defaults.
        EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                              "SELECT * FROM fontRequestRules;")
                      .size(),
                  defaults.size() + c.added.size())
            << c.type;
    }
    // An answer for a program that has a rule for the same font replaces that rule in place.
    queries.reloadDefaultRulesAndCommit(true);
    // The PostScript name stays empty, since an answer of type 2 takes only the program into its
    // rule.
    auto infos = std::make_shared<FontQueryController::RequestInfos>();
    infos->app = QStringLiteral("Photoshop");
    queries.endRequestWithInfosIgnoreType(infos, 2);
    QList<Rule> replaced = defaults;
    // The default rule for Photoshop is the first one and has the same empty font, so it is
    // overwritten at index 0. The list keeps its length and order; appending would leave two rules
    // for one program and font.
    replaced[0] = ignoring("Photoshop", "");
    EXPECT_EQ(queries.ignoreList(), replaced);
}

TEST(FontRequestAnswers, TheWindowsAnswerEndsTheWaitingRequest)
{
    createdSharedLibrary();
    FontQueryController &queries = FontQueryController::sharedController();
    queries.reloadDefaultRulesAndCommit(true);
    QStringList shown;
    // The handler answers from inside its own call, so the answer is there before the handler
    // returns. It captures local variables by reference and must be removed before they go out of
    // scope.
    FontQueryController::setRequestWindow([&](const FontQueryController::RequestInfosPtr &infos) {
        shown << infos->app + QLatin1Char('/') + infos->psName;
        queries.endRequestWithInfosIgnoreType(infos, 4);
    });
    // An empty result means that no filter ended the request: it reached the window and came back
    // with the user's answer.
    EXPECT_EQ(queries._handleFontQueryWithProperties(request("Missing-Font"), "Editor",
                                                     "/usr/bin/editor"),
              QString());
    EXPECT_EQ(shown, QStringList{"Editor/Missing-Font"});
    EXPECT_TRUE(queries.ignoreList().contains(ignoring("", "Missing-Font")));
    // The lasting rule now drops the name for every program, without asking again.
    ASSERT_TRUE(turnEventLoopUntil([&] {
        // Asked again until the reason is the lasting rule, because the first tries may still be
        // answered by the short-lived '_ignoreOnce'. Another program asks here, which shows that
        // the rule is not bound to Editor.
        return queries._handleFontQueryWithProperties(request("Missing-Font"), "Viewer",
                                                      "/usr/bin/viewer")
               == "ignore request because in '_ignoreList'";
    }, 5000));
    // The repeated requests must not have opened the window again.
    EXPECT_EQ(shown.size(), 1);
    FontQueryController::setRequestWindow({});
}

TEST(FontRequestAnswers, NothingActivatedRecordsNoRequest)
{
    createdSharedLibrary();
    RequestSourceList list;
    // The font is imported from a copy, because the test deletes the file and the fixture has to
    // stay for other tests.
    QTemporaryDir dir;
    const QString font = dir.filePath("TypariumSans-Bold.otf");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")),
                            font));
    const FontContainerPtr sans = importFile(font);
    ASSERT_TRUE(sans);
    ASSERT_TRUE(QFile::remove(font)); // gone behind the library's back: it cannot be activated
    // Automatic activation is on and the library still knows the name, so the request gets as far
    // as the activation and fails only there.
    FontQueryController::sharedController()._handleFontQueryWithProperties(
        request("TypariumSans-Bold", true), "Editor", "/usr/bin/editor");
    EXPECT_FALSE(sans->isActive());
    // A request set stands for fonts that were activated for a program, so a failed activation
    // must not leave even an empty one.
    EXPECT_TRUE(HostActivation::requestSets(false).isEmpty());
}

TEST(FontRequestAnswers, SwitchedOffRequestsAreAnsweredAtOnceWithoutALookup)
{
    // With requests switched off the library is not needed, so this test creates none.
    UserDefaults::standardUserDefaults().setBool(false, "fontRequestsEnabled");
    bool answered = false;
    // The answer comes before the call returns: no program lookup, no request thread.
    FontQueryController::sharedController().handleFontRequest(
        QStringLiteral("Some-Font"), QString(), QCoreApplication::applicationPid(),
        [&] { answered = true; });
    // Read without turning the event loop first: an answer that came later would not be seen here.
    EXPECT_TRUE(answered);
}

} // namespace fontrequestanswers_test
