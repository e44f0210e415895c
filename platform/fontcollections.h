#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

// The user's font collections: named lists of faces, kept beside the library rather than in
// it, as the desktop would keep them for every program. Linux has no such store of its own,
// so this is one file, "FontCollections.json" in the application's data folder, written
// whole and atomically at every change. A face is named by its PostScript name (with family
// and style for the reader); the library finds the files that carry it.
class FontCollections
{
public:
    struct Face
    {
        QString psName;
        QString family;
        QString style;
        bool operator==(const Face &other) const { return psName == other.psName; }
    };
    enum class State { Empty, Read, Damaged };

    // The user's store; follows the data folder when it changes (each test has its own).
    static FontCollections &shared();
    explicit FontCollections(QString path);

    const QString &path() const { return m_path; }
    // The file as it was read. A damaged file is left as it is and nothing is written over it
    // until it is set aside.
    State state();
    // Renames a damaged file to "FontCollections.disabled.json" (replacing an older one), so
    // that the next change starts a new store; false when it could not be moved.
    bool setAside();

    QStringList names();
    bool contains(const QString &name);
    QList<Face> faces(const QString &name);

    // Each answers false when the file could not be written (or the store is damaged); the
    // collections in memory are then unchanged.
    bool addCollection(const QString &name);
    bool removeCollection(const QString &name);
    bool renameCollection(const QString &name, const QString &newName);
    bool addFaces(const QString &name, const QList<Face> &faces);
    bool removeFaces(const QString &name, const QList<Face> &faces);

private:
    struct Collection
    {
        QString name;
        QList<Face> faces;
    };
    void readLocked();
    bool writeLocked(const QList<Collection> &collections);
    qsizetype indexLocked(const QString &name) const;

    std::mutex m_lock;
    QString m_path;
    bool m_read = false;
    State m_state = State::Empty;
    QList<Collection> m_collections;
};
