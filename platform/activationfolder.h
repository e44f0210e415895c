#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// One folder of activation links that fontconfig reads. Each font file is one entry: a hard
// link where the file lies on the same file system, else a symbolic link, named from the
// file's name and a digest of its path so that two files of the same name never collide.
// The links are spread over 256 sub-folders by digest, so a change rescans only the small
// sub-folders it touched, and those in parallel.
// A hidden index (fontconfig skips dot files) remembers which file each link stands for,
// which links last only until quit, and which were taken away to disable the whole file.
class ActivationFolder
{
public:
    struct Entry {
        QString origin;         // the registered file, as the caller named it
        QString name;           // the link's name in the folder
        QString source;         // the file linked when it is not the origin (a converted copy)
        QStringList companions; // linked metric files (AFM, PFM) and the AppleDouble "._" file
        bool untilQuit = false;
        bool disabled = false;  // the link is taken away while the file stays registered
    };
    // Folder listings kept for one batch, so that companions of many files in one folder
    // cost one listing.
    using Listings = QHash<QString, QStringList>;

    explicit ActivationFolder(const QString &path);

    const QString &path() const { return m_path; }
    // Creates the folder; true when it had to be made.
    bool ensureExists(bool *created = nullptr);

    // The link name for a file; the same path always gives the same name.
    static QString linkNameForFile(const QString &origin);
    QString linkPathForFile(const QString &origin) const;

    // Whether the file has an entry whose link is present or disabled.
    bool contains(const QString &origin) const;
    const Entry *entry(const QString &origin) const;
    QList<Entry> entries() const { return m_entries.values(); }
    // The file a link path in this folder stands for; empty when it is none of ours.
    QString originForLinkPath(const QString &linkPath) const;
    // Where the link of that name is now (the layout of the folder changed once); empty when
    // the name is none of ours.
    QString currentLinkPath(const QString &linkPath) const;
    bool hasChangedSubfolders() const { return !m_changedSubfolders.isEmpty(); }

    // The link of a file made on disk ahead of add(): touches no entry, so the links of many
    // files can be made at once on several threads (each file on one thread).
    struct Link {
        QString origin;       // clean paths
        QString source;
        QString name;
        QString path;         // the link's path in the folder
        QString reason;       // why the link could not be made; empty on success
        bool made = false;    // made or replaced now
        bool wasPresent = false; // contains(origin) before
    };
    Link makeLink(const QString &origin, const QString &source) const;

    // Links `source` (the file itself or a converted copy) under the name of `origin`.
    // Returns an empty text on success, else the reason.
    QString add(const QString &origin, const QString &source, bool untilQuit,
                Listings *listings = nullptr);
    // Records a link made ahead, with its companion files; the same as add() for it.
    QString add(const Link &link, bool untilQuit, Listings *listings = nullptr);
    // Takes the link away or puts it back; the entry stays. Empty on success, else the reason.
    QString setDisabled(const QString &origin, bool disabled);
    bool remove(const QString &origin);
    // Removes every entry and stray file in the folder.
    void clear();

    // Reads and writes the hidden index; entries whose link vanished are dropped.
    void load();
    bool save();
    bool isDirty() const { return m_dirty; }
    // The sub-folders changed since the last call; their caches need rebuilding.
    QStringList takeChangedSubfolders();

private:
    QString m_path;
    QHash<QString, Entry> m_entries; // by origin
    QHash<QString, QString> m_originByName;
    QSet<QString> m_changedSubfolders;
    bool m_dirty = false;
};
