#pragma once

#include "library/librarytypes.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

// The rows of the web preview's font list: one font each.
class WebPreviewFontModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int FontRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;
    void setFonts(const FontList &fonts);
    const FontList &fonts() const { return m_fonts; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    FontList m_fonts;
};

// The row cell: the name (in its own face when the preference asks for it) in black while
// the page has a selection to apply it to, dimmed otherwise; never a store link.
class WebPreviewExtendedCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    WebPreviewExtendedCell(std::function<bool()> wysiwyg, std::function<int()> rowHeight,
                           QObject *parent = nullptr);
    double imageFraction() const { return m_imageFraction; }
    void setImageFraction(double fraction) { m_imageFraction = fraction; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::function<bool()> m_wysiwyg;
    std::function<int()> m_rowHeight;
    double m_imageFraction = 1.0;
};

// Type-to-select finds the first font from the top whose name begins with the typed text.
class WebPreviewFontListView : public QListView
{
    Q_OBJECT
public:
    using QListView::QListView;
    void keyboardSearch(const QString &search) override;

private:
    QString m_typed;
    qint64 m_lastKeyTime = 0;
};
