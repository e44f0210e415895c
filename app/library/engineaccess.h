#pragma once

#include "library/librarytypes.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class DBController;
class SpecialSet;

// What a font descriptor says of the font it names.
struct FontDescriptor
{
    QString name;   // PostScript name
    QString family;
    QString face;   // style
    bool operator==(const FontDescriptor &) const = default;
};

// What the library's objects and the sets ask of the engine that holds the library in memory.
// The engine implements it and the application installs it at start, so the library never
// includes the engine: it builds, reads and is tested without it.
//
// Asked with no engine installed, the answers are those of an empty library and whatever is
// handed in is dropped, with a warning: a program that forgot to install the engine sees an
// empty list, never a crash.
class EngineAccess
{
public:
    virtual ~EngineAccess() = default;

    // --- Upkeep ---
    // Both lists in ascending containerID order.
    virtual void _addInitialFonts(FontList fonts, const FontContainerList &containers) = 0;
    virtual void addFont(const FontPtr &font) = 0;
    virtual void _changeContainer(const FontContainerPtr &container, const QString &oldPath,
                                  const QString &newPath) = 0;
    // 60, 61 or 62 (permanent, till log-out, till quit); 0 takes them out of all three.
    virtual void _moveContainersToActivationSet(const FontContainerList &containers,
                                                int setType) = 0;

    // --- Lookups ---
    virtual FontContainerPtr containerForPath(const QString &path) const = 0;
    virtual FontContainerPtr containerWithContainerID(quint64 containerID) const = 0;
    virtual FontContainerPtr containerWithFontDescriptor(const FontDescriptor &descriptor) const = 0;
    virtual bool fontsContainFont(const FontPtr &font) const = 0;
    // Whether another registered Mac PostScript face uses the same outline file.
    virtual bool fileIsInUseWithOtherFontThan(const Font &font) const = 0;
    virtual bool fileIsInUseWithOtherFontThan(const FontContainer &container) const = 0;

    // --- Lists and counts (snapshots) ---
    virtual FontList allFonts() const = 0;
    // The predicate is called under the engine's lock: it must not call back into the engine.
    virtual FontContainerList allContainersWhere(
        const std::function<bool(const FontContainer &)> &predicate) const = 0;
    virtual FontContainerList containers() const = 0;
    virtual qsizetype numberOfContainers() const = 0;
    virtual FontContainerList systemFonts() const = 0;
    virtual FontContainerList lastImportedFonts() const = 0;
    virtual FontContainerList nimbrelContainers() const = 0;
    virtual FontContainerList containersActivatedPermanently() const = 0;
    virtual FontContainerList containersActivatedTillLogOut() const = 0;
    virtual FontContainerList containersActivatedTillQuit() const = 0;
    virtual const QString &metadataCacheFolder() const = 0;

    // --- Folders, volumes and vendors ---
    virtual const QStringList &systemFolders() const = 0;
    virtual const QStringList &systemFolderNames() const = 0;
    virtual bool _pathIsInSystemFolder(const QString &path) const = 0;
    // Whether a file at the path belongs to the operating system (package-managed fonts).
    static bool pathIsSystemFont(const QString &path);
    virtual bool pathIsOnValidVolume(const QString &path) const = 0;
    virtual QString _vendorNameForID(quint32 vendorID) const = 0;

    // After a failed copy or move into the managed folder: true to go on with the next file.
    virtual bool shouldProceedMoveOrCopyProcessAfterError(const QString &error,
                                                          bool noSuchFile) = 0;

    // The source list's item of the server a container comes from belongs to the sets, which
    // stand above the library: the library holds it and asks the engine about it.
    virtual bool serverItemIsLoggedIn(const SpecialSet *item) const = 0;
    virtual QString serverItemTitle(const SpecialSet *item) const = 0;

    // The engine in use; never null. Any thread may ask.
    static EngineAccess &current();
    // Installs an engine (not owned) in place of the shared one; null restores the shared one.
    static void setCurrent(EngineAccess *engine);
    // Installs where the application's shared engine is found: made on first use, it may be
    // replaced by a fresh one (tests), so it is asked for each time.
    static void setShared(EngineAccess &(*shared)());
};

// The rules of other programs' font requests, which the library database keeps.
class RequestRulesAccess
{
public:
    // "ignore" ("1"/"0"), "app" (empty: every program), "font" (empty: every font),
    // "active" ("1"/"0").
    using Rule = QMap<QString, QString>;

    virtual ~RequestRulesAccess() = default;

    // Takes the default rules and writes them: with `commit` in a transaction of its own,
    // otherwise inside the running one of `db` (the shared library database when null).
    virtual void reloadDefaultRulesAndCommit(bool commit, DBController *db = nullptr) = 0;
    // Adds the rules of the database at the path (the library's own when empty).
    virtual void addRulesFromDatabaseAndSave(const QString &databasePath = QString()) = 0;
    virtual void setIgnoreList(const QList<Rule> &rules) = 0;

    // As the engine's: headless, nothing is written.
    static RequestRulesAccess &current();
    static void setCurrent(RequestRulesAccess *rules);
    static void setShared(RequestRulesAccess &(*shared)());
};

// The font-streaming application's files, which the library takes in but never activates.
class StreamingAccess
{
public:
    virtual ~StreamingAccess() = default;

    virtual bool isNimbrelPath(const QString &path) const = 0;

    // As the engine's: headless, no file is the streaming application's.
    static StreamingAccess &current();
    static void setCurrent(StreamingAccess *streaming);
    static void setShared(StreamingAccess &(*shared)());
};
