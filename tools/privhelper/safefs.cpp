/*
 * Opens, lists, copies, removes and writes files relative to open folder descriptors, going down
 * one path component at a time and following no links. walkFiles records an entry's path, device
 * and inode; canReadEntry, copyEntryAt and unlinkEntry later find it again through reopenEntry,
 * which refuses it if something else now has that name. Failure comes back as false or an invalid
 * Fd, and an Fd closes its descriptor when it goes. UserSwitch changes the effective identity of
 * the whole process, so whatever runs between toUser and toRoot has only the user's rights.
 * runProgram starts a tool with a fixed environment and waits for it.
 */
#include "safefs.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>

namespace safefs {

namespace {

// Deep enough for any font folder; stops a planted chain of folders from exhausting us.
constexpr int kMaxDepth = 32;
// Opening with these flags needs read permission on the folder, and fails when the last component
// is a link.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A folder only looked up through: search permission is all it needs.
constexpr int kSearchFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Empty and "." parts are dropped, so "/usr//share/./fonts/" gives usr, share, fonts, and "/"
// gives nothing. ".." is kept on purpose: the callers look for it and refuse the path.
std::vector<std::string> components(const std::string &path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        const std::string part =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// write may take only part of the data, so the loop goes on from where it stopped until nothing is
// left.
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Depth counts from 0 at the root: a folder at depth 32 is still listed, one at 33 is reported as
// TooDeep. Each level keeps its own descriptor open while its subfolders are walked. A name that
// skipName accepts is left out with everything below it and is not reported in notWalked.
void walkInto(int dirFd, const std::string &prefix, int depth,
              const std::function<bool(const std::string &)> &skipName,
              std::vector<Entry> *entries, std::vector<NotWalked> *notWalked)
{
    if (depth > kMaxDepth) {
        notWalked->push_back({prefix, NotWalked::TooDeep});
        return;
    }
    std::vector<std::string> names;
    if (!listDirectory(dirFd, &names)) {
        notWalked->push_back({prefix, NotWalked::Unreadable});
        return;
    }
    std::vector<std::pair<std::string, struct stat>> folders;
    for (const std::string &name : names) {
        if (skipName(name))
            continue;
        struct stat st;
        const std::string path = prefix.empty() ? name : prefix + "/" + name;
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            notWalked->push_back({path, NotWalked::Unreadable});
            continue;
        }
        // Links are recorded as entries and never entered, even when they point to a folder.
        // Sockets, pipes and devices are neither recorded nor reported.
        if (S_ISDIR(st.st_mode))
            folders.emplace_back(name, st);
        else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
            entries->push_back({path, st.st_dev, st.st_ino, S_ISLNK(st.st_mode), st.st_mode});
    }
    for (const auto &[name, listed] : folders) {
        const std::string path = prefix.empty() ? name : prefix + "/" + name;
        Fd sub(openat(dirFd, name.c_str(), kDirFlags));
        struct stat opened;
        if (!sub.valid() || fstat(sub.get(), &opened) != 0 || opened.st_dev != listed.st_dev
            || opened.st_ino != listed.st_ino) {
            // Closed to us, or swapped since it was listed.
            notWalked->push_back({path, NotWalked::Unreadable});
            continue;
        }
        walkInto(sub.get(), path, depth + 1, skipName, entries, notWalked);
    }
}

// The entry's folder, opened, and its name; the entry must still be what was listed.
bool reopenEntry(int rootFd, const Entry &entry, Fd *folder, std::string *name)
{
    // For "a/b/c.ttf" the folder is "a/b" and the name "c.ttf"; for a plain "c.ttf" the folder is
    // empty and the root itself is used.
    std::string folderPath;
    splitPath(entry.relativePath, &folderPath, name);
    *folder = openDirectoryAt(rootFd, folderPath);
    if (!folder->valid())
        return false;
    struct stat st;
    if (fstatat(folder->get(), name->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // An inode number can be used again after a file is deleted, so the kind, link or not, must
    // match as well.
    if (st.st_dev != entry.device || st.st_ino != entry.inode
        || bool(S_ISLNK(st.st_mode)) != entry.isLink) {
        errno = ESTALE;
        return false;
    }
    return true;
}

// The entry's file, opened for reading, when it is still the one that was listed.
Fd openListedFile(int rootFd, const Entry &entry)
{
    Fd folder;
    std::string name;
    if (!reopenEntry(rootFd, entry, &folder, &name))
        return Fd();
    // O_NONBLOCK keeps the open from waiting forever if a pipe has taken the file's place.
    Fd file(openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    // The name could change hands between the check in reopenEntry and the open, so the opened
    // file itself is compared again.
    if (!file.valid() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)
        || st.st_dev != entry.device || st.st_ino != entry.inode) {
        errno = errno ? errno : ESTALE;
        return Fd();
    }
    return file;
}

} // namespace

// Opens each component in turn without following links, making missing ones when asked.
static Fd descend(int dirFd, const std::string &relativePath, bool create, mode_t mode);

Fd::~Fd()
{
    if (m_fd >= 0)
        close(m_fd);
}

Fd &Fd::operator=(Fd &&other) noexcept
{
    // Without this test, assigning an Fd to itself would close the descriptor and then keep its
    // number.
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int Fd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

Fd openDirectoryNoFollow(const std::string &absolutePath)
{
    if (absolutePath.empty() || absolutePath[0] != '/') {
        errno = EINVAL;
        return Fd();
    }
    Fd root(open("/", kDirFlags));
    if (!root.valid())
        return Fd();
    return openDirectoryAt(root.get(), absolutePath);
}

// Parent folders need only search permission here, unlike in openDirectoryNoFollow, which needs
// read permission on each one. For "/home/u/fonts", home and u are opened with kSearchFlags and
// fonts with kDirFlags, so the result can be listed.
Fd openReachableDirectoryNoFollow(const std::string &absolutePath)
{
    const std::vector<std::string> parts = components(absolutePath);
    if (absolutePath.empty() || absolutePath[0] != '/'
        || std::find(parts.begin(), parts.end(), "..") != parts.end()) {
        errno = EINVAL;
        return Fd();
    }
    Fd current(open("/", parts.empty() ? kDirFlags : kSearchFlags));
    // openat runs before the assignment closes the parent, so the parent is still open when its
    // child is looked up.
    for (size_t i = 0; i < parts.size() && current.valid(); ++i)
        current = Fd(openat(current.get(), parts[i].c_str(), i + 1 < parts.size() ? kSearchFlags : kDirFlags));
    return current;
}

bool canReadEntry(int rootFd, const Entry &entry)
{
    // For a link only the link itself is checked; whether its target exists or can be read plays
    // no part.
    if (!entry.isLink)
        return openListedFile(rootFd, entry).valid();
    Fd folder;
    std::string name;
    return reopenEntry(rootFd, entry, &folder, &name);
}

bool listDirectory(int dirFd, std::vector<std::string> *names)
{
    // closedir closes the descriptor given to fdopendir, so a duplicate is handed over and dirFd
    // stays open for the caller. Both share one read position, so a descriptor yields its names
    // once. Names are added to the vector, which is not cleared first.
    const int listFd = dup(dirFd);
    DIR *dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            close(listFd);
        return false;
    }
    while (const dirent *item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..")
            names->push_back(name);
    }
    closedir(dir);
    return true;
}

Fd openDirectoryAt(int dirFd, const std::string &relativePath)
{
    return descend(dirFd, relativePath, false, 0);
}

static Fd descend(int dirFd, const std::string &relativePath, bool create, mode_t mode)
{
    Fd current(dup(dirFd));
    for (const std::string &part : components(relativePath)) {
        // Going up would leave the tree below dirFd, so the path is refused.
        if (part == "..") {
            errno = EINVAL;
            return Fd();
        }
        // A name that already exists is fine here: the open below still fails if it is a link or
        // not a folder. New folders get mode less the umask, existing ones keep theirs.
        if (create && mkdirat(current.get(), part.c_str(), mode) != 0 && errno != EEXIST)
            return Fd();
        Fd next(openat(current.get(), part.c_str(), kDirFlags));
        if (!next.valid())
            return Fd();
        current = std::move(next);
    }
    return current;
}

std::vector<Entry> walkFiles(int rootFd, const std::function<bool(const std::string &)> &skipName,
                             std::vector<NotWalked> *notWalked)
{
    std::vector<Entry> entries;
    std::vector<NotWalked> passedOver;
    // A caller that passes null for notWalked gets the entries without learning what was left out.
    walkInto(rootFd, std::string(), 0, skipName, &entries, notWalked ? notWalked : &passedOver);
    return entries;
}

void splitPath(const std::string &relativePath, std::string *folder, std::string *name)
{
    const size_t slash = relativePath.rfind('/');
    if (slash == std::string::npos) {
        folder->clear();
        *name = relativePath;
    } else {
        *folder = relativePath.substr(0, slash);
        *name = relativePath.substr(slash + 1);
    }
}

bool unlinkEntry(int rootFd, const Entry &entry)
{
    Fd folder;
    std::string name;
    if (!reopenEntry(rootFd, entry, &folder, &name))
        return false;
    // With flags 0 a folder is refused, and a link is removed without touching its target.
    return unlinkat(folder.get(), name.c_str(), 0) == 0;
}

bool copyEntryAt(int sourceRoot, const Entry &entry, int destinationFd, const std::string &name,
                 const std::function<bool()> &becomeUser, const std::function<bool()> &becomeRoot)
{
    // Read as the user as well: only what the user could read reaches the copy.
    if (!becomeUser())
        return false;
    bool ok = false;
    if (entry.isLink) {
        Fd folder;
        std::string sourceName;
        std::string target(PATH_MAX, '\0');
        const ssize_t length =
            reopenEntry(sourceRoot, entry, &folder, &sourceName)
                ? readlinkat(folder.get(), sourceName.c_str(), target.data(), target.size())
                : -1;
        // readlinkat cuts a long target silently and adds no terminator, so a result that fills
        // the whole buffer may be incomplete and is refused.
        if (length >= 0 && size_t(length) < target.size()) {
            target.resize(size_t(length));
            ok = symlinkat(target.c_str(), destinationFd, name.c_str()) == 0;
        }
        // becomeRoot comes first so that it runs even when the copy failed; with ok first, a
        // failure would leave the process running as the user.
        return becomeRoot() && ok;
    }
    if (Fd source = openListedFile(sourceRoot, entry); source.valid()) {
        // The file is created with the user's rights, so the user must be able to write in the
        // destination folder. O_EXCL makes an existing name a failure instead of overwriting it,
        // and the source's own mode is not carried over.
        Fd target(openat(destinationFd, name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (target.valid()) {
            char buffer[65536];
            ok = true;
            for (;;) {
                const ssize_t got = read(source.get(), buffer, sizeof buffer);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    ok = got == 0;
                    break;
                }
                if (!writeAll(target.get(), buffer, size_t(got))) {
                    ok = false;
                    break;
                }
            }
            ok = ok && fsync(target.get()) == 0;
        }
    }
    return becomeRoot() && ok;
}

Fd makeDirectoriesAt(int dirFd, const std::string &relativePath, mode_t mode)
{
    return descend(dirFd, relativePath, true, mode);
}

// The contents go to a temporary file in the same folder, which is then renamed over the name, so
// a reader sees the old file or the complete new one. A link at that name is replaced, not written
// through.
bool writeFileAt(int dirFd, const std::string &name, const std::string &contents, mode_t mode)
{
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temporary = "." + name + "." + std::to_string(random()) + ".tmp";
        Fd file(openat(dirFd, temporary.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!file.valid()) {
            // Only a temporary name already taken leads to another try, with a new random number,
            // up to 16 in all.
            if (errno == EEXIST)
                continue;
            return false;
        }
        // The umask can trim the mode given to openat, so fchmod sets it exactly. fsync comes
        // before the rename so that the name does not point to contents not yet on disk.
        const bool written = writeAll(file.get(), contents.data(), contents.size())
                             && fchmod(file.get(), mode) == 0 && fsync(file.get()) == 0;
        if (!written || renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) != 0) {
            // unlinkat may change errno, and the caller should see why the write or rename failed.
            const int saved = errno;
            unlinkat(dirFd, temporary.c_str(), 0);
            errno = saved;
            return false;
        }
        return true;
    }
    return false;
}

bool lookUpUser(uid_t uid, User *user)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry;
    passwd *found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    user->uid = entry.pw_uid;
    user->gid = entry.pw_gid;
    user->name = entry.pw_name;
    user->home = entry.pw_dir ? entry.pw_dir : "";
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // count goes in as the room available and comes back as the number of groups. With 70 groups
    // the first call fails and sets count to 70, and the second fills the enlarged vector; with 3
    // the vector is cut to 3 below.
    if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0)
            return false;
    }
    groups.resize(size_t(count));
    user->groups = groups;
    return true;
}

// The current supplementary groups are saved for toRoot to restore, so this must be built before
// the first toUser.
UserSwitch::UserSwitch(const User &user) : m_user(user)
{
    const int count = getgroups(0, nullptr);
    m_rootGroups.resize(count > 0 ? size_t(count) : 0);
    if (count > 0)
        m_rootGroups.resize(size_t(getgroups(count, m_rootGroups.data())));
}

bool UserSwitch::toUser()
{
    // The user id goes last: once it is given up, the process may no longer change its groups.
    // Only effective ids change, which is what lets toRoot come back.
    return setgroups(m_user.groups.size(), m_user.groups.data()) == 0
           && setegid(m_user.gid) == 0 && seteuid(m_user.uid) == 0;
}

bool UserSwitch::toRoot()
{
    // The reverse order of toUser: the user id must be 0 again before the groups may be set.
    return seteuid(0) == 0 && setegid(0) == 0
           && setgroups(m_rootGroups.size(), m_rootGroups.data()) == 0;
}

// Gives the program's exit status, 127 if it could not be executed, or -1 if the fork or wait
// failed or a signal ended it. No shell is involved, so arguments arrive exactly as passed.
int runProgram(const std::string &path, const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    char pathVariable[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char *environment[] = {pathVariable, nullptr};

    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Standard output belongs to the command's own result (the cache list).
        dup2(STDERR_FILENO, STDOUT_FILENO);
        const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null >= 0)
            dup2(null, STDIN_FILENO);
        execve(path.c_str(), argv.data(), environment);
        // _exit ends the child without running the parent's exit handlers or flushing its copied
        // output buffers a second time.
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace safefs
