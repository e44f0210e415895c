// A store that does what no store should: sends the sign-in to another server, sells archives
// that climb out of their folder or explode, answers with error pages, silence, endless or
// enormous replies, and prices that cannot be right. The application says so, keeps running
// and loses nothing.
#include "../activation/scriptedprompt.h"
#include "../peers/store/storecatalogue.h"
#include "../store_client/storetestsupport.h"
#include "storepaths.h"

#include "activation/fontcontroller.h"
#include "additions/keychainstores.h"
#include "shell/widgets/widgetprompt.h"
#include "store/storecontroller.h"
#include "store/storedownload.h"
#include "store/storedownloadscontroller.h"
#include "store/storesignincontroller.h"
#include "store/widgets/storecommands.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/widgets/storewindow.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <zlib.h>

namespace storehostile_test {

namespace {

using namespace StorePaths;

struct CraftedEntry
{
    QByteArray name;
    QByteArray data;
    quint64 declaredSize; // what the archive says the entry unpacks to
};

void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xff)).append(char(v >> 8));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

// A zip archive written field by field, its entries stored and each declaring the size it
// is given: a bomb that needs no gigabytes to describe itself.
QByteArray craftedZip(const QList<CraftedEntry> &entries)
{
    QByteArray out, directory;
    for (const CraftedEntry &entry : entries) {
        const quint32 offset = quint32(out.size());
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()),
                                          uInt(entry.data.size())));
        const quint32 declared = quint32(qMin<quint64>(entry.declaredSize, 0xfffffffeu));
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, 0); // stored
        put32(out, 0);
        put32(out, crc);
        put32(out, quint32(entry.data.size()));
        put32(out, declared);
        put16(out, quint16(entry.name.size()));
        put16(out, 0);
        out += entry.name + entry.data;
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, quint32(entry.data.size()));
        put32(directory, declared);
        put16(directory, quint16(entry.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0100644u << 16);
        put32(directory, offset);
        directory += entry.name;
    }
    const quint32 at = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

// The application's own message boxes, answered with their first button as the user would;
// each one's text is kept with whether it was made on the main thread.
struct MessageBoxes
{
    WidgetPrompt prompt;
    QTimer timer;
    QStringList texts;
    bool allOnMainThread = true;

    MessageBoxes()
    {
        Prompt::setCurrent(&prompt);
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(window);
                if (!box || !box->isVisible() || box->property("answered").toBool())
                    continue;
                box->setProperty("answered", true);
                allOnMainThread = allOnMainThread && box->thread() == QCoreApplication::instance()->thread();
                texts.append(box->text() + QStringLiteral(": ") + box->informativeText());
                if (QAbstractButton *first = box->buttons().value(0))
                    first->click();
            }
        });
        timer.start();
    }
    ~MessageBoxes() { Prompt::setCurrent(nullptr); }
};

QStringList filesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}

} // namespace

// The sign-in is redirected to a second server: it is not followed, the user is told why, and
// the second server receives nothing. A page descriptor, which carries no secret, may still
// come from there; a signed-in search (it carries the key) is refused the same way.
TEST(StoreHostile, ASignInSentElsewhereReachesNoOtherServer)
{
    StoreService service;
    StoreService other(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(other.isListening());
    StoreResources resources(service.url());
    InMemoryKeychainStore keychain;
    Keychain::setStore(&keychain);
    UserDefaults::standardUserDefaults().removeObjectForKey(StoreSignInController::emailPreference());
    service.setRedirect(2, QUrl(other.url()), 307);
    other.setReply(2, {{"status", StoreService::status(0)}, {"login", QVariantMap{{"key", "STOLEN"}}}});
    const QUrl home(other.url() + QStringLiteral("home.html"));
    service.setPathAnswer("/typarium/website", {"", 302, {{"Location", (other.url() + "website").toUtf8()}}});
    other.setPathAnswer("/typarium/website", {StorePlist::xml(QVariantMap{{"page", home.toString()}})});
    other.setPathAnswer("/typarium/home.html", {"<html><body>Other</body></html>", 200, {{"Content-Type", "text/html"}}});

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        if (StoreSignInController::sharedController().signedIn())
            StoreSignInController::sharedController().signOff();
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeSignInOrOut:"))->trigger();
        ASSERT_TRUE(waitFor([] { return signInSheet() != nullptr; }));
        activate(signInSheet());
        type(kEmail);
        press(Qt::Key_Tab);
        type(kPassword);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return prompt.alerts.contains(QStringLiteral("Sign in failed")); }));
        const ScriptedPrompt::Asked failed = prompt.askedAlerts().last();
        EXPECT_TRUE(failed.message.contains(QStringLiteral("127.0.0.2"))) << failed.message.toStdString();
        EXPECT_TRUE(failed.message.contains(QStringLiteral("nothing was sent there")));
        EXPECT_FALSE(StoreSignInController::sharedController().signedIn());
        EXPECT_TRUE(CoreController::sharedController().storeSignInKey().isEmpty());
        EXPECT_EQ(service.requestsWithCode(2).size(), 1);
        QTest::qWait(300);
        EXPECT_TRUE(other.requests().isEmpty());

        // The start page's descriptor carries no secret: its redirect is followed.
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        EXPECT_TRUE(waitFor([&] { return StoreController::sharedController().mainPageURL() == home; }))
            << [&] {
                   QStringList seen;
                   for (const StoreService::Request &r : service.requests())
                       seen << QString::fromLatin1(r.method + " " + r.path) + QString::number(r.code());
                   seen << "|";
                   for (const StoreService::Request &r : other.requests())
                       seen << QString::fromLatin1(r.method + " " + r.path);
                   return seen.join(' ').toStdString();
               }();
        for (const StoreService::Request &request : other.requests())
            EXPECT_EQ(request.method, QByteArray("GET")) << request.path.toStdString();

        // Signed in for real, a search carries the key: sent elsewhere, it is refused too.
        service.setFailure(2, StoreService::Failure::None);
        service.setReply(2, {{"status", StoreService::status(0)}, {"login", QVariantMap{{"key", "K3Y"}}}});
        main.validateAll();
        main.actionNamed(QStringLiteral("storeSignInOrOut:"))->trigger();
        ASSERT_TRUE(waitFor([] { return signInSheet() != nullptr; }));
        activate(signInSheet());
        type(kEmail);
        press(Qt::Key_Tab);
        type(kPassword);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([] { return StoreSignInController::sharedController().signedIn(); }));
        service.setRedirect(100, QUrl(other.url()), 308);
        StoreController::sharedController().startSearchForFontWithFamilyName(QStringLiteral("Aurelia"));
        ASSERT_TRUE(waitFor([&] { return prompt.alerts.contains(QStringLiteral("Store Unavailable")); }));
        EXPECT_EQ(service.requestsWithCode(100).size(), 1);
        QTest::qWait(300);
        for (const StoreService::Request &request : other.requests()) {
            EXPECT_EQ(request.method, QByteArray("GET")) << request.path.toStdString();
            EXPECT_FALSE(request.body.contains("K3Y"));
        }
        StoreSignInController::sharedController().signOff();
    });
    Keychain::setStore(nullptr);
}

// A sign-in sent on to the same host over plain HTTP, or to another port of it, is refused
// too; the message names what differs, not the store's own host.
TEST(StoreHostile, ARefusedRedirectNamesWhatDiffers)
{
    StoreService service;
    StoreService otherPort;
    ASSERT_TRUE(otherPort.isListening());
    StoreResources resources(service.url());
    InMemoryKeychainStore keychain;
    Keychain::setStore(&keychain);
    UserDefaults::standardUserDefaults().removeObjectForKey(StoreSignInController::emailPreference());
    const QString plain = QStringLiteral("http://127.0.0.1:%1/typarium/").arg(service.serverPort());
    const struct
    {
        QString target;
        QString named;
    } cases[] = {
        {plain, QStringLiteral("(https \u2192 http)")},
        {otherPort.url(), QStringLiteral("(another port, %1)").arg(otherPort.serverPort())},
    };

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        for (const auto &c : cases) {
            SCOPED_TRACE(c.target.toStdString());
            service.setRedirect(2, QUrl(c.target), 307);
            const int before = int(prompt.alerts.count(QStringLiteral("Sign in failed")));
            activate(&main);
            main.validateAll();
            main.actionNamed(QStringLiteral("storeSignInOrOut:"))->trigger();
            ASSERT_TRUE(waitFor([] { return signInSheet() != nullptr; }));
            activate(signInSheet());
            press(Qt::Key_A, Qt::ControlModifier);
            type(kEmail);
            press(Qt::Key_Tab);
            type(kPassword);
            press(Qt::Key_Return);
            ASSERT_TRUE(waitFor([&] { return prompt.alerts.count(QStringLiteral("Sign in failed")) == before + 1; }));
            const QString message = prompt.askedAlerts().last().message;
            EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("(127.0.0.1)"))) << message.toStdString();
            EXPECT_FALSE(StoreSignInController::sharedController().signedIn());
            if (StoreSignInSheet *sheet = signInSheet())
                sheet->close();
        }
        QTest::qWait(300);
        EXPECT_TRUE(otherPort.requests().isEmpty());
    });
    Keychain::setStore(nullptr);
}

// Archives that climb out of their folder, hold links out of it, name a file twice or explode
// are refused, each with its reason, while a good download beside them lands in the library.
// The questions are the application's own message boxes, all made on the main thread;
// Typarium keeps running, and the folder of store downloads holds only the good one: no
// staging folder, nothing outside.
TEST(StoreHostile, RefusedDownloadsLeaveTypariumRunningAndTheFolderUntouched)
{
    StoreService service;
    StoreResources resources(service.url());
    InMemoryKeychainStore keychain;
    Keychain::setStore(&keychain);
    const QString downloadsFolder = QDir::homePath() + QStringLiteral("/Hostile Downloads");
    QDir(downloadsFolder).removeRecursively();
    UserDefaults::standardUserDefaults().setString(downloadsFolder, QStringLiteral("storeFontFolder"));
    const QByteArray font = fixtureBytes("TypariumTest-Regular.ttf");
    constexpr quint64 kGiB = 1024ull * 1024 * 1024;
    const QByteArray innerBomb = craftedZip({{"inner/huge.ttf", "x", kGiB}});
    const QMap<QString, QByteArray> archives{
        {"81", zipBytes({{"../climbed.ttf", font, {}}})},
        {"82", zipBytes({{"Fonts/ok.ttf", font, {}}, {"Fonts/out", {}, "../../.."}})},
        {"83", craftedZip({{"a.ttf", "a", kGiB}, {"b.ttf", "b", kGiB}, {"c.ttf", "c", kGiB}, {"d.ttf", "d", kGiB}})},
        {"84", craftedZip({{"nested.zip", innerBomb, quint64(innerBomb.size())}, {"t.ttf", font, quint64(font.size())}})},
        {"85", zipBytes({{"Order 85/Test-Regular.ttf", font, {}}})},
        {"86", zipBytes({{"Family/Dup.ttf", font, {}}, {"Family/Dup.ttf", font, {}}})},
    };
    QVariantList orders;
    for (auto it = archives.cbegin(); it != archives.cend(); ++it)
        orders.append(QVariantMap{{"id", it.key()}, {"renr", "R-" + it.key()}, {"paid", true},
                                  {"orderdate", "1700000000"},
                                  {"articles", QVariantList{QVariantMap{{"name", "Font " + it.key()},
                                                                        {"materialnr", it.key()}, {"format", "TT"},
                                                                        {"licensecount", "1"}}}}});
    service.setReply(2, {{"status", StoreService::status(0)}, {"login", QVariantMap{{"key", "K3Y"}}}});
    service.setReply(4, {{"status", StoreService::status(0)}, {"order", orders}});
    service.setRequestObserver([&](const StoreService::Request &request) {
        if (request.code() == 601)
            service.setAnswer(601, archives.value(request.field("data[orderid]")));
    });

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        MessageBoxes boxes;
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeOrderHistoryShow:"))->trigger();
        ASSERT_TRUE(waitFor([] { return signInSheet() != nullptr; }));
        activate(signInSheet());
        type(kEmail);
        press(Qt::Key_Tab);
        type(kPassword);
        press(Qt::Key_Return);
        StoreOrderHistoryWindow *history = nullptr;
        ASSERT_TRUE(waitFor([&] {
            history = StoreCommands::orderHistoryWindow();
            return history && history->isVisible() && history->orderList()->model()->rowCount() == 6;
        }));
        QTreeView *list = history->orderList();
        list->setFocus();
        list->selectAll();
        ASSERT_TRUE(history->downloadButton()->isEnabled());
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(history->downloadButton(), Qt::LeftButton);
        StoreDownloadViewController &downloads = StoreDownloadsController::sharedController().downloads();
        ASSERT_TRUE(waitFor([&] {
            return downloads.items().size() == 6
                   && std::all_of(downloads.items().cbegin(), downloads.items().cend(),
                                  [](StoreDownloadObject *d) { return d->downloadFinished(); });
        }));
        RunningApp::waitForEngine();
        // The bombs were refused from what they declare: nothing was inflated to find out.
        EXPECT_LT(clock.elapsed(), 15000);

        int failed = 0;
        for (StoreDownloadObject *download : downloads.items())
            failed += download->downloadFailed();
        EXPECT_EQ(failed, 5);
        const QString refusals = boxes.texts.join(QLatin1Char('\n'));
        EXPECT_TRUE(refusals.contains(QStringLiteral("lies outside its folder"))) << refusals.toStdString();
        EXPECT_TRUE(refusals.contains(QStringLiteral("leads outside its folder"))) << refusals.toStdString();
        EXPECT_GE(refusals.count(QStringLiteral("far more data")), 2) << refusals.toStdString();
        EXPECT_TRUE(refusals.contains(QStringLiteral("the archive holds \"Family/Dup.ttf\" twice")))
            << refusals.toStdString();
        EXPECT_TRUE(boxes.allOnMainThread);
        // Only the good download is there, imported; nothing climbed out, no staging is left.
        EXPECT_EQ(filesBelow(downloadsFolder),
                  QStringList({"Order No. 85", "Order No. 85/Order 85", "Order No. 85/Order 85/Test-Regular.ttf"}));
        EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + QStringLiteral("/climbed.ttf")));
        bool imported = false;
        for (const FontContainerPtr &container : FontController::sharedController().allContainers())
            imported = imported || container->path().startsWith(downloadsFolder + QStringLiteral("/Order No. 85/"));
        EXPECT_TRUE(imported);
        // Refused downloads are not confirmed to the store; the good one is.
        EXPECT_TRUE(waitFor([&] { return service.requestsWithCode(611).size() == 1; }));
        QTest::qWait(100);
        const auto confirmed = service.requestsWithCode(611);
        EXPECT_EQ(confirmed.size(), 1);
        EXPECT_EQ(confirmed.value(0).field("data[orderid]"), QStringLiteral("85"));
        // Typarium answers still.
        main.validateAll();
        EXPECT_TRUE(main.isVisible());
        StoreSignInController::sharedController().signOff();
    });
    Keychain::setStore(nullptr);
}

// Replies that fail: an error page of a proxy, silence, a reply that trickles on without end
// and one far too large. Each search ends within the time-outs with the store's unavailable
// message, and the window answers again.
TEST(StoreHostile, AStoreThatDoesNotAnswerProperlyIsReportedUnavailable)
{
    StoreService service;
    StoreResources resources(service.url());
    StoreCatalogue::serve(service);
    // The same time-outs the product has, made short the way a user could.
    UserDefaults::standardUserDefaults().setInteger(1, QStringLiteral("storeRequestTimeout"));
    const StoreService::Failure failures[] = {StoreService::Failure::BadGateway, StoreService::Failure::Hold,
                                              StoreService::Failure::Trickle, StoreService::Failure::Huge};

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        StoreWindow *store = nullptr;
        ASSERT_TRUE(waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); }));
        main.validateAll();
        main.actionNamed(QStringLiteral("storeGoSearch:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return focused() == store->searchField(); }));
        int index = 0;
        for (const StoreService::Failure failure : failures) {
            SCOPED_TRACE(index);
            service.setFailure(100, failure);
            const int before = int(prompt.alerts.count(QStringLiteral("Store Unavailable")));
            store->searchField()->setFocus();
            press(Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("aurelia"));
            press(Qt::Key_Return);
            QElapsedTimer clock;
            clock.start();
            ASSERT_TRUE(waitFor([&] { return prompt.alerts.count(QStringLiteral("Store Unavailable")) == before + 1; }));
            EXPECT_LT(clock.elapsed(), 8000);
            EXPECT_TRUE(waitFor([&] { return !StoreController::sharedController().requestRunning(); }));
            EXPECT_TRUE(store->searchButton()->isEnabled());
            ++index;
        }
        // The huge reply was refused from its announced length, not read.
        EXPECT_LT(service.bytesStreamed(), 64LL * 1024 * 1024);
        // The store answers again: so does the search.
        service.setFailure(100, StoreService::Failure::None);
        store->searchField()->setFocus();
        press(Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return familiesShown(store->resultList()).size() == 1; }));
    });
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("storeRequestTimeout"));
}

// Prices that cannot be right (negative, absurdly long, not a number) and a licence count below
// one: those weights are not offered, the user is told how many were left out, and the
// others show their prices.
TEST(StoreHostile, PricesThatCannotBeRightAreLeftOutAndTheUserIsTold)
{
    StoreService service;
    StoreResources resources(service.url());
    const auto weight = [](const QString &name, const QString &number, const QString &price,
                           const QString &count = QStringLiteral("1")) {
        QVariantMap w = StoreCatalogue::weight(name, number, "OT", price, number);
        QVariantList materials = w.value("materials").toList();
        QVariantMap material = materials.value(0).toMap();
        material.insert("licensecount", count);
        w.insert("materials", QVariantList{material});
        return w;
    };
    const QVariantMap family = StoreCatalogue::family(
        "700", "Odd Prices", "Velmo Type",
        {weight("Odd Fair", "7001", "12.50"), weight("Odd Negative", "7002", "-10.00"),
         weight("Odd Endless", "7003", QString(300, u'9')), weight("Odd Nan", "7004", "nan"),
         weight("Odd None", "7005", "9.00", "-3")});
    // Every status of this store names its currency and a VAT factor that is no number.
    const QVariantMap status = StoreService::status(0, {{"currency", "EUR"}, {"vatfactor", "nan"}});
    service.setReply(0, {{"status", status}});
    service.setReply(100, {{"status", status}, {"families", QVariantList{family}}});

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        StoreWindow *store = nullptr;
        ASSERT_TRUE(waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); }));
        main.validateAll();
        main.actionNamed(QStringLiteral("storeGoSearch:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return focused() == store->searchField(); }));
        type(QStringLiteral("odd"));
        press(Qt::Key_Return);
        QTreeView *results = store->resultList();
        ASSERT_TRUE(waitFor([&] { return familiesShown(results).size() == 1; })) << [&] {
            QStringList seen;
            for (const StoreService::Request &r : service.requests())
                seen << QString::fromLatin1(r.method + " " + r.path) + QString::number(r.code());
            return (seen.join(' ') + " | " + prompt.alerts.join(',')).toStdString();
        }();
        ASSERT_TRUE(waitFor([&] { return prompt.alerts.contains(QStringLiteral("Fonts Left Out")); }));
        EXPECT_TRUE(prompt.askedAlerts().last().message.contains(QStringLiteral("4 font")));
        auto *model = static_cast<StoreResultModel *>(results->model());
        const QModelIndexList weights = model->rowsUnder(model->index(0, 0));
        ASSERT_EQ(weights.size(), 1);
        EXPECT_EQ(weights.first().data().toString(), QStringLiteral("Odd Fair"));
        EXPECT_EQ(weights.first().siblingAtColumn(StoreResultModel::Price).data().toString(),
                  QStringLiteral("12.50 EUR"));
        // A VAT factor that is no number adds none.
        EXPECT_EQ(weights.first().siblingAtColumn(StoreResultModel::PriceWithVat).data().toString(),
                  QStringLiteral("12.50 EUR"));
    });
}

} // namespace storehostile_test
