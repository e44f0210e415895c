#pragma once

#include <QScrollArea>

// A scroll view that is not opaque: what lies behind shows through the translucent
// background of the preview table.
class PreviewScrollView : public QScrollArea
{
public:
    explicit PreviewScrollView(QWidget *parent = nullptr);
    // Makes any scroll area (a table is one) see-through the same way.
    static void makeNonOpaque(QAbstractScrollArea *area);
};
