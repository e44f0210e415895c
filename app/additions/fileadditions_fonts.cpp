// Finding the font files of a selection of files and folders before an import.
#include "additions/fileadditions.h"

#include "fontfile/resourcefork.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace FileManager {

namespace {

constexpr quint32 code(const char (&c)[5])
{
    return quint32(quint8(c[0])) << 24 | quint32(quint8(c[1])) << 16 | quint32(quint8(c[2])) << 8
        | quint32(quint8(c[3]));
}

const QString kMetadataExtension = QStringLiteral("tpxfont");
const QString kMetadataPathKey = QStringLiteral("com_velmora_Typarium_PATH");
// Metadata files pointing at metadata files are followed at most this deep.
constexpr int kMaxMetadataChain = 16;
// A metadata file is a small property list; what lies beyond this is not read.
constexpr qint64 kMaxMetadataFileSize = 1 << 20;

bool isFontFileType(quint32 type)
{
    return type == code("FFIL") || type == code("ffil") || type == code("sfnt")
        || type == code("tfil");
}

bool isSidecar(const QString &path)
{
    return ResourceForkSource::isSidecarFile(QFile::encodeName(path).toStdString());
}

// The font file a metadata file names; empty, with the reason when one is asked for, when
// the metadata file cannot be read.
QString metadataTarget(const QString &path, QString *reason = nullptr)
{
    QFile file;
    if (!openRegularFile(file, path, reason))
        return {};
    const QVariant plist = UserDefaults::propertyListFromData(file.read(kMaxMetadataFileSize));
    return plist.toMap().value(kMetadataPathKey).toString();
}

// Font formats that are known but not read.
const QStringList &unreadFontExtensions()
{
    static const QStringList extensions{"woff2", "pcf", "bdf", "fon", "fnt", "pfr", "psf", "psfu"};
    return extensions;
}

// The compressed forms font files come in (Debian ships X11 and console fonts gzipped).
const QStringList &compressionExtensions()
{
    static const QStringList extensions{"gz", "bz2", "xz", "z", "zst", "lz"};
    return extensions;
}

// Why a file of a known font format is not read; empty for any other file.
QString unreadFontReason(const QString &path)
{
    const QString name = QFileInfo(path).fileName().toLower();
    QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return {};
    const QString extension = parts.takeLast();
    if (extension == QLatin1String("woff2"))
        return QCoreApplication::translate(
            "FileManager", "WOFF2 web fonts are not read; import the font's TrueType or "
                           "OpenType file instead.");
    if (unreadFontExtensions().contains(extension))
        return QCoreApplication::translate("FileManager",
                                           "Bitmap fonts of this kind (%1) are not read.")
            .arg(extension.toUpper());
    if (parts.size() < 2 || !compressionExtensions().contains(extension))
        return {};
    const QString inner = parts.last();
    const QString kind = (inner + QLatin1Char('.') + extension).toUpper();
    if (unreadFontExtensions().contains(inner))
        return QCoreApplication::translate(
                   "FileManager", "Compressed bitmap fonts of this kind (%1) are not read.")
            .arg(kind);
    if (fontFileExtensions().contains(inner))
        return QCoreApplication::translate(
                   "FileManager", "Compressed font files (%1) are not read; unpack the file "
                                  "to import its font.")
            .arg(kind);
    return {};
}

// A file name as bytes that are not all UTF-8: the valid parts as text, each other byte as
// "\xHH", so that the user can find the file.
QString shownName(const QByteArray &name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size();) {
        const uchar lead = uchar(name[i]);
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const QByteArray piece = name.mid(i, length);
        const QString decoded = QString::fromUtf8(piece);
        if (piece.size() == length && lead >= 0xC2 && lead <= 0xF4 && decoded.toUtf8() == piece
            && !decoded.contains(QChar::ReplacementCharacter)) {
            shown += decoded;
            i += length;
        } else if (lead < 0x80) {
            shown += QLatin1Char(char(lead));
            ++i;
        } else {
            shown += QLatin1String("\\x")
                     + QString::number(lead, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        }
    }
    return shown;
}

// Names that are not UTF-8 cannot be named again as text: the folder's entries of that
// kind are reported with what is wrong, for the user to rename them, instead of failing
// later for a reason that is not theirs.
void reportNamesThatAreNotUtf8(const QString &folder, PassedOverFiles *passedOver)
{
    if (!passedOver)
        return;
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = opendir(encoded.constData());
    if (!dir)
        return;
    QList<QByteArray> names;
    while (const dirent *entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (QString::fromUtf8(name).toUtf8() != name)
            names.append(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const QByteArray &name : std::as_const(names)) {
        struct stat info {};
        const bool isFolder = ::lstat((encoded + '/' + name).constData(), &info) == 0
                              && S_ISDIR(info.st_mode);
        passedOver->append(
            {folder + QLatin1Char('/') + shownName(name),
             isFolder ? QCoreApplication::translate(
                            "FileManager", "The folder's name is not valid UTF-8 text, so its "
                                           "fonts cannot be imported: rename the folder (for "
                                           "example with convmv) and import it again.")
                      : QCoreApplication::translate(
                            "FileManager", "The file's name is not valid UTF-8 text, so it "
                                           "cannot be imported: rename the file (for example "
                                           "with convmv) and import it again.")});
    }
}

// A path decoded from bytes that were not UTF-8 (a name in a folder, an argument, a dropped
// address): its text no longer names the file.
bool isUndecodedPath(const QString &path)
{
    return path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(path);
}

// A path of the selection itself that was not UTF-8: said as such, not passed over in
// silence as a missing file.
void reportUndecodedPath(const QString &path, PassedOverFiles *passedOver)
{
    if (passedOver && path.contains(QChar::ReplacementCharacter))
        passedOver->append(
            {path, QCoreApplication::translate(
                       "FileManager", "The name is not valid UTF-8 text, so the file cannot be "
                                      "found by it: rename the file (for example with convmv) "
                                      "and import it again.")});
}

void addPossibleFontPath(const QString &path, QStringList &array,
                         const QStringList &validExtensions, QSet<QString> &followed,
                         PassedOverFiles *passedOver)
{
    // Those of a folder are reported with its listing.
    if (path.isEmpty() || isSidecar(path) || isUndecodedPath(path))
        return;
    const QString extension = QFileInfo(path).suffix().toLower();
    if (validExtensions.contains(extension)) {
        array.append(path);
        return;
    }
    if (extension == kMetadataExtension) {
        // A chain that comes back to a metadata file already followed adds nothing.
        if (followed.contains(path) || followed.size() >= kMaxMetadataChain)
            return;
        followed.insert(path);
        QString reason;
        const QString target = metadataTarget(path, &reason);
        if (!reason.isEmpty() && passedOver)
            passedOver->append({path, reason});
        if (!target.isEmpty() && QFileInfo::exists(target))
            addPossibleFontPath(target, array, validExtensions, followed, passedOver);
        return;
    }
    if (QFileInfo(path).isFile() && isFontFileType(fileTypeForPath(path))) {
        array.append(path);
        return;
    }
    // Fonts of formats that are not read are named in the import's report, not dropped
    // without a word.
    if (passedOver && QFileInfo(path).isFile())
        if (const QString reason = unreadFontReason(path); !reason.isEmpty())
            passedOver->append({path, reason});
}

} // namespace

const QStringList &fontFileExtensions()
{
    static const QStringList extensions{"ttc", "ttf", "otf", "otb", "dfont", "woff",
                                        "svg", "eot", "pfb", "pfa", "t1"};
    return extensions;
}

void __addPossibleFontPath(const QString &path, QStringList &array,
                           const QStringList &validExtensions, PassedOverFiles *passedOver)
{
    QSet<QString> followed;
    addPossibleFontPath(path, array, validExtensions, followed, passedOver);
}

QStringList fullFontPathsInFolders(const QStringList &paths, PassedOverFiles *passedOver)
{
    QStringList result;
    const QStringList &extensions = fontFileExtensions();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            reportUndecodedPath(path, passedOver);
            continue;
        }
        if (!info.isDir()) {
            __addPossibleFontPath(path, result, extensions, passedOver);
            continue;
        }
        reportNamesThatAreNotUtf8(path, passedOver);
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System
                            | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString next = it.next();
            if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
                reportNamesThatAreNotUtf8(next, passedOver);
            __addPossibleFontPath(next, result, extensions, passedOver);
        }
    }
    // A file chosen beside its own folder, or named twice, is imported once.
    result.removeDuplicates();
    return result;
}

QVariantMap _folderStructureWithFontPathsForDirectoryURL(const QString &folder,
                                                         int *numberOfFilesToImport,
                                                         const QStringList &validExtensions,
                                                         PassedOverFiles *passedOver)
{
    QVariantList subItems;
    QStringList content;
    reportNamesThatAreNotUtf8(folder, passedOver);
    const QFileInfoList children = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &child : children) {
        if (child.isDir() && !child.isSymLink()) {
            const QVariantMap node = _folderStructureWithFontPathsForDirectoryURL(
                child.filePath(), numberOfFilesToImport, validExtensions, passedOver);
            if (!node.isEmpty())
                subItems.append(node);
        } else {
            __addPossibleFontPath(child.filePath(), content, validExtensions, passedOver);
        }
    }
    if (subItems.isEmpty() && content.isEmpty())
        return {};
    if (numberOfFilesToImport)
        *numberOfFilesToImport += int(content.size());
    QVariantMap node{{"SUB_ITEMS", subItems}, {"TITLE", QFileInfo(folder).fileName()}};
    if (!content.isEmpty())
        node.insert("CONTENT", content);
    return node;
}

QVariantMap folderStructureWithFontPathsForFiles(const QStringList &paths,
                                                 int *numberOfFilesToImport,
                                                 PassedOverFiles *passedOver)
{
    const QStringList &extensions = fontFileExtensions();
    QVariantList subItems;
    QStringList content;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            reportUndecodedPath(path, passedOver);
            continue;
        }
        if (info.isDir()) {
            const QVariantMap node = _folderStructureWithFontPathsForDirectoryURL(
                path, numberOfFilesToImport, extensions, passedOver);
            if (!node.isEmpty())
                subItems.append(node);
        } else {
            __addPossibleFontPath(path, content, extensions, passedOver);
        }
    }
    if (subItems.isEmpty() && content.isEmpty())
        return {};
    if (numberOfFilesToImport)
        *numberOfFilesToImport += int(content.size());
    return {{"CONTENT", content}, {"SUB_ITEMS", subItems}, {"TITLE", titleForFiles(paths)}};
}

QString resolveFontpathIfLWFNOrTpxfont(const QString &path)
{
    if (path.toLower().endsWith(kMetadataExtension))
        return metadataTarget(path);
    if (fileTypeForPath(path) != code("LWFN"))
        return {};
    const QString folder = QFileInfo(path).absolutePath();
    QStringList candidates;
    for (const QString &entry : filesInFolder(folder)) {
        if (!isSidecar(entry) && QFileInfo(entry).isFile()
            && isFontFileType(fileTypeForPath(entry)))
            candidates.append(QFileInfo(entry).fileName());
    }
    if (candidates.size() >= 2) {
        const QString prefix = QFileInfo(path).fileName().left(5);
        QStringList kept;
        for (const QString &name : candidates) {
            if (name.contains(prefix, Qt::CaseSensitive))
                kept.append(name);
        }
        candidates = kept;
    }
    if (candidates.size() != 1)
        return {};
    return folder + '/' + candidates.first();
}

bool isZipFile(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return false;
    return file.read(4) == QByteArray("PK\x03\x04", 4);
}

} // namespace FileManager
