#include "platform/fontmanager.h"

#include "platform/activationfolder.h"
#include "platform/fontfaces.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>

#include <fontconfig/fontconfig.h>

#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kConfigFileName[] = "55-typarium.conf";
const char kLoginStampName[] = ".login";
const char kSessionLockName[] = ".session.lock";

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool hasGuiApplication()
{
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
            if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                return std::nullopt;
            result += c;
        }
    }
    return result;
}

// Identifies the current log-in, for the session folder kept outside the runtime folder.
QByteArray loginIdentity()
{
    QByteArray identity;
    QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (boot.open(QIODevice::ReadOnly))
        identity += boot.readAll().trimmed();
    QFile session(QStringLiteral("/proc/self/sessionid"));
    if (session.open(QIODevice::ReadOnly))
        identity += ' ' + session.readAll().trimmed();
    identity += ' ' + qgetenv("XDG_SESSION_ID");
    return identity;
}

} // namespace

FontManager &FontManager::sharedManager()
{
    static std::mutex creationLock;
    std::lock_guard guard(creationLock);
    if (!s_shared)
        s_shared = new FontManager();
    return *s_shared;
}

FontManager::FontManager()
{
    m_persistent = std::make_unique<ActivationFolder>(Paths::dataHome()
                                                      + QStringLiteral("/fonts/Typarium"));
    m_persistent->load();
    m_configFile = Paths::configHome() + QStringLiteral("/fontconfig/conf.d/")
                   + QLatin1String(kConfigFileName);
    m_convertedFolder = Paths::cachesDirectory() + QStringLiteral("/Converted");
    prepareSessionFolder();
    loadConfigFile();
    writeConfigFile();
}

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

void FontManager::setFontFileConverter(FontFileConverter converter)
{
    std::lock_guard lock(m_mutex);
    m_converter = std::move(converter);
}

void FontManager::prepareSessionFolder()
{
    const QString runtime = Paths::runtimeDirectory();
    QString root;
    if (!runtime.isEmpty()) {
        // The system clears the runtime folder at log-out.
        root = runtime + QStringLiteral("/Velmora/Typarium");
        Paths::ensureDirectory(root, 0700);
        m_session = std::make_unique<ActivationFolder>(root + QStringLiteral("/Activated"));
        m_session->load();
    } else {
        // Without a runtime folder we clear our own when it is left from an earlier log-in.
        root = Paths::cachesDirectory() + QStringLiteral("/Session");
        Paths::ensureDirectory(root, 0700);
        m_session = std::make_unique<ActivationFolder>(root + QStringLiteral("/Activated"));
        m_session->load();
        const QString stampPath = root + QLatin1Char('/') + QLatin1String(kLoginStampName);
        QFile stamp(stampPath);
        const QByteArray identity = loginIdentity();
        const QByteArray recorded = stamp.open(QIODevice::ReadOnly) ? stamp.readAll() : QByteArray();
        stamp.close();
        if (recorded != identity) {
            if (QFileInfo(m_session->path()).isDir()) {
                m_session->clear();
                m_session->save();
                rebuildCaches({m_session.get()});
            }
            QSaveFile out(stampPath);
            if (out.open(QIODevice::WriteOnly)) {
                out.write(identity);
                out.commit();
            }
        }
    }
    m_session->ensureExists();

    // Whoever holds the lock owns the until-quit links; a lock left by a crashed run is stale
    // and its until-quit links go now.
    m_sessionLock = std::make_unique<QLockFile>(root + QLatin1Char('/')
                                                + QLatin1String(kSessionLockName));
    m_sessionLock->setStaleLockTime(0);
    if (m_sessionLock->tryLock(0))
        removeUntilQuitEntries();
}

ActivationFolder *FontManager::folderForScope(FontManagerScope scope) const
{
    switch (scope) {
    case FontManagerScope::Persistent: return m_persistent.get();
    case FontManagerScope::Session:
    case FontManagerScope::SessionUntilQuit: return m_session.get();
    default: return nullptr;
    }
}

QString FontManager::loadableSource(const QString &path, QString *reason)
{
    // `reason` holds the result of the load check: empty when the file itself loads.
    if (reason->isEmpty())
        return path;
    if (m_converter) {
        const QByteArray data = m_converter(path);
        if (!data.isEmpty() && FontFaces::checkDataLoads(data).isEmpty()) {
            Paths::ensureDirectory(m_convertedFolder, 0700);
            QString name = ActivationFolder::linkNameForFile(path);
            name = QFileInfo(name).completeBaseName()
                   + (data.startsWith("OTTO") ? QStringLiteral(".otf") : QStringLiteral(".ttf"));
            const QString copy = m_convertedFolder + QLatin1Char('/') + name;
            QSaveFile out(copy);
            if (out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.commit()) {
                reason->clear();
                return copy;
            }
        }
    }
    return QString();
}

bool FontManager::registerFontsForFiles(const QStringList &paths, FontManagerScope scope,
                                        QList<FontManagerError> *errors)
{
    if (paths.isEmpty())
        return true;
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
    ActivationFolder *other =
        target == m_persistent.get() ? m_session.get() : m_persistent.get();
    const bool untilQuit = scope == FontManagerScope::SessionUntilQuit;

    bool created = false;
    if (!target->ensureExists(&created)) {
        for (const QString &path : paths)
            fail(path, QStringLiteral("The activation folder \"%1\" cannot be made.")
                           .arg(target->path()));
        return false;
    }

    // Checking that the files load is independent per file: spread it over the cores.
    QStringList failures(paths.size());
    {
        std::atomic<int> next{0};
        auto check = [&] {
            for (int i; (i = next++) < paths.size();) {
                const QString path = cleanAbsolute(paths.at(i));
                failures[i] = QFileInfo(path).isFile()
                                  ? FontFaces::checkFileLoads(path)
                                  : QStringLiteral("No font file exists at this path.");
            }
        };
        const int threads = std::min<int>(paths.size() / 64 + 1,
                                           std::max(1, QThread::idealThreadCount()));
        std::vector<std::thread> workers;
        for (int t = 1; t < threads; ++t)
            workers.emplace_back(check);
        check();
        for (std::thread &worker : workers)
            worker.join();
    }

    bool ok = true;
    bool configChanged = false;
    QSet<ActivationFolder *> changed;
    for (int i = 0; i < paths.size(); ++i) {
        const QString &given = paths.at(i);
        const QString path = cleanAbsolute(given);
        if (!QFileInfo(path).isFile()) {
            fail(given, failures.at(i));
            ok = false;
            continue;
        }
        QString reason = failures.at(i);
        const QString source = loadableSource(path, &reason);
        if (source.isEmpty()) {
            fail(given, reason);
            ok = false;
            continue;
        }
        if (other->contains(path)) {
            const QString oldLink = other->linkPathForFile(path);
            other->remove(path);
            dropRejectsForFile(oldLink);
            configChanged = true;
            changed.insert(other);
        }
        const bool already = target->contains(path);
        const QString linkError = target->add(path, source, untilQuit);
        if (!linkError.isEmpty()) {
            fail(given, linkError);
            ok = false;
            continue;
        }
        if (!already) {
            // A file registered anew starts with all its faces enabled.
            const qsizetype before = m_rejected.size();
            dropRejectsForFile(target->linkPathForFile(path));
            configChanged |= m_rejected.size() != before;
        }
        if (target->isDirty())
            changed.insert(target);
    }

    QList<ActivationFolder *> folders(changed.begin(), changed.end());
    for (ActivationFolder *folder : folders)
        folder->save();
    // A new sub-folder makes the cache of the user font folder stale as well.
    if (created && target == m_persistent.get()) {
        if (!m_fcConfig)
            m_fcConfig = FcInitLoadConfig();
        rebuildCache(QFileInfo(target->path()).absolutePath());
    }
    rebuildCaches(folders);
    if (configChanged)
        writeConfigFile();
    return ok;
}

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
        const QString link = folder->linkPathForFile(path);
        if (!folder->remove(path)) {
            if (errors)
                errors->append({given, QStringLiteral("The file is not registered in this scope.")});
            ok = false;
            continue;
        }
        const qsizetype before = m_rejected.size();
        dropRejectsForFile(link);
        configChanged |= m_rejected.size() != before;
        // A converted copy is kept only while its file is registered.
        if (!m_persistent->contains(path) && !m_session->contains(path)) {
            const QString base = QFileInfo(ActivationFolder::linkNameForFile(path)).completeBaseName();
            QFile::remove(m_convertedFolder + QLatin1Char('/') + base + QStringLiteral(".otf"));
            QFile::remove(m_convertedFolder + QLatin1Char('/') + base + QStringLiteral(".ttf"));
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
    if (m_processFonts.contains(path))
        return FontManagerScope::Process;
    return FontManagerScope::None;
}

QStringList FontManager::availableFontFiles()
{
    std::lock_guard lock(m_mutex);
    QStringList result;
    // A configuration of its own, so the answer is what a program starting now would see.
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (!config)
        return result;
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *set = FcFontList(config, pattern, objects);
    QSet<QString> seen;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        QString path = QFile::decodeName(reinterpret_cast<const char *>(file));
        QString origin = m_persistent->originForLinkPath(path);
        if (origin.isEmpty())
            origin = m_session->originForLinkPath(path);
        if (!origin.isEmpty())
            path = origin;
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

QStringList FontManager::fontconfigPathsFor(const QString &given) const
{
    const QString path = cleanAbsolute(given);
    if (m_persistent->contains(path))
        return {m_persistent->linkPathForFile(path)};
    if (m_session->contains(path))
        return {m_session->linkPathForFile(path)};
    return {path};
}

void FontManager::dropRejectsForFile(const QString &fontconfigPath)
{
    m_rejected.removeIf([&](const FontFileDescriptor &d) { return d.path == fontconfigPath; });
}

bool FontManager::enableFontDescriptors(const QList<FontFileDescriptor> &descriptors, bool enable)
{
    std::lock_guard lock(m_mutex);
    bool changed = false;
    for (const FontFileDescriptor &descriptor : descriptors) {
        if (descriptor.path.isEmpty())
            continue;
        for (const QString &file : fontconfigPathsFor(descriptor.path)) {
            const FontFileDescriptor rejected{file, descriptor.postScriptName};
            if (enable) {
                changed |= m_rejected.removeIf([&](const FontFileDescriptor &d) {
                    return d.path == file
                           && (descriptor.postScriptName.isEmpty()
                               || d.postScriptName == descriptor.postScriptName);
                }) > 0;
            } else if (!m_rejected.contains(rejected)) {
                m_rejected.append(rejected);
                changed = true;
            }
        }
    }
    return !changed || writeConfigFile();
}

bool FontManager::isFontEnabled(const FontFileDescriptor &descriptor)
{
    std::lock_guard lock(m_mutex);
    for (const QString &file : fontconfigPathsFor(descriptor.path)) {
        for (const FontFileDescriptor &d : std::as_const(m_rejected)) {
            if (d.path == file
                && (d.postScriptName.isEmpty() || d.postScriptName == descriptor.postScriptName))
                return false;
        }
    }
    return true;
}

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
    if (!m_sessionLock || !m_sessionLock->isLocked())
        return;
    removeUntilQuitEntries();
    m_sessionLock->unlock();
}

void FontManager::rebuildCaches(const QList<ActivationFolder *> &folders)
{
    if (!m_fcConfig)
        m_fcConfig = FcInitLoadConfig();
    QStringList subfolders;
    for (ActivationFolder *folder : folders)
        subfolders += folder->takeChangedSubfolders();
    // The scans of the sub-folders are independent; fontconfig's cache calls are thread-safe.
    const int threads = std::min<int>(subfolders.size(), std::max(1, QThread::idealThreadCount()));
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i; (i = next++) < subfolders.size();)
                rebuildCache(subfolders.at(i));
        });
    for (int i; (i = next++) < subfolders.size();)
        rebuildCache(subfolders.at(i));
    for (std::thread &worker : workers)
        worker.join();
    // The folder itself moves its modification time, so that programs watching it refresh,
    // and lists its sub-folders afresh.
    for (ActivationFolder *folder : folders) {
        const QByteArray dir = QFile::encodeName(folder->path());
        ::utimensat(AT_FDCWD, dir.constData(), nullptr, 0);
        rebuildCache(folder->path());
    }
}

void FontManager::rebuildCache(const QString &folder)
{
    // A forced read scans the folder and writes its cache, as fc-cache does, without
    // starting a process.
    const QByteArray dir = QFile::encodeName(folder);
    if (FcCache *cache = FcDirCacheRead(reinterpret_cast<const FcChar8 *>(dir.constData()),
                                        FcTrue, m_fcConfig))
        FcDirCacheUnload(cache);
}

void FontManager::loadConfigFile()
{
    m_rejected.clear();
    QFile file(m_configFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    xml.setNamespaceProcessing(false);
    bool inReject = false;
    QString patelt;
    FontFileDescriptor current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rejectfont")) {
                inReject = true;
            } else if (inReject && xml.name() == QLatin1String("pattern")) {
                current = {};
            } else if (inReject && xml.name() == QLatin1String("patelt")) {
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
            else if (inReject && xml.name() == QLatin1String("pattern")) {
                // Faces of files that have gone need no rejecting any more.
                if (!current.path.isEmpty() && QFileInfo::exists(current.path)
                    && !m_rejected.contains(current))
                    m_rejected.append(current);
            }
        }
    }
    if (xml.hasError())
        qWarning() << "Cannot read" << m_configFile << xml.errorString();
}

bool FontManager::writeConfigFile()
{
    QString text = QStringLiteral(
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<!-- Written by Typarium: fonts activated for this session and faces disabled one by "
        "one. Changes are overwritten. -->\n"
        "<fontconfig>\n");
    if (const auto dir = xmlEscaped(m_session->path()))
        text += QStringLiteral("  <dir>%1</dir>\n").arg(*dir);
    QString rejects;
    for (const FontFileDescriptor &d : std::as_const(m_rejected)) {
        const auto file = xmlEscaped(d.path);
        const auto name = xmlEscaped(d.postScriptName);
        if (!file || !name) {
            qWarning() << "Cannot write a rejected face of" << d.path;
            continue;
        }
        rejects += QStringLiteral("      <pattern>\n"
                                  "        <patelt name=\"file\"><string>%1</string></patelt>\n")
                       .arg(*file);
        if (!d.postScriptName.isEmpty())
            rejects += QStringLiteral("        <patelt name=\"postscriptname\"><string>%1"
                                      "</string></patelt>\n")
                           .arg(*name);
        rejects += QStringLiteral("      </pattern>\n");
    }
    if (!rejects.isEmpty())
        text += QStringLiteral("  <selectfont>\n    <rejectfont>\n") + rejects
                + QStringLiteral("    </rejectfont>\n  </selectfont>\n");
    text += QStringLiteral("</fontconfig>\n");

    const QByteArray bytes = text.toUtf8();
    QFile current(m_configFile);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return true;
    current.close();
    Paths::ensureDirectory(QFileInfo(m_configFile).absolutePath());
    QSaveFile out(m_configFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        qWarning() << "Cannot write" << m_configFile << out.errorString();
        return false;
    }
    return true;
}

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
        m_processFonts.erase(it);
    }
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

QList<FontFaceInfo> FontManager::facesInFile(const QString &path)
{
    return FontFaces::facesInFile(path);
}

std::optional<FontFaceInfo> FontManager::faceForFile(const QString &path, const QString &psName,
                                                     const QString &fullName)
{
    return FontFaces::matchingFace(FontFaces::facesInFile(path), psName, fullName);
}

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
    font.loadFromData(data, size > 0 ? size : 12.0, QFont::PreferDefaultHinting);
    return font.isValid() ? font : QRawFont();
}
