#pragma once

#include "fontfile/purecontainer.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "sets/setserialcontroller.h"
#include "sets/smartgroupcontroller.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"
#include "memoryengine.h"
#include "testenv.h"

#include <QVariantMap>

std::unique_ptr<PureContainer> readFixtureContainer(const std::string &path);

#include <gtest/gtest.h>

// The library database of the private home with a few fixture fonts imported through the
// model into an engine in memory, and the "Sets" group the stored items hang under.
struct SetsTestLibrary
{
    // The sets ask no more of the engine than this one holds; a test that reloads the sets
    // after the library is gone keeps it.
    std::shared_ptr<MemoryEngine> engine = std::make_shared<MemoryEngine>();
    SpecialSet::Ptr root;
    SpecialSet::Ptr sets;
    FontContainerList containers;

    SetsTestLibrary(const std::vector<std::string> &fixtures = {
                        "TypariumTest-Regular.ttf", "TypariumRestricted-Regular.ttf",
                        "TypariumSans-Bold.otf", "TypariumPair.ttc"})
    {
        registerApplicationDefaults();
        DBController &db = DBController::sharedController();
        if (!db.tableExists(QStringLiteral("containers")))
            db.checkIfIsFirstStart();
        for (const std::string &name : fixtures) {
            auto pure = readFixtureContainer(TestPaths::fixture(name));
            EXPECT_TRUE(pure) << name;
            if (!pure)
                continue;
            auto container = FontContainer::containerWithPureContainer(*pure, false, false);
            EXPECT_TRUE(container) << name;
            if (container) {
                // What the import does once a container is made.
                engine->addContainer(container);
                containers.append(container);
            }
        }
        root = SpecialSet::specialSetWithTitle(QString(), -1);
        sets = SpecialSet::specialSetWithTitle(QStringLiteral("Sets"), 13);
        root->addSpecialSet(sets);
        SmartGroupController::sharedController().setSourceItems(sets, nullptr);
    }

    static SqlRows rows(const QString &sql, const QVariantList &values = {})
    {
        SqlRows result;
        DBController::sharedController().queryRows(sql, values, &result);
        return result;
    }

    static QVariant serial(const SourceItemPtr &item) { return qint64(item->serialID()); }
};

inline QVariantMap rule(int base, int sub, const QVariant &value)
{
    return {{QStringLiteral("BaseCriteria"), base},
            {QStringLiteral("SubCriteria"), sub},
            {QStringLiteral("Value"), value}};
}
