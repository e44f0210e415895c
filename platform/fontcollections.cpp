/*
 * Keeps named lists of font faces in memory and mirrors them to one JSON file. The query and
 * change methods take m_lock and call readLocked(), which loads the file on first use only. A
 * change is made on a copy of the list and handed to writeLocked(), which replaces the list in
 * memory once the file is on disk. A file that cannot be understood puts the store in the Damaged
 * state, in which writeLocked() refuses to write until setAside() has moved the file away.
 */
#include "platform/fontcollections.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

namespace {

// Files larger than this are not collections of ours.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

QString storePath()
{
    return Paths::applicationSupportDirectory() + QStringLiteral("/FontCollections.json");
}

} // namespace

// The store is replaced when the path differs from the one it was made with, and the old object is
// deleted. A reference must therefore not be kept across a change of the data folder; call this
// again instead.
FontCollections &FontCollections::shared()
{
    static std::mutex creation;
    static FontCollections *store = nullptr;
    std::lock_guard guard(creation);
    const QString path = storePath();
    if (!store || store->m_path != path) {
        delete store;
        store = new FontCollections(path);
    }
    return *store;
}

FontCollections::FontCollections(QString path) : m_path(std::move(path)) {}

// The caller holds m_lock. The file is read once per object, so later changes made to it by
// another program are not noticed.
void FontCollections::readLocked()
{
    if (m_read)
        return;
    m_read = true;
    m_collections.clear();
    QFile file(m_path);
    if (!file.exists()) {
        m_state = State::Empty;
        return;
    }
    // Damaged is assumed from here on, so each early return below leaves that state behind; only
    // reaching the end turns it into Read.
    m_state = State::Damaged;
    if (!QFileInfo(m_path).isFile() || file.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonValue list = document.object().value(QStringLiteral("collections"));
    if (!list.isArray())
        return;
    // Gathered apart from m_collections, so that a fault halfway through the file leaves no
    // partial list there.
    QList<Collection> read;
    for (const QJsonValue &entry : list.toArray()) {
        const QJsonObject object = entry.toObject();
        const QString name = object.value(QStringLiteral("name")).toString();
        // A collection without a name condemns the whole file, while a face without a PostScript
        // name, or with one already seen in its collection, is merely dropped below.
        if (name.isEmpty())
            return;
        Collection collection{name, {}};
        QSet<QString> seen;
        for (const QJsonValue &value : object.value(QStringLiteral("faces")).toArray()) {
            const QJsonObject face = value.toObject();
            const Face read{face.value(QStringLiteral("postScriptName")).toString(),
                            face.value(QStringLiteral("family")).toString(),
                            face.value(QStringLiteral("style")).toString()};
            if (!read.psName.isEmpty() && !seen.contains(read.psName)) {
                seen.insert(read.psName);
                collection.faces.append(read);
            }
        }
        read.append(collection);
    }
    m_collections = read;
    m_state = State::Read;
}

// The caller holds m_lock and has called readLocked() first: before that, m_state does not yet
// tell whether the file is damaged, and the check below would let it be overwritten.
bool FontCollections::writeLocked(const QList<Collection> &collections)
{
    if (m_state == State::Damaged)
        return false;
    QJsonArray list;
    for (const Collection &collection : collections) {
        QJsonArray faces;
        for (const Face &face : collection.faces)
            faces.append(QJsonObject{{QStringLiteral("postScriptName"), face.psName},
                                     {QStringLiteral("family"), face.family},
                                     {QStringLiteral("style"), face.style}});
        list.append(QJsonObject{{QStringLiteral("name"), collection.name}, {QStringLiteral("faces"), faces}});
    }
    if (!Paths::ensureDirectory(QFileInfo(m_path).path()))
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("collections"), list}}).toJson());
    // QSaveFile writes to a temporary file and puts it in place here. An earlier write error also
    // makes commit() fail, which is why the result of write() is not looked at.
    if (!file.commit())
        return false;
    m_collections = collections;
    m_state = State::Read;
    return true;
}

qsizetype FontCollections::indexLocked(const QString &name) const
{
    for (qsizetype i = 0; i < m_collections.size(); ++i)
        if (m_collections.at(i).name == name)
            return i;
    return -1;
}

FontCollections::State FontCollections::state()
{
    std::lock_guard guard(m_lock);
    readLocked();
    return m_state;
}

bool FontCollections::setAside()
{
    std::lock_guard guard(m_lock);
    const QString aside = QFileInfo(m_path).path() + QStringLiteral("/FontCollections.disabled.json");
    // QFile::rename() does not replace an existing file, so an older one has to go first.
    QFile::remove(aside);
    if (QFile::exists(m_path) && !QFile::rename(m_path, aside))
        return false;
    m_collections.clear();
    m_state = State::Empty;
    // Counts as read, so the next call works on the empty list instead of looking at the disk
    // again.
    m_read = true;
    return true;
}

QStringList FontCollections::names()
{
    std::lock_guard guard(m_lock);
    readLocked();
    QStringList names;
    for (const Collection &collection : std::as_const(m_collections))
        names.append(collection.name);
    return names;
}

bool FontCollections::contains(const QString &name)
{
    std::lock_guard guard(m_lock);
    readLocked();
    return indexLocked(name) >= 0;
}

QList<FontCollections::Face> FontCollections::faces(const QString &name)
{
    std::lock_guard guard(m_lock);
    readLocked();
    const qsizetype index = indexLocked(name);
    // An unknown name and a collection without faces both give an empty list; contains() tells
    // them apart.
    return index < 0 ? QList<Face>() : m_collections.at(index).faces;
}

bool FontCollections::addCollection(const QString &name)
{
    std::lock_guard guard(m_lock);
    readLocked();
    // A name that is already there counts as success without a write. A damaged store holds no
    // collections, so a new name goes on to writeLocked() and is refused there.
    if (name.isEmpty() || indexLocked(name) >= 0)
        return m_state != State::Damaged && !name.isEmpty();
    QList<Collection> changed = m_collections;
    changed.append({name, {}});
    return writeLocked(changed);
}

bool FontCollections::removeCollection(const QString &name)
{
    std::lock_guard guard(m_lock);
    readLocked();
    const qsizetype index = indexLocked(name);
    // Removing what is not there succeeds, except in a damaged store, where nobody knows what the
    // file holds.
    if (index < 0)
        return m_state != State::Damaged;
    QList<Collection> changed = m_collections;
    changed.removeAt(index);
    return writeLocked(changed);
}

bool FontCollections::renameCollection(const QString &name, const QString &newName)
{
    std::lock_guard guard(m_lock);
    readLocked();
    const qsizetype index = indexLocked(name);
    // Unlike a removal, renaming an unknown collection is a failure.
    if (index < 0 || newName.isEmpty())
        return false;
    QList<Collection> changed = m_collections;
    // A collection of that name gives way, as the renamed one takes its place.
    changed.removeIf([&](const Collection &c) { return c.name == newName; });
    for (Collection &collection : changed)
        if (collection.name == name)
            collection.name = newName;
    return writeLocked(changed);
}

bool FontCollections::addFaces(const QString &name, const QList<Face> &faces)
{
    std::lock_guard guard(m_lock);
    readLocked();
    QList<Collection> changed = m_collections;
    qsizetype index = indexLocked(name);
    if (index < 0) {
        changed.append({name, {}});
        index = changed.size() - 1;
    }
    bool added = false;
    // Taken only after the append above, which may move the elements of the list.
    QList<Face> &members = changed[index].faces;
    QSet<QString> present;
    for (const Face &face : std::as_const(members))
        present.insert(face.psName);
    // Names go into the set as they are added, so repeats within the request are caught too:
    // adding A, B, B to a collection holding A appends one B.
    for (const Face &face : faces)
        if (!face.psName.isEmpty() && !present.contains(face.psName)) {
            present.insert(face.psName);
            members.append(face);
            added = true;
        }
    // m_collections is still untouched here, so the lookup tells whether the collection is new. A
    // new one is written even without faces; otherwise a request that adds nothing skips the
    // write.
    return added || indexLocked(name) < 0 ? writeLocked(changed) : m_state != State::Damaged;
}

bool FontCollections::removeFaces(const QString &name, const QList<Face> &faces)
{
    std::lock_guard guard(m_lock);
    readLocked();
    const qsizetype index = indexLocked(name);
    if (index < 0)
        return m_state != State::Damaged;
    QList<Collection> changed = m_collections;
    const qsizetype before = changed[index].faces.size();
    QSet<QString> gone;
    for (const Face &face : faces)
        gone.insert(face.psName);
    changed[index].faces.removeIf([&](const Face &face) { return gone.contains(face.psName); });
    // No face matched, so the file is already right and is not written again.
    if (changed[index].faces.size() == before)
        return true;
    return writeLocked(changed);
}
