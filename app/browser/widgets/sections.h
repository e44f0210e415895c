#pragma once

#include "browser/widgets/gradient.h"

#include <QLabel>
#include <QToolButton>
#include <QWidget>

class OrderdSubviewsView;

// A section header: a disclosure button and a title; its collapsed state may live in a
// preference.
class HeaderBackgroundView : public QWidget
{
    Q_OBJECT

public:
    explicit HeaderBackgroundView(const QString &title = QString(), QWidget *parent = nullptr);

    QToolButton *toggleCollapseButton() const { return m_button; }
    QLabel *titleField() const { return m_title; }
    // Keeps the key; a stored true collapses the (open) section now.
    void setCollapsedPreferenceName(const QString &key);
    void toggleCollapse();
    void collapse();
    void expand();
    // Only the state: no preference, no layout, no repaint.
    void setIsCollapsed(bool collapsed);
    bool isCollapsed() const { return m_isCollapsed; }
    void setHeaderEnabled(bool enabled);

    QSize sizeHint() const override { return {200, 22}; }

signals:
    void collapsedChanged(bool collapsed);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void updateArrow();
    QToolButton *m_button;
    QLabel *m_title;
    bool m_isCollapsed = false;
    QString m_collapsedPrefName;
    VLGradient m_gradient;
};

// One section: the header on top, its content below; open, it needs the height it was made
// with.
class TabViewSubview : public QWidget
{
    Q_OBJECT

public:
    TabViewSubview(HeaderBackgroundView *header, QWidget *content, int originalHeight, QWidget *parent = nullptr);

    HeaderBackgroundView *headerView() const { return m_header; }
    // Collapsed: the header's height, one point less unless last (neighbours share a line).
    int neededHeightIsLast(bool last) const;
    void hideOrUnhideSubviews();
    bool hideInsteatOfResize() const { return m_hideInsteadOfResize; }
    void setHideInsteatOfResize(bool hide) { m_hideInsteadOfResize = hide; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *) override;

private:
    HeaderBackgroundView *m_header;
    QWidget *m_content;
    int m_originalHeight;
    bool m_hideInsteadOfResize = false;
};

// Stacks its sections top-down; a section that hides instead of resizing takes the rest.
class OrderdSubviewsView : public QWidget
{
    Q_OBJECT

public:
    explicit OrderdSubviewsView(QWidget *parent = nullptr);

    void addSection(TabViewSubview *section);
    QList<TabViewSubview *> sections() const { return m_sections; }
    void arrangeSubviews();
    void removeAllSubviews();
    void saveVerticalScrollPosition();
    void restoreVerticalScrollPosition();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<TabViewSubview *> m_sections;
    int m_savedVerticalScrollPosition = 0;
    bool m_arranging = false;
};
