// Writes the replies and documents that the project's own peers and writers make, for
// make_seeds.py to shape into the inputs of the fuzz targets over replies and documents:
//   typarium-replyseeds <built fixtures folder> <output folder>
// It writes into the output folder
//   server/<name>   the bytes the loopback font server sent for one request (frames and the
//                   binary that follows some), and server/session: all of them in order
//   store/<name>    the XML property list the loopback store answered to one request
//   plugin/<kind>-<name>  the reply the application wrote to a plug-in's request, <kind> the
//                   request's (font, show, activation, deactivation, check, buy)
//   psd/<name>.psd, .psb, .engine  documents with text layers, and one layer's engine data
//   idml/<name>.idml, .members  packages, and one package's manifest, fonts and two stories
//                   joined by "====" lines
#include "../../host/sourcelistfixture.h"
#include "../../indesign/idmlwriter.h"
#include "../../library/modeltestutil.h"
#include "../../peers/fontserver/adminhandlers.h"
#include "../../peers/fontserver/fontserverpeer.h"
#include "../../peers/fontserver/serverpicture.h"
#include "../../peers/store/carthandlers.h"
#include "../../peers/store/favouritehandlers.h"
#include "../../photoshop/psdwriter.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"
#include "sets/fontset.h"

#include "tpxevents.h"
#include "tpxnotifyhandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Set once by main from the second argument, before any writer runs. Names given to put are
// relative to it, and put adds the slash between the two.
std::string outputRoot;

// Names may carry folders, such as "server/login", because the parent folders are made first. A
// failure ends the whole run with status 1, so a script calling this program sees that the set of
// seeds is incomplete.
void put(const std::string &relative, const std::string &bytes)
{
    const std::string path = outputRoot + "/" + relative;
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // This one test covers a file that could not be opened too: the stream is then already in a
    // failed state and the write leaves it so.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The bytes are read in binary mode, so font data comes through unchanged. A file that cannot be
// opened reads as an empty string, with no error raised here.
std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- The font server ----------------------------------------------------------------------

// The loopback server with a studio's worth of accounts, sets, fonts, settings and licences;
// each request is answered by the handlers in turn, as the tests chain them.
class Server
{
public:
    // Fills the models first and builds the chain of handlers last. The ids are shared between the
    // models: users 7 and 8, sets 10 to 31 and font files 101 to 103 turn up again in the rights,
    // the licences and the requests of writeServerReplies, so a change to one has to be carried
    // through to the others.
    explicit Server(const std::string &fixtures)
    {
        accounts.databaseIdentifier = "DB-5EED";
        // The sets' and accounts' handlers write the text as given: it is given escaped, as a server sends it.
        accounts.serverName = "Studio &amp; Co &lt;Main&gt;";
        accounts.directoryDomains = "STUDIO;LAB";
        accounts.oldDatabaseIdentifier = "DB-OLD";
        // Each password is held as its MD5 hex digest, which is also the form the login requests
        // below send. For ada both sides use md5Hex("s3cret"), so they match; the request for a
        // wrong password sends a plain 0, which cannot.
        accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"},
                             {"bo@STUDIO", FontServerAccounts::md5Hex("pw"), "8", "3", true}};
        // Index 0 is ada, the account whose login supplies the session for the later requests, so
        // these restrictions belong to the user who asks for them.
        accounts.accounts[0].restrictionsXml
            = "<offlineUsage>3</offlineUsage><canActivate>1</canActivate><canDownload>0</canDownload>";
        accounts.securityLevels = {{"2", "<manageSourcesRight>1</manageSourcesRight>"
                                         "<manageUsersRight>0</manageUsersRight><uploadRight>1</uploadRight>"}};

        using Source = FontServerSets::Source;
        // Drafts and Titling are made before the list of sources because Studio takes them as its
        // children. The id lists tie sets to the files below: Titling holds 101 and 102, Drafts
        // holds 103, and Body holds 101 again, so one file is in two sets.
        Source drafts{12, "Drafts", 2, 1, {103}, {}, "read only"};
        Source titling{11, "Titling", 2, 2, {101, 102}, {}, "for &lt;headlines&gt; &amp; covers"};
        sets.sources = {Source{10, "Studio", 1, 2, {}, {titling, drafts}, {}}, Source{20, "Body", 2, 0, {101}, {}, {}}};
        sets.smartSources = {{30, "Bold faces", 10, {{3, 1, "Bold", 0}, {5, 2, "OpenType", 1}}},
                             {31, "Everything", 0, {}}};
        struct File
        {
            long id;
            const char *name;
            int format;
            // A list, because one file can hold several faces: TypariumPair.ttc below has a
            // Regular and a Bold under the single id 103.
            std::vector<FontServerSets::Container::Face> faces;
        };
        const File files[] = {
            {101, "TypariumTest-Regular.ttf", 3, {{"TypariumTest-Regular", "TypariumTest", "Regular", "TypariumTest Regular"}}},
            {102, "TypariumSans-Bold.otf", 4, {{"TypariumSans-Bold", "TypariumSans", "Bold", "TypariumSans Bold"}}},
            {103, "TypariumPair.ttc", 5, {{"TypariumPair-Regular", "TypariumPair", "Regular", "TypariumPair"},
                                          {"TypariumPair-Bold", "TypariumPair", "Bold", "TypariumPair Bold"}}},
        };
        // The real bytes of the fixtures are kept, not just their names, since the download
        // request asks for one of these files and the upload-known request sends the digest of the
        // first one.
        for (const File &file : files)
            sets.containers.push_back({file.id, file.name, fileBytes(fixtures + "/" + file.name), file.format, file.faces});
        sets.pendingDeletes = {"103"};
        sets.pendingIdentifiers = {"DB-OLD"};

        settings.options = {{"SERVER_NAME", "Studio"}, {"smtpServer", "mail.example"}, {"offlineDays", "14"}};
        settings.backups = {{"backup-2024-01-01", 1704067200}, {"backup-2024-02-01", 1706745600}};
        settings.schedule = {{"backupInterval", "7"}, {"backupHour", "3"}, {"keepBackups", "4"}};
        settings.serverTime = 1710000000;
        settings.usedSpace = 123456789;
        settings.freeBackupSpace = 987654321;

        using Group = FontServerSourceRights::Group;
        // The three rights tables are keyed by set id. The requests for details, groups and users
        // all ask about set 11, so that is the one filled in. Interns is nested within Designers,
        // and user 8 is a member of both.
        rights.groups[11] = {Group{1, "Designers", 2, {7, 8}, {Group{2, "Interns", 1, {8}, {}}}}};
        rights.users[11] = {{7, "ada", "Ada Velmo", "2", 2}, {8, "bo", "Bo Lind", "3", 1}};
        rights.details[11] = {{"title", "Titling"}, {"comment", "covers"}, {"creationDate", "1700000000"}};

        // Three rows, while the request for them asks for offset 0 and a page size of 2, so the
        // page asked for is smaller than the list.
        licences.rows = {"Aurelia Regular", "Brixton Sans Light", "Corvid Serif Text"};
        // The keys 953 to 955 are request codes: the same numbers are passed to ask for the
        // machines, fonts and users of the licences.
        licences.children[953] = {"<title>ada-laptop</title><machineId>M1</machineId><activationDate>1700000000</activationDate>"};
        licences.children[954] = {"<title>TypariumTest-Regular</title><containerId>101</containerId>"};
        licences.children[955] = {"<title>ada</title><userId>7</userId><realName>Ada Velmo</realName>"};

        admin.levels = {{{"securityLevelId", "1"}, {"title", "Administrator"}, {"manageUsersRight", "1"}},
                        {{"securityLevelId", "2"}, {"title", "Designer"}, {"manageUsersRight", "0"}}};
        // The name "Bo <Lind>" is given with its raw angle brackets, unlike the set titles above,
        // which are given already escaped.
        admin.users = {{{"userId", "7"}, {"shortName", "ada"}, {"realName", "Ada Velmo"}, {"securityLevelId", "2"},
                        {"email", "ada@example.org"}},
                       {{"userId", "8"}, {"shortName", "bo"}, {"realName", "Bo <Lind>"}, {"securityLevelId", "1"},
                        {"ldapUserId", "uid=bo,ou=people"}}};
        admin.groups = {{{{"groupId", "1"}, {"title", "Designers"}, {"parentGroupId", "0"}}, {"7", "8"}},
                        {{{"groupId", "2"}, {"title", "Interns"}, {"parentGroupId", "1"}}, {"8"}}};
        admin.options = {{"allowOffline", "1"}, {"maxOfflineDays", "30"}};
        admin.inherited = {{"offlineUsage", "-1"}, {"canActivate", "1"}};
        admin.loggedIn = {"7"};
        admin.ldapAuthEnabled = true;
        admin.domains = {{{"domainName", "STUDIO"}, {"ldapServer", "ldap.example"}, {"ldapConnectionStatus", "1"}}};
        admin.directoryChildren[""] = {{{"ldapGroupId", "cn=designers"}, {"title", "designers"}}};
        // Keyed by the directory group's id, which has to be the same text as the ldapGroupId in
        // the groups above and in request 1305.
        admin.directoryMembersXml["cn=designers"] = "<users><user><ldapUserId>uid=bo,ou=people</ldapUserId>"
                                                    "<shortName>bo</shortName></user></users>";
        admin.statistics = {{{"userId", "7"}, {"shortName", "ada"}, {"loginCount", "42"}, {"lastLogin", "1709990000"}}};

        // The order is the order of asking: the first handler with a non-empty answer wins, so a
        // handler placed earlier hides a later one that knows the same request.
        scripts = {admin.script(accounts), info.script(accounts), settings.script(accounts), rights.script(accounts),
                   licences.script(accounts), sets.script(accounts)};
        // The lambda captures this and reads the scripts at the time of the call. A Server
        // therefore has to stay where it was built: in a copy, the lambda would still point at the
        // first object.
        accounts.others = [this](const FontServerPeer::Request &request) {
            for (const FontServerPeer::Script &script : scripts)
                if (std::vector<FontServerPeer::Op> ops = script(request); !ops.empty())
                    return ops;
            // An empty list means that no handler in the chain knows the request. It is handed
            // back to the accounts' script, which called this.
            return std::vector<FontServerPeer::Op>{};
        };
        m_script = accounts.script();
    }

    // What the server sends for the request with this code and data; the session's id is
    // filled in.
    std::string ask(int code, const std::string &data, bool withSession = true)
    {
        // The request is built directly and handed to the script, with no socket in between. That
        // makes each reply a plain return value, and the requests run strictly in the order they
        // are written.
        FontServerPeer::Request request;
        request.code = code;
        // The request id is the request's own code as text. The session element is left out
        // altogether, not sent empty, for the requests made before there is a session.
        request.xml = "<?xml version=\"1.0\"?>\n<request><requestId>" + std::to_string(code) + "</requestId>"
                      + (withSession ? "<sessionId>" + session + "</sessionId>" : std::string()) + "<data>" + data
                      + "</data></request>";
        // The raw form is the XML followed by the separator that ends a message in the stream.
        request.raw = request.xml + FontServerPeer::separator();
        std::string sent;
        // A script can answer with several steps. Just the bytes of the Send steps are joined, so
        // a frame and the binary after it come out as one string, and steps of other kinds leave
        // no trace in the seed.
        for (const FontServerPeer::Op &op : m_script(request))
            if (op.kind == FontServerPeer::Op::Send)
                sent += op.bytes;
        return sent;
    }

    // The models are public because writeServerReplies reaches into them between requests: it
    // reads the first container's bytes, takes the database identifier and switches on
    // maintenance.
    FontServerAccounts accounts;
    FontServerSets sets;
    FontServerSettings settings;
    FontServerSourceRights rights;
    FontServerLicences licences;
    FontServerAdmin admin;
    FontServerLicenceInfo info;
    // Empty until writeServerReplies copies it from the login reply; requests that carry a session
    // have to come after that.
    std::string session;

private:
    // Both are declared after the models, so they are destroyed before the models whose data they
    // were built to serve.
    std::vector<FontServerPeer::Script> scripts;
    FontServerPeer::Script m_script;
};

// One server answers the whole sequence, so the order of requests matters: login comes before
// anything that carries a session, logout before the expired-session reply, and maintenance last.
// A new request that should be in the recorded session belongs before the stream is written.
void writeServerReplies(const std::string &fixtures)
{
    Server server(fixtures);
    std::string stream;
    // Writes the reply as a seed of its own and adds the same bytes to the stream, so
    // server/session is the exact concatenation of the replies kept, in order.
    const auto keep = [&](const std::string &name, const std::string &bytes) {
        put("server/" + name, bytes);
        stream += bytes;
    };
    keep("server-info", server.ask(3, {}, false));
    keep("directory-domains", server.ask(1322, {}, false));
    keep("login-unknown-user", server.ask(2, "<user><shortName>nobody</shortName><password>x</password></user>", false));
    keep("login-wrong-password", server.ask(2, "<user><shortName>ada</shortName><password>0</password></user>", false));
    keep("login-expired", server.ask(2, "<user><shortName>bo@STUDIO</shortName><password>"
                                            + FontServerAccounts::md5Hex("pw") + "</password></user>", false));
    // Held in a variable first because it serves twice: as a seed, and as the source of the
    // session id that the later requests carry.
    const std::string login = server.ask(2, "<user><shortName>ada</shortName><password>"
                                                + FontServerAccounts::md5Hex("s3cret") + "</password></user>", false);
    keep("login", login);
    server.session = FontServerAccounts::valueOf(login, "sessionId");
    keep("token-check", server.ask(5, {}));
    keep("restrictions", server.ask(107, {}));
    keep("security-level", server.ask(1002, "<securityLevelId>2</securityLevelId>"));
    keep("set-list", server.ask(306, {}));
    keep("container-list", server.ask(410, {}));
    keep("file-download", server.ask(701, "<file><fileName>TypariumTest-Regular.ttf</fileName></file>"));
    keep("file-download-missing", server.ask(701, "<file><fileName>gone.ttf</fileName></file>"));
    // The title has a blank on either side, so the request carries text that is not trimmed.
    keep("set-made", server.ask(300, "<title> New set </title><type>2</type><parentSourceId>10</parentSourceId>"));
    keep("set-renamed", server.ask(303, "<sourceId>20</sourceId><title>Body copy</title>"));
    keep("set-moved", server.ask(304, "<sourceId>20</sourceId><parentSourceId>10</parentSourceId>"));
    keep("set-copied", server.ask(310, "<sourceId>11</sourceId>"));
    keep("smart-set-saved", server.ask(341, "<title>Italics</title><parentSourceId>10</parentSourceId><mapObject>"
                                            "<baseCriteria>3</baseCriteria><subCriteria>1</subCriteria><ruleValue>Italic"
                                            "</ruleValue><sort>0</sort></mapObject>"));
    keep("smart-set-moved", server.ask(343, "<smartSourceId>30</smartSourceId><parentSourceId>0</parentSourceId>"));
    keep("set-fonts-added", server.ask(501, "<sourceId>12</sourceId><containers><container><containerId>101"
                                            "</containerId></container></containers>"));
    // No set here is given the id 999, so this asks for one that does not exist.
    keep("set-missing", server.ask(301, "<sourceId>999</sourceId>"));
    keep("upload-offer", server.ask(700, "<container><formatType>3</formatType><md5Hash>00</md5Hash><files><file>"
                                         "<path>/fonts/new.ttf</path><fileName>new.ttf</fileName></file></files>"
                                         "</container>"));
    // The digest is worked out from the stored bytes of container 0, TypariumTest-Regular.ttf, so
    // it names a file the server already has. The offer above sends 00 instead, which is no file's
    // digest.
    keep("upload-known", server.ask(700, "<container><md5Hash>" + FontServerAccounts::md5Hex(server.sets.containers[0].bytes)
                                         + "</md5Hash></container>"));
    keep("pending-deletes", server.ask(906, {}));
    keep("options", server.ask(1202, {}));
    keep("options-written", server.ask(1201, "<offlineDays>7</offlineDays>"));
    keep("backups", server.ask(1400, {}));
    keep("backup-schedule", server.ask(1410, {}));
    keep("set-details", server.ask(302, "<sourceId>11</sourceId>"));
    keep("set-groups", server.ask(208, "<sourceId>11</sourceId>"));
    keep("set-users", server.ask(105, "<sourceId>11</sourceId>"));
    keep("security-levels", server.ask(1004, {}));
    keep("licence-rows", server.ask(950, "<offset>0</offset><pageSize>2</pageSize>"));
    keep("licence-machines", server.ask(953, {}));
    keep("licence-fonts", server.ask(954, {}));
    keep("licence-users", server.ask(955, {}));
    keep("licence-info", server.ask(901, "<containers><container><containerId>101</containerId></container>"
                                         "</containers><licenseType>2</licenseType>"));
    keep("users", server.ask(104, {}));
    keep("user-inherited", server.ask(108, "<user><userId>7</userId></user>"));
    keep("user-made", server.ask(100, "<user><shortName>cy</shortName><realName>Cy &amp; Co</realName></user>"));
    keep("user-logged-in", server.ask(101, "<user><userId>7</userId></user>"));
    keep("groups", server.ask(207, {}));
    keep("group-made", server.ask(200, "<group><title>Guests</title><users><user><userId>7</userId></user></users>"
                                       "</group>"));
    keep("directory-settings", server.ask(1324, {}));
    keep("directory-domains-list", server.ask(1328, {}));
    keep("directory-base", server.ask(1310, {}));
    keep("directory-groups", server.ask(1302, "<baseSearchDN></baseSearchDN>"));
    keep("directory-members", server.ask(1305, "<ldapGroupId>cn=designers</ldapGroupId>"));
    keep("directory-users", server.ask(122, "<users><user><ldapUserId>uid=bo,ou=people</ldapUserId></user></users>"));
    keep("statistics", server.ask(800, {}));
    // This reply is built directly and not asked for, but it still goes through keep, so the
    // recorded session has a picture in the middle of its messages.
    keep("preview", FontServerPeer::previewReply(pngOf({120, 30}, Qt::darkBlue), server.accounts.databaseIdentifier));
    keep("logout", server.ask(4, {}));
    // The same request as set-list above, with the same session id, but sent after the logout; the
    // difference between the two seeds comes from the server's state alone.
    keep("session-expired", server.ask(306, {}));
    // Switched on last because it stays on: any request after this line is asked of a server in
    // maintenance.
    server.accounts.maintenance = true;
    keep("maintenance", server.ask(306, {}));
    // Written once the last reply has been kept. The previews below use put and not keep, so they
    // are not part of the session.
    put("server/session", stream);

    // Previews as the font server renders them: a picture, and the shapes the tests refuse.
    const std::string picture = pngOf({240, 40}, QColor(20, 40, 200));
    put("preview/picture", FontServerPeer::previewReply(picture));
    put("preview/picture-tall", FontServerPeer::previewReply(pngOf({16, 400}, Qt::black)));
    put("preview/empty", FontServerPeer::previewReply({}));
    // The length passed is 500 more than the bytes that follow: a picture of 900 bytes would go
    // with a length of 1400. A reader that trusts the length would wait for, or read, bytes that
    // are not there.
    put("preview/cut-short", FontServerPeer::previewReply(picture, "DB-1", int64_t(picture.size()) + 500));
    // The code 5555 is used by no other request here. It is sent after the logout and with
    // maintenance still on.
    put("preview/refused", server.ask(5555, {}));
}

// --- The store ----------------------------------------------------------------------------

// Posts the request's form to the loopback store and keeps the body of its answer.
class StoreClient
{
public:
    explicit StoreClient(const StoreService &service) : m_url(service.url()) {}

    // Turns the asynchronous request into a plain call: it waits in a local event loop until the
    // reply is finished, then returns the body. It either returns an answer received without a
    // network error or ends the program, so callers need no check.
    std::string post(int code, const QList<QPair<QString, QString>> &fields = {})
    {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("request"), QString::number(code));
        for (const auto &[name, value] : fields)
            form.addQueryItem(name, value);
        QNetworkRequest request{QUrl(m_url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        // The form is sent fully encoded, so brackets and commas in fields such as
        // data[materialnr] with the value 1001,2002 cannot be taken for the form's own syntax.
        QNetworkReply *reply = m_network.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Limits the wait to 30 seconds. The timer is tied to the loop, so when the reply comes
        // first and the function returns, the pending shot goes away with the loop.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray body = reply->readAll();
        // Both tests are needed. After a timeout the reply has no error set yet and is merely
        // unfinished; after a refused connection or an HTTP error it is finished and has an error.
        if (!reply->isFinished() || reply->error() != QNetworkReply::NoError) {
            std::fprintf(stderr, "the loopback store did not answer request %d: %s\n", code,
                         qPrintable(reply->errorString()));
            std::exit(1);
        }
        reply->deleteLater();
        return body.toStdString();
    }

private:
    QString m_url;
    QNetworkAccessManager m_network;
};

void writeStoreReplies()
{
    {
        // The block ends this service before the cart's service is made, so the catalogue and
        // favourites are served by one store and the cart by another that starts out fresh.
        StoreService service;
        StoreCatalogue::serve(service);
        auto book = std::make_shared<StoreFavouriteHandlers::Book>();
        StoreFavouriteHandlers::serve(service, book);
        StoreClient store(service);
        put("store/status", store.post(1));
        put("store/search", store.post(100, {{"data[search]", "Aurelia Sans"}}));
        put("store/search-nothing", store.post(100, {{"data[search]", "Nothing"}}));
        put("store/postscript-name", store.post(400, {{"data[name]", "BrixtonSansBlack"}}));
        put("store/postscript-name-unknown", store.post(400, {{"data[name]", "Missing-Bold"}}));
        put("store/browser", store.post(312));
        put("store/browser-group", store.post(313, {{"data[params]", "1"}}));
        put("store/families", store.post(202, {{"data[familyid]", "103,101"}}));
        // Comes before the request for the favourites, so that the list is asked for after two
        // materials were added. The number 9999 in the next request stands for a material the
        // catalogue does not know.
        put("store/favourite-added", store.post(21, {{"data[materialnr]", "1001,2002"}}));
        put("store/favourite-unknown", store.post(21, {{"data[materialnr]", "9999"}}));
        put("store/favourites", store.post(20));
        put("store/weight-information", store.post(211, {{"data[weightid]", "1002"}}));
        put("store/licence", store.post(16, {{"data[licenseid]", "L1"}}));
        put("store/character-maps", store.post(210));
    }
    StoreService service;
    CartStore cart(service);
    cart.addToCatalogue({"1001", "Aurelia Regular", "49.00", "Aurelia"});
    cart.addToCatalogue({"1002", "Aurelia Bold", "49.00", "Aurelia"});
    cart.addToCatalogue({"2001", "Brixton Sans Light", "39.50", "Brixton Sans", "L2"});
    // One code for each of the two card requests below, in order: 21 goes with the refused card
    // and 0 with the accepted one.
    cart.setCardCodes({21, 0});
    // The three payment requests below send exactly the same fields and differ just by their turn:
    // the first is answered as in progress, the second as refused, the third as paid. Adding or
    // removing one of them shifts the state the later ones get.
    cart.setPaymentStates({"inprogress", "refused", "paid"});
    StoreClient store(service);
    // This answer is not kept. It puts two fonts in the cart, so the next request adds 1002 to a
    // cart that already has something in it.
    store.post(11, {{"data[materialnr]", "1001,2001"}});
    put("store/cart-added", store.post(11, {{"data[materialnr]", "1002"}}));
    put("store/licence-count", store.post(17, {{"data[materialnr]", "1002"}, {"data[licensecount]", "5"}}));
    put("store/cart", store.post(10));
    put("store/voucher", store.post(14, {{"data[code]", "SPRING"}}));
    put("store/voucher-used", store.post(14, {{"data[code]", "USED"}}));
    // Asked again after the vouchers, so it can be set against store/cart, which was taken before
    // any voucher was sent.
    put("store/cart-with-voucher", store.post(10));
    put("store/terms", store.post(13));
    put("store/countries", store.post(7));
    put("store/customer", store.post(6));
    // The order has to be made before the card and payment requests. Those name it by the fixed id
    // 100, which is not read back from this reply.
    put("store/order", store.post(500));
    put("store/card-refused", store.post(501, {{"data[orderid]", "100"}}));
    put("store/card", store.post(501, {{"data[orderid]", "100"}}));
    put("store/payment-in-progress", store.post(502, {{"data[orderid]", "100"}, {"data[renr]", "R-100"}}));
    put("store/payment-refused", store.post(502, {{"data[orderid]", "100"}, {"data[renr]", "R-100"}}));
    put("store/payment", store.post(502, {{"data[orderid]", "100"}, {"data[renr]", "R-100"}}));
    put("store/orders", store.post(4));
    put("store/cart-removed", store.post(12, {{"data[materialnr]", "1001"}}));
}

// --- The application's replies to the plug-ins ---------------------------------------------

TPX::TPXFontInfoPtr record(const std::string &psName, const std::string &family = {}, const std::string &style = {},
                           const std::string &containerID = {}, int type = TpxProtocol::Font::All)
{
    // Counts across all calls, so no two records of a run share a sync id: the first gets "1", the
    // next "2". The ids in the seeds therefore depend on the order in which records are made.
    static int sync = 0;
    auto info = std::make_shared<TPX::TPXFontInfo>();
    info->font.type = type;
    info->font.psName = psName;
    info->font.familyName = family;
    info->font.styleName = style;
    info->font.syncID = std::to_string(++sync);
    info->font.containerID = containerID;
    // The font is marked as already matched to its container. For a record made without a
    // container id both fields stay empty.
    info->selectedContainerID = containerID;
    return info;
}

// The shared library comes first, then the imports and the set, and only then the requests,
// because the replies are drawn from what has been imported. The requests run against one shared
// controller, so activation precedes deactivation and the check comes last.
void writePluginReplies(const std::string &fixtures)
{
    createdSharedLibrary();
    RequestSourceList sourceList;
    // The files, with the type a host gives their fonts.
    using Font = TpxProtocol::Font;
    // The order matters: the containers are stored in the same order, and the loop below takes the
    // type of a font from files[i] for the fonts of containers[i].
    const std::pair<const char *, int> files[] = {{"TypariumTest-Regular.ttf", Font::OT_TT},
                                                  {"TypariumSans-Bold.otf", Font::OT_T1},
                                                  {"TypariumPair.ttc", Font::TT},
                                                  {"TypariumMark-Regular.ttf", Font::TT},
                                                  {"TypariumSans-Bold.pfb", Font::T1}};
    std::vector<FontContainerPtr> containers;
    for (const auto &file : files) {
        const FontContainerPtr container = importFile(QString::fromStdString(fixtures + "/" + file.first));
        // Stopping here keeps the two lists in step. Skipping a file instead would give the later
        // fonts the wrong type, and the fixed indexes 0 and 2 below would name other files.
        if (!container) {
            std::fprintf(stderr, "cannot import %s\n", file.first);
            std::exit(1);
        }
        containers.push_back(container);
    }
    // A set that holds some of them: the replies describe where each font is kept.
    sourceList.sets->addSubSet(
        FontSet::setWithTitle(QStringLiteral("Posters & <Covers>"), {containers[0], containers[2]}, nullptr));

    // The first list has just the imported fonts; the second has the same ones and three records
    // that do not match them exactly.
    TPX::TPXFontList library, everything;
    for (size_t i = 0; i < containers.size(); ++i)
        for (const FontPtr &font : containers[i]->fonts()) {
            library.push_back(record(font->psName().toStdString(), font->family().toStdString(),
                                     font->style().toStdString(), std::to_string(containers[i]->containerID()),
                                     files[i].second));
            // Adds the pointer and not a second record, so both lists share one record and its
            // sync id.
            everything.push_back(library.back());
        }
    // Three ways to miss: a font that was never imported, an imported PostScript name asked for as
    // Type 1 although its file is listed as OT_TT, and the same name in lower case with another
    // style.
    everything.push_back(record("Missing-Regular", "Missing", "Regular"));
    everything.push_back(record("TypariumTest-Regular", {}, {}, {}, Font::T1));
    everything.push_back(record("typariumtest-regular", "TypariumTest", "Bold"));

    FontController &engine = FontController::sharedController();
    // The request text has to be built before it is read. An event is used again with a new font
    // list, and building it anew on each call is what brings its text up to date.
    const auto answer = [&](const std::string &name, TPX::TPXEvent &event) {
        event.build();
        put("plugin/" + name, engine.handleRequestFromPlugin(QString::fromStdString(event.requestText)).toStdString());
    };
    TPX::TPXFontRequestEvent fonts;
    fonts.fontList = everything;
    answer("font-library-and-missing", fonts);
    fonts.fontList = {library[0]};
    answer("font-one", fonts);
    // The page-layout host asks for fonts of the same type only.
    TPX::setHostIdentity({"InDn", "TPID"});
    fonts.fontList = everything;
    answer("font-layout-host", fonts);
    // The host identity is global state, not part of the event. It is cleared here so that the
    // requests after this one are not made as the page-layout host.
    TPX::setHostIdentity({});
    // One record has a type and no family, the other a family and style with the default type, so
    // the request for missing fonts carries both forms.
    fonts.fontList = {record("Missing-Bold", {}, {}, {}, Font::OT_T1), record("Missing-Italic", "Missing", "Italic")};
    answer("font-missing", fonts);

    TPX::TPXFontInfoEvent show;
    show.fontList = library;
    answer("show-library", show);
    show.fontList = {record("Missing-Regular")};
    answer("show-missing", show);

    TPX::TPXFontBuyEvent buy;
    buy.fontList = {record("Missing-Regular")};
    answer("buy-missing", buy);

    TPX::TPXFontActivateEvent activate;
    activate.fontList = {library[0], library[1]};
    answer("activation-library", activate);
    // The container id 9999 is made up and not taken from an import, so the request names a
    // container as well as a font that is not there.
    activate.fontList = {record("Missing-Regular", {}, {}, "9999")};
    answer("activation-missing", activate);
    // Lets the engine finish the activation before the deactivation is asked for, so that the next
    // reply does not depend on timing.
    waitForEngine();

    // Sends text written by hand, without an event to build it, and stores the answer the same way
    // as above.
    const auto request = [&](const std::string &name, const std::string &text) {
        put("plugin/" + name, engine.handleRequestFromPlugin(QString::fromStdString(text)).toStdString());
    };
    // Names the container of the first file, the one whose font was activated through library[0],
    // so there is something to deactivate.
    request("deactivation-library", "<cmd>deactivationRequest</cmd>\n<font>\n<containerID>"
                                        + std::to_string(containers[0]->containerID()) + "</containerID>\n</font>\n</cmd>\n");
    waitForEngine();
    request("check", "<cmd>deactivationCheckRequest</cmd>\n</cmd>\n");
}

// --- Photoshop documents ------------------------------------------------------------------

void writeDocuments()
{
    namespace W = PsdWriter;
    W::Document poster;
    // The numbers are one font index for each run of text. In the headline 0, 1, 0 means
    // TypariumSans-Bold, TypariumTest-Regular, then TypariumSans-Bold again. The caption's 1, 0
    // never reaches index 2, so Unused-Face is listed but used by no run.
    poster.layers = {W::textLayer("Headline", {"TypariumSans-Bold", "TypariumTest-Regular"}, {0, 1, 0}),
                     W::Layer{},
                     W::textLayer("Body (copy)", {"TypariumTest-Regular"}),
                     W::textLayer("Caption", {"Missing-Italic", "TypariumPair-Bold", "Unused-Face"}, {1, 0})};
    // The lengths are given explicitly because the pieces contain zero bytes, at which a plain
    // literal would end. It is one resource: signature, id and empty name in 8 bytes, a big-endian
    // size of 0x10, then the 16 bytes of data it announces, 28 in all.
    poster.imageResources = std::string("8BIM\x03\xED\0\0", 8) + std::string("\0\0\0\x10", 4) + std::string(16, '\0');
    put("psd/poster.psd", W::write(poster));

    W::Document names;
    W::Layer encoded;
    encoded.name = "Caf\xC3\xA9";
    // Four font names in different forms, each used by one run. In the second, U+010A is stored as
    // the bytes 01 0A, so its low byte looks like a line feed, and the brackets and backslash are
    // characters that delimit or escape strings in engine data. The third starts with the UTF-8
    // byte order mark, the fourth is plain ASCII.
    encoded.blocks.push_back({"TySh", W::typeToolBlock(W::engineData({W::utf16be(u"Caf\u00e9Sans-Bold"),
                                                                      W::utf16be(u"A\u010A(b)\\"),
                                                                      "\xEF\xBB\xBF" "Mark-Bold", "Plain-Italic"},
                                                                     {0, 1, 2, 3}))});
    names.layers = {encoded, W::textLayer("", {"Empty-Name"})};
    // In this format a negative layer count stands for its absolute value, so the two layers here
    // are counted as -2 and a reader has to drop the sign.
    names.negativeCount = true;
    put("psd/names.psd", W::write(names));

    W::Document large;
    // Version 2 is the large document format, in which several lengths take 8 bytes where version
    // 1 uses 4.
    large.version = 2;
    large.layers = {W::textLayer("big", {"Large-Regular", "Large-Bold"})};
    // Put in front of the text block, so a reader has to step over it correctly to find the fonts.
    // Lr16 is one of the keys whose length takes 8 bytes in a large document; reading 4 would lose
    // the place of every block after it.
    large.layers[0].blocks.insert(large.layers[0].blocks.begin(), W::Block{"Lr16", "16-bit"});
    large.layers.push_back(W::Layer{});
    large.layers.back().noExtraData = true;
    put("psd/large.psb", W::write(large));

    // Engine data on its own, with no document around it. The runs use the second font, the first,
    // then the second again.
    put("psd/layer.engine", W::engineData({W::ascii16("TypariumSans-Bold"), W::ascii16("TypariumTest-Regular")},
                                          {1, 0, 1}));
    put("psd/layer-without-runs.engine", W::engineData({W::ascii16("Lost")}, {0}, false, true));

    // Page-layout packages as the tests write them.
    const QString folder = QString::fromStdString(outputRoot + "/idml");
    // The packages are written by writeIdml straight to a path and not through put, so their
    // folder has to be made here.
    QDir().mkpath(folder);
    // The stories name fonts by family and style, and the list maps those to PostScript names.
    // "Unlisted Face" is in a story but not in the list. The texts include markup characters, an
    // emoji that takes two UTF-16 units, and an empty run.
    writeIdml(folder + "/poster.idml",
              {{"Minion Pro", "Regular", "MinionPro-Regular"}, {"Minion Pro", "Bold", "MinionPro-Bold", "TrueType"},
               {"Here Sans", "Regular", "HereSans-Regular"}, {"Arvo", "Italic", "Arvo-Italic", "OpenTypeTT"},
               {"Bexley", "Regular", "Bexley-Regular", "Type1"}},
              {{{"Minion Pro", "Bold", "Hello"}, {"Unlisted Face", "Regular", "<&>"}},
               {{"Here Sans", "Regular", QStringLiteral("caf\u00e9 \U0001F600")}, {"Arvo", "Italic", "tail"}},
               {{"Bexley", "Regular", QString()}}},
              {"KozMinComposite"});
    writeIdml(folder + "/one-story.idml", {{"Arvo", "Regular", "Arvo-Regular"}}, {{{"Arvo", "Regular", "x"}}});

    // The members the fuzz target packs itself: manifest, fonts and two stories.
    const QByteArray designmap = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
                                 "xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\">"
                                 "<idPkg:Fonts src=\"Resources/Fonts.xml\"/><idPkg:Story src=\"Stories/Story_a.xml\"/>"
                                 "<idPkg:Story src=\"Stories/Story_b.xml\"/></Document>\n";
    // The order is fixed: manifest, fonts, then the stories in the order the manifest names them,
    // with a separator line between each two, so four parts and three separators. The second story
    // uses two families that the font list does not have.
    const QByteArray members = designmap + "====\n"
                               + idmlFontsXml({{"Arvo", "Regular", "Arvo-Regular"},
                                               {"Arvo", "Bold", "Arvo-Bold", "TrueType"},
                                               {"Zeta", "Italic", "Zeta-Italic", "OpenTypeCID"}},
                                              {"Mixed"})
                               + "====\n"
                               + idmlStoryXml({{"Arvo", "Bold", "Heading"}, {"Zeta", "Italic", "Body text"}})
                               + "====\n" + idmlStoryXml({{"Unlisted Sans", "Regular", "x"}, {"Bexley", "Regular", ""}});
    put("idml/members.members", members.toStdString());
}

} // namespace

int main(int argc, char **argv)
{
    // A wrong call returns 2, while a seed that cannot be made ends the run with 1, so a script
    // can tell the two apart.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <built fixtures folder> <output folder>\n", argv[0]);
        return 2;
    }
    const std::string fixtures = argv[1];
    outputRoot = argv[2];
    // Made before the application object and, as locals are destroyed in reverse order, still
    // there until after it is gone.
    ScopedTestHome home;
    // Needed before the writers run: the store client's network requests, timer and event loop all
    // depend on an application object.
    QCoreApplication app(argc, argv);
    writeServerReplies(fixtures);
    writeStoreReplies();
    writePluginReplies(fixtures);
    writeDocuments();
    return 0;
}
