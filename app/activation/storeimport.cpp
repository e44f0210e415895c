// Store downloads: unpacking the zip archive safely and importing what it holds.
#include "activation/fontcontroller.h"

#include "activation/importactivation.h"
#include "activation/importupdatetarget.h"
#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "library/characterlisting.h"
#include "library/dbcontroller.h"
#include "library/filebookmark.h"
#include "library/fontcontainer.h"
#include "platform/paths.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "sets/specialset.h"
#include "shell/userdefaults.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Limits of one download, nested archives included.
constexpr qint64 kMaxUnpackedBytes = 1024LL * 1024 * 1024;
constexpr qint64 kRatioCheckFrom = 16LL * 1024 * 1024;
constexpr qint64 kMaxExpansionRatio = 100;
constexpr int kMaxEntries = 20000;

struct UnpackBudget
{
    qint64 unpackedBytes = 0;
    qint64 archiveBytes = 0;
    int entries = 0;
};

// The entry's name as a clean relative path, or empty when it is absolute or climbs out.
QString safeRelativePath(const char *name)
{
    if (!name || !*name)
        return {};
    const QString raw = QString::fromUtf8(name);
    if (raw.startsWith(QLatin1Char('/')) || raw.contains(QLatin1Char('\\')))
        return {};
    QStringList parts;
    for (const QString &part : raw.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

// Whether a link at `linkPath` (relative) pointing at `target` stays inside the folder.
bool linkStaysInside(const QString &linkPath, const char *target)
{
    if (!target || !*target || target[0] == '/')
        return false;
    const QString folder = QFileInfo(linkPath).path();
    const QString resolved = QDir::cleanPath(
        (folder == QLatin1String(".") ? QString() : folder + QLatin1Char('/')) + QString::fromUtf8(target));
    return !resolved.isEmpty() && resolved != QLatin1String("..")
           && !resolved.startsWith(QLatin1String("../")) && !resolved.startsWith(QLatin1Char('/'));
}

// "__MACOSX/<dir>/._<name>" as "<dir>/._<name>"; empty for anything else in that folder.
QString appleDoubleBesideItsFile(const QString &relative)
{
    const QString inside = relative.mid(int(qstrlen("__MACOSX/")));
    const QString name = inside.section(QLatin1Char('/'), -1);
    if (name.size() <= 2 || !name.startsWith(QLatin1String("._")))
        return {};
    return inside;
}

bool refuse(QString *error, const QString &archive, const QString &reason)
{
    *error = fillPlaceholders(localizedString("The archive \"%@\" was not unpacked: %@"),
                              {QFileInfo(archive).fileName(), reason});
    return false;
}

// Unpacks every entry of the zip archive into `folder` (which must not exist), or nothing
// usable: on failure the caller throws the folder away.
bool unpackArchive(const QString &archivePath, const QString &folder, UnpackBudget &budget,
                   QString *error)
{
    budget.archiveBytes += QFileInfo(archivePath).size();
    if (!QDir().mkpath(folder))
        return refuse(error, archivePath, localizedString("the folder could not be created"));
    struct archive *reader = archive_read_new();
    archive_read_support_format_zip(reader);
    const QByteArray encoded = QFile::encodeName(archivePath);
    if (archive_read_open_filename(reader, encoded.constData(), 64 * 1024) != ARCHIVE_OK) {
        const QString reason = QString::fromLocal8Bit(archive_error_string(reader));
        archive_read_free(reader);
        return refuse(error, archivePath, reason);
    }
    bool ok = true;
    QString reason;
    struct archive_entry *entry = nullptr;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            ok = false;
            reason = QString::fromLocal8Bit(archive_error_string(reader));
            break;
        }
        if (++budget.entries > kMaxEntries) {
            ok = false;
            reason = localizedString("it holds too many files");
            break;
        }
        QString relative = safeRelativePath(archive_entry_pathname(entry));
        if (relative.isEmpty()) {
            // "./" alone names the folder itself; anything else outside it is refused.
            const QString raw = QString::fromUtf8(archive_entry_pathname(entry));
            if (QDir::cleanPath(raw) == QLatin1String("."))
                continue;
            ok = false;
            reason = fillPlaceholders(localizedString("the entry \"%@\" lies outside its folder"), {raw});
            break;
        }
        // The Mac archiver keeps resource forks apart, as "__MACOSX/<dir>/._<name>": they go
        // beside their files, where a suitcase's empty data fork needs them. Nothing else of
        // that folder is wanted.
        if (relative == QLatin1String("__MACOSX"))
            continue;
        if (relative.startsWith(QLatin1String("__MACOSX/"))) {
            relative = appleDoubleBesideItsFile(relative);
            if (relative.isEmpty())
                continue;
        }
        const QString target = folder + QLatin1Char('/') + relative;
        if (archive_entry_hardlink(entry)) {
            ok = false;
            reason = fillPlaceholders(localizedString("the entry \"%@\" is a hard link"), {relative});
            break;
        }
        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) {
            QDir().mkpath(target);
            continue;
        }
        QDir().mkpath(QFileInfo(target).path());
        if (type == AE_IFLNK) {
            const char *linkTarget = archive_entry_symlink(entry);
            if (!linkStaysInside(relative, linkTarget)
                || symlink(linkTarget, QFile::encodeName(target).constData()) != 0) {
                ok = false;
                reason = fillPlaceholders(localizedString("the link \"%@\" leads outside its folder"),
                                          {relative});
                break;
            }
            continue;
        }
        if (type != AE_IFREG) {
            ok = false;
            reason = fillPlaceholders(localizedString("the entry \"%@\" is no file"), {relative});
            break;
        }
        // Never through a link or over an earlier entry.
        const int fd = ::open(QFile::encodeName(target).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            ok = false;
            reason = fillPlaceholders(localizedString("the entry \"%@\" could not be written"), {relative});
            break;
        }
        for (;;) {
            const la_ssize_t read = archive_read_data(reader, buffer.data(), size_t(buffer.size()));
            if (read == 0)
                break;
            if (read < 0) {
                ok = false;
                reason = QString::fromLocal8Bit(archive_error_string(reader));
                break;
            }
            budget.unpackedBytes += read;
            if (budget.unpackedBytes > kMaxUnpackedBytes
                || (budget.unpackedBytes > kRatioCheckFrom
                    && budget.unpackedBytes > kMaxExpansionRatio * qMax<qint64>(1, budget.archiveBytes))) {
                ok = false;
                reason = localizedString("it unpacks to far more data than a font download holds");
                break;
            }
            if (::write(fd, buffer.constData(), size_t(read)) != read) {
                ok = false;
                reason = fillPlaceholders(localizedString("the entry \"%@\" could not be written"), {relative});
                break;
            }
        }
        ::close(fd);
        if (!ok)
            break;
    }
    archive_read_free(reader);
    return ok ? true : refuse(error, archivePath, reason);
}

QString storeFolder()
{
    QString folder = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("storeFontFolder"));
    if (folder.isEmpty())
        folder = QStringLiteral("~/Typarium/Font Downloads");
    return Paths::expandTilde(folder);
}

} // namespace

QString FontController::importZipedFontFromStore(const QString &archivePath, QString *error)
{
    if (archivePath.isEmpty())
        return {};
    QString failure;
    const QString store = storeFolder();
    QDir().mkpath(store);
    QString name = QFileInfo(archivePath).fileName();
    if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        name.chop(4);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("Download") + name;

    // Unpacked privately beside the store folder's contents, and moved in only when whole.
    QTemporaryDir staging(store + QStringLiteral("/.unpacking-XXXXXX"));
    bool ok = staging.isValid();
    if (!ok)
        failure = fillPlaceholders(localizedString("The archive \"%@\" was not unpacked: %@"),
                                   {QFileInfo(archivePath).fileName(),
                                    localizedString("the folder could not be created")});
    const QString unpacked = staging.path() + QStringLiteral("/content");
    UnpackBudget budget;
    if (ok)
        ok = unpackArchive(archivePath, unpacked, budget, &failure);
    if (ok) {
        // Archives inside the download, one level deep: listed once before any is unpacked.
        QStringList inner;
        QDirIterator it(unpacked, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).suffix().toLower() == QLatin1String("zip") && !QFileInfo(path).isSymLink())
                inner.append(path);
        }
        for (const QString &path : std::as_const(inner)) {
            QString target = path;
            target.chop(4);
            if (!unpackArchive(path, FileManager::validPathFromPath(target), budget, &failure)) {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        qWarning().noquote() << failure;
        EngineBridge::criticalAlertPanelFromThread(localizedString("Error"), failure,
                                                   {localizedString("OK")});
        if (error)
            *error = failure;
        return {};
    }
    const QString target = FileManager::validPathFromPath(store + QLatin1Char('/') + name);
    if (::rename(QFile::encodeName(unpacked).constData(), QFile::encodeName(target).constData()) != 0) {
        failure = fillPlaceholders(localizedString("The archive \"%@\" was not unpacked: %@"),
                                   {QFileInfo(archivePath).fileName(),
                                    localizedString("the folder could not be created")});
        EngineBridge::criticalAlertPanelFromThread(localizedString("Error"), failure,
                                                   {localizedString("OK")});
        if (error)
            *error = failure;
        return {};
    }
    return target;
}

void FontController::importFontsFromStoreStep2(const QString &folder)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const bool group = defaults.boolForKey(QStringLiteral("storeCreateSetForFonts"));
    const bool activate = defaults.boolForKey(QStringLiteral("storeActivateDownloadedFonts"));
    const bool permanently = defaults.integerForKey(QStringLiteral("activationStyle")) == 0;
    DBController &db = DBController::sharedController();
    db.beginTransaction();

    const FileBookmark::MountTableSnapshot mountTable;
    FontContainerList styleLinked, notLinked, others;
    int imported = 0;
    ImportActivation activation(permanently);
    for (const QString &path : FileManager::fullFontPathsInFolders({folder})) {
        const FontContainerPtr container = containerForFontAtPath(path, nullptr, QString(), false,
                                                                  nullptr, nullptr);
        if (!container)
            continue;
        ++imported;
        if (group) {
            FontContainerList &list = path.contains(QLatin1String("Single/"), Qt::CaseInsensitive)
                                          ? notLinked
                                      : path.contains(QLatin1String("Family/"), Qt::CaseInsensitive)
                                          ? styleLinked
                                          : others;
            if (!list.contains(container))
                list.append(container);
        }
        if (activate)
            activation.prepare(*this, container);
    }
    db.commitTransaction();
    activation.registerPrepared(*this);
    if (imported == 0) {
        // Bought and downloaded, yet nothing arrived in the library: the user must know.
        const QString text = fillPlaceholders(
            localizedString("No fonts could be imported from the download \"%@\". Its files "
                            "are in the folder of store downloads."),
            {QFileInfo(folder).fileName()});
        qWarning().noquote() << text;
        EngineBridge::informationalAlertPanelFromThread(localizedString("No Fonts Imported"), text,
                                                        {localizedString("OK")});
    }

    const std::shared_ptr<SpecialSet> root = sourceListRoot();
    const SpecialSet::Ptr sets = root ? root->setContainerItem() : SpecialSet::Ptr();
    std::shared_ptr<FontSet> created;
    const int groups = int(!styleLinked.isEmpty()) + int(!notLinked.isEmpty()) + int(!others.isEmpty());
    const QString title = QFileInfo(folder).fileName();
    if (sets && groups == 1) {
        created = FontSet::setWithTitle(sets->validatedTitle(title), styleLinked + notLinked + others,
                                        sets.get());
    } else if (sets && groups > 1) {
        created = FontSet::folderWithTitle(sets->validatedTitle(title), {}, sets.get());
        const std::pair<const char *, FontContainerList *> named[] = {
            {"Style Linked", &styleLinked}, {"Not Linked", &notLinked}, {"Others", &others}};
        for (const auto &[setTitle, list] : named)
            if (!list->isEmpty())
                created->addSubSetWithoutSorting(
                    FontSet::setWithTitle(localizedString(setTitle), *list, created.get()));
    }
    if (created) {
        sets->addSubSet(created);
        sets->sort();
    }
    ImportUpdateTarget *mainWindow = mainWindowController();
    EngineBridge::onMainThread([] { SmartGroupController::sharedController().refreshSmartGroups(); });
    EngineBridge::onMainThread([mainWindow] {
        const SourceItemPtr selected = mainWindow->selectedSourceItem();
        if (!selected || selected->type() != 6)
            mainWindow->refreshFontList();
    });
    if (created && created->type() == 8)
        EngineBridge::onMainThread([&] { mainWindow->expandSourceItem(created); });
    EngineBridge::onMainThread([] { EngineBridge::numberOfFontsChanged(); });
}
