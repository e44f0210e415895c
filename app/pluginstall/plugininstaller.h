#pragma once

#include "pluginstall/pluginpackage.h"

#include <QString>

// Installs and removes one plug-in of a package. Nothing is ever left half-installed: the
// archive is unpacked into a private folder inside the destination, then renamed into place,
// and the old copy is put back when that fails.
namespace PluginInstall {

enum class Outcome {
    Done,
    NoFilename,       // the row names no plug-in, or not as one file name
    ArchiveMissing,   // the package holds no archive for it
    NotWritable,      // the destination cannot be made or written
    CannotRemoveOld,  // the installed copy cannot be replaced or removed
    ExtractFailed,    // an archive is damaged, unsafe or does not hold the plug-in
    NotInstalled,     // removal: nothing there
};

struct Result
{
    Outcome outcome = Outcome::Done;
    // The command line's message for a failure.
    QString message;
    bool ok() const { return outcome == Outcome::Done; }
};

// Installs (or updates, or downgrades) the row's plug-in from the package into its
// destination, making the destination folder when needed.
Result install(const ExternalPlugInsController &package, const PluginRow &row);
// Removes the row's installed plug-in (with its libraries).
Result remove(const PluginRow &row);

} // namespace PluginInstall
