#include "browser/sourcelistdisplay.h"

#include "activation/nimbrelcontroller.h"
#include "additions/localization.h"
#include "library/containerexport.h"
#include "library/fontcontainer.h"
#include "platform/paths.h"
#include "shell/userdefaults.h"

#include <QDir>
#include <QTemporaryDir>

namespace SourceListDisplay {

namespace {

StoreBadgeCounts &storeCounts()
{
    static StoreBadgeCounts counts;
    return counts;
}

bool preference(const char *key)
{
    return UserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

constexpr int kNimbrelType = 70;

} // namespace

BadgeContext BadgeContext::current()
{
    BadgeContext context;
    context.showInfoBadges = preference("showInfoBadges");
    context.showInfoBadgesForSmartGroups = preference("showInfoBadgesForSmartGroups");
    NimbrelController &nimbrel = NimbrelController::sharedController();
    context.nimbrelRunning = nimbrel.isRunning();
    context.nimbrelShouldRefresh = nimbrel.shouldRefresh();
    // Looking for the desktop entry reads the disk: only while the application is not running.
    context.nimbrelInstalled = !context.nimbrelRunning && nimbrel.isInstalled();
    return context;
}

void setStoreBadgeCounts(StoreBadgeCounts counts)
{
    storeCounts() = std::move(counts);
}

Badge badgeForItem(const SourceItem &item, const BadgeContext &context)
{
    const int type = item.type();
    const auto count = [](qint64 n) { return Badge{Badge::Count, n, {}}; };
    if (type == kNimbrelType) {
        if (!context.nimbrelRunning)
            return Badge{Badge::Text, 0,
                         context.nimbrelInstalled ? localizedString("Start") : localizedString("Info")};
        if (context.nimbrelShouldRefresh)
            return Badge{Badge::Refresh, 0, {}};
        return context.showInfoBadges ? count(item.numberOfFonts()) : Badge{};
    }
    if (!context.showInfoBadges)
        return {};
    switch (type) {
    case 2: case 3: case 30: case 31: case 101: case 110: case 199:
        return {};
    case 9: case 10: case 11: {
        const std::optional<qint64> n = storeCounts() ? storeCounts()(type) : std::nullopt;
        return n ? count(*n) : Badge{};
    }
    case 6:
        if (!context.showInfoBadgesForSmartGroups)
            return {};
        break;
    default:
        break;
    }
    return count(item.numberOfFonts());
}

NimbrelBadgeAction nimbrelBadgeAction(double e, const BadgeContext &context, qreal startBadgeWidth,
                                      qreal infoBadgeWidth)
{
    if (e <= 2)
        return NimbrelBadgeAction::None;
    if (context.nimbrelRunning)
        return context.nimbrelShouldRefresh && e < 18 ? NimbrelBadgeAction::Refresh : NimbrelBadgeAction::None;
    if (context.nimbrelInstalled)
        return e < startBadgeWidth + 2 ? NimbrelBadgeAction::Launch : NimbrelBadgeAction::None;
    return e < infoBadgeWidth + 2 ? NimbrelBadgeAction::ShowInformation : NimbrelBadgeAction::None;
}

bool canDragItem(int type)
{
    switch (type) {
    case 2: case 3: case 9: case 10: case 11:
    case 100: case 101: case 110: case 111: case 112:
        return false;
    default:
        return true;
    }
}

bool mayLeaveApplication(int type)
{
    // Server smart sets too: a server's fonts leave only through its own export rights.
    return type != 120 && type != 121 && type != 122;
}

QString dragFoldersParent()
{
    return Paths::cachesDirectory() + QStringLiteral("/Drags");
}

void removeOldDragFolders()
{
    QDir parent(dragFoldersParent());
    for (const QString &name : parent.entryList({QStringLiteral("drag-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(parent.filePath(name)).removeRecursively();
}

QString exportDraggedItem(const SourceItemPtr &item, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return QString();
    };
    if (!item)
        return fail(localizedString("Nothing to export."));
    FontContainerList containers;
    for (const FontContainerPtr &container : item->containers())
        if (container && !container->isNimbrel())
            containers.append(container);
    if (containers.isEmpty())
        return fail(localizedString("The set holds no fonts that can be exported."));
    if (!Paths::ensureDirectory(dragFoldersParent(), 0700))
        return fail(localizedString("The folder for dragged fonts could not be made."));
    // A private folder of its own: nobody else can read or swap what the receiver copies.
    QTemporaryDir folder(dragFoldersParent() + QStringLiteral("/drag-XXXXXX"));
    if (!folder.isValid())
        return fail(folder.errorString());
    folder.setAutoRemove(false);
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const int type = item->type();
    const bool structured = defaults.boolForKey(QStringLiteral("libraryDragToFinderMaintainStructureOption"))
                            && (type == 6 || type == 7 || type == 8);
    const auto job = FileManager::copyContainers(containers, folder.path(),
                                                 int(defaults.integerForKey(QStringLiteral("libraryDragToFinderOption"))),
                                                 item->title(), false, structured ? item : SourceItemPtr());
    if (!job) {
        QDir(folder.path()).removeRecursively();
        return fail(localizedString("The set holds no fonts that can be exported."));
    }
    job->wait();
    if (job->resultPath().isEmpty()) {
        QDir(folder.path()).removeRecursively();
        return fail(job->failureReason());
    }
    return job->resultPath();
}

PromisedFilesMimeData::PromisedFilesMimeData(SourceItemPtr item, Exporter exporter)
    : m_item(std::move(item)), m_exporter(std::move(exporter))
{
}

QStringList PromisedFilesMimeData::formats() const
{
    QStringList formats{QString::fromLatin1(kSourcesDragType)};
    if (m_item && mayLeaveApplication(m_item->type()))
        formats.append(QStringLiteral("text/uri-list"));
    return formats;
}

bool PromisedFilesMimeData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant PromisedFilesMimeData::retrieveData(const QString &mimeType, QMetaType) const
{
    if (mimeType == QLatin1String(kSourcesDragType))
        return QByteArray();
    if (mimeType != QLatin1String("text/uri-list") || !hasFormat(mimeType))
        return {};
    // Exported once; a receiver asking again gets the same files.
    if (!m_exported) {
        m_exported = true;
        const QString path = m_exporter ? m_exporter(m_item, &m_failure) : QString();
        if (!path.isEmpty())
            m_urls.append(QUrl::fromLocalFile(path));
        else
            qWarning("Dragged fonts not exported: %s", qPrintable(m_failure));
    }
    QVariantList urls;
    for (const QUrl &url : m_urls)
        urls.append(url);
    return urls;
}

} // namespace SourceListDisplay
