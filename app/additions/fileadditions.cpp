/*
 * Does the work on files and folders: opening, comparing, copying, moving and removing them,
 * finding free names, telling type codes and listing the applications for a document. A copy goes
 * from copyItemAtPath() through copyTree() and copyFile() to copyData(), and a move takes the same
 * way when it crosses file systems. Copies and moves refuse a target that exists, while the
 * functions for unique paths only look for a free name and do not reserve it. No state is kept
 * between calls. Results come back as return values, and the strings for error texts may be null.
 */
#include "additions/fileadditions.h"

#include "additions/characterlisting.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "fontfile/resourcefork.h"
#include "platform/paths.h"
#include "platform/workspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileManager {

namespace {

constexpr qint64 kDefaultChunk = 4096;
// Packs four characters with the first one highest: "sfnt" gives 0x73666E74. The parameter type
// accepts only literals of exactly four characters and their closing zero, and the step through
// quint8 keeps a character above 127 from spreading its sign over the other bytes.
constexpr quint32 code(const char (&c)[5])
{
    return quint32(quint8(c[0])) << 24 | quint32(quint8(c[1])) << 16 | quint32(quint8(c[2])) << 8
        | quint32(quint8(c[3]));
}

// Works on the text of the path alone: "." and ".." are resolved, symbolic links are not. A
// relative path counts from the current directory.
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool existsAtAll(const QString &path)
{
    // Dangling symbolic links count as taken names too.
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// "/a/b" gives "/a", and "/a" gives "/". The path should be absolute and have no slash at its end,
// as "/a/b/" would give "/a/b".
QString parentOf(const QString &path)
{
    const int slash = path.lastIndexOf('/');
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// Folders that are never removed as "empty".
bool isProtectedFolder(const QString &folder)
{
    const QString clean = cleanAbsolute(folder);
    if (clean == "/" || clean.endsWith("/Library/Fonts"))
        return true;
    if (clean == cleanAbsolute(Paths::homeDirectory()))
        return true;
    // Whole paths are compared, so a system folder itself is protected by this test but a folder
    // inside it is not.
    for (const QString &system : Paths::systemFontDirectories()) {
        if (clean == cleanAbsolute(system))
            return true;
    }
    // The user's own folders (Desktop, Downloads, ...) stay even when a move emptied them.
    for (const auto location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
          QStandardPaths::DownloadLocation, QStandardPaths::MusicLocation,
          QStandardPaths::MoviesLocation, QStandardPaths::PicturesLocation,
          QStandardPaths::TemplatesLocation, QStandardPaths::PublicShareLocation}) {
        const QString user = QStandardPaths::writableLocation(location);
        if (!user.isEmpty() && clean == cleanAbsolute(user))
            return true;
    }
    return false;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// Copies the attributes as far as that is possible: one that cannot be read or set is left out,
// and the file copy still counts as good.
void copyExtendedAttributes(int from, int to)
{
    const ssize_t size = flistxattr(from, nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(size, '\0');
    // The list is a run of names with a zero byte after each. It may have changed since its size
    // was asked for, so only what this second call reports is used, and a failure (-1) leaves no
    // names at all.
    const ssize_t got = flistxattr(from, names.data(), names.size());
    for (const QByteArray &name : names.left(qMax<ssize_t>(got, 0)).split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t length = fgetxattr(from, name.constData(), nullptr, 0);
        if (length < 0)
            continue;
        QByteArray value(length, '\0');
        // A value whose length changed between the two calls is skipped rather than stored cut off
        // or padded with zeros.
        if (fgetxattr(from, name.constData(), value.data(), value.size()) == length)
            fsetxattr(to, name.constData(), value.constData(), value.size(), 0);
    }
}

// Copies what one read-write loop reads from `in` to `out` from the current positions, up
// to `end` or the end of the file; the position reached, or -1 on failure.
off_t copyUpTo(int in, int out, off_t from, off_t end, QByteArray &buffer, int *failure)
{
    off_t position = from;
    while (position < end) {
        // Never reads past `end`, where a hole may begin: for 100000 bytes of data and a buffer of
        // 65536 the reads ask for 65536 and then 34464.
        const ssize_t got = read(in, buffer.data(), size_t(qMin<off_t>(buffer.size(), end - position)));
        // The file ended before `end`. The position returned is then short of it, by which
        // copyData() sees that the file shrank.
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            *failure = errno;
            return -1;
        }
        ssize_t written = 0;
        // write() may take fewer bytes than it is given, so the rest is offered again until the
        // whole block is out.
        while (written < got) {
            const ssize_t w = write(out, buffer.constData() + written, size_t(got - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                *failure = errno;
                return -1;
            }
            written += w;
        }
        position += got;
    }
    return position;
}

// The bytes of `in` into the empty `out`. Only the data of a sparse file is copied and its
// holes stay holes: a file of 4 GB that holds a few KB costs neither time nor room.
bool copyData(int in, int out, int *failure)
{
    QByteArray buffer(1 << 16, '\0');
    constexpr off_t kToTheEnd = std::numeric_limits<off_t>::max();
    off_t position = 0;
    for (;;) {
        // Each turn finds the next stretch of data and the hole after it. With 4 KB of data, a
        // hole up to 1 GB and 4 KB more, the first turn copies from 0 to 4 KB, the second from 1
        // GB on, and the third gets ENXIO and ends the loop.
        off_t data = lseek(in, position, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // a hole up to the end
        off_t hole = data < 0 ? kToTheEnd : lseek(in, data, SEEK_HOLE);
        if (data < 0)
            data = position; // no holes on this file system: everything is data
        if (hole < 0)
            hole = kToTheEnd;
        // Looking for the hole moved the read position of `in`, so it has to go back to the data.
        // Moving `out` to the same place without writing in between is what leaves the hole in the
        // copy.
        if (lseek(in, data, SEEK_SET) < 0 || lseek(out, data, SEEK_SET) < 0) {
            *failure = errno;
            return false;
        }
        const off_t reached = copyUpTo(in, out, data, hole, buffer, failure);
        if (reached < 0)
            return false;
        // Done at the end of the file; short of the hole when it shrank meanwhile.
        if (hole == kToTheEnd || reached < hole)
            break;
        position = hole;
    }
    // A file that ends in a hole gets its size here.
    const off_t size = lseek(in, 0, SEEK_END);
    if (size < 0 || ftruncate(out, size) != 0) {
        *failure = errno;
        return false;
    }
    return true;
}

bool copyFile(const QString &source, const QString &target, QString *error)
{
    const QByteArray to = QFile::encodeName(target);
    // Only a regular file's bytes can be copied: a FIFO would wait, a device never end.
    fontfile::RegularFile opened(QFile::encodeName(source).toStdString());
    if (!opened.isOpen()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(
                source, refusalReason(opened.refusal(), opened.errorNumber()));
        return false;
    }
    // From here on the descriptor belongs to this function, which has to close it on each way out.
    const int in = opened.release();
    struct stat st;
    fstat(in, &st);
    // O_EXCL makes the call fail if the name was taken in the meantime, so no existing file is
    // overwritten and the unlink() further down removes only a file made here. The owner's write
    // bit is added because setting user attributes needs write permission on the file itself,
    // which a source of mode 0444 would not give its copy.
    const int out = open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                         (st.st_mode & 07777) | S_IWUSR);
    if (out < 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(target, errnoText(errno));
        close(in);
        return false;
    }
    int failure = 0;
    bool ok = copyData(in, out, &failure);
    if (ok) {
        // The attributes come before the final mode, which may take the write permission away
        // again. fchmod() also makes up for the umask: a source of mode 0664 is created as 0644
        // under umask 022 and gets its 0664 here.
        copyExtendedAttributes(in, out);
        fchmod(out, st.st_mode & 07777);
    }
    close(in);
    // close() can be the first call to report a failed write, for example on a network file
    // system. Its error counts only when nothing failed before, so that the first reason is the
    // one reported.
    if (close(out) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        unlink(to.constData());
        if (error)
            *error = QStringLiteral("%1: %2").arg(target, errnoText(failure));
    }
    return ok;
}

bool copyTree(const QString &source, const QString &target, QString *error)
{
    const QFileInfo info(source);
    // Tested first because isDir() follows links. The link is made anew instead of copying what it
    // points to, so a link to a folder further up cannot send the recursion in circles.
    // symLinkTarget() gives an absolute path, so a relative link becomes an absolute one.
    if (info.isSymLink()) {
        if (QFile::link(info.symLinkTarget(), target))
            return true;
        if (error)
            *error = QStringLiteral("%1: could not make the link").arg(target);
        return false;
    }
    if (!info.isDir())
        return copyFile(source, target, error);
    // mkdir() fails when the name exists, so a tree is never merged into a folder already there.
    // That also means the clean-up after a failed entry removes only a folder this call made.
    if (mkdir(QFile::encodeName(target).constData(), 0755) != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(target, errnoText(errno));
        return false;
    }
    const QStringList entries = QDir(source).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        if (!copyTree(source + '/' + name, target + '/' + name, error)) {
            QDir(target).removeRecursively();
            return false;
        }
    }
    return true;
}

} // namespace

// --- Opening outside files ---

bool openRegularFile(QFile &file, const QString &path, QString *reason)
{
    fontfile::RegularFile opened(QFile::encodeName(path).toStdString());
    if (!opened.isOpen()) {
        if (reason)
            *reason = refusalReason(opened.refusal(), opened.errorNumber());
        return false;
    }
    file.setFileName(path);
    // The descriptor passes from `opened` to this function and then to `file`, which closes it by
    // itself because of AutoCloseHandle. Only when open() fails does nobody own it, and it has to
    // be closed here.
    const int fd = opened.release();
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}

QString refusalReason(fontfile::FileRefusal refusal, int errorNumber)
{
    using fontfile::FileRefusal;
    switch (refusal) {
    case FileRefusal::None:
        return QString();
    case FileRefusal::CannotOpen:
        // An error number of 0 would read as success in the text, so a general input/output error
        // stands in for it.
        return fillPlaceholders(localizedString("It cannot be opened: %@."),
                                {errnoText(errorNumber ? errorNumber : EIO)});
    case FileRefusal::Directory:
        return localizedString("It is a folder, not a file.");
    case FileRefusal::NamedPipe:
        return localizedString("It is a named pipe (FIFO), not a regular file.");
    case FileRefusal::Socket:
        return localizedString("It is a socket, not a regular file.");
    case FileRefusal::Device:
        return localizedString("It is a device, not a regular file.");
    case FileRefusal::SymbolicLink:
        return localizedString("It is a symbolic link, which is not followed here.");
    case FileRefusal::OtherKind:
        break;
    }
    return localizedString("It is not a regular file.");
}

// --- Comparing and listing ---

bool compareFile(const QString &path, const QString &otherPath)
{
    if (path == otherPath)
        return true;
    QFile first;
    QFile second;
    // A file that cannot be opened compares as different, so false does not prove that the
    // contents differ. Equal paths were answered with true above without opening anything.
    if (!openRegularFile(first, path) || !openRegularFile(second, otherPath))
        return false;
    struct stat a, b;
    qint64 chunk = kDefaultChunk;
    if (fstat(first.handle(), &a) == 0 && fstat(second.handle(), &b) == 0) {
        // Different sizes settle the matter without reading any contents.
        if (a.st_size != b.st_size)
            return false;
        if (a.st_blksize > 0)
            chunk = a.st_blksize;
    }
    for (;;) {
        // Both files are read in step: two equal files of 10000 bytes with blocks of 4096 are
        // compared as 4096, 4096 and 1808 bytes. The next read is empty, and the second file must
        // then be at its end too.
        const QByteArray one = first.read(chunk);
        if (one.isEmpty())
            return second.read(1).isEmpty();
        const QByteArray two = second.read(chunk);
        if (one != two)
            return false;
    }
}

// The base path comes first and the names are placed in its folder, without repeats: "/f/A.pfb"
// with the names "A.afm" and "A.pfb" gives "/f/A.pfb" and "/f/A.afm".
QStringList makeFullPathsForFiles(const QStringList &fileNames, const QString &basePath)
{
    QStringList result{basePath};
    const QString folder = parentOf(basePath);
    for (const QString &name : fileNames) {
        const QString full = folder + '/' + name;
        if (!result.contains(full))
            result.append(full);
    }
    return result;
}

QStringList filesInFolder(const QString &folder, bool *ok)
{
    const QDir dir(folder);
    const bool readable = QFileInfo(folder).isDir() && dir.isReadable();
    // The flag tells an empty folder from one that cannot be read, as the list is empty for both.
    if (ok)
        *ok = readable;
    if (!readable)
        return {};
    QStringList result;
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name))
        result.append(folder + '/' + name);
    return result;
}

bool pathIsInsideFolder(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    // Compares whole names, not characters, so "/a/bc" is not inside "/a/b". A folder counts as
    // inside itself, and callers that need it strictly inside must test for equality as well.
    // Links are not resolved.
    const QStringList inner = cleanAbsolute(path).split('/', Qt::SkipEmptyParts);
    const QStringList outer = cleanAbsolute(folder).split('/', Qt::SkipEmptyParts);
    if (inner.size() < outer.size())
        return false;
    for (int i = 0; i < outer.size(); ++i) {
        if (inner[i] != outer[i])
            return false;
    }
    return true;
}

// --- Removing ---

bool deleteFolderIfEmpty(const QString &folder, const QString &stopAt,
                         const QStringList &ownNames)
{
    // Returns true only when this folder itself was removed. A link to a folder is refused, since
    // its contents lie elsewhere.
    const QString clean = cleanAbsolute(folder);
    if (isProtectedFolder(clean) || !QFileInfo(clean).isDir() || QFileInfo(clean).isSymLink())
        return false;
    // Only folders strictly inside `stopAt` are ours to remove.
    if (!stopAt.isEmpty() && (cleanAbsolute(stopAt) == clean || !pathIsInsideFolder(clean, stopAt)))
        return false;
    // Only ".DS_Store" and what the leaving container itself left may go with the folder;
    // anybody else's files (an AFM of another font) keep it.
    const QStringList entries = QDir(clean).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        if (name == ".DS_Store")
            continue;
        if (ownNames.contains(name) && !QFileInfo(clean + '/' + name).isDir())
            continue;
        return false;
    }
    // Removal starts only after all entries have passed, so a refusal leaves the folder as it was.
    // rmdir() takes nothing but an empty folder, so a file added in the meantime keeps it in
    // place.
    for (const QString &name : entries)
        QFile::remove(clean + '/' + name);
    if (rmdir(QFile::encodeName(clean).constData()) != 0)
        return false;
    // Climb only inside the managed folder: outside it the user's own folders stay.
    const QString parent = parentOf(clean);
    // With `stopAt` "/F", removing "/F/a/b" goes on to try "/F/a" and ends there, because the next
    // parent is "/F" itself. Without `stopAt` there is no climbing, and a parent that stays does
    // not change the result.
    if (!stopAt.isEmpty() && parent != clean && pathIsInsideFolder(parent, stopAt)
        && cleanAbsolute(parent) != cleanAbsolute(stopAt))
        deleteFolderIfEmpty(parent, stopAt);
    return true;
}

bool folderIsEmpty(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return false;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Only a ".DS_Store" directly in the folder is overlooked. Any subfolder counts as
        // content, even an empty one.
        if (QDir(path).relativeFilePath(it.filePath()) != ".DS_Store")
            return false;
    }
    return true;
}

bool isDeletableItemAtPath(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, which can still be deleted, hence
    // the second test.
    if (!info.exists() && !info.isSymLink())
        return false;
    // Deleting needs write access to the folder that holds the item.
    if (access(QFile::encodeName(parentOf(cleanAbsolute(path))).constData(), W_OK | X_OK) != 0)
        return false;
    if (!info.isDir() || info.isSymLink())
        return true;
    // A folder can go only after its contents, so each item below must be deletable as well, and
    // one that is not decides for the whole tree. Links to folders were answered above and are not
    // entered.
    const QStringList entries = QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        if (!isDeletableItemAtPath(path + '/' + name))
            return false;
    }
    return true;
}

// --- Attributes ---

bool makeFileVisible(const QString &path)
{
    // Nothing is changed on disk: a leading dot in the name is what counts as hidden, and the
    // result tells whether the item exists and is visible by that rule.
    return existsAtAll(path) && !QFileInfo(path).fileName().startsWith('.');
}

bool makeFileInvisible(const QString &path)
{
    return existsAtAll(path) && QFileInfo(path).fileName().startsWith('.');
}

void unlockItemAtPathRecursive(const QString &) {}

bool setIcon(const QString &imagePath, const QString &folder)
{
    return QFileInfo(folder).isDir() && QImageReader(imagePath).canRead();
}

quint32 fileTypeForPath(const QString &path)
{
    // The sources are asked in a fixed order and the first answer wins: the stored type code, the
    // extension, the bytes of the file, then its resource fork. A file named "A.TTF" without a
    // stored code is therefore "sfnt" whatever its bytes say. The result is 0 when none of them
    // knows the type.
    const ResourceForkSource source = ResourceForkSource::forPath(QFile::encodeName(path).toStdString());
    if (source.fileType() != 0)
        return source.fileType();
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == "ttf" || extension == "otf" || extension == "ttc")
        return code("sfnt");
    if (extension == "dfont" || extension == "suit")
        return code("FFIL");
    if (extension == "lwfn")
        return code("LWFN");
    // The leading colons call the global function of the same name. Without them this function
    // would call itself without end.
    if (const quint32 fromBytes = ::fileTypeForPath(path))
        return fromBytes;
    // A classic suitcase carried over with its fork beside it keeps an empty data fork.
    if (source.hasResourceFork()) {
        // The order of the tests matters for forks that hold several kinds: FOND data makes a
        // suitcase even when POST data is there too, and bare sfnt data is tried last. The wrapper
        // can be null, so it is checked each time.
        auto wrapper = ResourceForkFileWrapper::resourceForkWrapperWithFork(
            source.readResourceFork(), source.path(), false);
        if (wrapper && !wrapper->FONDDataSet().empty())
            return code("FFIL");
        if (wrapper && wrapper->hasPOST())
            return code("LWFN");
        if (wrapper && !wrapper->sfntDataSet().empty())
            return code("FFIL");
    }
    return 0;
}

// --- Names ---

QString appDisplayNameAtPath(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    // A path that ends in a slash has no file name and is shown whole.
    if (name.isEmpty())
        name = path;
    if (name.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QString specialDisplayNameAtPath(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return info.fileName();
    const QString name = info.fileName();
    const int dot = name.lastIndexOf('.');
    // Only the last extension goes, and a dot at the start begins no extension: "A.b.ttf" gives
    // "A.b" and ".profile" stays. Folders were returned whole above, so "Fonts 1.2" keeps its
    // ".2".
    return dot > 0 ? name.left(dot) : name;
}

QString titleForFiles(const QStringList &paths)
{
    if (paths.size() < 2)
        return paths.isEmpty() ? QString() : specialDisplayNameAtPath(paths.last());
    return localizedString("Untitled Set");
}

QString collectionTitleForFiles(const QStringList &paths)
{
    if (paths.size() < 2)
        return paths.isEmpty() ? QString() : specialDisplayNameAtPath(paths.last());
    return localizedString("Untitled Collection");
}

QString advancedNetworkPath(const QString &path)
{
    if (path.startsWith(QStringLiteral("/Network/Servers/"))) {
        // The longer path is used only if it is an existing folder; otherwise the path comes back
        // unchanged.
        const QString candidate = QStringLiteral("/private") + path;
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    return path;
}

// --- Applications ---

namespace {

// The desktop-entry ids that mimeapps.list files add to the document types (true) or remove
// from them (false); the user's files come first and win.
QHash<QString, bool> associatedDesktopIds(const QSet<QString> &types)
{
    QStringList files;
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files.append(dir + QStringLiteral("/mimeapps.list"));
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        files.append(dir + QStringLiteral("/mimeapps.list"));
    QHash<QString, bool> associations;
    for (const QString &path : std::as_const(files)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QString group;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                group = line;
                continue;
            }
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            // Skips blank lines, lines without a key and keys that are none of the document's
            // types. The group is checked after this, so a line before the first group heading
            // counts for nothing.
            if (equals <= 0 || !types.contains(line.left(equals).trimmed()))
                continue;
            const bool adds = group == QLatin1String("[Added Associations]")
                              || group == QLatin1String("[Default Applications]");
            if (!adds && group != QLatin1String("[Removed Associations]"))
                continue;
            for (QString id : line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                id = id.trimmed();
                if (id.endsWith(QLatin1String(".desktop")))
                    id.chop(8);
                // The first mention of a program wins, which is why the order of the files
                // matters: if the user's file removes it and a system file adds it, it stays
                // removed. The answer is kept for the program, not for each type, so a mention
                // under one type or alias settles all of them.
                if (!associations.contains(id))
                    associations.insert(id, adds);
            }
        }
    }
    return associations;
}

} // namespace

QStringList applicationsNamed(const QString &namePart, const QString &extension)
{
    // The types a document with the extension has; programs that declare no proper type
    // for it name it "application/x-extension-<ext>".
    QSet<QString> types;
    if (!extension.isEmpty()) {
        const QString file = QStringLiteral("document.") + extension;
        // Only the made-up name is matched, no file is opened. The aliases are added because a
        // desktop entry may declare an older name of the same type.
        for (const QMimeType &type : QMimeDatabase().mimeTypesForFileName(file)) {
            types.insert(type.name());
            for (const QString &alias : type.aliases())
                types.insert(alias);
        }
        types.insert(QStringLiteral("application/x-extension-") + extension.toLower());
    }
    const QHash<QString, bool> associations =
        extension.isEmpty() ? QHash<QString, bool>() : associatedDesktopIds(types);
    QStringList paths;
    for (const Workspace::DesktopEntry &entry : Workspace::desktopEntries()) {
        // One program may have several desktop entries but is listed once. Only programs already
        // accepted block later entries, so an entry that fails a test below leaves the chance to
        // the next one.
        if (entry.hidden || entry.executable.isEmpty() || paths.contains(entry.executable))
            continue;
        // The program's file name, or the name the desktop shows for it.
        if (!QFileInfo(entry.executable).fileName().contains(namePart, Qt::CaseInsensitive)
            && !entry.name.contains(namePart, Qt::CaseInsensitive))
            continue;
        const auto association = associations.constFind(entry.id);
        // A removal in mimeapps.list outweighs the types the program declares itself.
        if (association != associations.cend() && !*association)
            continue;
        // A program added in mimeapps.list passes without declaring the type; one that is not
        // mentioned there must declare at least one of the types. Without an extension the name
        // alone decides.
        if (!extension.isEmpty() && association == associations.cend()
            && std::none_of(entry.mimeTypes.cbegin(), entry.mimeTypes.cend(),
                            [&types](const QString &type) { return types.contains(type); }))
            continue;
        paths.append(entry.executable);
    }
    return paths;
}

// --- Unique paths ---

namespace {
// Tries the wished path, then the candidates for 2, 3 and so on until one is not taken. The
// candidate must change with the number, or the loop would never end. The name is only seen to be
// free, so whatever creates it must still cope with finding it taken.
template <typename Candidate>
QString firstFree(const QString &first, Candidate candidate)
{
    if (!existsAtAll(first))
        return first;
    for (qint64 n = 2;; ++n) {
        const QString next = candidate(n);
        if (!existsAtAll(next))
            return next;
    }
}
} // namespace

QString nonexistingPathForFolder(const QString &path)
{
    // Both values go into one arg() call, which fills the places in a single pass. With two calls
    // in a row, a "%2" inside the path itself would be replaced by the number.
    return firstFree(path, [&](qint64 n) { return QStringLiteral("%1 %2").arg(path, QString::number(n)); });
}

QString validPathForFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // The number goes before the extension and without a space: "/f/A.ttf" leads to "/f/A2.ttf",
    // then "/f/A3.ttf". A dot at the start of the name does not begin an extension, so ".profile"
    // leads to ".profile2".
    const int dot = name.lastIndexOf('.');
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    const QString stem = extension.isEmpty() ? path : path.left(path.size() - extension.size() - 1);
    return firstFree(path, [&](qint64 n) {
        return extension.isEmpty() ? QStringLiteral("%1%2").arg(stem, QString::number(n))
                                   : QStringLiteral("%1%2.%3").arg(stem, QString::number(n), extension);
    });
}

QString validPathFromPath(const QString &path)
{
    const QString folder = parentOf(path);
    const QString name = QFileInfo(path).fileName();
    // The number follows the whole name, extension included: "/f/A.b" leads to "/f/A.b 2".
    return firstFree(path, [&](qint64 n) {
        return QStringLiteral("%1/%2 %3").arg(folder, name, QString::number(n));
    });
}

QString validZipPathFromPath(const QString &path)
{
    const QString folder = parentOf(path);
    const QString name = QFileInfo(path).fileName();
    // The extension is added, not exchanged: "/f/A.ttf" gives "/f/A.ttf.zip", and if that is taken
    // "/f/A.ttf 2.zip".
    return firstFree(path + ".zip", [&](qint64 n) {
        return QStringLiteral("%1/%2 %3.zip").arg(folder, name, QString::number(n));
    });
}

// --- Copying and moving ---

bool copyItemAtPath(const QString &source, const QString &target, QString *error)
{
    if (existsAtAll(target)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(target, errnoText(EEXIST));
        return false;
    }
    return copyTree(source, target, error);
}

bool moveItemAtPath(const QString &source, const QString &target, QString *error)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    // Needed before rename(), which would replace an existing file without a word.
    if (existsAtAll(target)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(target, errnoText(EEXIST));
        return false;
    }
    if (rename(from.constData(), to.constData()) == 0)
        return true;
    // EXDEV means that source and target lie on different file systems, which rename() cannot
    // bridge. Any other error would stop a copy as well or needs to be reported, so the move ends
    // here.
    if (errno != EXDEV) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(source, errnoText(errno));
        return false;
    }
    // Another file system: copy, then remove the original only when the copy is whole.
    if (!copyTree(source, target, error))
        return false;
    if (!removeItemAtPath(source, error)) {
        removeItemAtPath(target);
        return false;
    }
    return true;
}

bool removeItemAtPath(const QString &path, QString *error)
{
    const QFileInfo info(path);
    bool ok;
    // A link to a folder is unlinked like a file, so the folder it points to keeps its contents. A
    // path that does not exist gives false, as unlink() fails on it.
    if (info.isDir() && !info.isSymLink())
        ok = QDir(path).removeRecursively();
    else
        ok = unlink(QFile::encodeName(path).constData()) == 0;
    if (!ok && error)
        *error = QStringLiteral("%1: %2").arg(path, errnoText(errno));
    return ok;
}

} // namespace FileManager
