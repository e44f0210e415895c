/*
 * Shows a colour in a push button and lets a modal dialog change it live. Changes made in the
 * dialog are set and announced; those from outside are only set.
 */
#include "inspect/widgets/colorwell.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

ColorWell::ColorWell(QWidget *parent) : QPushButton(parent)
{
    setAccessibleName(tr("Colour"));
    connect(this, &QPushButton::clicked, this, &ColorWell::choose);
}

void ColorWell::setColor(const QColor &color)
{
    if (!color.isValid() || color == m_color)
        return;
    m_color = color;
    update();
}

void ColorWell::choose()
{
    QColorDialog dialog(m_color, this);
    connect(&dialog, &QColorDialog::currentColorChanged, this, [this](const QColor &picked) {
        // The colour is set before the signal, so a listener that asks the button gets the new
        // one.
        if (picked.isValid() && picked != m_color) {
            setColor(picked);
            emit colorChanged(picked);
        }
    });
    const QColor before = m_color;
    // Black, then red picked, then Cancel: listeners hear red and then black.
    if (dialog.exec() != QDialog::Accepted && before != m_color) {
        setColor(before);
        emit colorChanged(before);
    }
}

void ColorWell::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect inside = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 2, -2, -2);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(m_color);
    // The one pixel pen adds a pixel to the right and bottom, hence the smaller rectangle.
    painter.drawRect(inside.adjusted(0, 0, -1, -1));
}
