#pragma once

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
// Each of the two panes keeps at least 100 points.
int constrainSplitPosition(int requested, int total);
// Stores the answer as the engine and the preferences read it.
void storeAnswer(int choice, bool handleRemainingSameWay);

} // namespace ActivationAlert
