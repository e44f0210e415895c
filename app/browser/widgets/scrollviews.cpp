/*
 * Drops the opaque-paint promise and the background fill of a scroll area and its viewport, then
 * makes their base and window colors transparent.
 */
#include "browser/widgets/scrollviews.h"

#include <QPalette>

PreviewScrollView::PreviewScrollView(QWidget *parent) : QScrollArea(parent)
{
    makeNonOpaque(this);
}

void PreviewScrollView::makeNonOpaque(QAbstractScrollArea *area)
{
    area->setAttribute(Qt::WA_OpaquePaintEvent, false);
    area->setAutoFillBackground(false);
    area->viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    area->viewport()->setAutoFillBackground(false);
    // Starts from the viewport's palette, so the area takes over its other colors too.
    QPalette palette = area->viewport()->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    area->viewport()->setPalette(palette);
    area->setPalette(palette);
}
