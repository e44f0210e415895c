#pragma once

// The fonts dialog's own row drawing and the waiting dialog's progress bar, as the host's
// views draw them: every row's background, its texts in lines of 19 points from 5 points in
// (the first line's base at 13), the status in its colour, and a candidate's description
// wrapped to as many lines as it needs, which is the row's height.
#include <QProgressBar>
#include <QStyledItemDelegate>

namespace TPX {

class FontTreeRows final : public QStyledItemDelegate
{
public:
    // The lines a candidate row's text view draws (Qt::UserRole + 2 of its first column).
    static constexpr int LinesRole = Qt::UserRole + 2;

    explicit FontTreeRows(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}

    // Line height and the first line's base for the view's font: the layout's 19 and 13, more
    // only for a font too large for them.
    static int lineHeight(const QFontMetrics &metrics);
    static int firstBase(const QFontMetrics &metrics);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A progress bar with its label centred on it, in the plug-in's 12-point face, black.
class LabelledProgressBar final : public QProgressBar
{
public:
    explicit LabelledProgressBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace TPX
