#pragma once

#include "library/prompt.h"
#include "sets/sourceitem.h"

#include <QStringList>

#include <functional>

class QMimeData;
class SourceListOperations;
class SourcesController;

// Which drops the source list takes, where, and what they do.
namespace SourceListDrops {
enum class Kind { Files, Fonts, SourceItem, Store };
enum class Operation { None, Copy, Move, Link };

struct Request
{
    Kind kind = Kind::Fonts;
    SourceItemPtr target{};      // none: below the rows
    int childIndex = -1;       // -1: onto the item
    SourceItemPtr selected{};    // the shown source (of dragged fonts)
    SourceItemPtr dragged{};     // the dragged source-list item
    bool ctrlHeld = false;     // moves fonts out of the shown set
    bool altHeld = false;      // copies a dragged item
    bool sheetShown = false;   // the main window is busy with a sheet
    FontContainerList fonts{};   // the dragged fonts, where the target's server must know them
};

struct Decision
{
    Operation operation = Operation::None;
    SourceItemPtr target; // where the drop lands (possibly retargeted)
};

Decision validate(const SourcesController &sources, const Request &request);

// Carries out an accepted drop of fonts from the font list or of a source-list item. Answers
// the set that took the fonts or the item's new place; null when nothing changed.
// Collections and activation sets ask first and activate what they take.
SourceItemPtr acceptFonts(SourcesController &sources, SourceListOperations &operations, const Request &request,
                          const Decision &decision, const FontContainerList &fonts,
                          Prompt &prompt = Prompt::current());
SourceItemPtr acceptSourceItem(SourcesController &sources, const Request &request,
                               const Decision &decision, Prompt &prompt = Prompt::current());

// An import of dropped files or folders: into `set` (none: only the library), one set per
// dropped folder when asked.
struct FileImport
{
    QStringList paths;
    SourceItemPtr set;
    bool setPerFolder = false;
};
using Importer = std::function<void(const FileImport &)>;
// The engine's import under the main window's import sheet.
void importThroughEngine(const FileImport &import);
// Carries out an accepted drop of files from the file manager. False when refused: a server
// target (no server client takes uploads), or a server forbidding imports ("Error" alert).
// Ctrl makes one set per folder, else "importCreateMultipleFolders" decides.
bool acceptFiles(Prompt &prompt, const Request &request, const Decision &decision, const QStringList &paths,
                 const Importer &import = importThroughEngine);

// A drop on the list as the view reports it: the kind read from the data (a list's own
// marker first, then files), what is dragged inside the application, and the shown source.
// Answers the operation; carries the drop out when `perform` is set (None when refused).
struct ViewDrop
{
    const QMimeData *data = nullptr;
    SourceItemPtr target;
    int childIndex = -1;
    bool ctrlHeld = false;
    bool altHeld = false;
    bool sheetShown = false;
};
Operation handleViewDrop(SourcesController &sources, SourceListOperations &operations, Prompt &prompt,
                         const ViewDrop &drop, bool perform);
}

// Which drops the font list takes: files from the file manager while "Fonts" or a set is
// shown, imported into the library and, for a set, into it.
namespace FontListDrops {
bool acceptsFiles(const SourceItemPtr &shown, bool sheetShown);
bool acceptFiles(Prompt &prompt, const SourceItemPtr &shown, const QStringList &paths,
                 const SourceListDrops::Importer &import = SourceListDrops::importThroughEngine);
}
