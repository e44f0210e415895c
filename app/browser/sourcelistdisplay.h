#pragma once

#include "sets/sourceitem.h"

#include <QMimeData>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What the source list decides about its rows beyond their titles: the badge at the right of
// a row, and which items may be dragged out and how their fonts are handed to the receiver.
namespace SourceListDisplay {

struct Badge {
    enum Kind { None, Count, Text, Refresh };
    Kind kind = None;
    qint64 count = 0;
    QString text; // "Start" or "Info" for the font-streaming item
    bool operator==(const Badge &) const = default;
};

// The state the badges depend on; current() reads the preferences and the streaming
// application.
struct BadgeContext {
    bool showInfoBadges = true;
    bool showInfoBadgesForSmartGroups = true;
    bool nimbrelInstalled = false;
    bool nimbrelRunning = false;
    bool nimbrelShouldRefresh = false;
    static BadgeContext current();
};

Badge badgeForItem(const SourceItem &item, const BadgeContext &context);

// The store's counts for the shopping cart (9), order history (10) and favourites (11)
// while the user is signed in; nullopt when signed out. The store client is not part of this
// build: the default answers signed out.
using StoreBadgeCounts = std::function<std::optional<qint64>(int type)>;
void setStoreBadgeCounts(StoreBadgeCounts counts);

// What a click at `distanceFromRight` points from the right edge does on the font-streaming
// item's badge, given the widths of the "Start" and "Info" badges.
enum class NimbrelBadgeAction { None, Refresh, Launch, ShowInformation };
NimbrelBadgeAction nimbrelBadgeAction(double distanceFromRight, const BadgeContext &context, qreal startBadgeWidth,
                                      qreal infoBadgeWidth);

// Store, Conflicts, the store's lists and the server structure cannot be dragged.
bool canDragItem(int type);
// Server sets, folders and smart sets are dragged only inside the application.
bool mayLeaveApplication(int type);

// Exports the fonts of a dragged item (without the streaming application's) into a new
// private folder (0700, unique) under the caches, as a folder or zip archive after
// "libraryDragToFinderOption", keeping the set structure when
// "libraryDragToFinderMaintainStructureOption" asks for it. Waits for the export: the
// receiver asks for the files at the drop. Returns the exported path, or empty with the
// reason.
QString exportDraggedItem(const SourceItemPtr &item, QString *error = nullptr);
// Removes the private folders of earlier drags.
void removeOldDragFolders();
// Where the private drag folders are made.
QString dragFoldersParent();

// The marker of a source item dragged inside the application (the item is the view's).
inline constexpr char kSourcesDragType[] = "SourcesOutlineDragAndDropPboardType";

// What a source item's drag carries: the marker, and for receivers outside the application
// its fonts as files, exported only when the receiver first asks for them (at the drop).
// Server items offer no files.
class PromisedFilesMimeData : public QMimeData
{
public:
    using Exporter = std::function<QString(const SourceItemPtr &, QString *)>;
    explicit PromisedFilesMimeData(SourceItemPtr item, Exporter exporter = exportDraggedItem);
    SourceItemPtr item() const { return m_item; }
    bool wasExported() const { return m_exported; }
    QString failure() const { return m_failure; }

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    SourceItemPtr m_item;
    Exporter m_exporter;
    mutable bool m_exported = false;
    mutable QList<QUrl> m_urls;
    mutable QString m_failure;
};

} // namespace SourceListDisplay
