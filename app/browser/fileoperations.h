#pragma once

#include "library/librarytypes.h"
#include "sets/sourceitem.h"

#include <QString>
#include <QStringList>

#include <functional>

class Prompt;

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

// Where Copy To and Copy to Desktop put the fonts.
enum class CopyDestination { ChosenFolder, Desktop };
// The folder of Copy To (the "Select Destination Folder" panel; empty when cancelled) or the
// desktop.
QString copyDestinationFolder(Prompt &prompt, CopyDestination destination);
// Copy To and Copy to Desktop: the containers' files copied as they are or into one zip
// archive, on the copier's worker; a set's copy is named after the set (`name`), a selection's
// is not. A font server's items are never copied (false, nothing said); an empty selection is
// told by the copier ("Export Failed", false).
bool copyToFolder(const FontContainerList &containers, const QString &name, int sourceType,
                  const QString &folder, bool asArchive);

// The containers the last copy put aside for a paste into a set.
void setContainersInPasteboard(const FontContainerList &containers);
FontContainerList containersInPasteboard();
// Adds the put-aside containers to the set; false (the caller beeps) unless the set is a
// plain set and something was put aside.
bool pasteIntoSet(const SourceItemPtr &set);

// Removes the folder left behind by a removal, and its parents in turn, while each holds
// nothing but ".DS_Store" and metrics files ("...afm", moved to the trash too). Only folders
// strictly inside `root` (the managed font folder) are touched, never the home folder or a
// user folder of the desktop. Answers the removed folders.
QStringList pruneEmptiedFolders(const QString &folder, const QString &root);

struct RemovalResult
{
    FontContainerList removed;
    QStringList moved;   // files moved to the trash or deleted
    QStringList failed;  // files that stayed
    QStringList prunedFolders;
};
// The whole removal of the selected containers: the alert for refused ones, the question,
// the library's removal (`removeFromLibrary`, false when it was not carried out), then the
// files and the emptied folders inside the managed font folder (`managedRoot`).
RemovalResult removeContainers(Prompt &prompt, const FontContainerList &containers, bool deleteInstead,
                               const std::function<bool(const FontContainerList &)> &removeFromLibrary,
                               const QString &managedRoot);

} // namespace FontFileOperations
