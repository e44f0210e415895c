#pragma once

#include "print/textengine.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSizeF>

#include <memory>
#include <mutex>

// The caption face (the system face, regular or bold) at one size: its metrics, the
// truncation token "…" and every caption line made from it, each shaped once.
class CaptionInfo
{
public:
    CaptionInfo(double size, bool bold);
    const TextEngine::FacePtr &face() const { return m_face; }
    double size() const { return m_size; }
    double lineHeight() const { return m_ascender + m_descender; }
    double ascender() const { return m_ascender; }
    double descender() const { return m_descender; }
    const TextEngine::ShapedText &truncationToken() const { return m_truncationToken; }
    // The caption line of the text; equal texts get the same line.
    const TextEngine::ShapedText &lineWithString(const QString &text);

private:
    TextEngine::FacePtr m_face;
    double m_size;
    double m_ascender = 0;
    double m_descender = 0;
    TextEngine::ShapedText m_truncationToken;
    QHash<QString, TextEngine::ShapedText> m_lines;
};

// The application's caption infos, per size and weight, kept until `drain` (the print window
// drains them when it closes).
class CaptionFonts
{
public:
    static CaptionFonts &shared();
    // Size 0 means 12.
    CaptionInfo &infoWithSize(unsigned size);
    CaptionInfo &boldInfoWithSize(unsigned size);
    void drain();

private:
    CaptionInfo &infoIn(QHash<unsigned, std::shared_ptr<CaptionInfo>> &infos, unsigned size,
                        bool bold);
    std::mutex m_lock;
    QHash<unsigned, std::shared_ptr<CaptionInfo>> m_regular;
    QHash<unsigned, std::shared_ptr<CaptionInfo>> m_bold;
};

namespace TextEngine {
// The text drawn in the face into an image of the size (the face's preview image): the face
// sized to the height less an eighth, ligatures off. Without a face the system face draws it
// in grey. Null for an empty size.
QImage textImage(const FacePtr &face, const QString &text, const QColor &color, QSize size);
} // namespace TextEngine
