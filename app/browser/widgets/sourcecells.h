#pragma once

#include <QColor>
#include <QImage>
#include <QStyledItemDelegate>

#include <functional>

// The cell of one source-list row: label background, the yellow mark of a set holding the
// selected font, icon, count badge and title (group headers in engraved capitals).
class ExtendedSpecialCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // What the list's owner fills in before a row is drawn.
    struct Row {
        int type = -1;
        QString title;
        QImage image;
        QImage alternateImage;
        QImage infoImage;
        QImage alternateInfoImage;
        QColor labelColor;
        bool highlightCell = false;
    };
    using RowProvider = std::function<void(const QModelIndex &, Row &)>;

    explicit ExtendedSpecialCell(QObject *parent = nullptr);

    // Without a provider the row comes from the source list's item: its icon, label colour
    // and title.
    void setRowProvider(RowProvider provider) { m_provider = std::move(provider); }
    Row rowForIndex(const QModelIndex &index) const;

    static bool isGroupHeaderType(int type);
    // Width of the text in the bold 10-point system font, plus 12.
    static qreal badgeWidthForString(const QString &text);
    static qreal badgeWidthForNumber(qint64 number) { return badgeWidthForString(QString::number(number)); }
    // The badge and the one drawn on a selected row (numbers invert, words do not), at the
    // device pixel ratio given.
    static std::pair<QImage, QImage> generateInfoImageWithString(const QString &text, bool specialColors,
                                                                 qreal devicePixelRatio = 2.0);
    static std::pair<QImage, QImage> generateInfoImageWithNumber(qint64 number)
    {
        return generateInfoImageWithString(QString::number(number), false);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The title editor, its selected text in the desktop's colours (the list draws its own
    // selection and makes the palette's transparent).
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // The title frame of a row: right of the icon slice, left of the badge slice.
    static QRect titleFrameForEditing(const QRect &frame, const Row &row);

private:
    RowProvider m_provider;
};
