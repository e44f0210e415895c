#pragma once

#include "library/librarytypes.h"
#include "sets/sourceitem.h"

#include <QMimeData>
#include <QString>
#include <QStringList>

#include <functional>

// Drags out of the two lists. Inside the application a drag carries a marker type and the
// receiver reads what is dragged from here; the file manager gets real files, exported when
// the drag starts into a private folder of their own and offered as text/uri-list.
namespace ListDrags {

// The marker types of fonts from the font list and of a source-list item.
extern const char *const kFontsMimeType;
extern const char *const kSourceItemMimeType;

// What the drag under way carries inside the application.
void setDraggedFonts(const FontContainerList &fonts);
FontContainerList draggedFonts();
void setDraggedItem(const SourceItemPtr &item);
SourceItemPtr draggedItem();

// Whether fonts shown from this source may leave the application: a server's never while
// no server client grants its export right; items themselves as `itemMayLeave`.
bool mayLeaveApplication(const SourceItemPtr &shown);
// A source-list item may be exported when it is not a server's and not a fixed item.
bool itemMayLeaveApplication(const SourceItemPtr &item);

// The containers an export by drag writes: fonts of the streaming service, fonts still on a
// server and fonts whose file is gone are left out.
FontContainerList exportable(const FontContainerList &containers);
// The export's name: the full name of the one container, else the title of the one selected
// row, else "Untitled"; leading dots removed.
QString exportName(const FontContainerList &exported, const QStringList &selectedRowTitles);

// Writes the containers into a new private folder (0700, a unique name) below the session's
// staging folder: a folder named `name` holding the files (with a structure source, its
// sub-folders as in the export), or with "libraryDragToFinderOption" 0 a zip archive. Answers
// the path of what to offer, or empty with the reason.
QString stage(const FontContainerList &containers, const QString &name, QString *error = nullptr,
              const SourceItemPtr &structureSource = {});
// The structure source of a drag of the item: itself when "libraryDragToFinderMaintainStructureOption"
// is on and it is a set, folder or smart set.
SourceItemPtr structureSourceFor(const SourceItemPtr &item);
// The session's staging folder, made on first use and removed when the application ends.
QString stagingRoot();

// The data of a drag out of a list: the marker type, and text/uri-list with the staged item.
// The export runs only when a receiver asks for the files (never for drops inside the
// application), once; its failure is kept for the caller to show after the drag.
class StagedDragData : public QMimeData
{
public:
    // `stager` writes the files and answers what to offer, or empty with the reason.
    using Stager = std::function<QString(QString *error)>;
    StagedDragData(const char *marker, Stager stager);
    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;
    bool staged() const { return m_staged; }
    QString stagedPath() const { return m_path; }
    QString error() const { return m_error; }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    void stageOnce() const;
    QString m_marker;
    Stager m_stager;
    mutable bool m_staged = false;
    mutable QString m_path;
    mutable QString m_error;
};
// What a drag of a source-list item carries: the marker, and for an item that may leave the
// application its fonts, staged only when a receiver first asks. Null when the item cannot be
// dragged at all.
QMimeData *sourceItemDragData(const SourceItemPtr &item);

// The local files of a drop from the file manager.
QStringList droppedPaths(const QMimeData *data);

} // namespace ListDrags
