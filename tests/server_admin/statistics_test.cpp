// The login statistics: order, cell texts and the export file.
#include "adminserver.h"

#include "additions/userdefaults.h"
#include "server/admin/vlserverstatistics.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace statistics_test {

namespace {

// Keys are the field names and values their texts. A field left out of the map is never set on the
// user, which is how the tests below produce empty cells.
std::shared_ptr<VLUserWrapper> row(std::map<std::string, std::string> values)
{
    auto user = std::make_shared<VLUser>();
    for (const auto &[key, value] : values)
        user->setStringForKey(value, key);
    // The controller works on wrappers, so the plain user is wrapped here and reached again
    // through user() in shortNames.
    return VLUserWrapper::wrapperWithUser(user);
}

std::vector<std::string> shortNames(const VLServerStatisticsController &statistics)
{
    std::vector<std::string> names;
    for (const auto &user : statistics.users())
        names.push_back(user->user()->stringForKey("shortName"));
    return names;
}

} // namespace

TEST(Statistics, SortsByColumnWithTiesByShortName)
{
    AdminServer server;
    VLServerStatisticsController statistics(*server.transport);
    statistics.setUsers({row({{"shortName", "b"}, {"realName", "Same"}, {"currentlyLoggedIn", "10"}}),
                         row({{"shortName", "a"}, {"realName", "Same"}, {"currentlyLoggedIn", "2"}}),
                         row({{"shortName", "c"}, {"realName", "Other"}, {"currentlyLoggedIn", "0"}})});
    // Before any click the order is by short name, ascending, although the rows came in as b, a,
    // c.
    EXPECT_EQ(shortNames(statistics), (std::vector<std::string>{"a", "b", "c"}));
    statistics.didClickColumn(QStringLiteral("realName")); // a new column starts descending
    // Descending puts "Same" before "Other". The tie between a and b turns with the direction, so
    // b comes before a here and after it in the ascending case below.
    EXPECT_EQ(shortNames(statistics), (std::vector<std::string>{"b", "a", "c"}));
    statistics.didClickColumn(QStringLiteral("realName"));
    EXPECT_EQ(shortNames(statistics), (std::vector<std::string>{"c", "a", "b"}));
    statistics.didClickColumn(QStringLiteral("status")); // by login count, numbers by value
    // The counts are 10, 2 and 0. Compared as text, "2" would come before "10" in descending order
    // and a would lead.
    EXPECT_EQ(shortNames(statistics), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(statistics.sortIdentifier(), QStringLiteral("currentlyLoggedIn"));

    // After a restart a sort by the status column falls back to the short name.
    VLServerStatisticsController again(*server.transport);
    again.restoreSort({QStringLiteral("shortName"), QStringLiteral("status"), QStringLiteral("realName")});
    EXPECT_EQ(again.sortIdentifier(), QStringLiteral("shortName"));
    EXPECT_TRUE(again.sortDescending());
}

TEST(Statistics, ExportIsWindowsLatin1WithQuotedFieldsAndNoTrailingBreak)
{
    AdminServer server;
    VLServerStatisticsController statistics(*server.transport);
    // Without users the export is the header line alone, with no line break after it.
    EXPECT_EQ(statistics.exportBytes(), QByteArray("\"Username\";\"Real Name\";\"Machine Name\";\"System Username\";"
                                                   "\"Status\";\"Status (Text)\";\"Login Date & Time\";"
                                                   "\"Login Date & Time (Formatted)\""));
    // The names are UTF-8: the two bytes c3 a9 are one letter, which the export has to turn into
    // the single byte e9.
    statistics.setUsers({row({{"shortName", "ren\xc3\xa9"}, {"realName", "Ren\xc3\xa9 \"R\" M"},
                              {"machineName", "=HYPERLINK(1)"}, {"userLoggedInAtLeastOnce", "0"}}),
                         row({{"shortName", "zoe"}, {"currentlyLoggedIn", "3"}, {"OSUsername", "zoe"}})});
    // Starts as true, so the check below passes only if the export itself writes false.
    bool lossy = true;
    const QByteArray bytes = statistics.exportBytes(&lossy);
    EXPECT_FALSE(lossy);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 3);
    // Inner quotes are doubled, and a text that starts with an equals sign gets an apostrophe in
    // front, so a spreadsheet shows it instead of running it as a formula. The status number
    // stands without quotes, and an empty field leaves nothing between its semicolons. The split
    // at \n leaves the \r of the line break at the end.
    EXPECT_EQ(lines[1], QByteArray("\"ren\xe9\";\"Ren\xe9 \"\"R\"\" M\";\"'=HYPERLINK(1)\";;-1;\"Never logged in\";;\r"));
    // The last line has no \r, so breaks stand between lines only. A count of 3 appears both as
    // the number and inside the status text.
    EXPECT_EQ(lines[2], QByteArray("\"zoe\";;;\"zoe\";3;\"Logged in multiple times (3)\";;"));

    // Characters Windows Latin 1 lacks are replaced, and said so.
    statistics.setUsers({row({{"shortName", "\xe7\x8e\x8b"}})});
    statistics.exportBytes(&lossy);
    EXPECT_TRUE(lossy);
}

TEST(Statistics, AFailedExportSaysWhyAndLeavesTheOldFile)
{
    AdminServer server;
    VLServerStatisticsController statistics(*server.transport);
    statistics.setUsers({row({{"shortName", "zoe"}})});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stats.csv"));
    QString error;
    ASSERT_TRUE(statistics.writeExport(path, &error));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), statistics.exportBytes());
    // Closed so that the same QFile can be opened again after the failed export.
    written.close();

    // A place that cannot hold the file: the reason, and the file beside it as it was.
    statistics.setUsers({row({{"shortName", "amy"}})});
    // stats.csv is a plain file, so a path that uses it as a folder can't be opened.
    const QString impossible = path + QStringLiteral("/inside.csv");
    EXPECT_FALSE(statistics.writeExport(impossible, &error));
    EXPECT_TRUE(error.contains(impossible));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("zoe"));
    EXPECT_FALSE(statistics.writeExport(folder.path(), &error)); // a folder is no file
}

TEST(Statistics, ReloadsFromTheServer)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    server.admin.statistics = {{{"shortName", "b"}, {"currentlyLoggedIn", "1"}}, {{"shortName", "a"}}};
    VLServerStatisticsController statistics(*server.transport);
    ASSERT_TRUE(statistics.reloadStatistics());
    // The server sends b first; the reloaded rows are sorted like those given to setUsers.
    EXPECT_EQ(shortNames(statistics), (std::vector<std::string>{"a", "b"}));
    // Rows are counted in sorted order, so row 1 is b with its one login.
    EXPECT_EQ(statistics.cellText(1, QStringLiteral("status")), QStringLiteral("Logged In"));
    // There are two rows only; a row past the end gives an empty text.
    EXPECT_EQ(statistics.cellText(5, QStringLiteral("status")), QString());
    server.admin.refuse[800] = 33;
    EXPECT_FALSE(statistics.reloadStatistics());
    // A refused reload empties the list; the rows of the earlier success are not kept.
    EXPECT_TRUE(statistics.users().empty());
}

} // namespace statistics_test
