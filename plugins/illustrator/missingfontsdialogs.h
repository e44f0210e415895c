#pragma once

#include "host/illustratorhost.h"
#include "wexelfontsuite.h"

namespace TPX::Illustrator {

// The missing-fonts dialog of a build, run modally over the document's fonts: true when the
// user accepted it, with the replacements chosen.
using MissingFontsDialogRunner = bool (*)(TPXFontList &fonts, IIllustratorHost *host, ReplacementMap &replacements);

// The current hosts' build: the dialog the Photoshop plug-in shows too.
bool runMissingFontsDialog(TPXFontList &fonts, IIllustratorHost *host, ReplacementMap &replacements);
// The older hosts' build: the dialog of their own dialog manager's layout.
bool runLegacyMissingFontsDialog(TPXFontList &fonts, IIllustratorHost *host, ReplacementMap &replacements);

// The dialogs' translation, installed once for the process.
void installDialogTranslation();

} // namespace TPX::Illustrator
