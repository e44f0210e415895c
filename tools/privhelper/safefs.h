#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// File operations for a program running as root among folders that other users can change:
// every path below a trusted folder is walked one component at a time with O_NOFOLLOW, and
// entries are acted on through descriptors of their folders, never by path.
namespace safefs {

// A descriptor that closes itself.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd();
    Fd(Fd &&other) noexcept : m_fd(other.release()) {}
    Fd &operator=(Fd &&other) noexcept;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();

private:
    int m_fd = -1;
};

// The names in a folder held by a descriptor, without "." and "..".
bool listDirectory(int dirFd, std::vector<std::string> *names);

// Opens an absolute folder path without following a symbolic link at any component.
Fd openDirectoryNoFollow(const std::string &absolutePath);
// Opens a relative folder path ("a/b/c") below a folder, no links followed.
Fd openDirectoryAt(int dirFd, const std::string &relativePath);
// Opens an absolute folder path from "/" without following a link, looking up through the
// folders above it (O_PATH) and opening the last for reading. Run as the invoking user, the
// kernel checks that the user could reach every folder on the way and list the last one.
Fd openReachableDirectoryNoFollow(const std::string &absolutePath);

// One entry of a folder tree, as seen without following links.
struct Entry
{
    std::string relativePath; // from the walked root, "/"-separated
    dev_t device = 0;
    ino_t inode = 0;
    bool isLink = false; // else a regular file
    mode_t mode = 0;
};

// What a walk could not look into, relative to its root as Entry::relativePath ("" is the
// root itself).
struct NotWalked
{
    enum Reason { TooDeep, Unreadable };
    std::string relativePath;
    Reason reason = Unreadable;
};

// Regular files and symbolic links below a folder, depth first. Links are listed, not
// followed; folders are entered only when the opened folder is the one that was listed.
// `skipName` leaves entries out by name. Folders that cannot be read, were swapped meanwhile
// or lie deeper than the walk goes are not entered, and are named in `notWalked`.
std::vector<Entry> walkFiles(int rootFd, const std::function<bool(const std::string &)> &skipName,
                             std::vector<NotWalked> *notWalked = nullptr);

// Splits "a/b/c" into "a/b" and "c" ("" and "c" for "c").
void splitPath(const std::string &relativePath, std::string *folder, std::string *name);

// Removes the entry when it is still the one that was listed. Errors set errno.
bool unlinkEntry(int rootFd, const Entry &entry);

// Whoever runs it can open every folder from `rootFd` down to the entry and, for a file, read
// it; the entry must still be the one that was listed.
bool canReadEntry(int rootFd, const Entry &entry);

// Copies an entry (a file's bytes or a link's target) from below `sourceRoot` to
// `name` in `destinationFd`, created new. Read and written as the invoking user (see
// UserSwitch): with a `sourceRoot` the user opened (openReachableDirectoryNoFollow), nothing reaches
// the copy that the user could not read.
bool copyEntryAt(int sourceRoot, const Entry &entry, int destinationFd, const std::string &name,
                 const std::function<bool()> &becomeUser, const std::function<bool()> &becomeRoot);

// Creates the folders of a relative path below a folder and opens the last one.
Fd makeDirectoriesAt(int dirFd, const std::string &relativePath, mode_t mode);

// Writes a whole file atomically: a new temporary name in the folder, then renamed over.
bool writeFileAt(int dirFd, const std::string &name, const std::string &contents, mode_t mode);

// The invoking user, from the system's user database.
struct User
{
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    std::string home;
    std::vector<gid_t> groups;
};
bool lookUpUser(uid_t uid, User *user);

// Takes on the user's identity for file access (effective ids and groups) and gives it back.
// The real and saved ids stay root, so the user cannot signal or trace the process meanwhile.
class UserSwitch
{
public:
    explicit UserSwitch(const User &user);
    bool toUser();
    bool toRoot();

private:
    const User &m_user;
    std::vector<gid_t> m_rootGroups;
};

// Runs a program with a fixed environment, its output sent to standard error, and waits.
// Answers its exit status, or -1 when it could not be started or was killed.
int runProgram(const std::string &path, const std::vector<std::string> &arguments);

} // namespace safefs
