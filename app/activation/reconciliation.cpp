// Keeping the library in step with the fonts that fontconfig offers every program.
#include "activation/fontcontroller.h"

#include "activation/importupdatetarget.h"
#include "additions/fileadditions.h"
#include "fontfile/purecontainer.h"
#include "fontfile/purefontcontroller.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "platform/fontmanager.h"
#include "platform/parallelfor.h"
#include "platform/paths.h"
#include "platform/threadstart.h"
#include "sets/smartgroupcontroller.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

void writeSearchMetadataFile(const FontContainer &container);

namespace {

// Our own activation folders hold links to library files, not outside fonts.
bool isOwnActivationPath(const QString &path)
{
    FontManager &manager = FontManager::sharedManager();
    for (const QString &folder : {manager.persistentFolder(), manager.sessionFolder(),
                                  manager.convertedFolder()})
        if (!folder.isEmpty() && FileManager::pathIsInsideFolder(path, folder))
            return true;
    return false;
}

bool isServerCachePath(const QString &path)
{
    return FileManager::pathIsInsideFolder(path, Paths::serverCacheDirectory());
}

std::unique_ptr<PureContainer> readFile(const QString &path)
{
    return PureFontController::sharedController().pureContainerForPath(
        QFile::encodeName(path).toStdString());
}

// A scan the system gave no thread for is tried again after this long.
constexpr int kRetryWithoutThreadMs = 5000;
// Threads that write a first start's search metadata beside the window being made.
constexpr int kMetadataThreads = 2;

// The font files under the folders, read side by side by all threads but one, which the
// scan of fontconfig beside it keeps.
std::unordered_map<QString, std::unique_ptr<PureContainer>> readFontFolders(const QStringList &folders)
{
    static const QStringList patterns{QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc"),
                                      QStringLiteral("*.otc"), QStringLiteral("*.pfb"), QStringLiteral("*.pfa"),
                                      QStringLiteral("*.t1"),  QStringLiteral("*.woff"), QStringLiteral("*.dfont")};
    QStringList files;
    for (const QString &folder : folders) {
        QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    std::vector<std::unique_ptr<PureContainer>> read(size_t(files.size()));
    forEachOnThreads(files.size(), [&](qsizetype i) { read[size_t(i)] = readFile(files.at(i)); },
                     std::max(1, QThread::idealThreadCount() - 1));
    std::unordered_map<QString, std::unique_ptr<PureContainer>> byPath;
    byPath.reserve(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i)
        if (read[size_t(i)])
            byPath.emplace(files.at(i), std::move(read[size_t(i)]));
    return byPath;
}

} // namespace

// Stands in for the font manager's change notice: watches the font folders and fontconfig's
// configuration folders and, after a quiet moment, compares fontconfig's list of files with
// the last one.
class FontFolderWatcher final : public QObject
{
public:
    FontFolderWatcher(FontController *engine, const QStringList &known)
        : m_engine(engine), m_known(known.cbegin(), known.cend())
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(400);
        connect(&m_timer, &QTimer::timeout, this, [this] { rescan(); });
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_timer.start(); });
        connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_timer.start(); });
        watchFolders();
    }

    ~FontFolderWatcher() override
    {
        // A scan still running uses this watcher and may wait on the main thread.
        m_timer.stop();
        while (m_scanning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

private:
    void watchFolders()
    {
        const QStringList watchedNow = m_watcher.directories();
        const QSet<QString> watched(watchedNow.cbegin(), watchedNow.cend());
        QSet<QString> queued;
        QStringList missing;
        const auto consider = [&](const QString &folder) {
            if (!watched.contains(folder) && !queued.contains(folder) && QFileInfo(folder).isDir()) {
                queued.insert(folder);
                missing.append(folder);
            }
        };
        for (const QString &root : Paths::systemFontDirectories()) {
            if (!QFileInfo(root).isDir())
                continue;
            consider(root);
            QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString folder = it.next();
                if (!isOwnActivationPath(folder))
                    consider(folder);
            }
        }
        // A font folder made later appears in its parent first.
        consider(Paths::dataHome());
        consider(Paths::configHome() + QStringLiteral("/fontconfig"));
        consider(Paths::configHome() + QStringLiteral("/fontconfig/conf.d"));
        consider(QStringLiteral("/etc/fonts/conf.d"));
        if (!missing.isEmpty())
            m_watcher.addPaths(missing);
    }

    void rescan()
    {
        watchFolders();
        if (m_scanning) {
            m_timer.start(); // one scan at a time; look again afterwards
            return;
        }
        m_scanning = true;
        const quint64 changesAtScan = FontController::activationChangeCount();
        const QSet<QString> known = m_known;
        QPointer<FontFolderWatcher> self(this);
        const bool started = Threads::startDetached([self, known, changesAtScan] {
            const QStringList now = FontManager::sharedManager().availableFontFiles();
            QSet<QString> current(now.cbegin(), now.cend());
            QStringList added, removed;
            for (const QString &path : std::as_const(current))
                if (!known.contains(path))
                    added.append(path);
            for (const QString &path : known)
                if (!current.contains(path))
                    removed.append(path);
            // The result is applied on the main thread, where the watcher lives.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, current = std::move(current), added, removed, changesAtScan] {
                    if (self)
                        self->scanned(current, added, removed, changesAtScan);
                },
                Qt::QueuedConnection);
        });
        if (!started) {
            // Looked for again a little later: no change is lost, it is only seen late.
            m_scanning = false;
            QTimer::singleShot(kRetryWithoutThreadMs, this, [this] { m_timer.start(); });
        }
    }

    void scanned(const QSet<QString> &current, const QStringList &added,
                 const QStringList &removed, quint64 changesAtScan)
    {
        m_scanning = false;
        if (!added.isEmpty() || !removed.isEmpty()) {
            if (!m_engine->_applyFontFolderScan(added, removed, changesAtScan)) {
                m_timer.start(); // stale: the same differences are looked for again
                return;
            }
        }
        m_known = current;
    }

    FontController *m_engine;
    QSet<QString> m_known; // main thread only
    QFileSystemWatcher m_watcher;
    QTimer m_timer;
    bool m_scanning = false;
};

FontContainerPtr FontController::addFileInPlaceAsActive(const QString &path, PureContainer *read)
{
    std::unique_ptr<PureContainer> parsed;
    if (!read) {
        parsed = readFile(path);
        read = parsed.get();
    }
    if (!read)
        return {};
    const FontContainerPtr container = FontContainer::containerWithPureContainer(*read, true, false);
    if (!container)
        return {};
    if (container->containerID() == 0) {
        _removeContainersAndFontsFromGlobalVarialbes({container});
        return {};
    }
    _addContainerToGlobalVariables(container);
    return container;
}

void FontController::__refreshAndImportActiveFontsAndDeactivateServerFontsIfNeeded()
{
    const bool keepServerFonts = UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("doNotDeactivateServerFontsOnLaunchHiddenPref"));
    FontManager &manager = FontManager::sharedManager();
    // A first start takes every system font in: they are read while fontconfig scans the same
    // folders at the start, and wait there for its list.
    std::unordered_map<QString, std::unique_ptr<PureContainer>> readAhead;
    if (numberOfContainers() == 0)
        readAhead = readFontFolders(Paths::systemFontDirectories());
    const QStringList available = manager.availableFontFiles();

    QStringList serverPaths;
    std::unordered_set<const FontContainer *> found;
    FontContainerList permanently, tillLogOut;
    DBController &db = DBController::sharedController();
    // Files not in the library yet are parsed together first; `slot` finds each one's result.
    QStringList unknown;
    std::vector<qsizetype> slot(available.size(), -1);
    for (qsizetype i = 0; i < available.size(); ++i) {
        const QString &path = available.at(i);
        if (!isServerCachePath(path) && !isOwnActivationPath(path) && !containerForPath(path)) {
            slot[i] = unknown.size();
            unknown.append(path);
        }
    }
    // A first start finds every system font new: they are parsed side by side, a batch at a
    // time as the loop reaches them, and the library takes them one by one in fontconfig's
    // order.
    std::vector<std::unique_ptr<PureContainer>> read(unknown.size());
    qsizetype readUpTo = 0;
    const auto parsed = [&](qsizetype at) {
        if (at >= readUpTo) {
            const qsizetype end = std::min<qsizetype>(unknown.size(), at + 512);
            forEachOnThreads(end - at, [&](qsizetype i) {
                const auto ahead = readAhead.find(unknown.at(at + i));
                read[at + i] = ahead != readAhead.end() ? std::move(ahead->second) : readFile(unknown.at(at + i));
            });
            readUpTo = end;
        }
        return std::move(read[at]);
    };
    FontContainerList added;
    qsizetype index = -1;
    // Many system fonts on a first start: one transaction, and no platform font objects.
    db.beginTransaction();
    for (const QString &path : available) {
        ++index;
        if (isServerCachePath(path)) {
            if (!keepServerFonts)
                serverPaths.append(path);
            continue;
        }
        if (isOwnActivationPath(path) || !QFileInfo::exists(path))
            continue;
        FontContainerPtr container = containerForPath(path);
        if (!container) {
            if (slot[index] < 0)
                container = addFileInPlaceAsActive(path);
            else if (const std::unique_ptr<PureContainer> pure = parsed(slot[index]))
                container = addFileInPlaceAsActive(path, pure.get());
            if (container)
                added.append(container);
        }
        if (!container)
            continue;
        if (container->isInSystemFolder()) {
            container->_setIsActive(true);
            container->_setIsActivePermanently(true);
            found.insert(container.get());
        } else {
            const FontManagerScope scope = manager.scopeForFile(path);
            if (scope == FontManagerScope::Session) {
                container->_setIsActive(true);
                container->_setIsActivePermanently(false);
                tillLogOut.append(container);
            } else if (scope == FontManagerScope::Persistent) {
                container->_setIsActive(true);
                container->_setIsActivePermanently(true);
                permanently.append(container);
            }
        }
        // fontconfig lists the file, so its faces load; whether one is switched off is ours.
        for (const FontPtr &font : container->fonts())
            if (!font->_isBroken())
                font->___setEnabled(manager.isFontEnabled({container->path(), font->psName()}));
    }
    db.commitTransaction();
    // Their search metadata is a cache of files of their own: written beside the rest of the
    // start, on a worker of the engine that quitting waits for, and on two threads, so that
    // the window being made and the display server drawing it keep their processors.
    const auto writeMetadata = [this, added] {
        forEachOnThreads(
            added.size(),
            [&](qsizetype i) {
                if (containerWithContainerID(added.at(i)->containerID()) == added.at(i)) // not removed since
                    writeSearchMetadataFile(*added.at(i));
            },
            kMetadataThreads);
    };
    if (!added.isEmpty() && !startWorker(writeMetadata, QString()))
        writeMetadata();
    _moveContainersToActivationSet(permanently, ActivationSetPermanent);
    _moveContainersToActivationSet(tillLogOut, ActivationSetTillLogOut);

    for (const FontContainerPtr &container : systemFonts()) {
        // The stored flag, not the file's presence: a deleted file is exactly what turns
        // inactive here.
        if (found.count(container.get()) || container->_isBrokenValue())
            continue;
        container->_setIsActive(false);
        container->_setIsActivePermanently(false);
        for (const FontPtr &font : container->fonts())
            font->___setEnabled(false);
    }
    if (!keepServerFonts && !serverPaths.isEmpty()) {
        manager.unregisterFontsForFiles(serverPaths, FontManagerScope::Persistent);
        manager.unregisterFontsForFiles(serverPaths, FontManagerScope::Session);
    }

    if (!_fontFolderWatcher && QCoreApplication::instance()) {
        EngineBridge::onMainThread([this, available] {
            if (!_fontFolderWatcher)
                _fontFolderWatcher = new FontFolderWatcher(this, available);
        });
    }
}

void FontController::_stopWatchingFontFolders()
{
    delete _fontFolderWatcher;
    _fontFolderWatcher = nullptr;
}

QSet<QString> FontController::_validFontPathsFromArrayReceivedByNotification(
    const QStringList &paths) const
{
    QSet<QString> valid;
    for (const QString &path : paths)
        if (!path.isEmpty() && !isServerCachePath(path) && !isOwnActivationPath(path)
            && QFileInfo::exists(path))
            valid.insert(path);
    return valid;
}

void FontController::_coreTextFontsChanged(const QStringList &added, const QStringList &removed)
{
    for (const QString &path : _validFontPathsFromArrayReceivedByNotification(added)) {
        const FontContainerPtr container = containerForPath(path);
        if (!container) {
            std::lock_guard guard(_pathsOfNonImportedActiveFontsLock);
            _pathsOfNonImportedActiveFonts.insert(path);
        } else if (!container->isActive()) {
            container->_setIsActive(true);
            container->_setIsActivePermanently(false);
        }
    }
    // A removed file is gone: it is no longer offered for import either.
    std::lock_guard guard(_pathsOfNonImportedActiveFontsLock);
    for (const QString &path : removed)
        _pathsOfNonImportedActiveFonts.remove(path);
}

namespace {
std::atomic<quint64> activationChanges{0};
}

FontController::ActivationChangeNote::ActivationChangeNote() { ++activationChanges; }
FontController::ActivationChangeNote::~ActivationChangeNote() { ++activationChanges; }

quint64 FontController::activationChangeCount() { return activationChanges.load(); }

bool FontController::_applyFontFolderScan(const QStringList &added, const QStringList &removed,
                                          quint64 activationChangeCountAtScan)
{
    if (isActivatingOrDeactivatingFonts() || activationChangeCount() != activationChangeCountAtScan)
        return false;
    _coreTextFontsChanged(added, removed);
    return true;
}

bool FontController::hasFontsThatAreActivatedButNotImported() const
{
    std::lock_guard guard(_pathsOfNonImportedActiveFontsLock);
    return !_pathsOfNonImportedActiveFonts.isEmpty();
}

QStringList FontController::pathsOfNonImportedActiveFonts() const
{
    std::lock_guard guard(_pathsOfNonImportedActiveFontsLock);
    return QStringList(_pathsOfNonImportedActiveFonts.cbegin(), _pathsOfNonImportedActiveFonts.cend());
}

void FontController::_importFontsThatAreActivatedButNotImported()
{
    QSet<QString> paths;
    {
        std::lock_guard guard(_pathsOfNonImportedActiveFontsLock);
        paths.swap(_pathsOfNonImportedActiveFonts);
    }
    bool added = false;
    for (const QString &path : std::as_const(paths)) {
        if (containerForPath(path))
            continue;
        if (const FontContainerPtr container = addFileInPlaceAsActive(path)) {
            writeSearchMetadataFile(*container);
            added = true;
        }
    }
    if (!added)
        return;
    ImportUpdateTarget *mainWindow = mainWindowController();
    EngineBridge::onMainThread([mainWindow] {
        SmartGroupController::sharedController()._refreshSmartGroups();
        mainWindow->reloadSourceList();
        mainWindow->refreshFontList();
    });
}

FontController::Relocation FontController::checkContainersForInvalidPaths(const std::function<void()> &done)
{
    Relocation relocation;
    DBController &db = DBController::sharedController();
    db.beginTransaction();
    for (const FontContainerPtr &container : allContainers()) {
        if (container->isInSystemFolder() || container->isOnServer() || container->isNimbrel())
            continue;
        const QFileInfo file(container->path());
        if (file.exists() && !file.isDir())
            continue;
        const QString moved = db.pathTraversingAliasForContainer(*container);
        if (moved.isEmpty()) {
            ++relocation.missing;
            continue;
        }
        container->updatePathTo(moved);
        ++relocation.relocated;
    }
    db.commitTransaction();
    if (done)
        EngineBridge::onMainThread(done);
    return relocation;
}
