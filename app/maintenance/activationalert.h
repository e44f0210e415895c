#pragma once

#include "library/librarytypes.h"

#include <QString>

// The already-active PostScript name question without its window: the three choices, the
// title of the continue button for each, and the divider rule of its two outlines.
namespace ActivationAlert {

enum Choice { Skip = 0, Activate = 1, ActivateAnyway = 2 };

QString continueTitle(int choice);
// Only activating beside the others shows the warning.
bool showsWarning(int choice);
QString headline(const QString &fullName);
QString warningText();
// Whether every one of the already active containers can be deactivated: the system's own
// fonts stay active, so "Activate" cannot do what it says for them.
bool canDeactivateAll(const FontContainerList &others);
// Stores the answer as the engine and the preferences read it.
void storeAnswer(int choice, bool handleRemainingSameWay);

} // namespace ActivationAlert
