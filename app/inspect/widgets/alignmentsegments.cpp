/*
 * Two groups of three buttons act as one choice, although each button group only knows its own
 * members. A click first goes through `setState`, which clears the other group, and is then
 * announced with the button's tag. Setting the state from code announces nothing, because only
 * real clicks are connected.
 */
#include "inspect/widgets/alignmentsegments.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

// A button's position in the list is also its id, so the order of the titles fixes the tags 0, 1
// and 2 that the signals carry.
QButtonGroup *segments(QWidget *parent, QHBoxLayout *row, const QStringList &titles,
                       const QStringList &glyphs)
{
    auto *group = new QButtonGroup(parent);
    for (int tag = 0; tag < titles.size(); ++tag) {
        auto *button = new QToolButton(parent);
        button->setCheckable(true);
        button->setToolTip(titles[tag]);
        button->setAccessibleName(titles[tag]);
        button->setText(glyphs.value(tag));
        group->addButton(button, tag);
        row->addWidget(button);
    }
    return group;
}

void selectSegment(QButtonGroup *group, int tag)
{
    // An exclusive group doesn't let its checked button be unchecked, so exclusivity is lifted for
    // the update. No button has the id -1, so that tag clears the group.
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(group->id(button) == tag);
    group->setExclusive(true);
}

} // namespace

AlignmentSegments::AlignmentSegments(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_alignment = segments(this, row, {tr("Align Left"), tr("Centre"), tr("Align Right")},
                           {QStringLiteral("⇤"), QStringLiteral("↔"), QStringLiteral("⇥")});
    row->addSpacing(8);
    m_justification = segments(this, row,
                               {tr("Justify, Last Line Left"), tr("Justify, Last Line Centred"),
                                tr("Justify, Last Line Right")},
                               {QStringLiteral("≡⇤"), QStringLiteral("≡↔"), QStringLiteral("≡⇥")});
    row->addStretch(1);
    connect(m_alignment, &QButtonGroup::idClicked, this, [this](int tag) {
        // The buttons are updated before the signal goes out, so a receiver may call `setState`
        // itself and have the last word.
        setState(tag, -1);
        emit alignmentChosen(tag);
    });
    connect(m_justification, &QButtonGroup::idClicked, this, [this](int tag) {
        setState(-1, tag);
        emit justificationChosen(tag);
    });
}

void AlignmentSegments::setState(int alignment, int justification)
{
    selectSegment(m_alignment, alignment);
    // Alignment wins if both are given: (1, 2) selects only the centre button, while (-1, 2)
    // selects the last justification.
    selectSegment(m_justification, alignment == -1 ? justification : -1);
}
