#include "platform/activationfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kIndexName[] = ".typarium-index.json";
// Keeps link names well under the 255-byte limit of file names.
constexpr int kMaxBaseNameLength = 80;
constexpr int kDigestLength = 16;

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

bool linkExists(const QString &path)
{
    struct stat st;
    return ::lstat(encoded(path).constData(), &st) == 0;
}

void removeLink(const QString &path) { ::unlink(encoded(path).constData()); }

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A hard link keeps working for sandboxed programs that cannot follow a link out of the
// font folder; across file systems (or where hard links are not allowed) a symbolic link.
QString linkFile(const QString &source, const QString &linkPath)
{
    removeLink(linkPath);
    const QByteArray src = encoded(source);
    const QByteArray dst = encoded(linkPath);
    if (::linkat(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), AT_SYMLINK_FOLLOW) == 0)
        return QString();
    const QByteArray absolute = encoded(QFileInfo(source).absoluteFilePath());
    if (::symlink(absolute.constData(), dst.constData()) == 0)
        return QString();
    return errnoText();
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return ::stat(encoded(a).constData(), &sa) == 0 && ::stat(encoded(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Files that FreeType looks for beside a font under the font's own name: the metrics of a
// Type 1 font (AFM, PFM) and the AppleDouble file holding a Mac font's resource fork.
QStringList companionFiles(const QString &fontPath, ActivationFolder::Listings *listings)
{
    const QFileInfo info(fontPath);
    QStringList result;
    const QString appleDouble = info.absolutePath() + QStringLiteral("/._") + info.fileName();
    if (linkExists(appleDouble))
        result << appleDouble;
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("pfb") && suffix != QLatin1String("pfa")
        && suffix != QLatin1String("t1"))
        return result;
    const QString folder = info.absolutePath();
    ActivationFolder::Listings local;
    ActivationFolder::Listings &cache = listings ? *listings : local;
    auto it = cache.constFind(folder);
    if (it == cache.constEnd())
        it = cache.insert(folder, QDir(folder).entryList(QDir::Files));
    const QString base = info.completeBaseName();
    for (const QString &sibling : it.value()) {
        if (sibling.size() != base.size() + 4 || !sibling.startsWith(base)
            || sibling.at(base.size()) != QLatin1Char('.'))
            continue;
        const QString s = sibling.mid(base.size() + 1).toLower();
        if (s == QLatin1String("afm") || s == QLatin1String("pfm"))
            result << folder + QLatin1Char('/') + sibling;
    }
    return result;
}

// The name of a companion's link: the AppleDouble file takes "._" before the font's link
// name, a metrics file the link's stem with its own suffix.
QString companionLinkName(const QString &companion, const QString &linkName)
{
    const QFileInfo info(companion);
    if (info.fileName().startsWith(QLatin1String("._")))
        return QStringLiteral("._") + linkName;
    return QFileInfo(linkName).completeBaseName() + QLatin1Char('.') + info.suffix();
}

// The sub-folder of a link: the first two digits of the digest in its name. Earlier versions
// used one digit; their links are moved on loading.
constexpr int kSubfolderDigits = 2;

QString subfolderFor(const QString &folder, const QString &name, int digits = kSubfolderDigits)
{
    const QString stem = QFileInfo(name).completeBaseName();
    return folder + QLatin1Char('/') + stem.right(kDigestLength).left(digits);
}

} // namespace

ActivationFolder::ActivationFolder(const QString &path) : m_path(QDir::cleanPath(path)) {}

bool ActivationFolder::ensureExists(bool *created)
{
    const bool existed = QFileInfo(m_path).isDir();
    if (created)
        *created = !existed;
    return existed || QDir().mkpath(m_path);
}

QString ActivationFolder::linkNameForFile(const QString &origin)
{
    const QString clean = QDir::cleanPath(origin);
    const QFileInfo info(clean);
    QString base = info.completeBaseName();
    // fontconfig skips names that begin with a dot.
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    if (base.isEmpty())
        base = QStringLiteral("font");
    base.truncate(kMaxBaseNameLength);
    const QByteArray digest =
        QCryptographicHash::hash(clean.toUtf8(), QCryptographicHash::Sha1).toHex();
    QString name = base + QLatin1Char('-') + QString::fromLatin1(digest.left(kDigestLength));
    const QString suffix = info.suffix();
    if (!suffix.isEmpty() && suffix.size() <= 8)
        name += QLatin1Char('.') + suffix;
    return name;
}

QString ActivationFolder::linkPathForFile(const QString &origin) const
{
    const QString name = linkNameForFile(origin);
    return subfolderFor(m_path, name) + QLatin1Char('/') + name;
}

QStringList ActivationFolder::takeChangedSubfolders()
{
    QStringList result(m_changedSubfolders.begin(), m_changedSubfolders.end());
    m_changedSubfolders.clear();
    return result;
}

bool ActivationFolder::contains(const QString &origin) const
{
    if (linkExists(linkPathForFile(origin)))
        return true;
    const Entry *found = entry(origin);
    return found && found->disabled;
}

const ActivationFolder::Entry *ActivationFolder::entry(const QString &origin) const
{
    const auto it = m_entries.constFind(QDir::cleanPath(origin));
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

QString ActivationFolder::originForLinkPath(const QString &linkPath) const
{
    const QFileInfo info(linkPath);
    if (QDir::cleanPath(info.absolutePath()) != subfolderFor(m_path, info.fileName()))
        return QString();
    return m_originByName.value(info.fileName());
}

ActivationFolder::Link ActivationFolder::makeLink(const QString &origin,
                                                 const QString &source) const
{
    Link link;
    link.origin = QDir::cleanPath(origin);
    link.source = QDir::cleanPath(source);
    link.name = linkNameForFile(link.origin);
    const QString subfolder = subfolderFor(m_path, link.name);
    link.path = subfolder + QLatin1Char('/') + link.name;
    const bool present = linkExists(link.path);
    const Entry *old = entry(link.origin);
    link.wasPresent = present || (old && old->disabled);
    if (!QDir().mkpath(subfolder)) {
        link.reason = errnoText();
        return link;
    }
    // The same file registered again stays one entry; a file replaced since gets a new link.
    if (present && sameFile(link.path, link.source))
        return link;
    link.reason = linkFile(link.source, link.path);
    link.made = link.reason.isEmpty();
    return link;
}

QString ActivationFolder::add(const QString &origin, const QString &source, bool untilQuit,
                              Listings *listings)
{
    return add(makeLink(origin, source), untilQuit, listings);
}

QString ActivationFolder::add(const Link &link, bool untilQuit, Listings *listings)
{
    if (!link.reason.isEmpty())
        return link.reason;
    const QString subfolder = QFileInfo(link.path).absolutePath();
    if (link.made)
        m_changedSubfolders.insert(subfolder);

    Entry entry;
    entry.origin = link.origin;
    entry.name = link.name;
    entry.untilQuit = untilQuit;
    if (link.source != link.origin)
        entry.source = link.source;
    if (const Entry *old = this->entry(link.origin)) {
        for (const QString &companion : old->companions)
            removeLink(subfolder + QLatin1Char('/') + companion);
    }
    for (const QString &companion : companionFiles(link.origin, listings)) {
        const QString companionName = companionLinkName(companion, link.name);
        if (linkFile(companion, subfolder + QLatin1Char('/') + companionName).isEmpty())
            entry.companions << companionName;
    }
    m_entries.insert(link.origin, entry);
    m_originByName.insert(link.name, link.origin);
    m_dirty = true;
    return QString();
}

QString ActivationFolder::setDisabled(const QString &origin, bool disabled)
{
    const auto it = m_entries.find(QDir::cleanPath(origin));
    if (it == m_entries.end())
        return QStringLiteral("The file is not registered.");
    if (it->disabled == disabled)
        return QString();
    const QString linkPath = linkPathForFile(it->origin);
    if (disabled) {
        removeLink(linkPath);
    } else {
        const QString reason = linkFile(it->source.isEmpty() ? it->origin : it->source, linkPath);
        if (!reason.isEmpty())
            return reason;
    }
    it->disabled = disabled;
    m_changedSubfolders.insert(QFileInfo(linkPath).absolutePath());
    m_dirty = true;
    return QString();
}

bool ActivationFolder::remove(const QString &origin)
{
    const QString key = QDir::cleanPath(origin);
    const QString linkPath = linkPathForFile(key);
    const QString subfolder = QFileInfo(linkPath).absolutePath();
    const bool present = linkExists(linkPath);
    removeLink(linkPath);
    if (present)
        m_changedSubfolders.insert(subfolder);
    const auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        for (const QString &companion : it->companions)
            removeLink(subfolder + QLatin1Char('/') + companion);
        m_originByName.remove(it->name);
        m_entries.erase(it);
        m_dirty = true;
        return true;
    }
    if (present)
        m_dirty = true;
    return present;
}

void ActivationFolder::clear()
{
    QDir dir(m_path);
    const QStringList names =
        dir.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        removeLink(dir.filePath(name));
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir subdir(dir.filePath(sub));
        for (const QString &name :
             subdir.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            removeLink(subdir.filePath(name));
        m_changedSubfolders.insert(subdir.path());
    }
    m_entries.clear();
    m_originByName.clear();
    m_dirty = true;
}

void ActivationFolder::load()
{
    m_entries.clear();
    m_originByName.clear();
    m_dirty = false;
    QFile file(m_path + QLatin1Char('/') + QLatin1String(kIndexName));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
    QSet<QString> legacyFolders;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        Entry entry;
        entry.origin = object.value(QLatin1String("origin")).toString();
        entry.name = object.value(QLatin1String("name")).toString();
        entry.untilQuit = object.value(QLatin1String("untilQuit")).toBool();
        entry.disabled = object.value(QLatin1String("disabled")).toBool();
        entry.source = object.value(QLatin1String("source")).toString();
        for (const QJsonValue &c : object.value(QLatin1String("companions")).toArray())
            entry.companions << c.toString();
        // Only names of our own making are trusted: a damaged index cannot point elsewhere.
        if (entry.origin.isEmpty() || entry.name != linkNameForFile(entry.origin))
            continue;
        const QString appleDouble = QStringLiteral("._") + entry.name;
        entry.companions.removeIf([&](const QString &c) {
            return c.contains(QLatin1Char('/'))
                   || (c.startsWith(QLatin1Char('.')) && c != appleDouble);
        });
        const QString subfolder = subfolderFor(m_path, entry.name);
        const QString legacy = subfolderFor(m_path, entry.name, 1);
        if (!linkExists(subfolder + QLatin1Char('/') + entry.name)
            && linkExists(legacy + QLatin1Char('/') + entry.name) && QDir().mkpath(subfolder)) {
            for (const QString &name : QStringList{entry.name} + entry.companions)
                ::rename(encoded(legacy + QLatin1Char('/') + name).constData(),
                         encoded(subfolder + QLatin1Char('/') + name).constData());
            m_changedSubfolders.insert(subfolder);
            m_changedSubfolders.insert(legacy);
            legacyFolders.insert(legacy);
        }
        if (!entry.disabled && !linkExists(subfolder + QLatin1Char('/') + entry.name)) {
            m_dirty = true;
            continue;
        }
        m_entries.insert(entry.origin, entry);
        m_originByName.insert(entry.name, entry.origin);
    }
    // Emptied folders of the old layout go; one still holding something stays.
    for (const QString &legacy : std::as_const(legacyFolders))
        if (::rmdir(encoded(legacy).constData()) == 0)
            m_changedSubfolders.remove(legacy);
}

QString ActivationFolder::currentLinkPath(const QString &linkPath) const
{
    const auto it = m_originByName.constFind(QFileInfo(linkPath).fileName());
    return it == m_originByName.constEnd() ? QString() : linkPathForFile(it.value());
}

bool ActivationFolder::save()
{
    if (!m_dirty)
        return true;
    QJsonArray array;
    for (const Entry &entry : std::as_const(m_entries)) {
        QJsonObject object;
        object.insert(QLatin1String("origin"), entry.origin);
        object.insert(QLatin1String("name"), entry.name);
        object.insert(QLatin1String("untilQuit"), entry.untilQuit);
        if (entry.disabled)
            object.insert(QLatin1String("disabled"), true);
        if (!entry.source.isEmpty())
            object.insert(QLatin1String("source"), entry.source);
        if (!entry.companions.isEmpty())
            object.insert(QLatin1String("companions"), QJsonArray::fromStringList(entry.companions));
        array.append(object);
    }
    QSaveFile file(m_path + QLatin1Char('/') + QLatin1String(kIndexName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
    if (!file.commit())
        return false;
    m_dirty = false;
    return true;
}
