#include "inspect/widgets/valuelabel.h"

#include <QCache>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

struct HeightKey
{
    QString text;
    QString font;
    int width;
    int alignment;
    bool operator==(const HeightKey &other) const
    {
        return width == other.width && alignment == other.alignment && text == other.text
               && font == other.font;
    }
};

size_t qHash(const HeightKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.width);
}

// Moving between faces brings the same values back, measured at the widths the page's layout
// asks (its own and that of its one-line hint): the heights are kept for all value labels.
QCache<HeightKey, qreal> &heights()
{
    static QCache<HeightKey, qreal> cache(2000);
    return cache;
}

// The layouts drawn lately, for the same reason: the faces before and after show the same
// values at the same widths again. Never destroyed: the fonts their glyphs come from are gone
// by the time the program's statics go.
using LayoutPtr = std::shared_ptr<const ValueLabel::Layout>;
QCache<HeightKey, LayoutPtr> &layouts()
{
    static auto *cache = new QCache<HeightKey, LayoutPtr>(300);
    return *cache;
}

struct LineKey
{
    QString line;
    QString font;
    bool operator==(const LineKey &other) const { return line == other.line && font == other.font; }
};

size_t qHash(const LineKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.line, key.font);
}

// The width of a value's first line by its text and font: each new value asks it for both of
// its size hints, and the faces before and after bring the same values back.
int advanceOf(const QString &line, const QFont &font, const QString &fontKey)
{
    static QCache<LineKey, int> cache(2000);
    LineKey key{line, fontKey};
    if (const int *known = cache.object(key))
        return *known;
    const int width = QFontMetrics(font).horizontalAdvance(line);
    cache.insert(std::move(key), new int(width));
    return width;
}

// A paragraph's direction as the text document finds it: its first strong character.
Qt::LayoutDirection directionOf(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(char16_t(code), text[++i].unicode());
        switch (QChar::direction(code)) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return Qt::LeftToRight;
}

// The paragraphs of plain text as the text document splits them.
QList<QStringView> paragraphsOf(QStringView text)
{
    QList<QStringView> paragraphs;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\n' && c != u'\r' && c != QChar::ParagraphSeparator && c != 0xfdd0 && c != 0xfdd1)
            continue;
        paragraphs.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    paragraphs.append(text.mid(start));
    return paragraphs;
}

// Lengths compared as the document's layout compares them, in 64ths of a pixel.
qint64 fixed(qreal value)
{
    return qRound64(value * 64);
}

} // namespace

ValueLabel::ValueLabel(QWidget *parent) : QLabel(parent) {}

ValueLabel::~ValueLabel() = default;

void ValueLabel::layOut(Layout &layout, const QString &text, const QFont &font, int width, int alignment)
{
    layout.text = text;
    layout.font = font.key();
    layout.width = width;
    layout.alignment = alignment;
    layout.blocks.clear();
    qreal y = 0;
    qreal contentsWidth = 0;
    for (const QStringView paragraph : paragraphsOf(text)) {
        auto block = std::make_unique<QTextLayout>(paragraph.toString(), font);
        block->setCacheEnabled(true);
        const Qt::LayoutDirection direction = directionOf(paragraph);
        QTextOption option(QStyle::visualAlignment(direction, Qt::Alignment(alignment)));
        option.setWrapMode(QTextOption::WordWrap);
        option.setTabStopDistance(80);
        option.setTextDirection(direction);
        block->setTextOption(option);
        block->setPosition(QPointF(0, y));
        const qreal top = y;
        qreal bottom = y;
        block->beginLayout();
        for (QTextLine line = block->createLine(); line.isValid(); line = block->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            // A word longer than the line stays whole on a line as wide as it.
            if (fixed(line.naturalTextWidth()) > qint64(width) * 64)
                line.setLineWidth(std::max<qreal>(line.naturalTextWidth(), width));
            line.setPosition(QPointF(0, y - top));
            bottom = y + line.height();
            y += std::ceil(line.ascent() + line.descent() + line.leading());
            contentsWidth = std::max(contentsWidth, line.x() + line.naturalTextWidth());
        }
        block->endLayout();
        y = std::max(y, bottom);
        layout.blocks.push_back(std::move(block));
    }
    layout.height = y;
    layout.contentsWidth = contentsWidth;
}

bool ValueLabel::drawsWithTextControl() const
{
    if (!m_interacting)
        return false;
    if (hasFocus())
        return true;
    // A selection made before the value changed went with the old value.
    return text() == m_interactionText && hasSelectedText();
}

bool ValueLabel::drawsOwnText() const
{
    return wordWrap() && textFormat() == Qt::PlainText && !text().isEmpty() && indent() <= 0
           && frameWidth() == 0;
}

int ValueLabel::textWidthFor(int width) const
{
    const QMargins margins = contentsMargins();
    return std::max(width - 2 * margin() - margins.left() - margins.right(), 0);
}

const ValueLabel::Layout &ValueLabel::layoutAt(int textWidth) const
{
    const int align = int(alignment());
    if (m_layout && m_layout->width == textWidth && m_layout->alignment == align && m_layout->text == text()
        && m_layout->font == fontKey())
        return *m_layout;
    HeightKey key{text(), fontKey(), textWidth, align};
    if (const LayoutPtr *known = layouts().object(key)) {
        m_layout = *known;
        return *m_layout;
    }
    auto made = std::make_shared<Layout>();
    layOut(*made, text(), font(), textWidth, align);
    m_layout = made;
    layouts().insert(std::move(key), new LayoutPtr(std::move(made)));
    return *m_layout;
}

const QString &ValueLabel::fontKey() const
{
    if (m_fontKey.isNull())
        m_fontKey = font().key();
    return m_fontKey;
}

ValueLabel::Measured &ValueLabel::measured() const
{
    const QMargins margins = contentsMargins();
    if (m_measured.text != text() || m_measured.margins != margins || m_measured.margin != margin()
        || m_measured.alignment != int(alignment()) || m_measured.minimum != minimumSize()) {
        m_measured = {};
        m_measured.text = text();
        m_measured.margins = margins;
        m_measured.margin = margin();
        m_measured.alignment = int(alignment());
        m_measured.minimum = minimumSize();
    }
    return m_measured;
}

void ValueLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_fontKey = QString();
        m_measured = {};
    }
    QLabel::changeEvent(event);
}

int ValueLabel::heightForWidth(int width) const
{
    // Only plain wrapped text is drawn here; anything else is the label's own, and so is no
    // text, which the label measures by whether it ever had one.
    if (!drawsOwnText() || width < 0)
        return QLabel::heightForWidth(width);
    Measured &known = measured();
    for (int i = 0; i < 2; ++i)
        if (known.widths[i] == width)
            return known.heights[i];
    const int height = measuredHeightForWidth(width);
    known.widths[known.nextWidth] = width;
    known.heights[known.nextWidth] = height;
    known.nextWidth = 1 - known.nextWidth;
    return height;
}

int ValueLabel::measuredHeightForWidth(int width) const
{
    if (minimumWidth() > 0)
        width = std::max(width, minimumWidth());
    const int textWidth = textWidthFor(width);
    const QMargins margins = contentsMargins();
    const int extra = 2 * margin() + margins.top() + margins.bottom();
    const auto result = [&](qreal height) {
        return std::max(int(std::ceil(height)) + extra, minimumHeight());
    };
    HeightKey key{text(), fontKey(), textWidth, int(alignment())};
    if (const qreal *known = heights().object(key))
        return result(*known);
    qreal height;
    if (textWidth == textWidthFor(this->width())) {
        height = layoutAt(textWidth).height;
    } else {
        Layout measured;
        layOut(measured, text(), font(), textWidth, int(alignment()));
        height = measured.height;
    }
    heights().insert(std::move(key), new qreal(height));
    return result(height);
}

// The hints ask one line of the text: the height at the pane's width is what places it.
QSize ValueLabel::sizeHint() const
{
    Measured &known = measured();
    if (!known.hint.isValid()) {
        const QFontMetrics metrics(font());
        const QMargins margins = contentsMargins();
        const int line = advanceOf(text().section(QLatin1Char('\n'), 0, 0), font(), fontKey());
        known.hint = {std::min(line, 40 * metrics.averageCharWidth()) + margins.left() + margins.right(),
                      metrics.height() + margins.top() + margins.bottom()};
    }
    return known.hint;
}

QSize ValueLabel::minimumSizeHint() const
{
    Measured &known = measured();
    if (!known.minimumHint.isValid()) {
        const QFontMetrics metrics(font());
        const QMargins margins = contentsMargins();
        known.minimumHint = {
            std::min(sizeHint().width(), 4 * metrics.averageCharWidth() + margins.left() + margins.right()),
            metrics.height() + margins.top() + margins.bottom()};
    }
    return known.minimumHint;
}

void ValueLabel::paintEvent(QPaintEvent *event)
{
    if (m_interacting && !drawsWithTextControl())
        m_interacting = false;
    if (m_interacting || !drawsOwnText()) {
        QLabel::paintEvent(event);
    } else {
        // As the label's document draws itself: in the contents, centred as the alignment says,
        // in the text colour of the label's role.
        QPainter painter(this);
        const QRect contents = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const Layout &layout = layoutAt(contents.width());
        qreal top = 0;
        if (alignment() & Qt::AlignVCenter)
            top = std::max((contents.height() - layout.height) / 2, qreal(0));
        else if (alignment() & Qt::AlignBottom)
            top = std::max(contents.height() - layout.height, qreal(0));
        const QRect laid = QRectF(contents.x(), contents.y() + top, contents.width(), contents.height()).toAlignedRect();
        QStyleOption option;
        option.initFrom(this);
        const QPalette::ColorRole role =
            foregroundRole() != QPalette::Text && isEnabled() ? foregroundRole() : QPalette::Text;
        painter.translate(laid.topLeft());
        painter.setClipRect(QRect(QPoint(), laid.size()));
        painter.setPen(option.palette.color(role));
        const QRectF frame(0, 0, std::max<qreal>(layout.width, layout.contentsWidth), layout.height);
        for (const std::unique_ptr<QTextLayout> &block : layout.blocks)
            block->draw(&painter, QPointF(), {}, frame);
    }
    // A new value is laid out as it is drawn, and the layout asks for the label to be drawn
    // again: drawn whole just now, in its present state, it needs no second frame.
    if (event->region().contains(rect()))
        QCoreApplication::removePostedEvents(this, QEvent::UpdateLater);
}

void ValueLabel::beginInteraction()
{
    m_interacting = true;
    m_interactionText = text();
}

void ValueLabel::mousePressEvent(QMouseEvent *event)
{
    beginInteraction();
    QLabel::mousePressEvent(event);
}

// Without a press in the label there is nothing to select.
void ValueLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_interacting)
        return event->ignore();
    QLabel::mouseMoveEvent(event);
}

void ValueLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_interacting)
        return event->ignore();
    QLabel::mouseReleaseEvent(event);
}

void ValueLabel::focusInEvent(QFocusEvent *event)
{
    beginInteraction();
    QLabel::focusInEvent(event);
}

void ValueLabel::focusOutEvent(QFocusEvent *event)
{
    QLabel::focusOutEvent(event);
    if (!drawsWithTextControl()) {
        m_interacting = false;
        update();
    }
}

bool TitleLabel::drawsOwnText() const
{
    return !wordWrap() && !text().isEmpty() && !text().contains(QLatin1Char('&')) && indent() <= 0
           && frameWidth() == 0 && isEnabled() && (alignment() & Qt::AlignVertical_Mask) == Qt::AlignTop
           && !(alignment() & Qt::AlignHCenter)
           && (textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text())));
}

namespace {

// The titles laid out lately, by text and font: taking a face out of a whole library selected
// shows the same counts whichever face it is, and so does taking it out again. Never
// destroyed, as the value layouts.
QCache<LineKey, QStaticText> &titleLines()
{
    static auto *cache = new QCache<LineKey, QStaticText>(200);
    return *cache;
}

} // namespace

const QStaticText &TitleLabel::line() const
{
    if (!m_lineMade || m_lineText != text()) {
        m_lineText = text();
        if (m_fontKey.isNull())
            m_fontKey = font().key();
        LineKey key{m_lineText, m_fontKey};
        if (const QStaticText *known = titleLines().object(key)) {
            m_line = *known;
        } else {
            m_line = QStaticText(m_lineText);
            m_line.setTextFormat(Qt::PlainText);
            m_line.prepare(QTransform(), font());
            titleLines().insert(std::move(key), new QStaticText(m_line));
        }
        m_lineMade = true;
    }
    return m_line;
}

QSize TitleLabel::sizeHint() const
{
    if (!drawsOwnText())
        return QLabel::sizeHint();
    const QSizeF size = line().size();
    const QMargins margins = contentsMargins();
    const int extra = 2 * margin();
    return QSize(int(std::ceil(size.width())) + extra + margins.left() + margins.right(),
                 int(std::ceil(size.height())) + extra + margins.top() + margins.bottom())
        .expandedTo(minimumSize());
}

QSize TitleLabel::minimumSizeHint() const
{
    return drawsOwnText() ? sizeHint() : QLabel::minimumSizeHint();
}

void TitleLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_lineMade = false;
        m_fontKey = QString();
    }
    QLabel::changeEvent(event);
}

void TitleLabel::paintEvent(QPaintEvent *event)
{
    if (!drawsOwnText())
        return QLabel::paintEvent(event);
    // Where the label's own drawing puts the line: in the contents, as the alignment says,
    // in the colour of its role.
    const QRectF contents = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const QStaticText &text = line();
    const QSizeF size = text.size();
    // As the label mirrors it: by the direction of the text.
    const Qt::Alignment align = QStyle::visualAlignment(
        m_lineText.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment());
    qreal x = contents.left();
    if (align & Qt::AlignRight)
        x = contents.left() + contents.width() - size.width();
    const qreal y = contents.top();
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    painter.drawStaticText(QPointF(x, y), text);
}
