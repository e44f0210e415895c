// What activation, deactivation and removal leave behind: smart sets on activation rules and
// the activation-date list follow each change, and an activation and a deactivation of one
// container that overlap end in one state that the flags, the activation sets, the library
// rows and fontconfig (seen from a child process) all agree on.
#include "qstringprint.h"
#include "../library/modeltestutil.h"
#include "fontconfigview.h"
#include "privatebus.h"
#include "scriptedprompt.h"
#include "testenv.h"

#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <thread>

namespace activationconsistency_test {

namespace {

QVariantMap rule(int base, int sub, const QVariant &value)
{
    return {{QStringLiteral("BaseCriteria"), base}, {QStringLiteral("SubCriteria"), sub},
            {QStringLiteral("Value"), value}};
}

class ActivationConsistency : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty());
        createdSharedLibrary();
        root = SpecialSet::specialSetWithTitle(QString(), -1);
        sets = SpecialSet::specialSetWithTitle(QStringLiteral("Sets"), 13);
        root->addSpecialSet(sets);
        smart().setSourceItems(sets, nullptr);
    }
    void TearDown() override { smart().setSourceItems(nullptr, nullptr); }

    static SmartGroupController &smart() { return SmartGroupController::sharedController(); }

    FontSet::Ptr smartSet(const QString &title, const SmartGroupRuleDicts &rules)
    {
        auto set = FontSet::smartSetWithTitle(title, sets.get());
        sets->addSubSet(set);
        set->setSmartGroupRules(rules, title, true, false);
        return set;
    }

    // Until every worker of the engine has ended and the smart sets hold their results.
    void settle()
    {
        EXPECT_TRUE(turnEventLoopUntil([this] {
            return !engine.isActivatingOrDeactivatingFonts() && !engine.isWorking()
                   && !smart().isRefreshing();
        }));
    }

    PrivateBus bus;
    ScriptedPrompt prompt;
    FontController &engine = FontController::sharedController();
    SpecialSet::Ptr root;
    SpecialSet::Ptr sets;
};

bool holds(const FontSet::Ptr &set, const FontContainerPtr &container)
{
    return set->containers().contains(container);
}

} // namespace

TEST_F(ActivationConsistency, SmartSetsFollowActivationDeactivationAndRemoval)
{
    const FontContainerPtr test = importFile(copyToHome("TypariumTest-Regular.ttf"));
    const FontContainerPtr pair = importFile(copyToHome("TypariumPair.ttc"));
    ASSERT_TRUE(test && pair);
    const FontSet::Ptr active = smartSet(QStringLiteral("Active"), {rule(100, 0, 1)});
    const FontSet::Ptr recent = smartSet(QStringLiteral("Recent"), {rule(702, 0, 10)});
    smart().refreshSmartGroups();
    settle();
    EXPECT_FALSE(holds(active, test));
    EXPECT_EQ(recent->smartGroupFontCount(), 0u);

    ASSERT_TRUE(engine.activateContainers({test, pair}, true));
    settle();
    EXPECT_TRUE(holds(active, test));
    EXPECT_TRUE(holds(active, pair));
    EXPECT_EQ(active->smartGroupFontCount(), 3u);
    EXPECT_EQ(recent->smartGroupFontCount(), 3u);

    // Deactivated fonts leave the active set and stay among the last activated.
    engine.deactivateContainers({test}, true);
    settle();
    EXPECT_FALSE(holds(active, test));
    EXPECT_TRUE(holds(active, pair));
    EXPECT_EQ(active->smartGroupFontCount(), 2u);
    EXPECT_TRUE(holds(recent, test));

    // Removed fonts leave the sets and the activation-date list.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("deactivateAfterRemove"));
    const FontList removedFaces = pair->fonts();
    engine.removeContainers({pair});
    settle();
    EXPECT_FALSE(holds(active, pair));
    EXPECT_EQ(active->smartGroupFontCount(), 0u);
    EXPECT_FALSE(holds(recent, pair));
    EXPECT_EQ(recent->smartGroupFontCount(), 1u);
    for (const FontPtr &font : removedFaces)
        EXPECT_FALSE(smart().sortedFontsByActivationDate()->fonts.contains(font));
    EXPECT_TRUE(fcFaces().isEmpty());
}

TEST_F(ActivationConsistency, OverlappingActivationAndDeactivationEndInOneState)
{
    const FontContainerPtr sans = importFile(copyToHome("TypariumSans-Bold.otf"));
    const FontContainerPtr test = importFile(copyToHome("TypariumTest-Regular.ttf"));
    const FontContainerPtr twin = importFile(copyToHome("TypariumTest-Regular.ttf", "Twin"));
    ASSERT_TRUE(sans && test && twin);
    const FontContainerList all{sans, test, twin};
    ASSERT_TRUE(engine.activateContainers({test}, true));

    // The batch stops at the duplicate-name question with the first container marked active
    // and not yet registered; a deactivation of that container is asked for meanwhile.
    // While the question is open, the deactivation is asked for from the event loop.
    bool questionOpen = false;
    bool deactivationAsked = false;
    prompt.modalUntil = [&] {
        if (!questionOpen) {
            questionOpen = true;
            QTimer::singleShot(0, [&] {
                engine.deactivateContainersCountWarning({sans}, false);
                deactivationAsked = true;
            });
        }
        return deactivationAsked;
    };
    prompt.answer({2}); // "Activate Anyway"
    ASSERT_TRUE(engine.activateContainersFromSystemRequest({sans, twin}, false, false, true, false, false));
    settle();
    ASSERT_EQ(prompt.askedAlerts().size(), 1);
    EXPECT_TRUE(prompt.modalEndedByCondition);
    EXPECT_TRUE(twin->isActive());
    EXPECT_FALSE(sans->isActive());

    // The flags, the activation sets, the rows and fontconfig tell the same story.
    QStringList active;
    for (const FontContainerPtr &container : all) {
        SCOPED_TRACE(container->path().toStdString());
        const bool inSet = engine.containersActivatedPermanently().contains(container)
                           || engine.containersActivatedTillLogOut().contains(container)
                           || engine.containersActivatedTillQuit().contains(container);
        EXPECT_EQ(inSet, container->isActive());
        SqlRows rows;
        DBController::sharedController().queryRows(
            QStringLiteral("SELECT activate FROM containers WHERE containerID = %1;")
                .arg(container->containerID()), &rows);
        EXPECT_EQ(rows.value(0).value(0) == QLatin1String("1"), container->isActivePermanently());
        if (container->isActive())
            active.append(container->psName());
    }
    active.sort();
    EXPECT_EQ(fcFaces(), active);
}

} // namespace activationconsistency_test
