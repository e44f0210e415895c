#pragma once

#include "browser/fontlistoperations.h"
#include "browser/sourcelistoperations.h"
#include "browser/widgets/conflictviews.h"

#include <QObject>
#include <QPointer>

#include <functional>

class LibraryController;
class QMimeData;
class SourcesController;

// Wires the main window's two lists to the list operations: drags out (exported as real files
// when the file manager asks), drops of files, fonts and items, and the activity badge over
// the font list while activation runs from it.
class ListOperationsGlue : public QObject
{
    Q_OBJECT

public:
    // `sheetShown` answers whether a sheet is attached to the window (no drops then).
    ListOperationsGlue(SourcesController &sources, LibraryController &library, ExtendedOutlineView *sourceView,
                       LibraryOutlineView *fontView, std::function<bool()> sheetShown, QObject *parent = nullptr);

    FontListOperations &fontOperations() { return m_fontOps; }
    SourceListOperations &sourceOperations() { return m_sourceOps; }

    // The data of a drag of the font list's selection, or of a source-list row; null when
    // nothing may be dragged.
    QMimeData *fontDragData();
    QMimeData *sourceDragData(const QModelIndex &row);
    // The activity badge over the font list ("Activating 12 Fonts..."); type 0 activates.
    void showBadge(qint64 count, int type);
    void removeBadge();
    FontActionStatusView *statusView() const { return m_statusView; }

private:
    SourcesController &m_sources;
    LibraryController &m_library;
    QPointer<ExtendedOutlineView> m_sourceView;
    QPointer<LibraryOutlineView> m_fontView;
    std::function<bool()> m_sheetShown;
    SourceListOperations m_sourceOps;
    FontListOperations m_fontOps;
    QPointer<FontActionStatusView> m_statusView;
};
