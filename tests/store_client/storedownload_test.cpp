// Downloads of bought fonts and invoices from the loopback store, into the library.
#include "storetestsupport.h"

#include "additions/stringadditions.h"
#include "store/storedownload.h"

namespace storedownload_test {

namespace {

FontController &engine() { return FontController::sharedController(); }

QString storeFolder() { return Paths::homeDirectory() + QStringLiteral("/Typarium/Font Downloads"); }

QStringList storeFolderEntries()
{
    // Hidden entries count too, so a leftover under a dot name would also be noticed.
    return QDir(storeFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Gives each test an import library, scripted answers to alerts and a store that notes how full
// the library was when a confirmation arrived. That count lets the tests check the order of import
// and confirmation, which the requests alone don't show.
struct StoreDownloads : StoreTest
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    // The number of fonts in the library when each confirmation arrived.
    QList<int> fontsAtConfirmation;

    StoreDownloads()
    {
        // Switches on importing after a download; the tests that expect fonts in the library
        // depend on it.
        UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("storeImportAfterDownloading"));
        // Runs as a request reaches the store. Code 610 confirms a single font and 611 a whole
        // order; other requests leave the list alone, so an empty list means that nothing was
        // confirmed.
        service.setRequestObserver([this](const StoreService::Request &r) {
            if (r.code() == 610 || r.code() == 611)
                fontsAtConfirmation.append(int(engine().allContainers().size()));
        });
    }
    // The restriction is static and would otherwise stay in force for the tests after the one that
    // set it.
    ~StoreDownloads() override { StoreDownloadObject::setImportRestriction({}); }

    // Runs the download to its end.
    void run(StoreDownloadObject &download)
    {
        bool ended = false;
        // Connected before the start, so that a download which ends at once is noticed as well.
        QObject::connect(&download, &StoreDownloadObject::finished, [&] { ended = true; });
        download.startDownload();
        // A failing ASSERT leaves only this helper, not the test that called it; the test goes on
        // with its own checks.
        ASSERT_TRUE(turnEventLoopUntil([&] { return ended; }));
        // The archive and its private folder are gone once the download has ended.
        EXPECT_FALSE(download.archivePath().isEmpty());
        // Looks for the folder and not just for the archive, which covers both: the folder can't
        // be gone while the archive is still in it.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(download.archivePath()).absolutePath()));
        // A confirmation, when one is sent, arrives soon after.
        if (download.downloadConfirmed())
            ASSERT_TRUE(turnEventLoopUntil([&] { return !fontsAtConfirmation.isEmpty(); }));
        else
            turnEventLoopUntil([] { return false; }, 200);
    }
};

// The store receives oid as data[orderid] and mnr as data[materialnr].
QVariantMap fontInfos() { return {{"name", "Arvo Regular"}, {"oid", "77"}, {"mnr", "11"}}; }

} // namespace

TEST_F(StoreDownloads, ABoughtFontArrivesInTheLibraryAndOnlyThenIsConfirmed)
{
    // A zip entry here is a path, its content and a link target. The target is empty for a plain
    // file; a link has a target and no content.
    service.setAnswer(600, zipBytes({{"Family/Test-Regular.ttf", fixtureBytes("TypariumTest-Regular.ttf"), {}}}));
    StoreDownloadObject download(fontInfos(), StoreDownloadObject::FontDownload);
    QStringList statuses;
    QList<int> heights;
    QObject::connect(&download, &StoreDownloadObject::statusChanged, [&](const QString &s) { statuses.append(s); });
    QObject::connect(&download, &StoreDownloadObject::rowHeightChanged, [&] { heights.append(download.rowHeight()); });
    run(download);
    // Taller while it runs (its progress bar shows), 12 points less once idle.
    EXPECT_EQ(heights, (QList<int>{64, 52}));

    EXPECT_FALSE(download.downloadFailed()) << download.errorMessage().toStdString();
    EXPECT_TRUE(download.downloadFinished());
    EXPECT_EQ(engine().allContainers().size(), 1);
    // The folder takes its name from the "name" in the infos and not from the "Family" directory
    // inside the archive.
    EXPECT_EQ(download.infos().value("folder").toString(), storeFolder() + "/Arvo Regular");
    EXPECT_TRUE(statuses.contains("Expanding...") && statuses.contains("Importing..."));
    // At the end the status shows the size of the unpacked font, not that of the zip that was
    // transferred.
    EXPECT_EQ(download.statusText(), sizeStringForBytes(fixtureBytes("TypariumTest-Regular.ttf").size()));
    // Asked for over the secure address, then confirmed once, with the font already in.
    const auto asked = service.requestsWithCode(600);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].field("data[orderid]"), QStringLiteral("77"));
    EXPECT_EQ(asked[0].field("data[materialnr]"), QStringLiteral("11"));
    const auto confirmed = service.requestsWithCode(610);
    ASSERT_EQ(confirmed.size(), 1);
    EXPECT_EQ(confirmed[0].field("data[materialnr]"), QStringLiteral("11"));
    // One entry means one confirmation, and its value 1 means that the font was in the library by
    // then. A confirmation sent before the import would give 0.
    EXPECT_EQ(fontsAtConfirmation, QList<int>{1});
    EXPECT_TRUE(prompt.alerts.isEmpty()) << prompt.alerts.join(", ").toStdString();
}

TEST_F(StoreDownloads, AWholeOrderIsConfirmedAsAnOrder)
{
    service.setAnswer(601, zipBytes({{"Sans.otf", fixtureBytes("TypariumSans-Bold.otf"), {}}}));
    // An order has no mnr: it is asked for with code 601 and confirmed with 611, by its order
    // number alone.
    StoreDownloadObject download({{"name", "Order No. 77"}, {"oid", "77"}}, StoreDownloadObject::OrderDownload);
    run(download);
    EXPECT_FALSE(download.downloadFailed()) << download.errorMessage().toStdString();
    // value(0) gives a default request when the list is empty, so a confirmation that never came
    // fails the comparison and does not crash the test.
    EXPECT_EQ(service.requestsWithCode(611).value(0).field("data[orderid]"), QStringLiteral("77"));
    EXPECT_TRUE(service.requestsWithCode(610).isEmpty());
    EXPECT_EQ(fontsAtConfirmation, QList<int>{1});
}

TEST_F(StoreDownloads, BrokenOrHostileDownloadsAreNeverConfirmedAndTheUserIsTold)
{
    const QByteArray font = fixtureBytes("TypariumTest-Regular.ttf");
    // A sound archive, so that in the cases using it the failure can only come from the transfer.
    const QByteArray good = zipBytes({{"Family/Test-Regular.ttf", font, {}}});
    const struct
    {
        const char *name;
        QByteArray archive;
        StoreService::Failure failure;
    } cases[] = {
        {"cut off halfway", good + QByteArray(200000, 'x'), StoreService::Failure::HangUpHalfway},
        {"error status", good, StoreService::Failure::ErrorPage},
        {"error page as the archive", good, StoreService::Failure::HtmlPage},
        {"traversal", zipBytes({{"Family/Good.ttf", font, {}}, {"../../escaped.ttf", font, {}}}),
         StoreService::Failure::None},
        {"link out", zipBytes({{"Family/Good.ttf", font, {}}, {"Family/passwd", {}, "../../../../etc/passwd"}}),
         StoreService::Failure::None},
        {"link chain", [] {
             QFile found(QString::fromStdString(
                 TestPaths::sourceFixture("fuzz/findings/store-download-symlink-chain-escape.zip")));
             return found.open(QIODevice::ReadOnly) ? found.readAll() : QByteArray();
         }(),
         StoreService::Failure::None},
        {"bomb", zipBytes({{"Family/Good.ttf", font, {}}, {"Family/zeros.ttf", QByteArray(80 * 1024 * 1024, '\0'), {}}}),
         StoreService::Failure::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Answer and failure are both set in each round; a case with Failure::None thereby also
        // clears the failure of the case before.
        service.setAnswer(600, c.archive);
        service.setFailure(600, c.failure);
        // Emptied so that the comparison below means one alert for this very case.
        prompt.alerts.clear();
        StoreDownloadObject download(fontInfos(), StoreDownloadObject::FontDownload);
        run(download);
        EXPECT_TRUE(download.downloadFailed());
        EXPECT_EQ(download.statusText(), QStringLiteral("Error"));
        EXPECT_FALSE(download.errorMessage().isEmpty());
        EXPECT_EQ(prompt.alerts, QStringList{"Error"});
        EXPECT_FALSE(download.downloadConfirmed());
        // Several archives hold a good font next to the bad entry. That font must not stay behind
        // either: one bad entry discards the whole download.
        EXPECT_TRUE(storeFolderEntries().isEmpty()) << storeFolderEntries().join(", ").toStdString();
    }
    // Gives a late confirmation of the last case the time to arrive before the requests are
    // counted.
    turnEventLoopUntil([] { return false; }, 300);
    EXPECT_TRUE(service.requestsWithCode(610).isEmpty());
    EXPECT_TRUE(engine().allContainers().isEmpty());
    // Unpacked in "Typarium/Font Downloads/Arvo Regular", the entry "../../escaped.ttf" would land
    // in "Typarium". Counted from "Font Downloads" it would land in the home directory, which the
    // next line covers.
    EXPECT_FALSE(QFileInfo::exists(Paths::homeDirectory() + "/Typarium/escaped.ttf"));
    EXPECT_FALSE(QFileInfo::exists(Paths::homeDirectory() + "/escaped.ttf"));
    EXPECT_FALSE(QFileInfo::exists(Paths::homeDirectory() + "/.config/autostart/planted.desktop"));
}

TEST_F(StoreDownloads, AStoreSuppliedNameStaysInsideThePrivateFolder)
{
    service.setAnswer(600, zipBytes({{"Test-Regular.ttf", fixtureBytes("TypariumTest-Regular.ttf"), {}}}));
    // Only the last part of the name is used: "../../../.config/evil" becomes the folder "evil"
    // below the store folder.
    StoreDownloadObject download({{"name", "../../../.config/evil"}, {"oid", "1"}, {"mnr", "2"}},
                                 StoreDownloadObject::FontDownload);
    run(download);
    EXPECT_FALSE(download.downloadFailed()) << download.errorMessage().toStdString();
    EXPECT_EQ(download.infos().value("folder").toString(), storeFolder() + "/evil");
    EXPECT_FALSE(QFileInfo::exists(Paths::homeDirectory() + "/.config/evil"));
}

TEST_F(StoreDownloads, WhenTheServerForbidsImportingTheFontsAreOnlyUnpacked)
{
    // The callback decides about importing: returning true forbids it.
    StoreDownloadObject::setImportRestriction([] { return true; });
    prompt.answer({1}); // "Don't Reveal"
    service.setAnswer(600, zipBytes({{"Test-Regular.ttf", fixtureBytes("TypariumTest-Regular.ttf"), {}}}));
    StoreDownloadObject download(fontInfos(), StoreDownloadObject::FontDownload);
    run(download);
    EXPECT_FALSE(download.downloadFailed());
    // The user gets a warning and not an error, and the download still counts as successful.
    EXPECT_EQ(prompt.alerts, QStringList{"Warning:"});
    EXPECT_TRUE(engine().allContainers().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(storeFolder() + "/Arvo Regular/Test-Regular.ttf"));
    // The confirmation is sent although the library is empty: where importing is forbidden,
    // unpacked fonts are enough for it.
    EXPECT_EQ(fontsAtConfirmation, QList<int>{0});
}

TEST_F(StoreDownloads, InvoicesAreWrittenUnderTheirPlainName)
{
    // The file name comes from the Content-Description header. Its directory part is dropped, so
    // "../../x/Invoice 7.pdf" is written as "Invoice 7.pdf".
    service.setPathAnswer("/invoices/7", {"%PDF-1.4 invoice", 200, {{"Content-Description", "../../x/Invoice 7.pdf"}}});
    service.setPathAnswer("/invoices/8", {"%PDF-1.4 invoice", 200, {}});
    const QString base = service.url().replace("/typarium/", "/invoices/");
    StoreDownloadObject invoice({{"name", "Invoice 7"}, {"url", base + "7"}}, StoreDownloadObject::Invoice);
    run(invoice);
    const QString written = storeFolder() + "/Invoices/Invoice 7.pdf";
    EXPECT_EQ(invoice.infos().value("path").toString(), written);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "%PDF-1.4 invoice");

    // The reply has status 200 and a body but no header to name the file, and this counts as a
    // failure even though the infos contain a name.
    StoreDownloadObject nameless({{"name", "Invoice 8"}, {"url", base + "8"}}, StoreDownloadObject::Invoice);
    run(nameless);
    EXPECT_TRUE(nameless.downloadFailed());
    // One alert for both downloads together, so the first invoice raised none.
    EXPECT_EQ(prompt.alerts, QStringList{"Error"});
    // Invoices are not confirmed.
    EXPECT_TRUE(fontsAtConfirmation.isEmpty());
}

TEST(StoreDownloadStatus, TheStatusLineShowsSizesAndSpeed)
{
    EXPECT_EQ(StoreDownloadObject::statusLine(0, 0, 0), QStringLiteral("Generating..."));
    // The arguments are the bytes received, the bytes expected and the bytes per second. A
    // megabyte is 1,000,000 bytes here, so 3000000 reads "3.0 MB". An expected size of 0 means
    // unknown and shows as "?".
    EXPECT_EQ(StoreDownloadObject::statusLine(3000000, 10000000, 1000000),
              QStringLiteral("3.0 MB of 10.0 MB - 1.0 MB/sec"));
    EXPECT_EQ(StoreDownloadObject::statusLine(3000000, 0, 1000000), QStringLiteral("3.0 MB of ? - 1.0 MB/sec"));
    // Everything up to the last slash or backslash is cut, leading dots are dropped and a tab
    // becomes an underscore. Of ".." nothing remains, so callers have to expect an empty name.
    const struct { const char *in; const char *out; } names[] = {
        {"Arvo Regular", "Arvo Regular"}, {"../../x/Invoice 7.pdf", "Invoice 7.pdf"}, {"..", ""},
        {".hidden", "hidden"}, {"a\\b", "b"}, {"", ""}, {"tab\there", "tab_here"},
    };
    for (const auto &n : names)
        EXPECT_EQ(StoreDownloadObject::safeFileName(n.in), QString::fromUtf8(n.out)) << n.in;
}

TEST(StoreDownloadStatus, StoppingAWaitingDownloadEndsItAsCancelled)
{
    // Never started, so the test needs no store: stopping has to work while the download is still
    // waiting in the queue.
    StoreDownloadObject download(fontInfos(), StoreDownloadObject::FontDownload);
    download.switchToIdleMode();
    EXPECT_TRUE(download.downloadPending());
    EXPECT_EQ(download.statusText(), QStringLiteral("Waiting..."));
    int told = 0;
    QObject::connect(&download, &StoreDownloadObject::finished, [&] { ++told; });
    download.stopDownload();
    EXPECT_EQ(download.statusText(), QStringLiteral("Cancelled"));
    // A cancelled download counts as finished too, so downloadFinished() alone does not mean that
    // the files arrived.
    EXPECT_TRUE(download.downloadCancelled() && download.downloadFinished());
    EXPECT_EQ(told, 1);
}

TEST(StoreDownloadList, RowsStackByTheirHeight)
{
    StoreDownloadViewController list;
    QList<int> inserted, removed;
    QObject::connect(&list, &StoreDownloadViewController::itemInserted, [&](int i) { inserted.append(i); });
    QObject::connect(&list, &StoreDownloadViewController::itemRemoved, [&](int i) { removed.append(i); });
    StoreDownloadObject *a = list.addItemWithInfos({{"name", "a"}});
    StoreDownloadObject *b = list.addItemWithInfos({{"name", "b"}});
    // Without an index a row is appended; index 0 puts it in front. That gives the order c, a, b
    // and the insertion indexes 0, 1, 0.
    StoreDownloadObject *c = list.addItemWithInfos({{"name", "c"}}, 0);
    EXPECT_EQ(list.items(), (QList<StoreDownloadObject *>{c, a, b}));
    EXPECT_EQ(inserted, (QList<int>{0, 1, 0}));
    // The origin of a row is the sum of the heights above it, here two idle rows.
    EXPECT_EQ(list.originForViewAtIndex(2), 2 * StoreDownloadObject::kIdleRowHeight);

    // A queued row that is stopped ends idle: the rows below keep their places.
    int layouts = 0;
    QObject::connect(&list, &StoreDownloadViewController::layoutChanged, [&] { ++layouts; });
    c->switchToIdleMode();
    c->stopDownload();
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(list.originForViewAtIndex(1), StoreDownloadObject::kIdleRowHeight);

    list.removeAllItems();
    EXPECT_TRUE(list.items().isEmpty());
    // Rows are removed from the front, and each removal moves the rest up, so the index is 0 three
    // times. A view that follows the signals has to apply them one by one.
    EXPECT_EQ(removed, (QList<int>{0, 0, 0}));
}

} // namespace storedownload_test
