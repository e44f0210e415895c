#pragma once

#include "shell/preferencescontroller.h"

class QWidget;

namespace PreferenceBindings {

// A control for the setting, storing its key as it changes, telling the controller, and
// following the key when it changes elsewhere. The caption of a check box is its own; other
// kinds come as a row with their label.
QWidget *controlFor(const Preferences::Setting &setting, PreferencesController &controller,
                    QWidget *parent);
// The settings as a form, each "enabled by" pair wired.
QWidget *formFor(const QList<Preferences::Setting> &settings, PreferencesController &controller,
                 QWidget *parent);

} // namespace PreferenceBindings
