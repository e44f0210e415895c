#pragma once

#include "library/librarytypes.h"

#include <QString>
#include <QStringList>

// The file side of the library's copy, export and removal commands on the selected
// containers. Copying and exporting go through the container copier (FileManager); removal
// moves only each container's own regular font files (and their metrics files) to the trash.
namespace FontFileOperations {

// The selected containers' paths as the clipboard takes them: each in double quotes, one per
// line; streaming-service fonts left out.
QString copiedPathsText(const FontContainerList &containers);

struct RemovalPlan
{
    FontContainerList removable;
    QStringList removableTitles;
    QStringList refusedTitles; // system fonts and files the user may not delete
};
// Sorts the containers for removal; a container whose file is already gone is removable.
RemovalPlan planRemoval(const FontContainerList &containers);
// The alert's listing of titles: at most ten bulleted lines, then "...and %d more.".
QString listingOfTitles(const QStringList &titles);

struct TrashResult
{
    QStringList moved;  // files moved to the trash (or deleted)
    QStringList failed; // files that stayed
    QString reason;     // why the first of them stayed
};
// Moves the container's files to the trash (`deleteInstead`: removes them). Only regular
// files directly in the container's folder that it names for removal are touched, never a
// folder, a link's target or a path outside that folder. A folder emptied inside the managed
// font folder goes too.
TrashResult trashContainerFiles(const FontContainerPtr &container, bool deleteInstead);

} // namespace FontFileOperations
