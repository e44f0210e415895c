/*
 * Keeps containers and faces in two in-memory lists and answers the library's queries by scanning
 * them in the order they were added. Data comes in through addContainer, addFont and
 * _addInitialFonts. Requests such as path changes, moves between activation sets and rule imports
 * are mostly just recorded in public lists for a test to inspect, though the recorded moves also
 * decide what the activation queries return. Settings a test writes into public fields steer the
 * other answers. An engine made with StandsIn occupies three global access points from
 * construction to destruction, so it must exist before code that looks there runs.
 */
#pragma once

#include "library/engineaccess.h"
#include "library/font.h"
#include "library/fontcontainer.h"

#include <QHash>
#include <QSet>

#include <mutex>
#include <utility>

// An engine that holds the library in a few lists, for the tests of the library and the sets
// that do not need the real one. It answers what the library asks and keeps what the library
// hands it, so a test sees both sides of the seam. It stands in for the shared engine, the
// request rules and the streaming controller while it lives; a second one for a test to hand
// to the library itself is made Apart.
class MemoryEngine final : public EngineAccess, public RequestRulesAccess, public StreamingAccess
{
public:
    enum Installation { StandsIn, Apart };
    explicit MemoryEngine(Installation installation = StandsIn) : m_standsIn(installation == StandsIn)
    {
        // Every member is built before this body runs, so the engine can be asked as soon as it is
        // installed.
        if (m_standsIn)
            install(this);
    }
    ~MemoryEngine() override
    {
        // The access points are cleared, not set back to what they held before. With two StandsIn
        // engines alive, the end of either leaves none installed, so further ones are made Apart.
        if (m_standsIn)
            install(nullptr);
    }
    // The access points hold this object's address, so a copy would not be the installed engine,
    // and its destructor would clear them too early.
    MemoryEngine(const MemoryEngine &) = delete;
    MemoryEngine &operator=(const MemoryEngine &) = delete;

    // --- What a test puts in ---
    // A container with its faces, as an import leaves it.
    void addContainer(const FontContainerPtr &container)
    {
        std::lock_guard guard(m_lock);
        addLocked(container);
    }
    // A test writes these fields directly, with no lock taken, so set them before other threads
    // ask the engine.
    QStringList folders;     // the system font folders
    QStringList folderNames; // their names in the source list
    QSet<QString> streamingPaths;
    QSet<QString> invalidVolumes; // prefixes of paths on volumes that are not there
    QHash<quint32, QString> vendors;
    // Keyed by the set's address; a set with no entry gets an empty title.
    QHash<const SpecialSet *, QString> serverTitles;
    QSet<const SpecialSet *> loggedInServers;
    bool showSystemFonts = false;
    bool proceedAfterCopyError = true;
    QString metadataFolder;

    // The first face of the name, for a test to look at.
    FontPtr fontWithPsName(const QString &psName) const
    {
        std::lock_guard guard(m_lock);
        for (const FontPtr &font : m_fonts)
            if (font->psName() == psName)
                return font;
        return nullptr;
    }
    // Takes out the faces the container lists at this moment. Recorded moves stay in
    // activationSetMoves, but the activation queries walk m_containers and so no longer return it.
    void removeContainer(const FontContainerPtr &container)
    {
        std::lock_guard guard(m_lock);
        m_containers.removeAll(container);
        for (const FontPtr &font : container->fonts())
            m_fonts.removeAll(font);
    }

    // --- What the library handed over ---
    QList<std::pair<FontContainerList, int>> activationSetMoves;
    QList<std::pair<QString, QString>> pathChanges;
    QStringList copyErrors;
    int defaultRuleReloads = 0;
    QStringList ruleImports;
    QList<QList<Rule>> ignoreLists;

    // --- EngineAccess ---
    void _addInitialFonts(FontList fonts, const FontContainerList &containers) override
    {
        // Both lists come in containerID order: the faces are joined to their containers.
        qsizetype cursor = 0;
        // One cursor runs through both lists. With containers 3, 4 and 5 and faces stored under 2,
        // 3, 3 and 5, the face of 2 is skipped, container 3 gets the two faces from index 1,
        // container 4 gets none and is left out, and container 5 gets the last. Unsorted input
        // would lose faces, because the cursor never goes back.
        for (const FontContainerPtr &container : containers) {
            while (cursor < fonts.size() && fonts.at(cursor)->storedContainerID() < container->containerID())
                ++cursor;
            const qsizetype first = cursor;
            while (cursor < fonts.size() && fonts.at(cursor)->storedContainerID() == container->containerID())
                ++cursor;
            // Tested only after the cursor has passed this container's faces, so a skipped one
            // leaves the next in step. A path already held is not added a second time.
            if (cursor == first || container->path().isEmpty() || containerForPath(container->path()))
                continue;
            // The faces must be joined first, since addContainer fills the face list from
            // container->fonts().
            container->_finishWithFonts(fonts.mid(first, cursor - first), false, false, this);
            addContainer(container);
        }
    }
    void addFont(const FontPtr &font) override
    {
        // Null and duplicate faces are ignored. The face's container is not added with it, so
        // allFonts can hold faces whose container the engine does not list.
        std::lock_guard guard(m_lock);
        if (font && !m_fonts.contains(font))
            m_fonts.append(font);
    }
    void _changeContainer(const FontContainerPtr &, const QString &oldPath, const QString &newPath) override
    {
        // Only the record is made; containerForPath compares each container's own current path.
        std::lock_guard guard(m_lock);
        pathChanges.append({oldPath, newPath});
    }
    void _moveContainersToActivationSet(const FontContainerList &containers, int setType) override
    {
        std::lock_guard guard(m_lock);
        activationSetMoves.append({containers, setType});
    }

    // Searches system fonts too, even while showSystemFonts hides them from containers().
    FontContainerPtr containerForPath(const QString &path) const override
    {
        return first([&](const FontContainer &c) { return c.path() == path; });
    }
    FontContainerPtr containerWithContainerID(quint64 id) const override
    {
        return first([&](const FontContainer &c) { return c.containerID() == id; });
    }
    FontContainerPtr containerWithFontDescriptor(const FontDescriptor &descriptor) const override
    {
        // The PostScript name decides when there is one, the family only when the name is empty. A
        // matching face without a container is passed over and the search goes on.
        std::lock_guard guard(m_lock);
        for (const FontPtr &font : m_fonts)
            if (descriptor.name.isEmpty() ? font->family() == descriptor.family
                                          : font->psName() == descriptor.name)
                if (FontContainerPtr container = font->container())
                    return container;
        return nullptr;
    }
    bool fontsContainFont(const FontPtr &font) const override
    {
        std::lock_guard guard(m_lock);
        return font && m_fonts.contains(font);
    }
    // Always no, even when held faces share a file.
    bool fileIsInUseWithOtherFontThan(const Font &) const override { return false; }
    bool fileIsInUseWithOtherFontThan(const FontContainer &) const override { return false; }

    FontList allFonts() const override
    {
        std::lock_guard guard(m_lock);
        return m_fonts;
    }
    FontContainerList allContainersWhere(const std::function<bool(const FontContainer &)> &predicate) const override
    {
        std::lock_guard guard(m_lock);
        FontContainerList list;
        for (const FontContainerPtr &container : m_containers)
            if (predicate(*container))
                list.append(container);
        return list;
    }
    FontContainerList containers() const override
    {
        return allContainersWhere([this](const FontContainer &c) { return showSystemFonts || !c.isInSystemFolder(); });
    }
    qsizetype numberOfContainers() const override { return containers().size(); }
    FontContainerList systemFonts() const override
    {
        return allContainersWhere([](const FontContainer &c) { return c.isInSystemFolder(); });
    }
    // Imports are not tracked, so this stays empty even after addContainer.
    FontContainerList lastImportedFonts() const override { return {}; }
    FontContainerList nimbrelContainers() const override
    {
        return allContainersWhere([](const FontContainer &c) { return c.isNimbrel(); });
    }
    // The numbers here are matched against the setType passed to _moveContainersToActivationSet.
    FontContainerList containersActivatedPermanently() const override { return inActivationSet(60); }
    FontContainerList containersActivatedTillLogOut() const override { return inActivationSet(61); }
    FontContainerList containersActivatedTillQuit() const override { return inActivationSet(62); }
    const QString &metadataCacheFolder() const override { return metadataFolder; }

    const QStringList &systemFolders() const override { return folders; }
    const QStringList &systemFolderNames() const override { return folderNames; }
    bool _pathIsInSystemFolder(const QString &path) const override
    {
        for (const QString &folder : folders)
            if (path.startsWith(folder))
                return true;
        return false;
    }
    bool pathIsOnValidVolume(const QString &path) const override
    {
        // With no prefixes entered, every path counts as valid.
        for (const QString &volume : invalidVolumes)
            if (path.startsWith(volume))
                return false;
        return true;
    }
    QString _vendorNameForID(quint32 vendorID) const override { return vendors.value(vendorID); }
    bool shouldProceedMoveOrCopyProcessAfterError(const QString &error, bool) override
    {
        // The error is kept whatever the answer, so a test can check both the text and the effect
        // of going on or stopping.
        std::lock_guard guard(m_lock);
        copyErrors.append(error);
        return proceedAfterCopyError;
    }
    bool serverItemIsLoggedIn(const SpecialSet *item) const override { return loggedInServers.contains(item); }
    QString serverItemTitle(const SpecialSet *item) const override { return serverTitles.value(item); }

    // --- RequestRulesAccess ---
    void reloadDefaultRulesAndCommit(bool, DBController *) override { ++defaultRuleReloads; }
    void addRulesFromDatabaseAndSave(const QString &databasePath) override { ruleImports.append(databasePath); }
    void setIgnoreList(const QList<Rule> &rules) override { ignoreLists.append(rules); }

    // --- StreamingAccess ---
    bool isNimbrelPath(const QString &path) const override { return streamingPaths.contains(path); }

private:
    static void install(MemoryEngine *engine)
    {
        EngineAccess::setCurrent(engine);
        RequestRulesAccess::setCurrent(engine);
        StreamingAccess::setCurrent(engine);
    }
    // The caller holds m_lock. Faces are taken as the container lists them now; ones it gains
    // later must come through addFont. Null and already held containers change nothing.
    void addLocked(const FontContainerPtr &container)
    {
        if (!container || m_containers.contains(container))
            return;
        m_containers.append(container);
        for (const FontPtr &font : container->fonts())
            if (!m_fonts.contains(font))
                m_fonts.append(font);
    }
    template <class Predicate>
    FontContainerPtr first(Predicate predicate) const
    {
        // The predicate runs with the lock held, and the earliest added match wins; null when
        // there is none.
        std::lock_guard guard(m_lock);
        for (const FontContainerPtr &container : m_containers)
            if (predicate(*container))
                return container;
        return nullptr;
    }
    // The last move of each container says which set it is in.
    FontContainerList inActivationSet(int setType) const
    {
        std::lock_guard guard(m_lock);
        // Moves are replayed oldest first and insert overwrites, so a container moved to 60 and
        // then to 62 is reported for 62 only.
        QHash<FontContainer *, int> last;
        for (const auto &[containers, type] : activationSetMoves)
            for (const FontContainerPtr &container : containers)
                last.insert(container.get(), type);
        FontContainerList list;
        // A container that was never moved yields 0, which matches none of the types asked for.
        // Walking m_containers keeps the order of adding and drops moved containers the engine
        // does not hold.
        for (const FontContainerPtr &container : m_containers)
            if (last.value(container.get()) == setType)
                list.append(container);
        return list;
    }

    // Fixed at construction, so the destructor clears the access points exactly when the
    // constructor set them.
    const bool m_standsIn;
    // Mutable because const queries lock too; recursive so that a predicate may ask the engine
    // again on the same thread without deadlock.
    mutable std::recursive_mutex m_lock;
    FontContainerList m_containers;
    FontList m_fonts;
};
