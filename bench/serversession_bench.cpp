// Logging in to a font server twice: the first login downloads every font file into the
// local copies, the second, to the unchanged server, finds them all there. The second must do
// no work that grows with the files' bytes. The loopback server serves Debian's fonts from
// /usr/share/fonts (cycled under distinct names up to 2,000 files) with their real sizes and
// MD5s. Prints time and bytes read (/proc/self/io rchar and read_bytes) of both logins and
// the ratios (target: second login at most 0.1x the first).
#include "benchclock.h"
#include "privatehome.h"

#include "../tests/peers/fontserver/fontserverpeer.h"

#include "library/fontcontainer.h"
#include "library/prompt.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// rchar counts bytes passed through read calls, including those served from the page cache;
// read_bytes counts what was really fetched from storage. A warm cache therefore lowers the second
// but not the first.
struct IoCounters
{
    long long rchar = 0;
    long long readBytes = 0;
};

// Each line is a name with its colon and a number, so the stream is read in pairs. If the file
// cannot be opened, both counters stay 0.
IoCounters ioNow()
{
    IoCounters counters;
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            counters.rchar = value;
        else if (key == "read_bytes:")
            counters.readBytes = value;
    }
    return counters;
}

struct Measure
{
    double seconds = 0;
    IoCounters io;
};

template<class Work>
Measure measure(Work work)
{
    // The counters are taken outside the timed span: before the clock starts and after it has been
    // read.
    const IoCounters before = ioNow();
    const auto start = std::chrono::steady_clock::now();
    work();
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const IoCounters after = ioNow();
    m.io = {after.rchar - before.rchar, after.readBytes - before.readBytes};
    return m;
}

using Bench::debianFonts;

// Returns the whole file in memory, or an empty string if it cannot be read.
std::string bytesOf(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Stands in for a dialog: it prints the alert and returns 0 at once, so a login never waits for a
// person.
class NoPrompt : public Prompt
{
public:
    int alert(const QString &title, const QString &message, const QStringList &, Style) override
    {
        std::fprintf(stderr, "alert: %s: %s\n", qPrintable(title), qPrintable(message));
        return 0;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    usePrivateHome(home.path());
    QCoreApplication app(argc, argv);
    NoPrompt prompt;
    Prompt::setCurrent(&prompt);

    const std::vector<std::filesystem::path> fonts = debianFonts();
    if (fonts.empty()) {
        std::fprintf(stderr, "error: no fonts in /usr/share/fonts\n");
        return 1;
    }
    const int files = 2000;

    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-BENCH-SESSION";
    // The account keeps a digest of the password, while logIn below types the plain text.
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    accounts.accounts[0].restrictionsXml
        = "<offlineUsage>-1</offlineUsage><enableFontDownloadOnLogin>-1</enableFontDownloadOnLogin>";

    // The server's files, read and hashed once before the clock starts, as a server knows them.
    std::map<std::string, std::string> served; // file name -> bytes
    std::string containerList = "<containers>";
    std::vector<long> ids;
    long long totalBytes = 0;
    std::map<std::string, std::string> byPath;
    for (int i = 0; i < files; ++i) {
        const std::filesystem::path &font = fonts[size_t(i) % fonts.size()];
        // Filled on first use, so a font that is cycled through several names is read from disk
        // once. An empty entry means not read yet. The reference stays valid because a std::map
        // does not move its elements on insertion.
        std::string &bytes = byPath[font.string()];
        if (bytes.empty())
            bytes = bytesOf(font);
        const long id = 10000 + i;
        // The index makes the name unique: with 300 fonts, files 1 and 301 have the same bytes but
        // different names. The name is also the key under which a download request finds them.
        const std::string name = std::to_string(i) + "-" + font.filename().string();
        std::string extension = font.extension().string();
        // Lower-cased so that .OTF and .otf get the same format number.
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        const int format = extension == ".otf" ? 3 : 5;
        // Size and digest come from the very bytes that are served later, so a client comparing a
        // copy with its record finds them equal.
        containerList += "<container><containerId>" + std::to_string(id) + "</containerId><formatType>"
                         + std::to_string(format) + "</formatType><files><file><containerId>"
                         + std::to_string(id) + "</containerId><fileName>" + name + "</fileName><fileSize>"
                         + std::to_string(bytes.size()) + "</fileSize><md5Hash>"
                         + FontServerAccounts::md5Hex(bytes) + "</md5Hash></file></files></container>";
        served[name] = bytes;
        ids.push_back(id);
        // Counts every served file, repeats included, and so exceeds the size of the distinct
        // fonts once the corpus is cycled.
        totalBytes += (long long)bytes.size();
    }
    containerList += "</containers>";
    std::string setList = "<sources><source><sourceId>30</sourceId><title>Studio</title><comment></comment>"
                          "<type>2</type><readOrWriteType>1</readOrWriteType><containers>";
    for (long id : ids)
        setList += "<container><containerId>" + std::to_string(id) + "</containerId></container>";
    setList += "</containers></source></sources><smartSources></smartSources>";

    // Atomic because the peer is set to concurrent below, so several requests may raise it at
    // once.
    std::atomic<int> downloads{0};
    // The handler holds references to the local variables above. They are declared before the peer
    // and so destroyed after it. The served map is only read from here on, which needs no lock.
    accounts.others = [&](const FontServerPeer::Request &request) -> std::vector<FontServerPeer::Op> {
        using Op = FontServerPeer::Op;
        if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
            return {};
        switch (request.code) {
        case 306: return {Op::send(accounts.reply(1, setList))};
        case 410: return {Op::send(accounts.reply(1, containerList))};
        case 701: {
            const auto found = served.find(FontServerPeer::requestedFileName(request.xml));
            // A name that is not served gets an error reply and leaves the counter alone, so
            // downloads counts only requests answered with a file.
            if (found == served.end())
                return {Op::send(accounts.reply(0, {}, 404, "No such file"))};
            ++downloads;
            return {Op::send(FontServerPeer::fileDownloadReply(found->second, accounts.databaseIdentifier))};
        }
        default: return {};
        }
    };
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    QString error;
    if (!VLServerSessions::shared().connectTo(QStringLiteral("127.0.0.1"), peer.port(), &error, false)) {
        std::fprintf(stderr, "error: cannot connect to the loopback server: %s\n", qPrintable(error));
        return 1;
    }
    VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(
        QString::fromStdString(accounts.databaseIdentifier));
    if (!session) {
        std::fprintf(stderr, "error: no session for the loopback server\n");
        return 1;
    }
    // Both logins run exactly these steps. The results are checked directly after login() returns,
    // so the downloads have to be finished by then.
    const auto logIn = [&] {
        session->setUser(QStringLiteral("ada"));
        session->setTypedPassword(QStringLiteral("s3cret"));
        session->setLoginOptions(false, false);
        session->login();
    };
    // Counts the containers that exist and have their font file; null entries are left out.
    const auto fullContainers = [&] {
        int full = 0;
        for (const auto &container : session->controller()->containerController().containers())
            full += container && !container->isNotDownloadedFromServer();
        return full;
    };

    const Measure first = measure(logIn);
    // Without this check a login that failed or fetched only part of the files would look fast and
    // spoil the ratio.
    if (!session->isLoggedIn() || downloads != files || fullContainers() != files) {
        std::fprintf(stderr, "error: first login: logged in %d, %d of %d files downloaded, %d fonts\n",
                     int(session->isLoggedIn()), int(downloads), files, fullContainers());
        return 1;
    }
    session->logout();
    // The user logs in again later: the copies were written long before.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const Measure second = measure(logIn);
    // The counter is not reset between the logins, so a total still equal to files means that the
    // second one downloaded nothing.
    if (!session->isLoggedIn() || downloads != files || fullContainers() != files) {
        std::fprintf(stderr, "error: second login: logged in %d, %d downloads, %d fonts\n",
                     int(session->isLoggedIn()), int(downloads), fullContainers());
        return 1;
    }
    session->logout();
    // The session pointer is not used after this. The peer is still running while the sessions are
    // removed.
    VLServerSessions::shared().removeAll();
    // Cleared while the local prompt still exists, so that no pointer to it remains after main
    // returns.
    Prompt::setCurrent(nullptr);

    const auto mb = [](long long bytes) { return double(bytes) / 1e6; };
    std::printf("%d font files (%zu distinct from /usr/share/fonts), %.1f MB\n", files,
                byPath.size(), mb(totalBytes));
    std::printf("%-14s %10s %12s %14s\n", "login", "ms", "rchar MB", "read_bytes MB");
    std::printf("%-14s %10.1f %12.2f %14.2f\n", "first", first.seconds * 1e3, mb(first.io.rchar),
                mb(first.io.readBytes));
    std::printf("%-14s %10.1f %12.2f %14.2f\n", "second", second.seconds * 1e3, mb(second.io.rchar),
                mb(second.io.readBytes));
    // A divisor of 0 gives 0 instead of a division by zero. This happens for read_bytes when the
    // first login was served wholly from the page cache, so a printed 0.000 may mean that there
    // was nothing to compare.
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("second / first: time %.3f, rchar %.3f, read_bytes %.3f (target <= 0.1)\n",
                ratio(second.seconds, first.seconds), ratio(double(second.io.rchar), double(first.io.rchar)),
                ratio(double(second.io.readBytes), double(first.io.readBytes)));
    return 0;
}
