#pragma once

#include "additions/shapedline.h"
#include "inspect/infoheader.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

// The header of the information pane: the shown item's icon and title on a band tinted with
// its label colour; several labels show the eight label dots at the right.
class SmallInfoTopView : public QWidget
{
    Q_OBJECT
public:
    // The label colour of the item the pane shows now; none when it has no label to give.
    using CurrentLabel = std::function<std::optional<LabelColor>()>;

    explicit SmallInfoTopView(QWidget *parent = nullptr);

    void setImage(const QImage &image, const LabelColor &labelColor, const QString &text);
    // Shows what the pane's current item is, its image looked up by name.
    void setContent(const InfoHeader::Content &content);
    void clear() { setImage({}, {}, {}); }
    void setLabelColor(const LabelColor &labelColor);
    // Asked again whenever a label colour changes somewhere.
    void setCurrentLabel(CurrentLabel currentLabel) { m_currentLabel = std::move(currentLabel); }

    QString text() const { return m_title.text(); }
    LabelColor labelColor() const { return m_color; }
    QImage image() const { return m_image; }
    QRectF textRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The whole title as a tip while it is cut.
    void updateToolTip();

    QImage m_image;
    // The title shaped once for its text and font, measured for the tip and drawn from it: each
    // face's title is told with its image, again with its label colour, and drawn.
    ShapedLine m_title;
    // What the image was looked up by, so that the same one is not looked up again.
    static constexpr int kNoLookup = -2;
    int m_imageType = kNoLookup;
    QString m_imageName;
    LabelColor m_color;
    CurrentLabel m_currentLabel;
};
