/*
 * Caches shaped caption text per size and weight, and draws a text in a given face into an image.
 * CaptionFonts hands out references to CaptionInfo objects it owns, and each of those shapes a
 * line the first time it is asked for. The mutex covers the two maps, not the use of an info after
 * it has been returned.
 */
#include "print/captionfonts.h"

#include <QPainter>

CaptionInfo::CaptionInfo(double size, bool bold)
    : m_face(bold ? TextEngine::boldSystemFace() : TextEngine::systemFace()), m_size(size)
{
    // Without a face the ascender and descender stay 0, and so does the line height.
    if (m_face) {
        const TextEngine::FaceMetrics metrics = m_face->metrics(size);
        m_ascender = metrics.ascent;
        m_descender = metrics.descent;
    }
    m_truncationToken = TextEngine::shape(m_face, QString(QChar(0x2026)));
}

const TextEngine::ShapedText &CaptionInfo::lineWithString(const QString &text)
{
    auto found = m_lines.find(text);
    if (found == m_lines.end())
        found = m_lines.insert(text, TextEngine::shape(m_face, text));
    return *found;
}

CaptionFonts &CaptionFonts::shared()
{
    static CaptionFonts fonts;
    return fonts;
}

CaptionInfo &CaptionFonts::infoWithSize(unsigned size)
{
    return infoIn(m_regular, size, false);
}

CaptionInfo &CaptionFonts::boldInfoWithSize(unsigned size)
{
    return infoIn(m_bold, size, true);
}

CaptionInfo &CaptionFonts::infoIn(QHash<unsigned, std::shared_ptr<CaptionInfo>> &infos,
                                   unsigned size, bool bold)
{
    std::lock_guard guard(m_lock);
    size = size == 0 ? 12 : size;
    // The info lives behind a pointer, so references handed out earlier survive when the map
    // grows.
    std::shared_ptr<CaptionInfo> &info = infos[size];
    if (!info)
        info = std::make_shared<CaptionInfo>(size, bold);
    return *info;
}

// Destroys the infos the maps hold; references obtained earlier must not be used afterwards.
void CaptionFonts::drain()
{
    std::lock_guard guard(m_lock);
    m_regular.clear();
    m_bold.clear();
}

namespace TextEngine {

QImage textImage(const FacePtr &face, const QString &text, const QColor &color, QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    const double inset = size.height() / 8.0;
    const FacePtr used = face ? face : systemFace();
    if (!used)
        return {};
    // The size at which ascent and descent fill the height less the inset.
    const double perPixel = used->metrics(1).lineHeight();
    // A height of 80 leaves 70 after the inset of 10; a line height of 1.25 at size 1 then gives a
    // size of 56.
    const double pixelSize = perPixel > 0 ? (size.height() - inset) / perPixel : size.height() - inset;
    ShapeOptions options;
    options.features = {{"liga", 0}, {"clig", 0}};
    const ShapedText shaped = shape(used, text, options);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawOptions draw;
    draw.color = face ? color : QColor(Qt::gray);
    const double descent = used->metrics(pixelSize).descent + (face ? 0 : inset);
    // The baseline lies one pixel more than the descent above the lower edge; the fallback face is
    // raised by the inset as well.
    drawGlyphs(painter, shaped, pixelSize, QPointF(inset, size.height() - (descent + 1)), draw);
    return image;
}

} // namespace TextEngine
