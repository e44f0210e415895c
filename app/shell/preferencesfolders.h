#pragma once

#include <QString>
#include <QStringList>

// The managed font folder ("fontFolderLocation") and the store download folder
// ("storeFontFolder"): choosing them, and moving the library's fonts into them. Every
// container moves whole or not at all and its row follows it at once, so an interruption
// leaves rows and files agreeing.
namespace FontFolderLocations {

enum class Refusal {
    None,
    SameFolder,       // the folder already is the chosen one
    NotAFolder,       // the path names something that is no folder
    InsideOldFolder,  // the new folder lies inside the current one
    IsManagedFolder,  // the store folder would be the managed folder
};

struct MoveResult
{
    int placed = 0;          // containers moved or copied
    QStringList failed;      // items left where they were
    bool stopped = false;    // a failure ended the task early
};

QString defaultManagedFolder(); // "~/Typarium/Font Library", expanded
QString defaultStoreFolder();   // "~/Typarium/Font Downloads", expanded

// Records a new managed folder; nothing moves until moveOrCopyNow().
Refusal setManagedFolder(const QString &path);
// Back to the default folder, which is made.
void resetManagedFolder();
// Makes the managed folder with its parents.
bool createManagedFolder();
// "Move Now" / "Copy Now": every library container outside the managed and store folders,
// the system font folders, the servers and the streaming service goes into the managed
// folder, moved or copied as "manageFontsOption" says. The first failure stops the task
// (after its alert); what was placed before stays placed.
MoveResult moveOrCopyNow();
// True when "Move Now" is the title ("manageFontsOption" non-zero).
bool movesFonts();

// Why the path cannot become the store download folder; None when it can.
Refusal storeFolderRefusal(const QString &path);
// Records a new store download folder. With `moveContents` the old folder's items follow:
// its containers first (each whole, rows rewritten), then every other item by name. An item
// that cannot be moved stays in the old folder and is reported in the result.
Refusal setStoreFolder(const QString &path, bool moveContents, MoveResult *result = nullptr);

} // namespace FontFolderLocations
