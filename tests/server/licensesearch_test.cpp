// The licence list of a font server against the loopback server: pages counted and walked,
// what each search asks for, and the licence actions with their questions.
#include "server/admin/vllicensesearch.h"
#include "server/shared/vlmapobject.h"

#include "adminfixture.h"

#include <gtest/gtest.h>

namespace licensesearch_test {

namespace {

class LicenseSearch : public Admin
{
protected:
    void fill(int count)
    {
        licences.rows.clear();
        for (int i = 0; i < count; ++i)
            licences.rows.push_back("Font " + std::to_string(i));
    }
    std::string last(const std::string &key) const
    {
        const auto values = FontServerSettings::all(licences.lists.back().xml, key);
        return values.empty() ? std::string() : values.front();
    }
};

TEST_F(LicenseSearch, PagesAreCountedAndWalked)
{
    VLLicenseSearch search(link, 9400);
    fill(401);
    VLLicenseSearch::Query query;
    query.groupBy = VLLicenseSearch::Machines;
    query.pageSize = 200;
    ASSERT_TRUE(search.startSearch(query));
    EXPECT_EQ(search.numberOfPages(), 3u);
    EXPECT_EQ(search.pageStateText(), QStringLiteral("1 / 3"));
    EXPECT_EQ(search.rows().size(), 200u);
    EXPECT_EQ(licences.lists.back().code, 951);
    EXPECT_EQ(last("rowCount"), "1");
    EXPECT_FALSE(search.canGoBack());
    ASSERT_TRUE(search.lastPage());
    EXPECT_EQ(last("offset"), "400");
    EXPECT_EQ(last("rowCount"), "0"); // paging does not count again
    EXPECT_EQ(search.rows().size(), 1u);
    EXPECT_FALSE(search.nextPage());
    ASSERT_TRUE(search.previousPage());
    EXPECT_EQ(search.pageStateText(), QStringLiteral("2 / 3"));

    // Typed page numbers are limited to the pages there are.
    const struct
    {
        qint64 typed;
        quint64 index;
    } pages[] = {{0, 0}, {-4, 0}, {3, 2}, {99, 2}, {2, 1}};
    for (const auto &page : pages) {
        search.goToPage(page.typed);
        EXPECT_EQ(search.currentPageIndex(), page.index) << page.typed;
    }

    // The list shrank while its last page was chosen: the new last page is loaded once more.
    ASSERT_TRUE(search.lastPage());
    fill(150);
    const size_t before = licences.lists.size();
    ASSERT_TRUE(search.setStateForAllFontsOnMachines(1, {4}));
    EXPECT_EQ(search.numberOfPages(), 1u);
    EXPECT_EQ(search.currentPageIndex(), 0u);
    EXPECT_EQ(search.rows().size(), 150u);
    EXPECT_EQ(licences.lists.size(), before + 2);
    EXPECT_EQ(last("rowCount"), "0");

    // No rows: no pages, nothing to walk.
    fill(0);
    ASSERT_TRUE(search.startSearch(query));
    EXPECT_EQ(search.numberOfPages(), 0u);
    EXPECT_EQ(search.pageStateText(), QString());
    EXPECT_FALSE(search.canGoForward());
    EXPECT_FALSE(search.lastPage());
}

TEST_F(LicenseSearch, WhatASearchAsksFor)
{
    fill(3);
    VLLicenseSearch::Query query;
    query.pageSize = 0; // taken as 200
    query.filter = 3;
    query.textFilter = VLLicenseSearch::Contains;
    query.text = QStringLiteral("O'Neil");
    query.fontIds = {12, 7, 30};
    VLLicenseSearch older(link, 8362);
    ASSERT_TRUE(older.startSearch(query));
    EXPECT_EQ(licences.lists.back().code, 950);
    EXPECT_EQ(last("reclaimRequested"), "1");
    EXPECT_EQ(last("pageSize"), "200");
    EXPECT_EQ(last("ids"), "12,7,30");
    EXPECT_EQ(last("contains"), "O''Neil"); // escaped for the older server's SQL
    VLLicenseSearch newer(link, 8363);
    ASSERT_TRUE(newer.startSearch(query));
    EXPECT_EQ(last("contains"), "O'Neil");

    // Deleted users: no unassigned licences, the assigned ones instead.
    query.groupBy = VLLicenseSearch::DeletedUsers;
    query.filter = 2;
    query.textFilter = VLLicenseSearch::NoText;
    ASSERT_TRUE(newer.startSearch(query));
    EXPECT_EQ(licences.lists.back().code, 952);
    EXPECT_EQ(last("assigned"), "1");
    EXPECT_EQ(last("unassigned"), "");
    EXPECT_EQ(last("showOnlyDeletedUsers"), "1");
    EXPECT_EQ(last("contains"), "");

    // A set without fonts, grouped by font: nothing is asked.
    const int sent = newer.requestsSent();
    query.groupBy = VLLicenseSearch::Fonts;
    query.fontIds.clear();
    EXPECT_TRUE(newer.startSearch(query));
    EXPECT_EQ(newer.requestsSent(), sent);
    EXPECT_TRUE(newer.rows().empty());

    // Every page of a search by font asks for the set's fonts, a new search for its own.
    fill(401);
    query.fontIds = {5, 6};
    query.pageSize = 200;
    ASSERT_TRUE(newer.startSearch(query));
    EXPECT_EQ(last("ids"), "5,6");
    ASSERT_TRUE(newer.lastPage());
    EXPECT_EQ(last("offset"), "400");
    EXPECT_EQ(last("ids"), "5,6");
}

TEST_F(LicenseSearch, LicenceActionsAskThenSend)
{
    fill(2);
    VLLicenseSearch search(link, 9400);
    VLLicenseSearch::Query query;
    query.groupBy = VLLicenseSearch::Machines;
    ASSERT_TRUE(search.startSearch(query));

    ASSERT_TRUE(search.setStateForAllFontsOnMachines(0, {9, 3}));
    EXPECT_TRUE(prompt.asked.last().contains(QStringLiteral("cancel the license reclaim for all fonts")));
    EXPECT_EQ(licences.actions.back().code, 905);
    EXPECT_EQ(FontServerSettings::all(licences.actions.back().xml, "machineId"), (std::vector<std::string>{"3", "9"}));
    EXPECT_EQ(FontServerSettings::all(licences.actions.back().xml, "status"), std::vector<std::string>{"0"});

    ASSERT_TRUE(search.setStateForFontsOnAllMachines(3, {41}));
    EXPECT_EQ(licences.actions.back().code, 904);
    EXPECT_EQ(FontServerSettings::all(licences.actions.back().xml, "machineIds"), std::vector<std::string>{"-1"});

    // Chosen pairs go without a question.
    const int asked = int(prompt.asked.size());
    ASSERT_TRUE(search.setStateForFontsOnMachines(1, {{41, {8, 2}}, {40, {5}}}));
    EXPECT_EQ(prompt.asked.size(), asked);
    EXPECT_EQ(FontServerSettings::all(licences.actions.back().xml, "containerId"), (std::vector<std::string>{"40", "41"}));
    EXPECT_EQ(FontServerSettings::all(licences.actions.back().xml, "machineIds"), (std::vector<std::string>{"5", "2,8"}));

    ASSERT_TRUE(search.setStateForAllFontsOfUsers(1, {70}));
    EXPECT_EQ(licences.actions.back().code, 921);

    // Force-removing defaults to Cancel.
    const size_t actions = licences.actions.size();
    prompt.answer = 0;
    EXPECT_FALSE(search.forceRemoveMachines({3}));
    EXPECT_EQ(licences.actions.size(), actions);
    prompt.answer = 1;
    ASSERT_TRUE(search.forceRemoveMachines({3}));
    EXPECT_EQ(licences.actions.back().code, 1106);
    // Continue is the second button of the other questions: Cancel there.
    EXPECT_FALSE(search.setStateForAllFontsOfUsers(1, {70}));
    EXPECT_EQ(licences.actions.size(), actions + 1);
}

} // namespace

namespace {

TEST_F(LicenseSearch, RowsLoadTheirChildrenOnceAndSelectionsNameWhatTheyStandFor)
{
    licences.rowRecords = {"<machineName>studio-mac-1</machineName><machineId>4</machineId><platform>1</platform>",
                           "<machineName>render-box</machineName><machineId>9</machineId>"};
    licences.children[954] = {"<containerId>41</containerId><fullName>Quarry Sans Bold</fullName><shortName>ada</shortName>"
                              "<downloadDate>1700000000</downloadDate><status>1</status>",
                              "<containerId>42</containerId><fullName>Quarry Serif</fullName><shortName>ben</shortName>"};
    VLLicenseSearch search(link, 9400);
    search.setFontTitles([](qint64 id) { return id == 42 ? QStringLiteral("Quarry Serif Italic") : QString(); });
    VLLicenseSearch::Query query;
    query.groupBy = VLLicenseSearch::Machines;
    query.filter = 1;
    ASSERT_TRUE(search.startSearch(query));
    ASSERT_EQ(search.items().size(), 2u);
    VLLicenseItem &mac = *search.items()[0];
    EXPECT_EQ(mac.type, VLLicenseItem::Machine);
    EXPECT_EQ(mac.title, QStringLiteral("studio-mac-1"));
    EXPECT_TRUE(search.isExpandable(mac));

    search.loadChildren(mac);
    search.loadChildren(mac); // once only
    size_t childLoads = 0;
    for (const auto &list : licences.lists)
        childLoads += list.code == 954;
    EXPECT_EQ(childLoads, 1u);
    EXPECT_EQ(FontServerSettings::all(licences.lists.back().xml, "machineId"), std::vector<std::string>{"4"});
    EXPECT_EQ(FontServerSettings::all(licences.lists.back().xml, "assigned"), std::vector<std::string>{"1"});
    ASSERT_EQ(mac.children.size(), 2u);
    const VLLicenseItem &bold = *mac.children[0];
    EXPECT_EQ(bold.type, VLLicenseItem::FontOnMachine);
    EXPECT_EQ(bold.title, QStringLiteral("Quarry Sans Bold")); // unknown here: the server's name
    EXPECT_EQ(mac.children[1]->title, QStringLiteral("Quarry Serif Italic"));
    EXPECT_EQ(bold.secondTitle, QStringLiteral("ada"));
    EXPECT_EQ(bold.status, 1);
    EXPECT_FALSE(bold.downloadDate.isEmpty());
    EXPECT_FALSE(search.isExpandable(bold));

    // A font on a machine names the pair; the machine row names the machine.
    const VLLicenseSelection selection = VLLicenseSelection::of({&bold, search.items()[1].get()});
    EXPECT_EQ(selection.containers, QSet<qint64>{41});
    EXPECT_EQ(selection.machines, QSet<qint64>{9});
    EXPECT_EQ(selection.machinesForContainer.value(41), QSet<qint64>{4});
    EXPECT_TRUE(VLLicenseSelection::of({}).isEmpty());

    // Unassigned licences have nothing below them.
    query.filter = 2;
    ASSERT_TRUE(search.startSearch(query));
    EXPECT_FALSE(search.isExpandable(*search.items()[0]));
}

} // namespace

namespace {

TEST_F(LicenseSearch, ReportsOfTheLastSearch)
{
    fill(1);
    VLLicenseSearch search(link, 9400);
    VLLicenseSearch::Query query;
    query.groupBy = VLLicenseSearch::DeletedUsers;
    query.filter = 4;
    query.textFilter = VLLicenseSearch::StartsWith;
    query.text = QStringLiteral("an");
    ASSERT_TRUE(search.startSearch(query));

    // A bad address is refused here, nothing is sent.
    const size_t before = licences.actions.size();
    EXPECT_FALSE(search.sendReport(2, QStringLiteral("not-an-address")));
    EXPECT_EQ(licences.actions.size(), before);
    EXPECT_TRUE(prompt.asked.last().startsWith(QStringLiteral("ERROR")));

    ASSERT_TRUE(search.sendReport(2, QStringLiteral("ops@studio.example")));
    const std::string xml = licences.actions.back().xml;
    EXPECT_EQ(licences.actions.back().code, 958);
    EXPECT_EQ(FontServerSettings::all(xml, "reclaimed"), std::vector<std::string>{"1"});
    EXPECT_EQ(FontServerSettings::all(xml, "language"), std::vector<std::string>{"2"});
    EXPECT_EQ(FontServerSettings::all(xml, "startsWith"), std::vector<std::string>{"an"});
    EXPECT_EQ(FontServerSettings::all(xml, "showOnlyDeletedUsers"), std::vector<std::string>{"1"});
    EXPECT_EQ(FontServerSettings::all(xml, "email"), std::vector<std::string>{"ops@studio.example"});
    EXPECT_TRUE(FontServerSettings::all(xml, "offset").empty()); // a report has no pages
    EXPECT_TRUE(prompt.asked.last().startsWith(QStringLiteral("Success")));

    // Without a mail.
    ASSERT_TRUE(search.sendReport(0, QString()));
    EXPECT_TRUE(FontServerSettings::all(licences.actions.back().xml, "sendEmailForLicenseReport").empty());
}

} // namespace

} // namespace licensesearch_test
