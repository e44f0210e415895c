#include "commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_set>

namespace privhelper {

using safefs::Entry;
using safefs::Fd;

namespace {

// Caps what is read of a package list or the user's desktop setting.
constexpr size_t kMaxListFileBytes = 64 * 1024 * 1024;
constexpr size_t kMaxSettingsBytes = 64 * 1024;
constexpr int kMaxBackupNumber = 1000;

void complain(const std::string &what, const std::string &path)
{
    std::fprintf(stderr, "typarium-privhelper: %s: %s: %s\n", what.c_str(), path.c_str(),
                 std::strerror(errno));
}

bool readSmallFileAt(int dirFd, const std::string &name, size_t limit, std::string *contents)
{
    Fd file(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!file.valid() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)
        || size_t(st.st_size) > limit)
        return false;
    contents->clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        contents->append(buffer, size_t(got));
        if (contents->size() > limit)
            return false;
    }
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// Every path below the system font folder that a package installed or diverted to.
bool packageOwnedFontPaths(const Config &config, std::unordered_set<std::string> *owned)
{
    const std::string prefix = config.logicalSystemFontFolder + "/";
    Fd dpkg = safefs::openDirectoryNoFollow(config.dpkgFolder);
    Fd info = dpkg.valid() ? safefs::openDirectoryAt(dpkg.get(), "info") : Fd();
    if (!info.valid())
        return false;
    std::vector<std::string> names;
    if (!safefs::listDirectory(info.get(), &names))
        return false;
    bool readAll = true;
    for (const std::string &name : names) {
        if (name.size() < 6 || name.compare(name.size() - 5, 5, ".list") != 0)
            continue;
        std::string text;
        if (!readSmallFileAt(info.get(), name, kMaxListFileBytes, &text)) {
            readAll = false;
            continue;
        }
        for (const std::string &line : lines(text)) {
            if (line.compare(0, prefix.size(), prefix) == 0)
                owned->insert(line);
        }
    }
    // Diversions come in threes: the original, where it was diverted to, the package.
    std::string diversions;
    if (readSmallFileAt(dpkg.get(), "diversions", kMaxListFileBytes, &diversions)) {
        const std::vector<std::string> all = lines(diversions);
        for (size_t i = 1; i < all.size(); i += 3) {
            if (all[i].compare(0, prefix.size(), prefix) == 0)
                owned->insert(all[i]);
        }
    }
    // A list that could not be read might own anything: clean nothing of the system folder.
    return readAll;
}

// Files fontconfig and the X server generate in font folders: never fonts of their own.
bool isGeneratedName(const std::string &name)
{
    static const char *const names[] = {".uuid", "fonts.dir", "fonts.scale", "encodings.dir",
                                        "fonts.alias", ".DS_Store"};
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char *generated) { return name == generated; });
}

std::string timeText(const char *format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

bool lessIgnoringCase(const std::string &a, const std::string &b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower((unsigned char)x) < std::tolower((unsigned char)y);
    });
}

// The user's desktop, relative to the home folder, as the XDG user-dirs file gives it.
std::string desktopRelativePath(int homeFd)
{
    Fd config = safefs::openDirectoryAt(homeFd, ".config");
    std::string text;
    if (config.valid() && readSmallFileAt(config.get(), "user-dirs.dirs", kMaxSettingsBytes, &text)) {
        for (const std::string &line : lines(text)) {
            static const std::string key = "XDG_DESKTOP_DIR=\"$HOME";
            if (line.compare(0, key.size(), key) != 0 || line.back() != '"')
                continue;
            std::string rest = line.substr(key.size(), line.size() - key.size() - 1);
            if (rest.empty())
                return std::string();
            if (rest[0] == '/')
                return rest.substr(1);
        }
    }
    return "Desktop";
}

struct Source
{
    std::string folder;
    std::string destination; // folder name in the backup
    bool onlyUnowned = false;
    Fd fd;
    // The same folder as the invoking user reaches it: what is copied is read through it.
    Fd userFd;
    std::vector<Entry> entries;
};

// The backup folder, new, on the user's desktop (or in the home folder without one).
// Runs as the user.
Fd makeBackupFolder(const Config &config, const safefs::User &user, const std::string &date,
                    std::string *path)
{
    const std::string home = config.homeOverride.empty() ? user.home : config.homeOverride;
    Fd homeFd(open(home.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!homeFd.valid()) {
        complain("cannot open the home folder", home);
        return Fd();
    }
    std::string relative = desktopRelativePath(homeFd.get());
    Fd desktop = safefs::openDirectoryAt(homeFd.get(), relative);
    if (!desktop.valid()) {
        relative.clear();
        desktop = std::move(homeFd);
    }
    const std::string base = "FontsRemovedFromSystem " + date;
    for (int number = 1; number <= kMaxBackupNumber; ++number) {
        const std::string name = number == 1 ? base : base + " " + std::to_string(number);
        if (mkdirat(desktop.get(), name.c_str(), 0755) == 0) {
            *path = home + (relative.empty() ? "" : "/" + relative) + "/" + name;
            return safefs::openDirectoryAt(desktop.get(), name);
        }
        if (errno != EEXIST)
            break;
    }
    complain("cannot make the backup folder", home + "/" + relative + "/" + base);
    return Fd();
}

int cleanSystemFontFolders(const Config &config, const safefs::User &user)
{
    Source sources[2];
    sources[0] = {config.systemFontFolder, "System", true, Fd(), Fd(), {}};
    sources[1] = {config.localFontFolder, "All Users", false, Fd(), Fd(), {}};
    std::unordered_set<std::string> owned;
    const bool ownershipKnown = packageOwnedFontPaths(config, &owned);
    if (!ownershipKnown)
        std::fprintf(stderr, "typarium-privhelper: the package database cannot be read; "
                             "the system font folder is left alone\n");
    // Everything in the home folder happens as the user, so it belongs to the user and no
    // link the user planted there can point root anywhere.
    safefs::UserSwitch identity(user);
    auto becomeUser = [&] { return identity.toUser(); };
    auto becomeRoot = [&] { return identity.toRoot(); };
    size_t total = 0;
    // Entries that stay although they are to go: the command then says so in its status.
    size_t left = 0;
    for (Source &source : sources) {
        if (source.onlyUnowned && !ownershipKnown)
            continue;
        source.fd = safefs::openDirectoryNoFollow(source.folder);
        if (!source.fd.valid()) {
            // A link in its place leads elsewhere and is not followed: nothing of it is left
            // in the font folder. A folder that cannot be read may hold fonts.
            const int reason = errno;
            if (reason != ENOENT)
                complain("cannot open", source.folder);
            if (reason != ENOENT && reason != ELOOP && reason != ENOTDIR)
                ++left;
            continue;
        }
        std::vector<Entry> candidates;
        std::vector<safefs::NotWalked> notWalked;
        std::vector<Entry> listed = safefs::walkFiles(source.fd.get(), isGeneratedName, &notWalked);
        // What the walk could not look into may hold fonts: they stay, and the status says so.
        for (const safefs::NotWalked &folder : notWalked) {
            std::fprintf(stderr, "typarium-privhelper: %s, left: %s%s%s\n",
                         folder.reason == safefs::NotWalked::TooDeep ? "folders too deep to clean"
                                                                     : "cannot be read",
                         source.folder.c_str(), folder.relativePath.empty() ? "" : "/",
                         folder.relativePath.c_str());
            ++left;
        }
        for (Entry &entry : listed) {
            const std::string logical = config.logicalSystemFontFolder + "/" + entry.relativePath;
            if (source.onlyUnowned && owned.count(logical))
                continue;
            // A file others may not read stays, so that its bytes never reach a copy that
            // others may read.
            if (!entry.isLink && !(entry.mode & S_IROTH)) {
                std::fprintf(stderr, "typarium-privhelper: not readable by all, left: %s/%s\n",
                             source.folder.c_str(), entry.relativePath.c_str());
                ++left;
                continue;
            }
            candidates.push_back(std::move(entry));
        }
        // Nor does anything the user could not have found and read, as a file readable by all
        // in a folder closed to the user: the user opens each folder and file, the kernel checks.
        if (!becomeUser())
            return NotPermitted;
        source.userFd = safefs::openReachableDirectoryNoFollow(source.folder);
        std::vector<bool> readable;
        for (const Entry &entry : candidates)
            readable.push_back(source.userFd.valid() && safefs::canReadEntry(source.userFd.get(), entry));
        if (!becomeRoot())
            return NotPermitted;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (readable[i]) {
                source.entries.push_back(std::move(candidates[i]));
                continue;
            }
            std::fprintf(stderr, "typarium-privhelper: not readable by %s, left: %s/%s\n",
                         user.name.c_str(), source.folder.c_str(), candidates[i].relativePath.c_str());
            ++left;
        }
        total += source.entries.size();
    }
    if (total == 0)
        return left == 0 ? Ok : RemoveFailed;

    const std::string date = timeText("%Y-%m-%d");
    std::string backupPath;
    if (!becomeUser())
        return NotPermitted;
    Fd backup = makeBackupFolder(config, user, date, &backupPath);
    if (!becomeRoot())
        return NotPermitted;
    if (!backup.valid())
        return BackupFailed;

    std::string report = "Typarium - Fonts removed from the system fonts folders:\nReport from "
                         + timeText("%Y-%m-%d %H:%M") + ".\n";
    for (Source &source : sources) {
        if (source.entries.empty())
            continue;
        std::vector<std::string> reportLines;
        for (const Entry &entry : source.entries) {
            std::string folder, name;
            safefs::splitPath(source.destination + "/" + entry.relativePath, &folder, &name);
            if (!becomeUser())
                return NotPermitted;
            Fd target = safefs::makeDirectoriesAt(backup.get(), folder, 0755);
            if (!becomeRoot())
                return NotPermitted;
            if (!target.valid()
                || !safefs::copyEntryAt(source.userFd.get(), entry, target.get(), name, becomeUser,
                                        becomeRoot)) {
                complain("cannot back up", source.folder + "/" + entry.relativePath);
                return BackupFailed;
            }
            reportLines.push_back("- " + entry.relativePath + "\n");
        }
        std::sort(reportLines.begin(), reportLines.end(), lessIgnoringCase);
        report += "\n\nFonts from \"" + source.folder + "\" to \"" + source.destination + "\"\n";
        for (const std::string &line : reportLines)
            report += line;
    }
    if (!becomeUser())
        return NotPermitted;
    const bool reported = safefs::writeFileAt(backup.get(), "Report " + date + ".txt", report, 0644);
    if (!becomeRoot())
        return NotPermitted;
    if (!reported) {
        complain("cannot write the report in", backupPath);
        return BackupFailed;
    }
    std::printf("%s\n", backupPath.c_str());

    int status = left == 0 ? Ok : RemoveFailed;
    for (const Source &source : sources) {
        for (const Entry &entry : source.entries) {
            if (!safefs::unlinkEntry(source.fd.get(), entry)) {
                complain("cannot remove", source.folder + "/" + entry.relativePath);
                status = RemoveFailed;
            }
        }
    }
    return status;
}

struct CacheFile
{
    std::string path;
    long long size = -1;
};

std::vector<CacheFile> listCacheFolder(const Config &config, int *status)
{
    std::vector<CacheFile> files;
    Fd folder = safefs::openDirectoryNoFollow(config.systemCacheFolder);
    if (!folder.valid()) {
        if (errno != ENOENT) {
            complain("cannot open", config.systemCacheFolder);
            *status = UnsafePath;
        }
        return files;
    }
    std::vector<std::string> names;
    if (!safefs::listDirectory(folder.get(), &names)) {
        *status = UnsafePath;
        return files;
    }
    for (const std::string &name : names) {
        struct stat st;
        CacheFile file{config.systemCacheFolder + "/" + name, -1};
        if (fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            file.size = st.st_size;
        }
        files.push_back(file);
    }
    std::sort(files.begin(), files.end(),
              [](const CacheFile &a, const CacheFile &b) { return a.path < b.path; });
    return files;
}

int removeSystemFontCaches(const Config &config)
{
    int status = Ok;
    Fd folder = safefs::openDirectoryNoFollow(config.systemCacheFolder);
    if (folder.valid()) {
        for (const CacheFile &file : listCacheFolder(config, &status)) {
            const std::string name = file.path.substr(config.systemCacheFolder.size() + 1);
            if (unlinkat(folder.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
                complain("cannot remove", file.path);
                status = RemoveFailed;
            }
        }
    } else if (errno != ENOENT) {
        complain("cannot open", config.systemCacheFolder);
        status = UnsafePath;
    }
    // The system's caches are rebuilt whatever happened, so no program is left without them.
    if (safefs::runProgram(config.cacheTool, {"-s"}) != 0) {
        std::fprintf(stderr, "typarium-privhelper: %s failed\n", config.cacheTool.c_str());
        return status == Ok ? ToolFailed : status;
    }
    return status;
}

// The length of the UTF-8 sequence at `at` when it is a character XML may hold, else 0.
size_t xmlCharacterLength(const std::string &text, size_t at)
{
    const auto byte = [&](size_t i) { return i < text.size() ? (unsigned char)text[i] : 0u; };
    const unsigned first = byte(at);
    if (first < 0x80)
        return first >= 0x20 || first == '\t' || first == '\n' || first == '\r' ? 1 : 0;
    size_t length = 0;
    unsigned code = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2;
        code = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        code = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        code = first & 0x07;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    static const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)
        || code == 0xFFFE || code == 0xFFFF)
        return 0;
    return length;
}

// The text as XML character data. What XML cannot hold (control characters, bytes that are
// no UTF-8) becomes U+FFFD, and `exact` is cleared: the bytes then go beside it as data.
std::string xmlEscaped(const std::string &text, bool *exact = nullptr)
{
    std::string escaped;
    if (exact)
        *exact = true;
    for (size_t at = 0; at < text.size();) {
        const size_t length = xmlCharacterLength(text, at);
        if (length == 0) {
            escaped += "\xEF\xBF\xBD";
            if (exact)
                *exact = false;
            ++at;
            continue;
        }
        switch (text[at]) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        // A reader would turn a bare carriage return into a line feed.
        case '\r': escaped += "&#13;"; break;
        default: escaped.append(text, at, length);
        }
        at += length;
    }
    return escaped;
}

std::string base64(const std::string &bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned a = (unsigned char)bytes[i];
        const unsigned b = i + 1 < bytes.size() ? (unsigned char)bytes[i + 1] : 0;
        const unsigned c = i + 2 < bytes.size() ? (unsigned char)bytes[i + 2] : 0;
        const unsigned triple = (a << 16) | (b << 8) | c;
        out += alphabet[(triple >> 18) & 63];
        out += alphabet[(triple >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(triple >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[triple & 63] : '=';
    }
    return out;
}

// The list goes to standard output as an XML property list: the helper writes no file a
// caller names.
int listSystemFontCaches(const Config &config, const safefs::User &user)
{
    safefs::UserSwitch identity(user);
    if (!identity.toUser())
        return NotPermitted;
    int status = Ok;
    const std::vector<CacheFile> files = listCacheFolder(config, &status);
    if (!identity.toRoot())
        return NotPermitted;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<array>\n";
    for (const CacheFile &file : files) {
        bool exact = true;
        xml += "\t<dict>\n\t\t<key>path</key>\n\t\t<string>" + xmlEscaped(file.path, &exact)
               + "</string>\n";
        // A name XML cannot carry comes as its bytes too, so that the caller names it exactly.
        if (!exact)
            xml += "\t\t<key>pathBytes</key>\n\t\t<data>" + base64(file.path) + "</data>\n";
        if (file.size >= 0)
            xml += "\t\t<key>size</key>\n\t\t<integer>" + std::to_string(file.size)
                   + "</integer>\n";
        xml += "\t</dict>\n";
    }
    xml += "</array>\n</plist>\n";
    if (std::fwrite(xml.data(), 1, xml.size(), stdout) != xml.size() || std::fflush(stdout) != 0)
        return WriteFailed;
    return status;
}

bool isPlainName(const std::string &name)
{
    if (name.empty() || name.size() > 32 || name[0] == '-' || name[0] == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '-' || c == '.';
    });
}

int setAdminFreeMode(const Config &config, const safefs::User &user, bool on)
{
    if (!isPlainName(user.name) || config.helperPath.empty()
        || config.helperPath.find_first_of("\"\\\n\r'") != std::string::npos) {
        std::fprintf(stderr, "typarium-privhelper: no rule can be written for this user\n");
        return WriteFailed;
    }
    Fd rules = safefs::openDirectoryNoFollow(config.rulesFolder);
    if (!rules.valid()) {
        complain("cannot open", config.rulesFolder);
        return UnsafePath;
    }
    const std::string name = adminFreeRuleName(user.name);
    if (!on) {
        if (unlinkat(rules.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
            complain("cannot remove", config.rulesFolder + "/" + name);
            return WriteFailed;
        }
        return Ok;
    }
    // Granted without a password: the actions of the commands that run in this mode, each
    // bound by pkexec to its own command text. Command 100 has an action of its own that
    // the rule never names: the mode can only be changed with the password.
    std::string actions;
    for (const int command : {CleanSystemFontFolders, RemoveSystemFontCaches,
                              CleanFoldersAndCaches, ListSystemFontCaches})
        actions += std::string(actions.empty() ? "" : ", ") + "\"" + polkitActionForCommand(command)
                   + "\"";
    const std::string rule =
        "// Typarium's administrator-free mode for " + user.name + ", written by its helper.\n"
        "polkit.addRule(function(action, subject) {\n"
        "    var granted = [" + actions + "];\n"
        "    if (granted.indexOf(action.id) < 0 || subject.user != \"" + user.name + "\")\n"
        "        return polkit.Result.NOT_HANDLED;\n"
        "    if (action.lookup(\"program\") == \"" + config.helperPath + "\")\n"
        "        return polkit.Result.YES;\n"
        "    return polkit.Result.NOT_HANDLED;\n"
        "});\n";
    if (!safefs::writeFileAt(rules.get(), name, rule, 0644)) {
        complain("cannot write", config.rulesFolder + "/" + name);
        return WriteFailed;
    }
    return Ok;
}

// A command is one of the exact texts "100" to "105": the polkit actions and the rule of the
// administrator-free mode match these texts, so no other spelling of a number ("0100",
// "+100", "100 ") may reach a command.
bool parseCommand(const std::string &text, int *number)
{
    for (int command = SetAdminFreeMode; command <= ListSystemFontCaches; ++command) {
        if (text == std::to_string(command)) {
            *number = command;
            return true;
        }
    }
    return false;
}

} // namespace

std::string adminFreeRuleName(const std::string &userName)
{
    return kAdminFreeRulePrefix + userName + kAdminFreeRuleSuffix;
}

int run(const Config &config, const safefs::User &user, const std::vector<std::string> &args)
{
    int command = 0;
    if (args.empty() || !parseCommand(args[0], &command))
        return Usage;
    const size_t extra = args.size() - 1;
    switch (command) {
    case SetAdminFreeMode:
        if (extra != 1 || (args[1] != "0" && args[1] != "1"))
            return Usage;
        return setAdminFreeMode(config, user, args[1] == "1");
    case CleanSystemFontFolders:
        return extra == 0 ? cleanSystemFontFolders(config, user) : Usage;
    case RemoveSystemFontCaches:
        return extra == 0 ? removeSystemFontCaches(config) : Usage;
    case CleanFoldersAndCaches: {
        if (extra != 0)
            return Usage;
        const int cleaned = cleanSystemFontFolders(config, user);
        const int caches = removeSystemFontCaches(config);
        return cleaned != Ok ? cleaned : caches;
    }
    case RemoveApplicationFontCaches:
        // The applications whose caches these keys name do not run here.
        return Unsupported;
    case ListSystemFontCaches:
        return extra == 0 ? listSystemFontCaches(config, user) : Usage;
    default:
        return Usage;
    }
}

} // namespace privhelper
