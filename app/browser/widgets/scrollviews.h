#pragma once

#include <QPointer>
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

// A scroll view that shares the row of its horizontal scroll bar with a page selector at
// its left, on a light grey ground, with a white square where the scroll bars meet.
class VLPageControllerScrollView : public QScrollArea
{
public:
    static constexpr int kGrey = 224;        // white 0.88
    static constexpr int kSelectorLine = 195; // 0.765, the line over the page selector

    explicit VLPageControllerScrollView(QWidget *parent = nullptr);
    void setPageSelectView(QWidget *view);
    QWidget *pageSelectView() const { return m_pageSelect; }

private:
    QPointer<QWidget> m_pageSelect;
    QWidget *m_holder = nullptr;
};
