/*
 * Builds preference controls from setting descriptions and keeps each in step with its stored
 * value. Data runs both ways: a user's edit is written to the defaults and reported to the
 * controller, while a change of the stored value is loaded back with the control's signals
 * blocked. formFor lays the controls out in rows and lets a check box enable the settings that
 * name its key, which relies on the order of the list.
 */
#include "shell/widgets/preferencebindings.h"

#include "additions/userdefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

using Preferences::Setting;

namespace PreferenceBindings {

namespace {

UserDefaults &prefs() { return UserDefaults::standardUserDefaults(); }

// Runs `refresh` now and whenever the key changes, with the control's signals blocked.
template<typename Control, typename Refresh>
void follow(Control *control, const QString &key, Refresh refresh)
{
    // This first load runs before the caller connects its write-back, so building a control
    // neither writes the preference nor notifies the controller.
    refresh();
    // The control is the connection's context, so the connection ends with it and refresh never
    // touches a deleted widget.
    QObject::connect(&prefs(), &UserDefaults::valueChanged, control, [control, key, refresh](const QString &changed) {
        if (changed != key)
            return;
        const QSignalBlocker blocker(control);
        refresh();
    });
}

} // namespace

// The handlers keep a reference to the controller, which must therefore outlive the controls. A
// new kind needs a case that sets control, as it is dereferenced after the switch.
QWidget *controlFor(const Setting &setting, PreferencesController &controller, QWidget *parent)
{
    const QString key = setting.key;
    QWidget *control = nullptr;
    switch (setting.kind) {
    case Setting::Kind::Check: {
        auto *box = new QCheckBox(setting.label, parent);
        follow(box, key, [box, key] { box->setChecked(prefs().boolForKey(key)); });
        QObject::connect(box, &QCheckBox::toggled, box, [&controller, key](bool on) {
            prefs().setBool(on, key);
            controller.settingDidChange(key);
        });
        control = box;
        break;
    }
    case Setting::Kind::Choice: {
        auto *combo = new QComboBox(parent);
        combo->addItems(setting.choices);
        // The stored value is the position in the list: 2 selects the third choice. Reordering
        // choices changes what existing preferences mean.
        follow(combo, key, [combo, key] { combo->setCurrentIndex(int(prefs().integerForKey(key))); });
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [&controller, key](int index) {
            prefs().setInteger(index, key);
            controller.settingDidChange(key);
        });
        control = combo;
        break;
    }
    case Setting::Kind::Number: {
        auto *spin = new QSpinBox(parent);
        // The range has to come before the first load. A spin box starts with 0 to 99, so a stored
        // 250 would be cut to 99 even where the setting allows more.
        spin->setRange(setting.minimum, setting.maximum);
        spin->setSuffix(QLatin1Char(' ') + setting.label);
        follow(spin, key, [spin, key] { spin->setValue(int(prefs().integerForKey(key))); });
        QObject::connect(spin, &QSpinBox::valueChanged, spin, [&controller, key](int value) {
            prefs().setInteger(value, key);
            controller.settingDidChange(key);
        });
        control = spin;
        break;
    }
    }
    // formFor compares this name with enabledByKey to pair a number with its check box.
    control->setObjectName(key);
    return control;
}

QWidget *formFor(const QList<Setting> &settings, PreferencesController &controller, QWidget *parent)
{
    auto *form = new QWidget(parent);
    auto *layout = new QFormLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    QHash<QString, QCheckBox *> checks;
    QCheckBox *lastCheck = nullptr;
    for (const Setting &setting : settings) {
        QWidget *control = controlFor(setting, controller, form);
        const QString caption = setting.group.isEmpty() ? QString() : setting.group + QLatin1Char(':');
        if (setting.kind == Setting::Kind::Check) {
            lastCheck = static_cast<QCheckBox *>(control);
            // A check is found only by settings after it, so it must precede those it enables.
            checks.insert(setting.key, lastCheck);
            layout->addRow(caption, control);
        } else if (setting.kind == Setting::Kind::Number && lastCheck
                   && lastCheck->objectName() == setting.enabledByKey) {
            // "Warn before … more than [n] fonts" reads as one line.
            const int row = layout->rowCount() - 1;
            auto *line = new QWidget(form);
            auto *lineLayout = new QHBoxLayout(line);
            lineLayout->setContentsMargins(0, 0, 0, 0);
            // The field cell must be emptied first, because a form layout refuses a widget for an
            // occupied cell. The group caption stays in the row. This expects the number to come
            // directly after its check, whose row is then the last one.
            layout->removeWidget(lastCheck);
            lineLayout->addWidget(lastCheck);
            lineLayout->addWidget(control);
            lineLayout->addStretch();
            layout->setWidget(row, QFormLayout::FieldRole, line);
        } else {
            layout->addRow(caption.isEmpty() ? setting.label + QLatin1Char(':') : caption, control);
        }
        // The lookup gives null when no earlier check has that key, and the control then stays
        // enabled. Otherwise it takes the check's present state first, since toggled reports later
        // changes only.
        if (QCheckBox *master = checks.value(setting.enabledByKey)) {
            control->setEnabled(master->isChecked());
            QObject::connect(master, &QCheckBox::toggled, control, &QWidget::setEnabled);
        }
    }
    return form;
}

} // namespace PreferenceBindings
