/*
 * Checks which base criteria the editor's model offers for local and for server smart sets. A
 * helper reduces the model's items to their tags, and the test then looks for tags that must or
 * must not appear and at where the separators, which have negative tags, are placed.
 */
#include "sets/smartseteditormodel.h"

#include <gtest/gtest.h>

namespace smartseteditormodel_test {

namespace {

QList<int> tags(bool server)
{
    QList<int> result;
    for (const SmartSetEditorModel::CriteriaItem &item : SmartSetEditorModel::baseCriteriaItems(server))
        result.append(item.tag);
    return result;
}

} // namespace

TEST(SmartSetEditorModel, LocalAndServerSmartSetsOfferTheirOwnCriteria)
{
    const QList<int> local = tags(false);
    const QList<int> server = tags(true);
    for (int base : {0, 3, 100, 300, 400, 500, 501, 600, 700, 801, 1000, 1001, 1002, 1100, 1200, 1300}) {
        EXPECT_TRUE(local.contains(base)) << base;
    }
    EXPECT_FALSE(local.contains(1400));
    for (int base : {3, 700, 701, 702, 800, 801, 101, 105, 102, 400, 600, 500, 501, 1000, 1001, 1002, 1300}) {
        EXPECT_FALSE(server.contains(base)) << base;
    }
    for (int base : {0, 1, 100, 200, 300, 900, 1100, 1200, 1400}) {
        EXPECT_TRUE(server.contains(base)) << base;
    }
    // Streaming comes last, after a separator; no two separators meet.
    EXPECT_EQ(local.mid(local.size() - 2), (QList<int>{-1, 1300}));
    for (const QList<int> &menu : {local, server})
        for (qsizetype i = 1; i < menu.size(); ++i)
            EXPECT_FALSE(menu[i] < 0 && menu[i - 1] < 0) << i;
}

} // namespace smartseteditormodel_test
