#pragma once

#include "browser/contextmenus.h"

#include <functional>

class QMenu;
class QWidget;

// The property of each entry's action that names the command it runs.
inline constexpr const char *kMenuEntryCommand = "menuEntryCommand";

// Builds a QMenu from the decided entries; choosing an entry calls `chosen` with its action
// name and tag. The label entry gets the shared label-colour menu with its colour checked.
QMenu *menuFromEntries(const MenuEntries &entries, const std::function<void(const QString &, int)> &chosen,
                       QWidget *parent = nullptr);
