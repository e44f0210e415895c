/*
 * Keeps the loaded library in memory and answers lookups on it. Containers are indexed by path, ID
 * and main file name, faces by identity and PostScript name, and further sets record how
 * containers were activated. _addInitialFonts fills the indexes in bulk; addFont, _changeContainer
 * and _removeContainersAndFontsFromGlobalVarialbes keep them current, and the lookups hand out
 * copies. Separate locks guard the indexes, so a container can for a moment be in one and not yet
 * in another. Methods ending in Locked need the caller to hold the matching lock.
 */
#include "activation/fontcontroller.h"

#include "additions/localization.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "platform/paths.h"
#include "sets/smartgroupcontroller.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <unistd.h>

namespace {

// The closing slash makes prefix tests stop at a folder's end: "/a/fonts/" does not match
// "/a/fonts2/x.otf".
QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Without USER the last part of the home path stands in: /home/guest gives guest.
QString loginName()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QDir(Paths::homeDirectory()).dirName() : user;
}

// The whole-disk name of a block device ("/dev/sdb1" -> "sdb"), for its removable flag.
bool deviceIsRemovable(const QByteArray &device)
{
    if (!device.startsWith("/dev/"))
        return false;
    const QString name = QString::fromLocal8Bit(device.mid(5));
    // For /dev/sdb1 the first try is /sys/class/block/sdb1/removable. A partition has no such
    // file, so the link is resolved to its real folder, which lies inside the disk's, and /..
    // leads to the flag of sdb.
    QString sysPath = QStringLiteral("/sys/class/block/%1").arg(name);
    QFile removable(sysPath + QStringLiteral("/removable"));
    if (!removable.exists()) // a partition: the flag lives on the disk
        removable.setFileName(QFileInfo(sysPath).canonicalFilePath() + QStringLiteral("/../removable"));
    if (!removable.open(QIODevice::ReadOnly))
        return false;
    return removable.readAll().trimmed() == "1";
}

bool fileSystemIsNetwork(const QByteArray &type)
{
    static const QList<QByteArray> network{"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs",
                                           "fuse.sshfs", "afs", "9p", "ceph", "glusterfs",
                                           "fuse.rclone", "davfs", "fuse.davfs2"};
    return network.contains(type);
}

} // namespace

FontController &FontController::sharedController()
{
    static std::mutex creationLock;
    {
        std::lock_guard guard(creationLock);
        if (s_shared)
            return *s_shared;
    }
    // Made outside the lock: making it takes the library's lock, and code holding that lock
    // asks for this controller. Holding both in turn would let two threads deadlock.
    auto *made = new FontController();
    // Two threads may both have made one. The first to get here keeps its instance and the other's
    // is deleted, so both return the same one.
    std::lock_guard guard(creationLock);
    if (!s_shared)
        s_shared = made;
    else
        delete made;
    return *s_shared;
}

FontController::FontController()
{
    QHash<quint32, QString> vendors;
    DBController::sharedController().getVendorDictionary(&vendors);
    // Entry 0 must exist: _vendorNameForID falls back on it for unknown IDs.
    if (!vendors.contains(0))
        vendors.insert(0, localizedString("Unknown"));
    _vendorInfos = vendors;

    _metadataCacheFolder = Paths::cacheHome() + QStringLiteral("/Metadata/Typarium");
    const QFileInfo metadata(_metadataCacheFolder);
    if (!metadata.isDir()) {
        // A plain file, or a link that leads to no folder, would keep mkpath from making the
        // folder. isSymLink is asked as well because exists() is false for a dangling link.
        if (metadata.exists() || metadata.isSymLink())
            QFile::remove(_metadataCacheFolder);
        QDir().mkpath(_metadataCacheFolder);
    }

    // User folders first, then the folders for all users, then the system's.
    const QString home = QFileInfo(Paths::homeDirectory()).canonicalFilePath().isEmpty()
                             ? Paths::homeDirectory()
                             : QFileInfo(Paths::homeDirectory()).canonicalFilePath();
    const QStringList known = Paths::systemFontDirectories();
    QStringList userFolders, allUsersFolders, systemFolders;
    for (const QString &folder : known) {
        // The home prefix is swapped for its resolved form, so the stored folders match resolved
        // paths: with /home/guest linked to /data/guest, /home/guest/.fonts becomes
        // /data/guest/.fonts/. If the home folder does not exist, its path is used as given.
        if (folder.startsWith(Paths::homeDirectory()))
            userFolders.append(withSlash(home + folder.mid(Paths::homeDirectory().size())));
        else if (folder.startsWith(QLatin1String("/usr/local/")))
            allUsersFolders.append(withSlash(folder));
        else
            systemFolders.append(withSlash(folder));
    }
    // _systemFolders and _systemFolderNames run in parallel: the name at an index belongs to the
    // folder at the same index, so both must grow together.
    for (const QString &folder : std::as_const(userFolders)) {
        _systemFolders.append(folder);
        _systemFolderNames.append(loginName());
    }
    for (const QString &folder : std::as_const(allUsersFolders)) {
        _systemFolders.append(folder);
        _systemFolderNames.append(localizedString("All Users"));
    }
    for (const QString &folder : std::as_const(systemFolders)) {
        _systemFolders.append(folder);
        _systemFolderNames.append(localizedString("System"));
    }
    // Our own activation folder lies inside the user's font folder but is no system folder.
    _activationFolder = withSlash(Paths::dataHome() + QStringLiteral("/fonts/Typarium"));
    refreshMountedVolumes();
}

// --- Upkeep ---

void FontController::_addInitialFonts(FontList fonts, const FontContainerList &containers)
{
    // Grown once for the whole library instead of rehashing along the way.
    {
        std::lock_guard guard(_containersLock);
        _containers.reserve(_containers.size() + containers.size());
    }
    {
        std::lock_guard guard(_containersForIDsLock);
        _containersForIDs.reserve(_containersForIDs.size() + containers.size());
    }
    {
        std::lock_guard guard(_containersForFilenamesLock);
        _containersForFilenames.reserve(_containersForFilenames.size() + containers.size());
    }
    {
        std::lock_guard guard(_fontsLock);
        _fonts.reserve(_fonts.size() + fonts.size());
        _fontsForPsName.reserve(_fontsForPsName.size() + size_t(fonts.size()));
    }
    // A merge in one pass, which needs both lists sorted by rising container ID. With faces of
    // containers 3, 3, 5, 7 and the containers 3 and 7, container 3 takes the first two, the face
    // of 5 is skipped, and container 7 takes the last.
    qsizetype cursor = 0;
    const qsizetype total = fonts.size();
    for (const FontContainerPtr &container : containers) {
        const quint64 id = container->containerID();
        while (cursor < total && fonts.at(cursor)->storedContainerID() < id)
            ++cursor; // faces of no loaded container
        const qsizetype first = cursor;
        while (cursor < total && fonts.at(cursor)->storedContainerID() == id)
            ++cursor;
        // Containers without faces or without a path are dropped, and so is a second one for a
        // path already registered. The cursor has passed their faces by then, so the next
        // container starts at its own.
        if (cursor == first || container->path().isEmpty() || containerForPath(container->path()))
            continue;
        container->_finishWithFonts(fonts.mid(first, cursor - first), false, false, this);
        _addContainerToGlobalVariables(container);
    }
}

// Enters one container into the indexes, taking one lock at a time and never two together, so
// there is no lock order to keep among them.
void FontController::_addContainerToGlobalVariables(const FontContainerPtr &container)
{
    // Declared outside the lock's block: the old cached list, possibly the last holder of some
    // containers, is freed after the lock is released.
    FontContainerList stale;
    {
        std::lock_guard guard(_containersLock);
        _containers.insert(container->_compactPath(), container);
        stale = _containersChangedLocked();
    }
    {
        std::lock_guard guard(_containersForIDsLock);
        _containersForIDs.insert(container->containerID(), container);
    }
    {
        std::lock_guard guard(_containersForFilenamesLock);
        _containersForFilenames[container->mainFilename()].append(container);
    }
    if (container->isInSystemFolder()) {
        std::lock_guard guard(_systemFontsLock);
        _systemFonts.insert(container);
    }
    if (container->isNimbrel()) {
        std::lock_guard guard(_nimbrelContainersLock);
        _nimbrelContainers.insert(container);
    }
}

// Adds a face to the set, to the name index and, for Mac PostScript faces, to the count per path.
// Returns true only for a face that was new. The caller holds _fontsLock.
bool FontController::registerFontLocked(const FontPtr &font)
{
    // The size tells whether the face was new. A known one must stop here, because _fontsForPsName
    // does not check for duplicates and would list it twice.
    const qsizetype before = _fonts.size();
    _fonts.insert(font);
    if (_fonts.size() == before)
        return false; // already registered
    _fontsForPsName.insert(font.get());
    if (font->formatType() == kFormatPostScriptMac) {
        const QString path = font->path();
        // The path is kept as it was counted, so that unregisterFontLocked lowers the same counter
        // even if the face has moved since.
        font->_indexedPath = path;
        ++_macPostScriptFacesForPath[path];
    }
    return true;
}

bool FontController::unregisterFontLocked(const FontPtr &font)
{
    if (!_fonts.contains(font))
        return false;
    // The index holds plain pointers, so the face leaves it before the set gives up its shared
    // one.
    _fontsForPsName.remove(font.get());
    if (_fonts.remove(font) && !font->_indexedPath.isNull()) {
        // The counter is erased at zero: two faces of one path count 2, then 1, and the second
        // removal drops the entry. Clearing _indexedPath marks the face as no longer counted.
        const auto count = _macPostScriptFacesForPath.find(font->_indexedPath.toString());
        if (count != _macPostScriptFacesForPath.end() && --count.value() <= 0)
            _macPostScriptFacesForPath.erase(count);
        font->_indexedPath = QString();
    }
    return true;
}

// Marks the cached list of allFonts as outdated and returns it, so that the caller can free it
// after unlocking. Freed under the lock, a long list or the last reference to a face would hold up
// other threads. The caller holds _fontsLock.
FontList FontController::_fontsChangedLocked()
{
    _listedFontsValid = false;
    return std::exchange(_listedFonts, {});
}

// Null faces and faces without a PostScript name are ignored, server faces go to a set of their
// own, and adding a known face again changes nothing.
void FontController::addFont(const FontPtr &font)
{
    if (!font || font->psName().isEmpty())
        return;
    if (font->isOnServer()) {
        std::lock_guard guard(_serverFontsLock);
        _serverFonts.insert(font);
        return;
    }
    // Declared before the guard and so destroyed after it, when the lock is already released.
    FontList stale;
    std::lock_guard guard(_fontsLock);
    if (registerFontLocked(font))
        stale = _fontsChangedLocked();
}

void FontController::_changeContainer(const FontContainerPtr &container, const QString &oldPath,
                                      const QString &newPath)
{
    FontContainerList stale;
    std::lock_guard guard(_containersLock);
    // The new path is entered before the old one goes, all under one lock, so no lookup by path
    // finds the container missing in between.
    _containers.insert(CompactPath(newPath), container);
    // The old entry is erased only while it still holds this container; another may have taken
    // over that path.
    if (CompactPath old; CompactPath::findExisting(oldPath, old)) {
        const auto it = _containers.find(old);
        if (it != _containers.end() && it.value() == container)
            _containers.erase(it);
    }
    stale = _containersChangedLocked();
}

// Does for the cache of containers() what _fontsChangedLocked does for that of allFonts. The
// caller holds _containersLock.
FontContainerList FontController::_containersChangedLocked()
{
    _listedValid = false;
    return std::exchange(_listedContainers, {});
}

// Takes containers and their faces out of the smart groups' sorted lists, the activation sets and
// the lookup indexes, one lock after the other. The container objects live on for as long as the
// caller's list holds them.
void FontController::_removeContainersAndFontsFromGlobalVarialbes(const FontContainerList &containers)
{
    SmartGroupController::sharedController().removeFontsFromSortedListsBecauseDeletedContainers(
        containers);
    for (auto [lock, set] : {std::pair{&_permanentLock, &_containersActivatedPermanently},
                             std::pair{&_tillLogOutLock, &_containersActivatedTillLogOut},
                             std::pair{&_tillQuitLock, &_containersActivatedTillQuit}}) {
        std::lock_guard guard(*lock);
        for (const FontContainerPtr &container : containers)
            set->erase(container);
    }
    {
        FontList stale;
        std::lock_guard guard(_fontsLock);
        bool removed = false;
        for (const FontContainerPtr &container : containers) {
            for (const FontPtr &font : container->fonts()) {
                // The call stands on the left of ||, so it runs for each face; the other way
                // round, the first success would skip the rest.
                removed = unregisterFontLocked(font) || removed;
                font->_prepareForRemove();
            }
        }
        if (removed)
            stale = _fontsChangedLocked();
    }
    {
        std::lock_guard guard(_containersForIDsLock);
        for (const FontContainerPtr &container : containers) {
            // The identity check below keeps an entry that by now belongs to another container
            // with the same ID.
            const auto it = _containersForIDs.find(container->containerID());
            if (it != _containersForIDs.end() && it.value() == container)
                _containersForIDs.erase(it);
        }
    }
    FontContainerList stale;
    {
        std::lock_guard guard(_containersLock);
        for (const FontContainerPtr &container : containers) {
            const auto it = _containers.find(container->_compactPath());
            if (it != _containers.end() && it.value() == container)
                _containers.erase(it);
        }
        stale = _containersChangedLocked();
    }
    {
        std::lock_guard guard(_systemFontsLock);
        for (const FontContainerPtr &container : containers)
            _systemFonts.erase(container);
    }
    {
        std::lock_guard guard(_containersForFilenamesLock);
        for (const FontContainerPtr &container : containers) {
            const auto it = _containersForFilenames.find(container->mainFilename());
            if (it == _containersForFilenames.end())
                continue;
            it->removeOne(container);
            // Empty lists are erased, so a name stays in the map only while some container has it.
            if (it->isEmpty())
                _containersForFilenames.erase(it);
        }
    }
}

// Puts the containers into the set that setType names and takes them out of the other two, so each
// ends up in one at most. Moving from till quit to permanent inserts into the first set and erases
// from the third. A setType that matches none of the three removes them from all.
void FontController::_moveContainersToActivationSet(const FontContainerList &containers,
                                                    int setType)
{
    const std::tuple<int, std::mutex *, ContainerSet *> sets[] = {
        {ActivationSetPermanent, &_permanentLock, &_containersActivatedPermanently},
        {ActivationSetTillLogOut, &_tillLogOutLock, &_containersActivatedTillLogOut},
        {ActivationSetTillQuit, &_tillQuitLock, &_containersActivatedTillQuit}};
    for (const auto &[type, lock, set] : sets) {
        std::lock_guard guard(*lock);
        for (const FontContainerPtr &container : containers) {
            if (type == setType)
                set->insert(container);
            else
                set->erase(container);
        }
    }
}

void FontController::_addContainersToLastImported(const FontContainerList &containers)
{
    std::lock_guard guard(_lastImportedLock);
    for (const FontContainerPtr &container : containers)
        _lastImported.insert(container);
}

void FontController::_clearLastImported()
{
    std::lock_guard guard(_lastImportedLock);
    _lastImported.clear();
}

// --- Lookups ---

FontContainerPtr FontController::containerForPath(const QString &path) const
{
    CompactPath key;
    if (!CompactPath::findExisting(path, key))
        return nullptr; // a path no container ever had
    std::lock_guard guard(_containersLock);
    return _containers.value(key);
}

FontContainerPtr FontController::containerWithContainerID(quint64 containerID) const
{
    std::lock_guard guard(_containersForIDsLock);
    return _containersForIDs.value(containerID);
}

FontContainerList FontController::containersWithMainFilename(const QString &fileName) const
{
    std::lock_guard guard(_containersForFilenamesLock);
    const auto it = _containersForFilenames.constFind(fileName);
    return it == _containersForFilenames.constEnd() ? FontContainerList() : it->toList();
}

// The faces come back as shared pointers copied under the lock, so they stay alive for the caller
// even if they leave the library meanwhile.
FontList FontController::fontsWithPsName(const QString &psName) const
{
    std::lock_guard guard(_fontsLock);
    return _fontsForPsName.faces(psName);
}

FontPtr FontController::fontWithPsName(const QString &psName) const
{
    std::lock_guard guard(_fontsLock);
    return _fontsForPsName.first(psName);
}

// Full names have no index: this walks all registered faces, and the result comes in the order of
// the set, not in that of adding.
FontList FontController::fontsWithFullName(const QString &fullName) const
{
    FontList result;
    std::lock_guard guard(_fontsLock);
    for (const FontPtr &font : _fonts)
        if (font->fullName() == fullName)
            result.append(font);
    return result;
}

// Picks one container for a descriptor. Candidates come from the PostScript name, or from the
// family only when the name is empty. Among several, a system font wins, then a face in a system
// folder, then an active container, then the first that is not broken.
FontContainerPtr FontController::containerWithFontDescriptor(const FontDescriptor &descriptor) const
{
    FontList candidates;
    if (!descriptor.name.isEmpty()) {
        // fontsWithPsName has released _fontsLock by the time its copy is walked, which lets
        // fontsContainFont take it for each face.
        for (const FontPtr &font : fontsWithPsName(descriptor.name))
            if (font->container() && fontsContainFont(font) && !font->_isBroken())
                candidates.append(font);
    } else if (!descriptor.family.isEmpty()) {
        candidates = DBController::sharedController().fontsWithFamilyName(descriptor.family);
    }
    if (candidates.isEmpty())
        return nullptr;
    if (candidates.size() == 1)
        return candidates.first()->container();
    for (const FontPtr &font : std::as_const(candidates))
        if (font->isSystemFont())
            return font->container();
    for (const FontPtr &font : std::as_const(candidates))
        if (font->isInSystemFolder())
            return font->container();
    for (const FontPtr &font : std::as_const(candidates)) {
        const FontContainerPtr container = font->container();
        if (container && container->isActive())
            return container;
    }
    FontList remaining = candidates;
    // Broken ones are dropped until one candidate is left, and that last one is returned even if
    // it is broken itself. The index stays put after a removal, since the next candidate has moved
    // into its place.
    for (qsizetype i = 0; i < remaining.size() && remaining.size() > 1;) {
        const FontContainerPtr container = remaining.at(i)->container();
        if (!container || container->_isBrokenValue())
            remaining.removeAt(i);
        else
            ++i;
    }
    return remaining.isEmpty() ? nullptr : remaining.first()->container();
}

bool FontController::fontsContainFont(const FontPtr &font) const
{
    if (!font)
        return false;
    if (font->isOnServer()) {
        // Without a logged-in server connection no server face counts as present; the
        // server library registers its faces only while it is connected.
        std::lock_guard guard(_serverFontsLock);
        return _serverFonts.count(font) != 0 && font->container() != nullptr;
    }
    std::lock_guard guard(_fontsLock);
    return _fonts.contains(font);
}

// Tells whether another registered Mac PostScript face uses the same file. With 2 faces counted
// for the path, the face takes off itself and 1 > 0 gives true; alone it is 1 - 1 = 0 and false. A
// face that is not counted for the path takes nothing off.
bool FontController::fileIsInUseWithOtherFontThan(const Font &font) const
{
    if (font.formatType() != kFormatPostScriptMac)
        return false;
    const QString path = font.path();
    std::lock_guard guard(_fontsLock);
    int others = _macPostScriptFacesForPath.value(path);
    if (!font._indexedPath.isNull() && font._indexedPath.toString() == path)
        --others; // the face itself
    return others > 0;
}

bool FontController::fileIsInUseWithOtherFontThan(const FontContainer &container) const
{
    if (container.formatType() != kFormatPostScriptMac)
        return false;
    std::lock_guard guard(_fontsLock);
    return _macPostScriptFacesForPath.value(container.path()) > 0;
}

bool FontController::isActiveWorkingFace(const Font &font) const
{
    return font.container() != nullptr && font.isActive() && !font._isBroken();
}

bool FontController::containerContainsActivePsName(const Font &font) const
{
    for (const FontPtr &other : fontsWithPsName(font.psName()))
        if (other.get() != &font && isActiveWorkingFace(*other))
            return true;
    return false;
}

bool FontController::containerContainsActivePsName(const FontContainer &container) const
{
    for (const QString &psName : container.psNames()) {
        for (const FontPtr &other : fontsWithPsName(psName)) {
            // Faces of the container itself are skipped. A face without a container passes this
            // test but is refused by isActiveWorkingFace.
            const FontContainerPtr owner = other->container();
            if (owner.get() != &container && isActiveWorkingFace(*other))
                return true;
        }
    }
    // Active server faces are asked of the server listener, which registers them itself.
    return false;
}

QSet<QString> FontController::allActivePostScriptNames() const
{
    QSet<QString> names;
    std::lock_guard guard(_fontsLock);
    for (const FontPtr &font : _fonts)
        if (font->isActive() && !font->_isBroken())
            names.insert(font->psName());
    return names;
}

QList<FontDescriptor> FontController::fontDescriptorsForContainersOnlyActiveFonts(
    const FontContainerList &containers, bool onlyActiveFonts) const
{
    QList<FontDescriptor> descriptors;
    for (const FontContainerPtr &container : containers) {
        if (onlyActiveFonts && !container->isActive())
            continue;
        for (const FontPtr &font : container->fonts())
            if (!font->_isBroken())
                descriptors.append({font->psName(), font->family(), font->style()});
    }
    return descriptors;
}

// --- Lists and counts ---

FontContainerList FontController::listOf(const ContainerSet &set)
{
    // The caller holds the lock that guards the set.
    FontContainerList list;
    list.reserve(qsizetype(set.size()));
    for (const FontContainerPtr &container : set)
        list.append(container);
    return list;
}

FontList FontController::allFonts() const
{
    std::lock_guard guard(_fontsLock);
    // Asked for by every refresh of the smart sets: a walk of every face only after a change.
    if (!_listedFontsValid) {
        FontList list;
        list.reserve(qsizetype(_fonts.size()));
        for (const FontPtr &font : _fonts)
            list.append(font);
        _listedFonts = std::move(list);
        _listedFontsValid = true;
    }
    // A QList copy shares its data, so handing out the cached list costs little, and a caller's
    // changes to its copy do not reach the cache.
    return _listedFonts;
}

FontContainerList FontController::allContainers() const
{
    std::lock_guard guard(_containersLock);
    return _containers.values();
}

// The predicate runs with _containersLock held, so it must not call methods that take this lock,
// such as containerForPath.
FontContainerList FontController::allContainersWhere(
    const std::function<bool(const FontContainer &)> &predicate) const
{
    std::lock_guard guard(_containersLock);
    FontContainerList list;
    for (const FontContainerPtr &container : _containers)
        if (predicate(*container))
            list.append(container);
    return list;
}

FontContainerList FontController::containers() const
{
    // The setting is read before locking and kept with the cached list: switching it makes that
    // list unusable, just as a change of the library does.
    const bool showSystem =
        UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showSystemFontsInLibrary"));
    std::lock_guard guard(_containersLock);
    // Asked for on every return to the library: a whole library's walk only after a change.
    if (_listedValid && _listedWithSystem == showSystem)
        return _listedContainers;
    FontContainerList list;
    if (showSystem) {
        list = _containers.values();
    } else {
        for (const FontContainerPtr &container : _containers)
            if (!container->isInSystemFolder())
                list.append(container);
    }
    _listedContainers = list;
    _listedWithSystem = showSystem;
    _listedValid = true;
    return list;
}

qsizetype FontController::numberOfFonts() const
{
    const bool showSystem =
        UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showSystemFontsInLibrary"));
    std::lock_guard guard(_fontsLock);
    if (showSystem)
        return _fonts.size();
    qsizetype count = 0;
    for (const FontPtr &font : _fonts)
        if (!font->isInSystemFolder())
            ++count;
    return count;
}

qsizetype FontController::numberOfContainers() const
{
    const bool showSystem =
        UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showSystemFontsInLibrary"));
    std::lock_guard guard(_containersLock);
    if (showSystem)
        return _containers.size();
    qsizetype count = 0;
    for (const FontContainerPtr &container : _containers)
        if (!container->isInSystemFolder())
            ++count;
    return count;
}

FontList FontController::serverFonts() const
{
    std::lock_guard guard(_serverFontsLock);
    return FontList(_serverFonts.begin(), _serverFonts.end());
}

// Each getter copies its set into a list under that set's own lock, so callers can walk the result
// without locking.
#define SET_LIST(name, lock, set)                                                                 \
    FontContainerList FontController::name() const                                                \
    {                                                                                             \
        std::lock_guard guard(lock);                                                              \
        return listOf(set);                                                                       \
    }

SET_LIST(systemFonts, _systemFontsLock, _systemFonts)
SET_LIST(lastImportedFonts, _lastImportedLock, _lastImported)
SET_LIST(nimbrelContainers, _nimbrelContainersLock, _nimbrelContainers)
SET_LIST(containersActivatedPermanently, _permanentLock, _containersActivatedPermanently)
SET_LIST(containersActivatedTillLogOut, _tillLogOutLock, _containersActivatedTillLogOut)
SET_LIST(containersActivatedTillQuit, _tillQuitLock, _containersActivatedTillQuit)

#undef SET_LIST

// --- Folders, volumes and vendors ---

bool FontController::_pathIsInSystemFolder(const QString &path) const
{
    // Has to come first: the activation folder lies inside a user font folder and would match in
    // the loop below.
    if (path.startsWith(_activationFolder))
        return false;
    for (const QString &folder : _systemFolders)
        if (path.startsWith(folder))
            return true;
    return false;
}

void FontController::refreshMountedVolumes()
{
    // The set is built before locking, since asking the system about its volumes can take a while
    // and pathIsOnValidVolume needs the lock.
    QSet<QString> valid;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // The root volume is left out because any absolute path starts with its slash and would
        // pass as valid.
        if (!volume.isValid() || root == QLatin1String("/"))
            continue;
        const QByteArray device = volume.device();
        if (!device.startsWith("/dev/") || fileSystemIsNetwork(volume.fileSystemType())
            || deviceIsRemovable(device))
            continue;
        valid.insert(withSlash(root));
    }
    std::lock_guard guard(_validVolumesLock);
    _validVolumes = valid;
}

// Paths outside the volume roots are valid at once; those below a root must lie on a volume that
// refreshMountedVolumes kept. With /mnt/ as a root and only /mnt/fonts/ kept, /mnt/fonts/a.otf is
// valid and /mnt/usb/a.otf is not.
bool FontController::pathIsOnValidVolume(const QString &path) const
{
    bool onVolume = false;
    for (const QString &root : Paths::volumeRoots())
        onVolume = onVolume || path.startsWith(root);
    if (!onVolume)
        return true;
    std::lock_guard guard(_validVolumesLock);
    for (const QString &volume : _validVolumes)
        if (path.startsWith(volume))
            return true;
    return false;
}

bool FontController::pathsAreOnValidVolume(const QStringList &paths) const
{
    // One path that is not valid fails the whole list; an empty list passes.
    for (const QString &path : paths)
        if (!pathIsOnValidVolume(path))
            return false;
    return true;
}

QString FontController::_vendorNameForID(quint32 vendorID) const
{
    std::lock_guard guard(_vendorInfosLock);
    const auto it = _vendorInfos.constFind(vendorID);
    return it != _vendorInfos.constEnd() ? it.value() : _vendorInfos.value(0);
}
