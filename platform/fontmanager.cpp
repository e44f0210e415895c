/*
 * Makes font files visible to other programs by linking them into two folders that fontconfig
 * scans, one lasting and one for the log-in, and switches fonts off by taking a link away or by
 * writing reject rules for fontconfig. Registering runs in a fixed order: check, convert if
 * needed, link, save the folders, rebuild the caches, write the rules, then ask a fresh fontconfig
 * configuration whether the new links are listed. The process scope bypasses the folders and keeps
 * its fonts in m_processFonts. Reject sets are keyed by the path fontconfig sees: the link for a
 * linked file, else the file itself. Public calls that touch this state take m_mutex; helpers
 * without a lock expect the caller to hold it.
 */
#include "platform/fontmanager.h"
#include "platform/fontconfigwarmup.h"

#include "platform/activationfolder.h"
#include "platform/fontcachehelper.h"
#include "platform/fontfaces.h"
#include "platform/parallelfor.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>

#include <fontconfig/fontconfig.h>

#include <QThread>

#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// fontconfig reads from conf.d the files whose names begin with a digit and end in ".conf", so a
// new name has to keep that shape.
const char kConfigFileName[] = "55-typarium.conf";
// From this many changed sub-folders on, their caches are rebuilt by helper processes, each
// given about kFoldersPerHelper of them: below, starting the helpers costs more than it saves.
constexpr qsizetype kFoldersForHelpers = 32;
constexpr qsizetype kFoldersPerHelper = 16;
// Lies inside the session folder, so whatever empties the folder takes the stamp too, and the next
// start sees a new log-in.
const char kLoginStampName[] = ".login";
// Lies in the caches directory, outside the session folder, so clearing that folder cannot take
// the lock away from a running instance.
const char kSessionLockName[] = ".session.lock";

// Gives the form in which paths are compared and stored: "/a/b/../c.otf" becomes "/a/c.otf".
// Symbolic links are not resolved, so a file and a link to it count as two files. A relative path
// depends on the current directory.
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool hasGuiApplication()
{
    // The instance is null before an application object exists, and the cast then gives null too,
    // so that case counts as having no GUI.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Text for fontconfig's XML: markup characters escaped, line breaks and tabs as character
// references so they survive XML's normalising. Other control characters cannot be written.
std::optional<QString> xmlEscaped(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': result += QLatin1String("&amp;"); break;
        case '<': result += QLatin1String("&lt;"); break;
        case '>': result += QLatin1String("&gt;"); break;
        case '"': result += QLatin1String("&quot;"); break;
        case '\'': result += QLatin1String("&apos;"); break;
        case '\t': result += QLatin1String("&#9;"); break;
        case '\n': result += QLatin1String("&#10;"); break;
        case '\r': result += QLatin1String("&#13;"); break;
        default:
            // The whole text is refused instead of dropping the character: a path with a character
            // missing would name another file. Tab, line feed and carriage return are below 0x20
            // too, but were handled above.
            if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                return std::nullopt;
            result += c;
        }
    }
    return result;
}

// A path for a tmpfiles.d line: quoted, with "%" (a specifier there) doubled. Control
// characters cannot be written.
std::optional<QString> tmpfilesQuoted(const QString &path)
{
    QString result = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        // Only the prefix is added here; the character itself follows below. So 50% becomes 50%%,
        // and a quotation mark gets a backslash in front.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            result += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            result += QLatin1Char('%');
        result += c;
    }
    return result + QLatin1Char('"');
}

// fontconfig's globs know only "*" and "?", with no escape: a path holding either is
// rejected through a pattern on the file instead.
bool globSafe(const QString &path)
{
    return !path.contains(QLatin1Char('*')) && !path.contains(QLatin1Char('?'));
}

// Writes the file whole (atomically) unless it already holds these bytes, so that fontconfig
// and systemd see no change where there is none.
bool writeIfChanged(const QString &path, const QByteArray &bytes)
{
    QFile current(path);
    // A file that cannot be opened, such as one that does not exist yet, falls through to the
    // writing below.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return true;
    current.close();
    Paths::ensureDirectory(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    // The bytes go to a temporary file that replaces the target at commit(). If a step fails, the
    // earlier file stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        qWarning() << "Cannot write" << path << out.errorString();
        return false;
    }
    return true;
}

// The boot and the log-in session, recorded with the session folder. The session id is
// compared only where both runs know it: programs started by the user's systemd instance
// have none.
struct LoginIdentity {
    QByteArray boot;
    QByteArray session;

    static LoginIdentity current()
    {
        LoginIdentity identity;
        QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (boot.open(QIODevice::ReadOnly))
            identity.boot = boot.readAll().trimmed();
        // The environment is asked first, the kernel's number second. Both may be missing, which
        // leaves the id empty, that is, unknown.
        identity.session = qgetenv("XDG_SESSION_ID");
        if (identity.session.isEmpty()) {
            QFile session(QStringLiteral("/proc/self/sessionid"));
            if (session.open(QIODevice::ReadOnly))
                identity.session = session.readAll().trimmed();
            // This value counts as no id. If it were kept, it would be compared with a real id and
            // the same log-in would look like a new one.
            if (identity.session == "4294967295")
                identity.session.clear();
        }
        return identity;
    }
    static LoginIdentity parse(const QByteArray &text)
    {
        // value() gives an empty array for a line that is not there, so an empty or cut-off stamp
        // yields empty fields and no failure.
        const QList<QByteArray> lines = text.split('\n');
        return {lines.value(0).trimmed(), lines.value(1).trimmed()};
    }
    // parse() reads these two lines back in the same order; change both together.
    QByteArray text() const { return boot + '\n' + session + '\n'; }
    bool sameLogin(const LoginIdentity &other) const
    {
        // With equal boots, sessions "3" and "3" are the same log-in, "3" and "5" are not, and an
        // empty id matches either. A different boot is a different log-in whatever the session ids
        // say.
        return boot == other.boot
               && (session.isEmpty() || other.session.isEmpty() || session == other.session);
    }
};

} // namespace

FontManager &FontManager::sharedManager()
{
    // Held while the constructor runs, so two threads cannot create two managers. The constructor
    // must therefore not call sharedManager() itself: the mutex is not recursive.
    static std::mutex creationLock;
    std::lock_guard guard(creationLock);
    if (!s_shared)
        s_shared = new FontManager();
    return *s_shared;
}

// The order of the steps matters. Both folders are loaded before the reject rules, because
// loadConfigFile() translates paths through them, and the rules are loaded before the session is
// prepared, because that drops some of them. No lock is taken, as no other thread has the object
// yet.
FontManager::FontManager()
{
    const QString root = Paths::dataHome() + QStringLiteral("/fonts/Typarium");
    m_persistent = std::make_unique<ActivationFolder>(root);
    m_persistent->load();
    // The session folder is nested in the persistent one, so a path below the session folder also
    // starts with the persistent folder's path.
    m_session = std::make_unique<ActivationFolder>(root + QStringLiteral("/Session"));
    m_configFile = Paths::configHome() + QStringLiteral("/fontconfig/conf.d/")
                   + QLatin1String(kConfigFileName);
    m_tmpfilesFile = Paths::configHome() + QStringLiteral("/user-tmpfiles.d/typarium.conf");
    m_convertedFolder = Paths::cachesDirectory() + QStringLiteral("/Converted");
    ensureFolder(m_session.get());
    m_session->load();
    // Loading can itself leave sub-folders changed; their caches are brought up to date before
    // anything relies on them.
    if (m_persistent->hasChangedSubfolders() || m_session->hasChangedSubfolders())
        rebuildCaches({m_persistent.get(), m_session.get()});
    // Must come before any call of writeConfigFile(): with the reject sets still empty, that would
    // delete the file and lose what was switched off.
    loadConfigFile();
    prepareSessionFolder();
    // Records what the two steps before dropped or translated. If the file already holds the same
    // text, it is not touched.
    writeConfigFile();
}

// Only lets go of the lock and the fontconfig configuration. Links meant to last until quitting
// are removed by endSession(), or else by the next run that gets the lock.
FontManager::~FontManager()
{
    if (m_sessionLock)
        m_sessionLock->unlock();
    if (m_fcConfig)
        FcConfigDestroy(m_fcConfig);
}

QString FontManager::persistentFolder() const { return m_persistent->path(); }
QString FontManager::sessionFolder() const { return m_session->path(); }
QString FontManager::configFilePath() const { return m_configFile; }
QString FontManager::convertedFolder() const { return m_convertedFolder; }
QString FontManager::tmpfilesFilePath() const { return m_tmpfilesFile; }

void FontManager::setFontFileConverter(FontFileConverter converter, FontFileFaceNames faceNames)
{
    // Registering reads both callbacks under this lock, so a change cannot fall between the
    // reading of the names and the conversion.
    std::lock_guard lock(m_mutex);
    m_converter = std::move(converter);
    m_faceNames = std::move(faceNames);
}

void FontManager::ensureFolder(ActivationFolder *folder)
{
    // A folder made anew changes the listing of every folder above it that fontconfig reads.
    QStringList made;
    // Collects the parent of each missing level, topmost first. With only ".../fonts" present and
    // "Typarium/Session" wanted, the list becomes ".../fonts", ".../fonts/Typarium". It stays
    // empty when the folder exists, and then nothing is rebuilt.
    for (QString dir = folder->path(); !QFileInfo(dir).isDir(); dir = QFileInfo(dir).absolutePath())
        made.prepend(QFileInfo(dir).absolutePath());
    if (made.isEmpty() || !folder->ensureExists())
        return;
    const QString fonts = Paths::dataHome() + QStringLiteral("/fonts");
    // When the fonts folder itself was missing, the list also holds the data directory above it,
    // which is no font folder and is skipped here.
    for (const QString &dir : std::as_const(made))
        if (dir.startsWith(fonts))
            rebuildCache(dir);
}

void FontManager::prepareSessionFolder()
{
    writeTmpfilesFile();

    // Where no systemd user instance empties the folder at log-in, we do it ourselves.
    const QString stampPath = m_session->path() + QLatin1Char('/') + QLatin1String(kLoginStampName);
    QFile stamp(stampPath);
    const LoginIdentity identity = LoginIdentity::current();
    // A missing stamp is treated like a new log-in: the folder is cleared even though nothing is
    // known about the one before.
    const bool known = stamp.open(QIODevice::ReadOnly);
    const LoginIdentity recorded = LoginIdentity::parse(known ? stamp.read(4096) : QByteArray());
    stamp.close();
    if (!known || !identity.sameLogin(recorded)) {
        // The closing slash keeps a sibling such as "Session2" from matching.
        const QString prefix = m_session->path() + QLatin1Char('/');
        // Rules are keyed by link path, so those for the session's links go together with the
        // links. The constructor writes the file afterwards.
        m_rejectedFiles.removeIf([&](const QString &file) { return file.startsWith(prefix); });
        m_rejectedFaces.removeIf([&](const auto &it) { return it.key().startsWith(prefix); });
        m_session->clear();
        m_session->save();
        // The stamp first: writing it changes the folder, whose cache must come after.
        QSaveFile out(stampPath);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(identity.text());
            out.commit();
        }
        rebuildCaches({m_session.get()});
    }

    // Whoever holds the lock owns the until-quit links; a lock left by a crashed run is stale
    // and its until-quit links go now.
    const QString state = Paths::cachesDirectory() + QStringLiteral("/Session");
    Paths::ensureDirectory(state, 0700);
    m_sessionLock = std::make_unique<QLockFile>(state + QLatin1Char('/')
                                                + QLatin1String(kSessionLockName));
    // Zero switches off staleness by age, so an instance that has run for days keeps its lock; a
    // lock whose process is gone can still be taken over.
    m_sessionLock->setStaleLockTime(0);
    // Does not wait. A second instance started beside the first fails here, leaves the first one's
    // until-quit links alone and goes on without the lock.
    if (m_sessionLock->tryLock(0))
        removeUntilQuitEntries();
}

bool FontManager::writeTmpfilesFile()
{
    // A path that cannot be written leaves the earlier tmpfiles.d file as it is.
    // prepareSessionFolder() goes on regardless, since its log-in stamp also gets the folder
    // emptied.
    const auto path = tmpfilesQuoted(m_session->path());
    if (!path) {
        qWarning() << "Cannot name the session folder in" << m_tmpfilesFile;
        return false;
    }
    // The path arrives already quoted and escaped, so the template must not put quotation marks
    // around %1.
    const QByteArray bytes =
        QStringLiteral("# Written by Typarium: fonts activated until log-out are gone at the next "
                       "log-in.\nD %1 0755 - - -\n")
            .arg(*path)
            .toUtf8();
    return writeIfChanged(m_tmpfilesFile, bytes);
}

// Both session scopes share one folder; what tells them apart is the untilQuit flag of the entry.
// Scopes without a folder give null, which callers report as an error.
ActivationFolder *FontManager::folderForScope(FontManagerScope scope) const
{
    switch (scope) {
    case FontManagerScope::Persistent: return m_persistent.get();
    case FontManagerScope::Session:
    case FontManagerScope::SessionUntilQuit: return m_session.get();
    default: return nullptr;
    }
}

// Expects a path from cleanAbsolute(). Should both folders hold the file, the persistent one wins,
// as in scopeForFile().
ActivationFolder *FontManager::folderHolding(const QString &cleanPath) const
{
    if (m_persistent->contains(cleanPath))
        return m_persistent.get();
    if (m_session->contains(cleanPath))
        return m_session.get();
    return nullptr;
}

// Returns the file to link to: the path itself, or a converted copy in m_convertedFolder. On
// failure it returns an empty string and leaves `reason` alone, so the caller can report why the
// original was not accepted; only a successful conversion clears it.
QString FontManager::loadableSource(const QString &path, QString *reason)
{
    // `reason` holds the result of the load check: empty when the file itself loads.
    if (reason->isEmpty())
        return path;
    if (!m_converter)
        return QString();
    // Face by face, by PostScript name: a suitcase or a collection has several.
    QStringList names = m_faceNames ? m_faceNames(path) : QStringList();
    // Without names the converter still runs once, with an empty name.
    if (names.isEmpty())
        names << QString();
    QList<QByteArray> faces;
    // A face that cannot be converted is left out and the others go on; the conversion fails only
    // when none is left.
    for (const QString &name : std::as_const(names)) {
        const QByteArray data = m_converter(path, name);
        if (!data.isEmpty())
            faces << data;
    }
    if (faces.isEmpty())
        return QString();
    const QByteArray data = faces.size() == 1 ? faces.constFirst()
                                              : FontFaces::collectionFromFaces(faces);
    // The converter's result is checked like a file from outside before it reaches the disk, so a
    // bad conversion never replaces an earlier copy.
    if (data.isEmpty() || !FontFaces::checkDataLoads(data).isEmpty())
        return QString();
    Paths::ensureDirectory(m_convertedFolder, 0700);
    // unregisterFontsForFiles() works out the same base name to delete the copy, and tries the
    // three suffixes below. A change to the name or a new suffix has to be made there too.
    const QString base = QFileInfo(ActivationFolder::linkNameForFile(path)).completeBaseName();
    // Chosen by the faces that were converted, not by the names asked for: three names of which
    // two succeed give ".ttc", one success gives ".otf" or ".ttf" by the data's first bytes,
    // "OTTO" marking CFF outlines.
    const QString suffix = faces.size() > 1 ? QStringLiteral(".ttc")
                           : data.startsWith("OTTO") ? QStringLiteral(".otf")
                                                     : QStringLiteral(".ttf");
    const QString copy = m_convertedFolder + QLatin1Char('/') + base + suffix;
    QSaveFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        return QString();
    reason->clear();
    return copy;
}

// Links that a program starting now does not list from their folder: the system's
// configuration rejects the font, or a file it needs was not linked.
QStringList FontManager::unlistedLinks(const QStringList &links)
{
    if (links.isEmpty())
        return {};
    QStringList result;
    // Loads the rules but does not scan the system's fonts; only the folders of the given links
    // are added below. The caches of those folders and our reject file must be up to date by now,
    // or new links would be missed.
    FcConfig *config = FcInitLoadConfig();
    // If no configuration can be loaded, nothing is reported as unlisted and the registration
    // stands.
    if (!config)
        return result;
    // A set, so that a folder is read once however many links it holds: 100 links in 3 sub-folders
    // mean 3 reads.
    QSet<QString> folders;
    for (const QString &link : links)
        folders.insert(QFileInfo(link).absolutePath());
    for (const QString &folder : std::as_const(folders)) {
        const QByteArray dir = QFile::encodeName(folder);
        FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8 *>(dir.constData()));
    }
    QSet<QString> listed;
    // The set belongs to the configuration, so it is not freed separately; the names are copied
    // into QStrings before the configuration goes.
    if (FcFontSet *set = FcConfigGetFonts(config, FcSetApplication)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                listed.insert(QFile::decodeName(reinterpret_cast<const char *>(file)));
        }
    }
    FcConfigDestroy(config);
    // A link with rejected faces is left out of the report, because our own rules may be what
    // hides it.
    for (const QString &link : links)
        if (!listed.contains(link) && !m_rejectedFaces.contains(link))
            result << link;
    return result;
}

// Files succeed or fail one by one: the result is false as soon as one fails, while the others
// stay registered. An empty list is a success.
bool FontManager::registerFontsForFiles(const QStringList &paths, FontManagerScope scope,
                                        QList<FontManagerError> *errors)
{
    if (paths.isEmpty())
        return true;
    // changeRegisteredPath() calls this while it already holds m_mutex, so the mutex has to allow
    // locking again on the same thread.
    std::lock_guard lock(m_mutex);
    auto fail = [&](const QString &path, const QString &reason) {
        if (errors)
            errors->append({path, reason});
    };
    if (scope == FontManagerScope::Process)
        return registerForProcess(paths, errors);
    ActivationFolder *target = folderForScope(scope);
    if (!target) {
        fail(QString(), QStringLiteral("Fonts cannot be registered in this scope."));
        return false;
    }
    // A file is kept in one of the two folders at a time; registering it in one scope takes it out
    // of the other.
    ActivationFolder *other =
        target == m_persistent.get() ? m_session.get() : m_persistent.get();
    const bool untilQuit = scope == FontManagerScope::SessionUntilQuit;

    // Called before ensureExists() because it notes which parents are missing and renews their
    // caches, which is no longer possible once the folder exists.
    ensureFolder(target);
    if (!target->ensureExists()) {
        for (const QString &path : paths)
            fail(path, QStringLiteral("The activation folder \"%1\" cannot be made.")
                           .arg(target->path()));
        return false;
    }

    // Recognising the files and linking those that load as they are is independent per file:
    // spread over the cores. A file named twice is taken once.
    struct Item {
        QString path;
        QString failure;
        std::optional<ActivationFolder::Link> link;
        qsizetype first = -1; // the earlier item of the same file
        bool isFile = false;
    };
    // Sized in full before the threads start. Each index writes only to its own item, so no lock
    // is needed; the vector must not grow while they run.
    std::vector<Item> items(size_t(paths.size()));
    {
        // For the paths a, b, a the third item gets first = 0 and is neither checked nor linked
        // again.
        QHash<QString, qsizetype> firstOf;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            Item &item = items[size_t(i)];
            item.path = cleanAbsolute(paths.at(i));
            const auto it = firstOf.constFind(item.path);
            if (it != firstOf.constEnd())
                item.first = it.value();
            else
                firstOf.insert(item.path, i);
        }
    }
    // One thread for each 64 files, at most one per core: 10 files use 1 thread, 200 files use 200
    // / 64 + 1 = 4. The threads only ask `other` what it contains; it is changed in the loop
    // below, after they have finished.
    forEachOnThreads(
        paths.size(),
        [&](qsizetype i) {
            Item &item = items[size_t(i)];
            if (item.first >= 0)
                return;
            item.isFile = QFileInfo(item.path).isFile();
            item.failure = item.isFile ? FontFaces::checkFileRecognised(item.path)
                                       : QStringLiteral("No font file exists at this path.");
            // A file in the other scope moves, in order, below.
            if (item.failure.isEmpty() && !other->contains(item.path))
                item.link = target->makeLink(item.path, item.path);
        },
        std::min<int>(paths.size() / 64 + 1, std::max(1, QThread::idealThreadCount())));

    bool ok = true;
    bool configChanged = false;
    QSet<ActivationFolder *> changed;
    ActivationFolder::Listings listings;
    struct Added {
        QString given;
        QString path;
        QString link;
    };
    QList<Added> added;
    QHash<qsizetype, QString> failedReasons;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &given = paths.at(i);
        Item &item = items[size_t(i)];
        // A repeated path reports the reason of its first appearance, under the spelling the
        // caller gave. `ok` is already false by then.
        if (item.first >= 0) {
            const auto failed = failedReasons.constFind(item.first);
            if (failed != failedReasons.constEnd())
                fail(given, failed.value());
            continue;
        }
        const QString &path = item.path;
        const auto refuse = [&](const QString &reason) {
            fail(given, reason);
            failedReasons.insert(i, reason);
            ok = false;
        };
        if (!item.isFile) {
            refuse(item.failure);
            continue;
        }
        // Empty when the file was recognised, and the path then comes straight back. Otherwise the
        // converter gets its chance, and the reason is reported only if that fails too.
        QString reason = item.failure;
        const QString source = loadableSource(path, &reason);
        if (source.isEmpty()) {
            refuse(reason);
            continue;
        }
        // A move between the scopes keeps the faces that are switched off.
        bool wasDisabled = false;
        QString movedFrom;
        if (other->contains(path)) {
            // The entry belongs to the folder, so its flag and the link path are read before
            // remove() takes the entry away.
            const ActivationFolder::Entry *old = other->entry(path);
            wasDisabled = old && old->disabled;
            movedFrom = other->linkPathForFile(path);
            other->remove(path);
            changed.insert(other);
        }
        // No link yet means that the file was converted or is moving from the other scope.
        if (!item.link)
            item.link = target->makeLink(path, source);
        const ActivationFolder::Link &link = *item.link;
        // Registering a file again whose link was already there keeps the faces that are switched
        // off.
        const bool already = link.wasPresent;
        const QString linkError = target->add(link, untilQuit, &listings);
        if (!linkError.isEmpty()) {
            dropRejectsForFile(movedFrom);
            refuse(linkError);
            continue;
        }
        // The rules follow the file from its old link to the new one, since fontconfig will now
        // see it under the new path.
        if (!movedFrom.isEmpty()) {
            moveRejects(movedFrom, link.path);
            if (wasDisabled)
                target->setDisabled(path, true);
            configChanged = true;
        } else if (!already) {
            // A file registered anew starts with all its faces enabled.
            configChanged |= dropRejectsForFile(link.path);
        }
        // Only new links are checked against fontconfig below. A file that stays switched off has
        // no link that could be listed.
        if (!already && !wasDisabled)
            added.append({given, path, link.path});
        if (target->isDirty())
            changed.insert(target);
    }

    // Saving comes before the caches, so that these describe the finished folders. Both lists of
    // pending work are emptied at the end, so the same steps can run again when registrations are
    // taken back.
    const auto finish = [&] {
        QList<ActivationFolder *> folders(changed.begin(), changed.end());
        for (ActivationFolder *folder : std::as_const(folders))
            folder->save();
        rebuildCaches(folders);
        if (configChanged)
            writeConfigFile();
        changed.clear();
        configChanged = false;
    };
    // Has to run before unlistedLinks(), which sees the new links only through the saved folders
    // and their fresh caches.
    finish();

    // Success is what other programs see: each new link must be listed from its folder.
    QStringList links;
    for (const Added &a : std::as_const(added))
        links << a.link;
    const QStringList unlistedList = unlistedLinks(links);
    if (!unlistedList.isEmpty()) {
        const QSet<QString> unlisted(unlistedList.cbegin(), unlistedList.cend());
        for (const Added &a : std::as_const(added)) {
            if (!unlisted.contains(a.link))
                continue;
            // Takes the registration back completely: rules, link and entry. The second finish()
            // then saves and rebuilds the folder without it.
            configChanged |= dropRejectsForFile(a.link);
            target->remove(a.path);
            fail(a.given, QStringLiteral("The font cannot be used by other programs: fontconfig "
                                         "does not list it (its configuration rejects the font, "
                                         "or a file the font needs is missing)."));
            ok = false;
        }
        changed.insert(target);
        finish();
    }
    return ok;
}

// Unlinks the file under its old path and registers it under the new one in the same scope,
// carrying over what was switched off. The file must already be at the new path, as registering
// checks that it exists.
bool FontManager::changeRegisteredPath(const QString &oldPath, const QString &newPath,
                                       QList<FontManagerError> *errors)
{
    std::lock_guard lock(m_mutex);
    const QString from = cleanAbsolute(oldPath);
    const QString to = cleanAbsolute(newPath);
    if (from == to)
        return true;
    ActivationFolder *folder = folderHolding(from);
    if (!folder) {
        // A file that is not ours to link keeps what is rejected of it under its new path.
        if (m_rejectedFiles.contains(from) || m_rejectedFaces.contains(from)) {
            moveRejects(from, to);
            writeConfigFile();
        }
        if (errors)
            errors->append({oldPath, QStringLiteral("The file is not registered.")});
        return false;
    }
    // The flags, the old link and the rejected faces are copied out first: remove() and
    // dropRejectsForFile() below discard them.
    const ActivationFolder::Entry *entry = folder->entry(from);
    const bool untilQuit = entry && entry->untilQuit;
    const bool disabled = entry && entry->disabled;
    const QString oldLink = folder->linkPathForFile(from);
    QSet<QString> faces = m_rejectedFaces.value(oldLink);
    folder->remove(from);
    dropRejectsForFile(oldLink);
    folder->save();

    const FontManagerScope scope = folder == m_persistent.get() ? FontManagerScope::Persistent
                                   : untilQuit ? FontManagerScope::SessionUntilQuit
                                               : FontManagerScope::Session;
    QList<FontManagerError> failed;
    const bool ok = registerFontsForFiles({newPath}, scope, &failed);
    if (ok) {
        const QString newLink = folder->linkPathForFile(to);
        // Restored only after registering, which clears the rules of a newly made link.
        if (!faces.isEmpty())
            m_rejectedFaces.insert(newLink, faces);
        // The file is switched off again only now: registering makes a link and checks that it is
        // listed, and this takes the link away again.
        if (disabled) {
            folder->setDisabled(to, true);
            folder->save();
            rebuildCaches({folder});
        }
    } else {
        // A failed registration need not have rebuilt anything, yet the old link is gone and the
        // caches have to show it.
        rebuildCaches({folder});
    }
    writeConfigFile();
    if (errors)
        errors->append(failed);
    return ok;
}

// A path that is not registered in the scope gives an error and a false result, but the remaining
// paths are still handled.
bool FontManager::unregisterFontsForFiles(const QStringList &paths, FontManagerScope scope,
                                          QList<FontManagerError> *errors)
{
    if (paths.isEmpty())
        return true;
    std::lock_guard lock(m_mutex);
    if (scope == FontManagerScope::Process)
        return unregisterForProcess(paths, errors);
    ActivationFolder *folder = folderForScope(scope);
    if (!folder) {
        if (errors)
            errors->append({QString(), QStringLiteral("Fonts cannot be unregistered from this scope.")});
        return false;
    }
    bool ok = true;
    bool configChanged = false;
    for (const QString &given : paths) {
        const QString path = cleanAbsolute(given);
        // Asked for while the entry still exists; the rules below are found by this link path.
        const QString link = folder->linkPathForFile(path);
        if (!folder->remove(path)) {
            if (errors)
                errors->append({given, QStringLiteral("The file is not registered in this scope.")});
            ok = false;
            continue;
        }
        configChanged |= dropRejectsForFile(link);
        // A converted copy is kept only while its file is registered.
        if (!m_persistent->contains(path) && !m_session->contains(path)) {
            const QString base = QFileInfo(ActivationFolder::linkNameForFile(path)).completeBaseName();
            // The outline type of the copy is not recorded, so each suffix that loadableSource()
            // can give is tried; removing a file that does not exist does no harm.
            for (const char *suffix : {".otf", ".ttf", ".ttc"})
                QFile::remove(m_convertedFolder + QLatin1Char('/') + base + QLatin1String(suffix));
        }
    }
    if (folder->isDirty()) {
        folder->save();
        rebuildCaches({folder});
    }
    if (configChanged)
        writeConfigFile();
    return ok;
}

FontManagerScope FontManager::scopeForFile(const QString &given)
{
    std::lock_guard lock(m_mutex);
    const QString path = cleanAbsolute(given);
    if (m_persistent->contains(path))
        return FontManagerScope::Persistent;
    if (m_session->contains(path)) {
        const ActivationFolder::Entry *entry = m_session->entry(path);
        return entry && entry->untilQuit ? FontManagerScope::SessionUntilQuit
                                         : FontManagerScope::Session;
    }
    // Asked last, so a file that is both linked and loaded into this process is reported with the
    // scope other programs see.
    if (m_processFonts.contains(path))
        return FontManagerScope::Process;
    return FontManagerScope::None;
}

QStringList FontManager::availableFontFiles()
{
    // After the start's scan, so that the load below reads the caches it wrote; without the
    // lock, which other callers need meanwhile.
    FontconfigWarmup::wait();
    std::lock_guard lock(m_mutex);
    QStringList result;
    // A configuration of its own, so the answer is what a program starting now would see.
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (!config)
        return result;
    FcPattern *pattern = FcPatternCreate();
    // Asks for the file name alone, so faces are not told apart and a collection with many faces
    // does not fill the list.
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *set = FcFontList(config, pattern, objects);
    QSet<QString> seen;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        QString path = QFile::decodeName(reinterpret_cast<const char *>(file));
        // Links are turned back into the files the user registered. For a converted font too, the
        // caller gets the original and not the copy.
        QString origin = m_persistent->originForLinkPath(path);
        if (origin.isEmpty())
            origin = m_session->originForLinkPath(path);
        if (!origin.isEmpty())
            path = origin;
        // A registered file may also lie in a folder fontconfig scans itself. It then turns up
        // twice, directly and through its link, but is returned once.
        if (!seen.contains(path)) {
            seen.insert(path);
            result << path;
        }
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return result;
}

// Returns whether a rule was dropped, that is, whether the caller has to write the configuration
// file. An empty path, as from a file without a link, changes nothing.
bool FontManager::dropRejectsForFile(const QString &fontconfigPath)
{
    if (fontconfigPath.isEmpty())
        return false;
    // Kept in a variable so that both removals run; joined directly with "or", a success of the
    // first would skip the second.
    const bool file = m_rejectedFiles.remove(fontconfigPath);
    return m_rejectedFaces.remove(fontconfigPath) > 0 || file;
}

void FontManager::moveRejects(const QString &from, const QString &to)
{
    if (m_rejectedFiles.remove(from))
        m_rejectedFiles.insert(to);
    const auto it = m_rejectedFaces.constFind(from);
    if (it != m_rejectedFaces.constEnd()) {
        // Copied before the erase, which ends the life of what the iterator points to.
        const QSet<QString> faces = it.value();
        m_rejectedFaces.erase(it);
        m_rejectedFaces.insert(to, faces);
    }
}

// Expects a clean path and writes nothing to disk itself. The return value says whether the reject
// rules changed, and folders whose links changed are added to `changedFolders`, so that the caller
// can save once for many faces.
bool FontManager::setFaceEnabled(const QString &path, const QString &psName, bool enable,
                                 QSet<ActivationFolder *> *changedFolders)
{
    ActivationFolder *folder = folderHolding(path);
    const QString file = folder ? folder->linkPathForFile(path) : path;
    const ActivationFolder::Entry *entry = folder ? folder->entry(path) : nullptr;
    // A face alone in its file stands for the whole file; a converted copy has the faces.
    const QString readable = entry && !entry->source.isEmpty() ? entry->source : path;
    // An empty name means the whole file. So does a count of 0, which an unreadable file gives.
    const bool whole = psName.isEmpty() || FontFaces::faceCount(readable) <= 1;
    const bool wholeDisabled = entry ? entry->disabled : m_rejectedFiles.contains(file);
    bool configChanged = false;
    const auto setWhole = [&](bool disabled) {
        // Files of ours are switched off through their link; files linked by neither folder need a
        // reject rule, as they are not ours to move.
        if (folder) {
            // Our own link is taken away: nothing for every program to match at its start.
            if (folder->setDisabled(path, disabled).isEmpty())
                changedFolders->insert(folder);
        } else if (disabled) {
            if (!m_rejectedFiles.contains(file)) {
                m_rejectedFiles.insert(file);
                configChanged = true;
            }
        } else {
            configChanged |= m_rejectedFiles.remove(file);
        }
    };
    if (whole) {
        setWhole(!enable);
        // The state of the whole file replaces that of its faces, so enabling the file brings back
        // faces that were switched off singly as well.
        configChanged |= m_rejectedFaces.remove(file) > 0;
        return configChanged;
    }
    // This creates an empty set when the file has none, which is removed again at the end. The
    // reference stays valid because setWhole() does not touch m_rejectedFaces.
    QSet<QString> &rejected = m_rejectedFaces[file];
    // For a file with Regular, Bold and Italic that is off as a whole, enabling Bold rejects
    // Regular and Italic and then brings the file back.
    if (enable && wholeDisabled) {
        // One face of a file switched off as a whole comes back: the others stay off.
        for (const FontFaceInfo &face : FontFaces::facesInFile(readable))
            if (face.postScriptName != psName)
                rejected.insert(face.postScriptName);
        rejected.remove(psName);
        setWhole(false);
        configChanged = true;
    } else if (enable) {
        configChanged |= rejected.remove(psName);
    } else if (!wholeDisabled && !rejected.contains(psName)) {
        rejected.insert(psName);
        configChanged = true;
    }
    // An empty set left behind would keep m_rejectedFaces from being empty, and writeConfigFile()
    // would then write a file without rules instead of removing it.
    if (rejected.isEmpty())
        m_rejectedFaces.remove(file);
    return configChanged;
}

bool FontManager::enableFontDescriptors(const QList<FontFileDescriptor> &descriptors, bool enable)
{
    std::lock_guard lock(m_mutex);
    bool configChanged = false;
    // Collects the folders over all descriptors, so that switching many faces saves and rescans
    // each folder once.
    QSet<ActivationFolder *> changed;
    for (const FontFileDescriptor &descriptor : descriptors) {
        if (descriptor.path.isEmpty())
            continue;
        configChanged |= setFaceEnabled(cleanAbsolute(descriptor.path), descriptor.postScriptName,
                                        enable, &changed);
    }
    const QList<ActivationFolder *> folders(changed.begin(), changed.end());
    bool ok = true;
    // `&=` does not cut short, so the remaining folders are saved even after one has failed.
    for (ActivationFolder *folder : folders)
        ok &= folder->save();
    if (!folders.isEmpty())
        rebuildCaches(folders);
    if (configChanged)
        ok &= writeConfigFile();
    return ok;
}

// Asks only what this manager switched off. A file it knows nothing about counts as enabled, even
// if it does not exist.
bool FontManager::isFontEnabled(const FontFileDescriptor &descriptor)
{
    std::lock_guard lock(m_mutex);
    const QString path = cleanAbsolute(descriptor.path);
    const ActivationFolder *folder = folderHolding(path);
    if (folder) {
        const ActivationFolder::Entry *entry = folder->entry(path);
        if (entry && entry->disabled)
            return false;
    }
    const QString file = folder ? folder->linkPathForFile(path) : path;
    if (m_rejectedFiles.contains(file))
        return false;
    // With an empty name the question is about the whole file, which stays enabled even when some
    // of its faces are rejected.
    const auto it = m_rejectedFaces.constFind(file);
    return it == m_rejectedFaces.constEnd() || descriptor.postScriptName.isEmpty()
           || !it->contains(descriptor.postScriptName);
}

// Expects the reject rules to be loaded already, as it rewrites their file. The folder is saved
// and rescanned once after the loop, and not at all when there was nothing to remove.
void FontManager::removeUntilQuitEntries()
{
    bool any = false;
    for (const ActivationFolder::Entry &entry : m_session->entries()) {
        if (!entry.untilQuit)
            continue;
        dropRejectsForFile(m_session->linkPathForFile(entry.origin));
        m_session->remove(entry.origin);
        any = true;
    }
    if (any) {
        m_session->save();
        rebuildCaches({m_session.get()});
        if (!m_configFile.isEmpty())
            writeConfigFile();
    }
}

void FontManager::endSession()
{
    std::lock_guard lock(m_mutex);
    // An instance without the lock must leave the links alone: they belong to the one that holds
    // it. This also makes a second call do nothing.
    if (!m_sessionLock || !m_sessionLock->isLocked())
        return;
    removeUntilQuitEntries();
    m_sessionLock->unlock();
}

void FontManager::rebuildCaches(const QList<ActivationFolder *> &folders)
{
    // Created here, before the threads start: rebuildCache() creates it too when it is missing,
    // and several threads doing so at once would collide.
    if (!m_fcConfig)
        m_fcConfig = FcInitLoadConfig();
    QStringList subfolders;
    // The changed sub-folders are taken from each folder's list, so a folder passed again without
    // new changes has only its top level scanned.
    for (ActivationFolder *folder : folders)
        subfolders += folder->takeChangedSubfolders();
    // The scans of the sub-folders are independent. Many go to helper processes, which scan
    // side by side; a few (and whatever a helper left undone) are scanned on threads here,
    // fontconfig's cache calls being thread-safe.
    const int threads = std::max(1, QThread::idealThreadCount());
    // 40 sub-folders ask for 40 / 16 + 1 = 3 helpers, or fewer on a machine with fewer cores. The
    // list is replaced by what the helpers did not finish, and the threads below take over that
    // rest.
    if (subfolders.size() >= kFoldersForHelpers)
        subfolders = FontCacheHelper::rebuild(
            subfolders, int(std::min<qsizetype>(threads, subfolders.size() / kFoldersPerHelper + 1)));
    forEachOnThreads(subfolders.size(), [&](qsizetype i) { rebuildCache(subfolders.at(i)); },
                     threads);
    // The folder itself moves its modification time, so that programs watching it refresh,
    // and lists its sub-folders afresh.
    for (ActivationFolder *folder : folders) {
        // The time is moved before the scan. fontconfig checks a cache against the folder's
        // modification time, so moving it afterwards would make the new cache outdated at once.
        const QByteArray dir = QFile::encodeName(folder->path());
        ::utimensat(AT_FDCWD, dir.constData(), nullptr, 0);
        rebuildCache(folder->path());
    }
}

void FontManager::rebuildCache(const QString &folder)
{
    if (!m_fcConfig)
        m_fcConfig = FcInitLoadConfig();
    // A forced read scans the folder and writes its cache, as fc-cache does, without
    // starting a process.
    const QByteArray dir = QFile::encodeName(folder);
    // The cache is wanted on disk, not in memory, so it is unloaded right away. When the folder
    // cannot be read, nothing is written and no error is reported.
    if (FcCache *cache = FcDirCacheRead(reinterpret_cast<const FcChar8 *>(dir.constData()),
                                        FcTrue, m_fcConfig))
        FcDirCacheUnload(cache);
}

// Rebuilds both reject sets from the file writeConfigFile() produced. Needs the two folders
// loaded, since it turns outdated link paths into current ones. A file that cannot be opened
// leaves the sets empty.
void FontManager::loadConfigFile()
{
    m_rejectedFiles.clear();
    m_rejectedFaces.clear();
    QFile file(m_configFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    xml.setNamespaceProcessing(false);
    bool inReject = false;
    QString patelt;
    FontFileDescriptor current;
    QSet<QString> wholeFiles;
    // Called for each rule read. An empty PostScript name stands for the whole file, anything else
    // for one of its faces.
    const auto keep = [&](FontFileDescriptor d) {
        // A link of ours moved to the folder's new layout keeps its rejects.
        if (!d.path.isEmpty() && !QFileInfo::exists(d.path)) {
            for (const ActivationFolder *folder : {m_persistent.get(), m_session.get()}) {
                const QString moved = folder->currentLinkPath(d.path);
                if (!moved.isEmpty() && QFileInfo(d.path).absolutePath().startsWith(folder->path()))
                    d.path = moved;
            }
        }
        // Faces of files that have gone need no rejecting any more.
        if (d.path.isEmpty() || !QFileInfo::exists(d.path))
            return;
        if (d.postScriptName.isEmpty())
            wholeFiles.insert(d.path);
        else
            m_rejectedFaces[d.path].insert(d.postScriptName);
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rejectfont")) {
                inReject = true;
            } else if (inReject && xml.name() == QLatin1String("glob")) {
                // A glob carries only a path, so it always rejects a whole file.
                keep({xml.readElementText(), QString()});
            } else if (inReject && xml.name() == QLatin1String("pattern")) {
                // Starts afresh for each pattern; otherwise a rule without a face name would
                // inherit the one before it and reject only that face.
                current = {};
            } else if (inReject && xml.name() == QLatin1String("patelt")) {
                // Remembered until the string element inside, which by itself does not say whether
                // it holds a path or a name.
                patelt = xml.attributes().value(QLatin1String("name")).toString();
            } else if (inReject && xml.name() == QLatin1String("string")) {
                const QString text = xml.readElementText();
                if (patelt == QLatin1String("file"))
                    current.path = text;
                else if (patelt == QLatin1String("postscriptname"))
                    current.postScriptName = text;
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rejectfont"))
                inReject = false;
            else if (inReject && xml.name() == QLatin1String("pattern"))
                keep(current);
        }
    }
    // An error ends the loop above, and the rules read up to that point are kept.
    if (xml.hasError())
        qWarning() << "Cannot read" << m_configFile << xml.errorString();

    // Whole files of ours, rejected by an earlier version, lose their link instead.
    QSet<ActivationFolder *> changed;
    // Walks over a copy, because the body removes paths from wholeFiles.
    for (const QString &path : QStringList(wholeFiles.begin(), wholeFiles.end())) {
        for (ActivationFolder *folder : {m_persistent.get(), m_session.get()}) {
            const QString origin = folder->originForLinkPath(path);
            // The rule is given up only when the link was really taken away; if that fails, the
            // file stays rejected through the configuration.
            if (!origin.isEmpty() && folder->setDisabled(origin, true).isEmpty()) {
                changed.insert(folder);
                m_rejectedFaces.remove(path);
                wholeFiles.remove(path);
            }
        }
    }
    m_rejectedFiles = wholeFiles;
    for (ActivationFolder *folder : std::as_const(changed))
        folder->save();
    if (!changed.isEmpty())
        rebuildCaches(QList<ActivationFolder *>(changed.begin(), changed.end()));
}

bool FontManager::writeConfigFile()
{
    if (m_rejectedFiles.isEmpty() && m_rejectedFaces.isEmpty()) {
        // Nothing to reject: no file for every program to read at its start.
        if (QFileInfo::exists(m_configFile) && !QFile::remove(m_configFile)) {
            qWarning() << "Cannot remove" << m_configFile;
            return false;
        }
        return true;
    }
    // Sorted, so that the same state always gives the same file.
    QStringList files(m_rejectedFiles.begin(), m_rejectedFiles.end());
    files.sort();
    QStringList facePaths = m_rejectedFaces.keys();
    facePaths.sort();
    QString rejects;
    // A path or name that XML cannot hold costs only its own rule: it is logged and left out, and
    // the others are still written.
    const auto pattern = [&](const QString &file, const QString &psName) {
        const auto escapedFile = xmlEscaped(file);
        const auto escapedName = xmlEscaped(psName);
        if (!escapedFile || !escapedName) {
            qWarning() << "Cannot write a rejected face of" << file;
            return;
        }
        rejects += QStringLiteral("      <pattern>\n"
                                  "        <patelt name=\"file\"><string>%1</string></patelt>\n")
                       .arg(*escapedFile);
        // Without this element the pattern matches on the file alone and so rejects all its faces.
        if (!psName.isEmpty())
            rejects += QStringLiteral("        <patelt name=\"postscriptname\"><string>%1"
                                      "</string></patelt>\n")
                           .arg(*escapedName);
        rejects += QStringLiteral("      </pattern>\n");
    };
    for (const QString &file : std::as_const(files)) {
        const auto escaped = xmlEscaped(file);
        // "/f/A&B.otf" becomes a glob with the ampersand escaped. "/f/What?.otf" becomes a
        // pattern, because as a glob it would also reject "/f/Whats.otf".
        if (escaped && globSafe(file))
            rejects += QStringLiteral("      <glob>%1</glob>\n").arg(*escaped);
        else
            pattern(file, QString());
    }
    for (const QString &file : std::as_const(facePaths)) {
        QStringList names(m_rejectedFaces.value(file).begin(), m_rejectedFaces.value(file).end());
        names.sort();
        for (const QString &name : std::as_const(names))
            pattern(file, name);
    }
    QString text = QStringLiteral(
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<!-- Written by Typarium: fonts disabled that cannot be unlinked. Changes are "
        "overwritten. -->\n"
        "<fontconfig>\n");
    // Can be empty although there is something to reject, when no rule could be written; the file
    // then holds no selectfont element.
    if (!rejects.isEmpty())
        text += QStringLiteral("  <selectfont>\n    <rejectfont>\n") + rejects
                + QStringLiteral("    </rejectfont>\n  </selectfont>\n");
    text += QStringLiteral("</fontconfig>\n");

    return writeIfChanged(m_configFile, text.toUtf8());
}

// Loads the fonts into this process only: no link, no cache and no rule is written. A file already
// loaded is passed over and counts as a success.
bool FontManager::registerForProcess(const QStringList &paths, QList<FontManagerError> *errors)
{
    bool ok = true;
    const bool gui = hasGuiApplication();
    for (const QString &given : paths) {
        const QString path = cleanAbsolute(given);
        if (m_processFonts.contains(path))
            continue;
        const QString reason = FontFaces::checkFileLoads(path);
        if (!reason.isEmpty()) {
            if (errors)
                errors->append({given, reason});
            ok = false;
            continue;
        }
        // Stays -1 for a font added through fontconfig, while Qt's ids start at 0.
        // unregisterForProcess() tells the two kinds apart by the sign.
        int id = -1;
        if (gui) {
            id = QFontDatabase::addApplicationFont(path);
            if (id < 0) {
                if (errors)
                    errors->append({given, QStringLiteral("The font file cannot be loaded.")});
                ok = false;
                continue;
            }
        } else {
            const QByteArray file = QFile::encodeName(path);
            FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8 *>(file.constData()));
        }
        m_processFonts.insert(path, id);
    }
    return ok;
}

bool FontManager::unregisterForProcess(const QStringList &paths, QList<FontManagerError> *errors)
{
    bool ok = true;
    bool rebuildFontconfig = false;
    for (const QString &given : paths) {
        const QString path = cleanAbsolute(given);
        const auto it = m_processFonts.constFind(path);
        if (it == m_processFonts.constEnd()) {
            if (errors)
                errors->append({given, QStringLiteral("The file is not registered in this scope.")});
            ok = false;
            continue;
        }
        if (it.value() >= 0)
            QFontDatabase::removeApplicationFont(it.value());
        else
            rebuildFontconfig = true;
        // Erased before the fontconfig fonts are loaded again below, so that the remaining map is
        // exactly what has to stay.
        m_processFonts.erase(it);
    }
    // Done once after the loop. With A, B and C added through fontconfig and B unregistered, all
    // three are cleared and A and C are added again; fonts with a Qt id are skipped.
    if (rebuildFontconfig) {
        // fontconfig can only forget all application fonts at once.
        FcConfigAppFontClear(nullptr);
        for (auto it = m_processFonts.cbegin(); it != m_processFonts.cend(); ++it) {
            if (it.value() < 0) {
                const QByteArray file = QFile::encodeName(it.key());
                FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8 *>(file.constData()));
            }
        }
    }
    return ok;
}

// Takes no lock, as it reads the file and none of the manager's state; faceForFile() works the
// same way.
QList<FontFaceInfo> FontManager::facesInFile(const QString &path)
{
    return FontFaces::facesInFile(path);
}

std::optional<FontFaceInfo> FontManager::faceForFile(const QString &path, const QString &psName,
                                                     const QString &fullName)
{
    return FontFaces::matchingFace(FontFaces::facesInFile(path), psName, fullName);
}

// Gives an invalid font when there is no GUI application, no matching face or no readable file.
// The face is matched even in a single font, so a wrong name does not silently return another
// face.
QRawFont FontManager::rawFontForFile(const QString &path, const QString &psName, qreal size,
                                     const QString &fullName)
{
    if (!hasGuiApplication())
        return QRawFont();
    const auto face = faceForFile(path, psName, fullName);
    if (!face)
        return QRawFont();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QRawFont();
    QByteArray data = file.readAll();
    // QRawFont takes no face index, so the wanted face of a collection is first cut out as a font
    // of its own.
    if (data.startsWith("ttcf")) {
        data = FontFaces::faceFromCollection(data, face->faceIndex);
        if (data.isEmpty())
            return QRawFont();
    }
    return rawFontFromData(data, size);
}

QRawFont FontManager::rawFontFromData(const QByteArray &data, qreal size)
{
    if (!hasGuiApplication() || data.isEmpty())
        return QRawFont();
    QRawFont font;
    // A size of zero or below falls back to 12 pixels.
    font.loadFromData(data, size > 0 ? size : 12.0, QFont::PreferDefaultHinting);
    // Data that does not load gives a default-made font, so callers have only isValid() to check.
    return font.isValid() ? font : QRawFont();
}
