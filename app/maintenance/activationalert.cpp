/*
 * Holds the wording and the rules of the question about PostScript names that are already active.
 * The choice picks the button's title and decides on the warning, and storeAnswer writes it to the
 * user defaults together with the mark for the remaining cases.
 */
#include "maintenance/activationalert.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "library/fontcontainer.h"

#include <algorithm>

namespace ActivationAlert {

QString continueTitle(int choice)
{
    // Any number other than 1 or 2 reads as Skip.
    switch (choice) {
    case Activate: return localizedString("Activate");
    case ActivateAnyway: return localizedString("Activate Anyway");
    default: return localizedString("Skip");
    }
}

bool showsWarning(int choice) { return choice == ActivateAnyway; }

QString headline(const QString &fullName)
{
    return localizedString("%@ already activated").replace(QLatin1String("%@"), fullName);
}

QString warningText()
{
    return localizedString("Fonts with the same PostScript name active side by side: programs "
                           "may use either of them, and documents may not print or look as "
                           "expected.");
}

bool canDeactivateAll(const FontContainerList &others)
{
    // Null entries are passed over and an empty list gives true; a single system font or container
    // in a system folder gives false.
    for (const FontContainerPtr &container : others)
        if (container && (container->isSystemFont() || container->isInSystemFolder()))
            return false;
    return true;
}

void storeAnswer(int choice, bool handleRemainingSameWay)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(choice, QStringLiteral("wayToSolveMultipleActivePsNames"));
    defaults.setBool(handleRemainingSameWay, QStringLiteral("hideActivationWarningForRemaining"));
}

} // namespace ActivationAlert
