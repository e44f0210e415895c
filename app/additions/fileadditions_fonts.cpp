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

// Font formats that are known but not read, and why.
const QStringList &unreadFontExtensions()
{
    static const QStringList extensions{"woff2", "pcf", "bdf", "fon", "fnt", "pfr", "otb"};
    return extensions;
}

QString unreadFontReason(const QString &extension)
{
    if (extension == QLatin1String("woff2"))
        return QCoreApplication::translate(
            "FileManager", "WOFF2 web fonts are not read; import the font's TrueType or "
                           "OpenType file instead.");
    return QCoreApplication::translate(
        "FileManager", "Bitmap fonts of this kind (%1) are not read.").arg(extension.toUpper());
}

void addPossibleFontPath(const QString &path, QStringList &array,
                         const QStringList &validExtensions, QSet<QString> &followed,
                         PassedOverFiles *passedOver)
{
    if (path.isEmpty() || isSidecar(path))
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
    if (passedOver && unreadFontExtensions().contains(extension) && QFileInfo(path).isFile())
        passedOver->append({path, unreadFontReason(extension)});
}

} // namespace

const QStringList &fontFileExtensions()
{
    static const QStringList extensions{"ttc", "ttf", "otf", "dfont", "woff",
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
        if (!info.exists())
            continue;
        if (!info.isDir()) {
            __addPossibleFontPath(path, result, extensions, passedOver);
            continue;
        }
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System
                            | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            __addPossibleFontPath(it.next(), result, extensions, passedOver);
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
        if (!info.exists())
            continue;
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
