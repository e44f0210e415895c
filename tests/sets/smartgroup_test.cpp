/*
 * Runs smart set rules against a small fixture library and checks the fonts they pick, the texts
 * that describe them, and the refreshes that keep the sets up to date. Rules travel as
 * dictionaries made by rule(); the controller compiles them, and each font is then tested against
 * the compiled form, either directly through matches() or through a refresh that fills the sets.
 * Most tests work on the one shared controller and the one shared database, so an engine handed to
 * that controller has to be taken back before it is destroyed. Refreshes may finish on the event
 * loop, so the tests that start one pump events until the controller is idle.
 */
#include "setstestlibrary.h"
#include "qstringprint.h"

#include "sets/smartgrouprule.h"
#include "sets/smartsetrefreshhold.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <thread>

namespace smartgroup_test {

namespace {

// Dates in the rows and in the rule values are seconds on this one scale, so a day is 86400 and
// offsets can be added directly.
qint64 now()
{
    return SmartGroupRule::nowSinceReferenceDate();
}

// The fixture library with dates, ratings, labels, comments and tags written into its rows,
// read back into an engine of its own.
struct RuleLibrary : SetsTestLibrary
{
    // Separate from the inherited engine, whose fonts were made at import, before the constructor
    // rewrites the rows. Tests that depend on the written ratings, tags or dates have to ask this
    // one.
    MemoryEngine loaded{MemoryEngine::Apart};

    RuleLibrary()
    {
        auto &db = DBController::sharedController();
        const qint64 day = 86400;
        // The set text is pasted into the statement as SQL, so string values need their own
        // quotes, as in comment = 'hello'.
        const auto font = [&db](const char *ps, const QString &set) {
            db.executeSqlQuery(QStringLiteral("UPDATE fonts SET %1 WHERE psName = '%2';").arg(set, QLatin1String(ps)));
        };
        // Containers are found through the PostScript name of one of their faces. Naming
        // TypariumPair-Regular therefore changes the row that the italic shares, and both faces
        // answer to the new date.
        const auto container = [&db](const char *ps, const QString &set) {
            db.executeSqlQuery(QStringLiteral("UPDATE containers SET %1 WHERE containerID IN "
                                              "(SELECT containerID FROM fonts WHERE psName = '%2');")
                                   .arg(set, QLatin1String(ps)));
        };
        // Tag IDs are stored as one text separated by spaces. This font has tags 7 and 12 while
        // the bold has just 7, which lets the cases tell "contains 7" (both fonts) from "is 7"
        // (the bold alone).
        font("TypariumTest-Regular", QStringLiteral("rating = 5, labelColorID = 2, comment = 'hello', taggingUsages = '7 12'"));
        font("TypariumSans-Bold", QStringLiteral("rating = 2, taggingUsages = '7'"));
        font("TypariumPair-Regular", QStringLiteral("taggingThemes = '3'"));
        font("TypariumPair-Italic", QStringLiteral("taggingThemes = '3'"));
        // One second past local midnight counts as today at whatever hour the test runs. The
        // import dates are spread at 1, 5, 10 and 40 days so that date limits and the last-N rules
        // have a definite order to cut.
        container("TypariumTest-Regular", QStringLiteral("count = 3, lastActivated = %1, addedDate = %2")
                                              .arg(SmartGroupRule::localMidnightBefore(now()) + 1)
                                              .arg(now() - 10 * day));
        container("TypariumSans-Bold", QStringLiteral("lastActivated = 0, addedDate = %1").arg(now() - 40 * day));
        container("TypariumRestricted-Regular", QStringLiteral("lastActivated = 0, addedDate = %1").arg(now() - day));
        container("TypariumPair-Regular", QStringLiteral("lastActivated = 0, addedDate = %1").arg(now() - 5 * day));
        // Has to follow the updates, since the engine gets its fonts from the rows as they stand
        // now.
        db._loadAllFontsFromDB(&loaded);
        SmartGroupController::sharedController().setFontController(&loaded);
        // Four files give five fonts, because the collection holds two faces.
        EXPECT_EQ(loaded.allFonts().size(), 5);
    }
    // The body runs before the members are destroyed, so the shared controller lets go of the
    // engine while it still exists.
    ~RuleLibrary() { SmartGroupController::sharedController().setFontController(nullptr); }

    // Compiles the rules and returns the sorted PostScript names of the loaded fonts that pass.
    // With all set a font must meet every rule, otherwise one is enough.
    QStringList matches(const SmartGroupRuleDicts &rules, bool all = true)
    {
        qint64 ttl = 0;
        const auto compiled = SmartGroupController::sharedController().smartGroupRulesFromCriterias(rules, ttl);
        QStringList names;
        // Rules that do not compile give this marker, so that a test can tell them from rules that
        // compile and match no font.
        if (!compiled)
            return {QStringLiteral("(limit)")};
        for (const FontPtr &f : loaded.allFonts())
            if (SmartGroupController::fontMatchesAll(*f, all, *compiled))
                names.append(f->psName());
        names.sort();
        return names;
    }
};

const QString T = QStringLiteral("TypariumTest-Regular");
const QString R = QStringLiteral("TypariumRestricted-Regular");
const QString S = QStringLiteral("TypariumSans-Bold");
// PR and PI are the two faces of one collection file. Rules on container data, such as the import
// date, give both or neither, while rules on names can separate them.
const QString PR = QStringLiteral("TypariumPair-Regular");
const QString PI = QStringLiteral("TypariumPair-Italic");

// List comparison heeds order, so expected names go through the same sort as the names from
// matches().
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST(SmartGroupRuleTest, EveryCriterionOverTheFixtureLibrary)
{
    RuleLibrary lib;
    const QStringList all = sorted({T, R, S, PR, PI});
    // The start of the current local day, one second before the activation time written for T.
    const qint64 today = SmartGroupRule::localMidnightBefore(now());
    struct Case
    {
        int base;
        int sub;
        QString value;
        QStringList expected;
    };
    // Operators come in opposites for names: with base 1, operator 2 and "-italic" finds PI and
    // operator 3 the other four. The same numbers mean something else for ratings, where 2 is
    // greater and 3 is less: against the value 3, T with 5 stars passes the first and S with 2
    // passes the second. Last-N rules count fonts, not files: 801 with 3 is used up by R and the
    // two pair faces, so T, imported ten days ago, stays out. Unknown bases and operators match
    // nothing.
    const QList<Case> cases = {
        {1, 0, QStringLiteral("typariumsans-bold"), {S}},
        {1, 1, S, sorted({T, R, PR, PI})},
        {1, 2, QStringLiteral("-italic"), {PI}},
        {1, 3, QStringLiteral("-italic"), sorted({T, R, S, PR})},
        {1, 4, QStringLiteral("TypariumPair"), sorted({PR, PI})},
        {1, 5, QStringLiteral("TypariumPair"), sorted({T, R, S})},
        {1, 6, QStringLiteral("Restr"), {R}},
        {1, 7, QStringLiteral("Pair"), sorted({T, R, S})},
        {1, 4, QString(""), all},
        {1, 6, QString(""), {}},
        {1, 8, QStringLiteral("x"), {}},
        {0, 6, QStringLiteral("Typarium Pair"), sorted({PR, PI})},
        {0, 1, QStringLiteral("Typarium Pair Italic"), sorted({T, R, S, PR})},
        {3, 2, QStringLiteral(".otf"), {S}},
        {4, 0, QStringLiteral("Typarium Pair"), sorted({PR, PI})},
        {5, 0, QStringLiteral("Bold"), {S}},
        {10, 6, QStringLiteral("HELLO"), {T}},
        {2, 0, QString(""), {}},
        {50, 0, QString(""), {}},
        {200, 0, QStringLiteral("3"), {S}},
        {105, 0, QStringLiteral("1"), {}},
        {106, 0, QStringLiteral("0"), all},
        {400, 0, QStringLiteral("0"), sorted({R, PR, PI})},
        {400, 2, QStringLiteral("3"), {T}},
        {400, 3, QStringLiteral("3"), sorted({R, S, PR, PI})},
        {400, 1, QStringLiteral("2"), sorted({T, R, PR, PI})},
        {400, 7, QStringLiteral("2"), {}},
        {600, 0, QStringLiteral("2"), {T}},
        {600, 1, QStringLiteral("0"), {T}},
        {700, 2, QStringLiteral("2"), {T}},
        {701, 4, QString(""), {T}},
        {701, 3, QString::number(today), sorted({R, S, PR, PI})},
        {701, 1, QString::number(today), sorted({R, S, PR, PI})},
        {701, 0, QString::number(today + 3600), {T}},
        {701, 12, QString(""), {}},
        {702, 0, QStringLiteral("5"), {T}},
        {702, 0, QStringLiteral("0"), {}},
        {800, 3, QString::number(now() - 20 * 86400), {S}},
        {800, 2, QString::number(now() - 3 * 86400), {R}},
        {801, 0, QStringLiteral("3"), sorted({R, PR, PI})},
        {801, 0, QStringLiteral("1"), {R}},
        {1000, 6, QStringLiteral("7"), sorted({T, S})},
        {1000, 6, QStringLiteral("7 12 "), {T}},
        {1000, 7, QStringLiteral("7"), sorted({R, PR, PI})},
        {1000, 0, QString(""), sorted({R, PR, PI})},
        {1000, 0, QStringLiteral("7"), {S}},
        {1000, 6, QString(""), all},
        {1000, 3, QStringLiteral("7"), {}},
        {1001, 6, QStringLiteral("3"), sorted({PR, PI})},
        {1002, 0, QString(""), all},
        {1100, 0, QString(""), all},
        {1200, 0, QStringLiteral("x,y=z=1"), all},
        {1300, 0, QStringLiteral("0"), all},
        {1300, 0, QStringLiteral("1"), {}},
        {1400, 0, QStringLiteral("1"), {}},
        {9999, 0, QString(""), {}},
    };
    // A failed expectation does not end the loop, and the message names the rule, so one run shows
    // each case that broke.
    for (const Case &c : cases)
        EXPECT_EQ(lib.matches({rule(c.base, c.sub, c.value)}), c.expected)
            << "rule " << c.base << "/" << c.sub << " '" << c.value.toStdString() << "'";
    // Match modes: any and all; a rule without SubCriteria reads 0.
    EXPECT_EQ(lib.matches({rule(5, 0, QStringLiteral("Bold")), rule(1, 6, QStringLiteral("Restr"))}, false), sorted({R, S}));
    // The same two rules that found R and S in the any mode find nothing here, since no fixture is
    // both bold and has "Restr" in its name.
    EXPECT_EQ(lib.matches({rule(5, 0, QStringLiteral("Bold")), rule(1, 6, QStringLiteral("Restr"))}, true), QStringList{});
    EXPECT_EQ(lib.matches({{{QStringLiteral("BaseCriteria"), 5}, {QStringLiteral("Value"), QStringLiteral("bold")}}}), QStringList{S});
}

TEST(SmartGroupRuleTest, NestedSetsAndTheReferenceLimit)
{
    RuleLibrary lib;
    const FontContainerPtr test = lib.loaded.fontWithPsName(T)->container();
    // A set that lists its containers by hand, in contrast to the smart set further down, so that
    // references to both kinds are covered.
    auto plain = FontSet::setWithTitle(QStringLiteral("Plain"), {test}, lib.sets.get());
    lib.sets->addSubSet(plain);
    auto folder = FontSet::folderWithTitle(QStringLiteral("Folder"), {}, lib.sets.get());
    lib.sets->addSubSet(folder);
    auto pairs = FontSet::smartSetWithTitle(QStringLiteral("Pairs"), folder.get());
    folder->addSubSet(pairs);
    // The smart set sits inside a folder, which makes the later refresh reach it through the tree
    // and not at the top level.
    pairs->setSmartGroupRules({rule(1, 4, QStringLiteral("TypariumPair"))}, QStringLiteral("Pairs"), true, false);
    // Rules refer to a set by its serial number written as text, so the set has to exist before a
    // rule can name it.
    const QString plainSerial = QString::number(plain->serialID());
    const QString pairsSerial = QString::number(pairs->serialID());

    EXPECT_EQ(lib.matches({rule(500, 0, plainSerial)}), QStringList{T});
    // A reference to a folder does not look into the sets below it: Pairs has two matches, the
    // folder gives none.
    EXPECT_EQ(lib.matches({rule(500, 0, QString::number(folder->serialID()))}), QStringList{});
    EXPECT_EQ(lib.matches({rule(501, 0, plainSerial)}), sorted({R, S, PR, PI}));
    EXPECT_EQ(lib.matches({rule(500, 0, pairsSerial)}), sorted({PR, PI}));
    EXPECT_EQ(lib.matches({rule(501, 0, pairsSerial)}), sorted({T, R, S}));
    EXPECT_EQ(lib.matches({rule(500, 0, QStringLiteral("12345"))}), QStringList{});
    // A missing set fails both forms of the rule. 501 is thus not a plain negation of 500, which
    // would match the whole library here.
    EXPECT_EQ(lib.matches({rule(501, 0, QStringLiteral("12345"))}), QStringList{});

    // Twenty references compile, the twenty-first leaves the set without rules.
    SmartGroupRuleDicts twenty(20, rule(500, 0, plainSerial));
    EXPECT_EQ(lib.matches(twenty), QStringList{T});
    // The limit counts references and not distinct sets: naming the same set once more is enough
    // to exceed it.
    twenty.append(rule(500, 0, plainSerial));
    EXPECT_EQ(lib.matches(twenty), QStringList{QStringLiteral("(limit)")});
    EXPECT_TRUE(SmartGroupController::sharedController().endlessLoppForSmartGroupRules(twenty));

    // Evaluation over the tree: a referring set, a self-reference and the referred set.
    auto referring = FontSet::smartSetWithTitle(QStringLiteral("Not pairs"), lib.sets.get());
    lib.sets->addSubSet(referring);
    referring->setSmartGroupRules({rule(501, 0, pairsSerial), rule(1, 6, QStringLiteral("Regular"))},
                                  QStringLiteral("Not pairs"), true, false);
    // The set is created first and given its rule afterwards, because the rule needs the set's own
    // serial number.
    auto self = FontSet::smartSetWithTitle(QStringLiteral("Self"), lib.sets.get());
    lib.sets->addSubSet(self);
    self->setSmartGroupRules({rule(500, 0, QString::number(self->serialID()))}, QStringLiteral("Self"), true, false);
    // Evaluates on the spot with the fonts handed in, so the results can be read on the next line
    // without waiting for the event loop.
    SmartGroupController::sharedController()._refreshSmartGroupsInSets(lib.sets->subSets(), lib.loaded.allFonts());
    // Outside Pairs are T, R and S; the second rule asks for "Regular" in the name and drops S,
    // the bold.
    EXPECT_EQ(referring->smartGroupFontCount(), 2u); // TypariumTest-Regular, TypariumRestricted-Regular
    EXPECT_EQ(referring->numberOfContainers(), 2);
    EXPECT_EQ(pairs->smartGroupFontCount(), 2u);
    EXPECT_EQ(pairs->numberOfContainers(), 1); // one collection, listed once
    // A set that refers to itself ends up empty and flagged, and the flag shows as the alert
    // image, instead of recursing without end.
    EXPECT_EQ(self->smartGroupFontCount(), 0u);
    EXPECT_TRUE(self->smartGroupReachesTTL());
    EXPECT_EQ(self->image(), QStringLiteral("smartGroupAlert"));
    // The argument is the base of a rule: "Not pairs" uses 501, while no set in this tree uses
    // 702.
    EXPECT_TRUE(SmartGroupController::sharedController().existsSmartGroupWithRule(501));
    EXPECT_FALSE(SmartGroupController::sharedController().existsSmartGroupWithRule(702));
}

TEST(SmartGroupRuleTest, RemovingATagRewritesTheRules)
{
    RuleLibrary lib;
    auto smart = FontSet::smartSetWithTitle(QStringLiteral("Usage"), lib.sets.get());
    lib.sets->addSubSet(smart);
    smart->setSmartGroupRules({rule(1000, 6, QStringLiteral("7"))}, QStringLiteral("Usage"), true, false);
    // The tag was the rule's single value, so the operator changes along with it, from 6 to 0.
    // Both the rules in memory and the stored row must show the change, or a reload would bring
    // the deleted tag back.
    SmartGroupController::sharedController().removeTaggingId(7, 1000);
    EXPECT_EQ(smart->smartGroupRules(), (SmartGroupRuleDicts{rule(1000, 0, QString(""))}));
    EXPECT_EQ(SetsTestLibrary::rows(QStringLiteral("SELECT subCriteria, value FROM smartGroupRules WHERE serialID = ?;"),
                                    {qint64(smart->serialID())}),
              (SqlRows{{QStringLiteral("0"), QString("")}}));
}

TEST(SmartGroupDescriptionTest, ExactTexts)
{
    // The explicit empty list keeps the default fixtures from being imported. The texts need the
    // database and the set tree but no fonts.
    SetsTestLibrary lib(std::vector<std::string>{});
    auto &c = SmartGroupController::sharedController();
    const SmartGroupRuleDicts two = {rule(100, 0, 1), rule(400, 2, 3)};
    // The second argument picks the joining word, "and" or "or"; the third switches from one
    // sentence to a bulleted list with a line for each rule.
    EXPECT_EQ(c.descriptionForCriterias(two, true, false), QStringLiteral("Is Activated and Rating is greater than 3 stars"));
    EXPECT_EQ(c.descriptionForCriterias(two, true, true),
              QString::fromUtf8("\u2022 Is Activated and\n\u2022 Rating is greater than 3 Stars"));
    EXPECT_EQ(c.descriptionForCriterias(two, false, false), QStringLiteral("Is Activated or Rating is greater than 3 stars"));
    // The flag decides how many of the texts begin: "family contains" with false, "Usage is empty"
    // with true. It does not reach them all, as "Rating is less than 1 Star" keeps its capital
    // with false.
    EXPECT_EQ(c.descriptionForCriteria(rule(4, 6, QStringLiteral("Sans")), false), QStringLiteral("family contains \"Sans\""));
    // No set has this serial number, and the text says so in place of the title.
    EXPECT_EQ(c.descriptionForCriteria(rule(500, 0, QStringLiteral("42")), true), QStringLiteral("Contained in \"(Error - Not Found)\""));
    EXPECT_EQ(c.descriptionForCriteria(rule(600, 1, QStringLiteral("0")), true), QStringLiteral("Any Label"));
    EXPECT_EQ(c.descriptionForCriteria(rule(1000, 7, QString("")), true), QStringLiteral("Undefined"));
    EXPECT_EQ(c.descriptionForCriteria(rule(1000, 0, QString("")), true), QStringLiteral("Usage is empty"));
    EXPECT_EQ(c.descriptionForCriteria(rule(200, 0, 3), true), QStringLiteral("Format is OpenType (PostScript flavored)"));
    EXPECT_EQ(c.descriptionForCriteria(rule(200, 0, 13), false), QStringLiteral("format is unknown"));
    EXPECT_EQ(c.descriptionForCriteria(rule(400, 0, 0), false), QStringLiteral("not Rated"));
    EXPECT_EQ(c.descriptionForCriteria(rule(400, 3, 1), false), QStringLiteral("Rating is less than 1 Star"));
    EXPECT_EQ(c.descriptionForCriteria(rule(702, 0, 10), true), QStringLiteral("Last 10 Activated Fonts"));
    EXPECT_EQ(c.descriptionForCriteria(rule(701, 7, QString("")), false), QStringLiteral("last activated this Month"));
    EXPECT_EQ(c.descriptionForCriteria(rule(800, 4, QString("")), true), QStringLiteral("Imported Today"));
    EXPECT_EQ(c.descriptionForCriteria(rule(900, 0, 1), true), QStringLiteral("Preview & Print Embedding is Allowed"));
    // The value is a comma-separated list of number pairs. "3=12" and "1=2" give the two names, in
    // the order written; "x" has no pair and "99=9" has no name, and both are left out without a
    // trace.
    EXPECT_EQ(c.descriptionForCriteria(rule(1200, 0, QStringLiteral("3=12,x,1=2,99=9")), true),
              QStringLiteral("OpenType features: Small Capitals, Common Ligatures"));
    // Bases and operators without a text of their own show up as "(null)" and "NULL". These are
    // part of the exact output that is checked.
    EXPECT_EQ(c.descriptionForCriteria(rule(103, 2, QStringLiteral("v")), true), QStringLiteral("(null) ends with \"v\""));
    EXPECT_EQ(c.descriptionForCriteria(rule(1, 9, QStringLiteral("v")), true), QStringLiteral("PostScript Name NULL \"v\""));
    EXPECT_EQ(c.descriptionForCriterias({}, true, false), QString(""));
    // Created under the "Sets" group but not passed to addSubSet here; its title is still found by
    // serial number.
    auto set = FontSet::setWithTitle(QStringLiteral("Mine"), {}, lib.sets.get());
    EXPECT_EQ(c.descriptionForCriteria(rule(501, 0, QString::number(set->serialID())), false),
              QStringLiteral("not Contained in \"Mine\""));
}

// Rule 101 with 1 picks the damaged fonts and with 0 the others. The row loses its bookmark and
// alias together with its path, so that nothing in it still leads to the fixture file, which does
// exist.
TEST(SmartGroupRuleTest, DamagedFacesAreThoseWhoseFileIsGone)
{
    SetsTestLibrary library;
    auto &db = DBController::sharedController();
    // The bold face's file has vanished since it was imported.
    db.executeSqlQuery(QStringLiteral("UPDATE containers SET path = '/nonexistent/TypariumSans-Bold.otf', "
                                      "bookmarkData = NULL, alias = NULL WHERE containerID IN "
                                      "(SELECT containerID FROM fonts WHERE psName = ?);"),
                       {S});
    // Filled after the row was changed, so that its bold face carries the path that does not
    // exist.
    MemoryEngine engine{MemoryEngine::Apart};
    db._loadAllFontsFromDB(&engine);
    SmartGroupController::sharedController().setFontController(&engine);
    const auto matches = [&engine](const QString &value) {
        qint64 ttl = 0;
        const auto compiled = SmartGroupController::sharedController().smartGroupRulesFromCriterias(
            {rule(101, 0, value)}, ttl);
        QStringList names;
        for (const FontPtr &f : engine.allFonts())
            if (compiled && SmartGroupController::fontMatchesAll(*f, true, *compiled))
                names.append(f->psName());
        return sorted(names);
    };
    EXPECT_EQ(matches(QStringLiteral("1")), QStringList{S});
    EXPECT_EQ(matches(QStringLiteral("0")), sorted({T, R, PR, PI}));
    // The engine is local and the controller is shared, so the pointer is cleared before the scope
    // ends. Failed expectations above do not return early, so this line is still reached.
    SmartGroupController::sharedController().setFontController(nullptr);
}

TEST(SmartGroupControllerTest, NoticesATimeZoneChange)
{
    // The zone is set before the controller is made, so that the starting point it compares with
    // is known.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    SmartGroupController controller;
    EXPECT_FALSE(controller.clockOrTimeZoneChanged());
    setenv("TZ", "America/New_York", 1);
    tzset();
    // The first question after the change answers yes and takes the new zone as the starting
    // point, so the second answers no. A caller that drops the first answer does not get it again.
    EXPECT_TRUE(controller.clockOrTimeZoneChanged());
    EXPECT_FALSE(controller.clockOrTimeZoneChanged());
}

TEST(SmartGroupControllerTest, TimersLiveOnTheMainThreadWhoeverMakesTheController)
{
    std::unique_ptr<SmartGroupController> controller;
    // The making thread has ended once join returns. Timers that belonged to it would have no
    // event loop to fire in, which is why the controller must live on the application's thread.
    std::thread([&controller] { controller = std::make_unique<SmartGroupController>(); }).join();
    EXPECT_EQ(controller->thread(), QCoreApplication::instance()->thread());
    QElapsedTimer waited;
    waited.start();
    // The timer may be armed by an event queued to the main thread, so events are processed until
    // it is, for five seconds at most.
    while (!controller->midnightTimerIsArmed() && waited.elapsed() < 5000)
        QCoreApplication::processEvents();
    EXPECT_TRUE(controller->midnightTimerIsArmed());
}

// Containers added, changed and removed, and a change made while a full refresh runs on its
// worker: each time the sets hold what a full evaluation on the spot finds.
TEST(SmartGroupControllerTest, IncrementalRefreshAgreesWithAFullOne)
{
    SetsTestLibrary lib(std::vector<std::string>{"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf"});
    MemoryEngine &engine = *lib.engine;
    auto &smart = SmartGroupController::sharedController();
    smart.setFontController(nullptr);
    // Takes the steps of an import: the engine gets the container first, then the sorted lists
    // learn of it. It does not refresh the sets; each caller does that itself with the containers
    // it added.
    const auto add = [&engine](const char *name) {
        auto container = FontContainer::containerWithPureContainer(
            *readFixtureContainer(TestPaths::fixture(name)), false, false);
        engine.addContainer(container);
        EXPECT_TRUE(engine.fontsContainFont(container->fonts().first())) << name;
        SmartGroupController::sharedController().addFontsToSortedListsBecauseImportedContainers({container});
        return container;
    };
    const FontContainerPtr test = lib.containers.at(0);
    auto plain = FontSet::setWithTitle(QStringLiteral("Plain"), {test}, lib.sets.get());
    lib.sets->addSubSet(plain);
    QList<FontSet::Ptr> smartSets;
    // The title is taken from the size before the append, so S0 to S4 match the indexes in
    // smartSets and a differing line in results() points to its set.
    const auto smartSet = [&](const SmartGroupRuleDicts &rules, bool all) {
        auto set = FontSet::smartSetWithTitle(QStringLiteral("S%1").arg(smartSets.size()), lib.sets.get());
        lib.sets->addSubSet(set);
        set->setSmartGroupRules(rules, set->title(), all, false);
        smartSets.append(set);
        return set;
    };
    const auto active = smartSet({rule(100, 0, 1)}, true);
    smartSet({rule(1, 4, QStringLiteral("TypariumPair"))}, true);
    // Refers to another smart set, so activating a font has to change S0 and, through it, this one
    // as well.
    smartSet({rule(500, 0, QString::number(active->serialID())), rule(5, 0, QStringLiteral("Italic"))}, false);
    // Refers to the plain set by exclusion: this set changes when a font arrives that Plain does
    // not hold.
    smartSet({rule(501, 0, QString::number(plain->serialID()))}, true);
    // Membership depends on the rest of the library: each newly imported font can push an older
    // one out of the last two, although the older one did not change.
    smartSet({rule(801, 0, 2)}, true);

    // Results of a background refresh are put in place through the event loop, so sleeping would
    // not do. The limit of ten seconds turns a hang into a failure.
    const auto settle = [&smart] {
        QElapsedTimer waited;
        waited.start();
        while (smart.isRefreshing() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(smart.isRefreshing());
    };
    // One line for each smart set with title, font count and sorted paths. The count and the paths
    // are both needed, because a collection adds two fonts but one container.
    const auto results = [&smartSets] {
        QStringList lines;
        for (const FontSet::Ptr &set : smartSets) {
            QStringList names;
            for (const FontContainerPtr &container : set->containers())
                names.append(container->path());
            names.sort();
            lines.append(QStringLiteral("%1: %2 %3").arg(set->title()).arg(set->smartGroupFontCount()).arg(names.join(QLatin1Char(','))));
        }
        return lines;
    };
    // The incremental results are copied before the full evaluation, which writes into the same
    // sets; the other way round, the full result would be compared with itself. Each step also
    // leaves the sets fully evaluated for the next.
    const auto expectAgreement = [&](const char *step) {
        settle();
        const QStringList incremental = results();
        smart._refreshSmartGroupsInSets(lib.sets->subSets(), engine.allFonts());
        EXPECT_EQ(incremental, results()) << step;
    };

    smart.refreshSmartGroups();
    expectAgreement("first");
    const FontContainerPtr pair = add("TypariumPair.ttc");
    const FontContainerPtr restricted = add("TypariumRestricted-Regular.ttf");
    smart.refreshSmartGroupsForContainers({pair, restricted});
    expectAgreement("added");
    // One added container, the collection, brings two matching fonts.
    EXPECT_EQ(smartSets.at(1)->smartGroupFontCount(), 2u);

    pair->___setIsActive(true, false);
    test->___setIsActive(true, true);
    smart.refreshSmartGroupsForContainers({pair, test});
    expectAgreement("activated");
    // Three fonts from two containers: both faces of the pair and the single face of test.
    EXPECT_EQ(active->smartGroupFontCount(), 3u);

    // What the engine's removal tells the sets.
    engine.removeContainer(test);
    smart.removeFontsFromSortedListsBecauseDeletedContainers({test});
    plain->removeContainersWithoutModifyingDB({test});
    // Comes last, after the engine, the sorted lists and Plain have dropped the container, because
    // S3 reads Plain and S4 reads the order of imports.
    smart.refreshSmartGroupsForContainers({test});
    expectAgreement("removed");
    EXPECT_FALSE(active->containers().contains(test));

    // The full refresh takes the library when it starts, before this container came; its
    // results are put in place after the change and must not drop it. (Without a set on the
    // last N fonts, which would start another full refresh.)
    smartSets.at(4)->setSmartGroupRules({rule(1, 4, QStringLiteral("Typarium"))}, QStringLiteral("S4"), true, false);
    smart.refreshSmartGroups();
    expectAgreement("edited");
    // No settling between this call and the next change: the overlap is what is being tested, and
    // waiting here would turn it into another plain "added" step.
    smart.refreshSmartGroups();
    const FontContainerPtr late = add("TypariumTest-Regular.ttf");
    smart.refreshSmartGroupsForContainers({late});
    expectAgreement("during a full refresh");
    // The file is the one removed earlier, but this is a new container that Plain does not hold,
    // so the exclusion rule of S3 has to accept it.
    EXPECT_TRUE(smartSets.at(3)->containers().contains(late));
    // The shared controller outlives the set tree of this test and must not go on pointing into
    // it.
    smart.setSourceItems(nullptr, nullptr);
}

// While Typarium starts, full refreshes wait: the set shown first is evaluated alone, and
// the release evaluates every smart set once.
TEST(SmartGroupRuleTest, RefreshesHeldAtStartRunOnceAtTheRelease)
{
    RuleLibrary lib;
    SmartGroupController &smart = SmartGroupController::sharedController();
    const auto smartSet = [&lib](const QString &title, const QString &contained) {
        auto set = FontSet::smartSetWithTitle(title, lib.sets.get());
        lib.sets->addSubSet(set);
        set->setSmartGroupRules({rule(1, 4, contained)}, title, true, false);
        return set;
    };
    const auto shown = smartSet(QStringLiteral("Shown"), QStringLiteral("TypariumPair"));
    const auto other = smartSet(QStringLiteral("Other"), QStringLiteral("TypariumSans"));
    // The hold begins after the sets have their rules, and both still count 0 fonts at this point.
    SmartSetRefreshHold::hold();
    const int refreshes = smart.refreshCount();
    smart.refreshSmartGroups();
    smart._refreshSmartGroups();
    // The counter goes up for a request even while it is held back, so it shows that a refresh was
    // asked for, not that one ran. The idle controller and the count of 0 show that nothing was
    // evaluated.
    EXPECT_GT(smart.refreshCount(), refreshes);
    EXPECT_FALSE(smart.isRefreshing());
    EXPECT_EQ(other->smartGroupFontCount(), 0u);
    // Evaluates this one set despite the hold: it gets its two pair faces while the other stays at
    // 0.
    SmartSetRefreshHold::refreshNow(*shown);
    EXPECT_EQ(shown->smartGroupFontCount(), 2u);
    EXPECT_EQ(other->smartGroupFontCount(), 0u);

    SmartSetRefreshHold::release();
    EXPECT_FALSE(SmartSetRefreshHold::isHeld());
    QElapsedTimer waited;
    waited.start();
    // The release may leave the evaluation to the worker, so the counts are read once the
    // controller is idle again.
    while (smart.isRefreshing() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(other->smartGroupFontCount(), 1u);
    EXPECT_EQ(shown->smartGroupFontCount(), 2u);
    // Nothing asked for while held: the release evaluates nothing.
    SmartSetRefreshHold::hold();
    // Taken after the hold and before the release, so that a refresh started by the release itself
    // would show as a difference.
    const int before = smart.refreshCount();
    SmartSetRefreshHold::release();
    EXPECT_EQ(smart.refreshCount(), before);
}

} // namespace smartgroup_test
