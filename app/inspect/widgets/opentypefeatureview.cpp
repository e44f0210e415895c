/*
 * Builds one button for each option of a feature group and keeps the two in step. A click goes
 * into m_group first, then showGroup reads the state back into the buttons, and only then is
 * featuresChanged emitted, so a listener finds the group up to date.
 */
#include "inspect/widgets/opentypefeatureview.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

OpenTypeFeatureView::OpenTypeFeatureView(const OpenTypeFeatureGroup &group, QWidget *parent)
    : QWidget(parent), m_group(group)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 0, 5);
    layout->setSpacing(2);
    auto *title = new QLabel(group.name(), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setToolTip(group.name());
    layout->addWidget(title);
    auto *buttons = new QButtonGroup(this);
    buttons->setExclusive(group.isExclusive());
    for (const OpenTypeFeatureGroup::Option &option : group.options()) {
        QAbstractButton *button = group.isExclusive()
                                      ? static_cast<QAbstractButton *>(new QRadioButton(option.title, this))
                                      : new QCheckBox(option.title, this);
        button->setToolTip(option.title);
        button->setProperty("selector", option.selector);
        layout->addWidget(button);
        layout->setAlignment(button, Qt::AlignLeft);
        buttons->addButton(button);
        // Kept in the order of the options, because showGroup pairs button and option by index.
        m_buttons.append(button);
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            // The button has already changed its state when clicked arrives, so isChecked is the
            // new value.
            m_group.setOn(button->property("selector").toInt(), button->isChecked());
            showGroup();
            emit featuresChanged();
        });
    }
    showGroup();
    setAccessibleName(group.name());
}

void OpenTypeFeatureView::showGroup()
{
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        // setChecked would otherwise emit toggled for a change that only mirrors the group.
        const QSignalBlocker block(m_buttons.at(i));
        m_buttons.at(i)->setChecked(m_group.options().at(i).on);
    }
}

// Emits no featuresChanged, nor does deselectAll: the caller knows of the change and reads group()
// itself.
void OpenTypeFeatureView::selectAll()
{
    m_group.selectAll();
    showGroup();
}

void OpenTypeFeatureView::deselectAll()
{
    m_group.deselectAll();
    showGroup();
}
