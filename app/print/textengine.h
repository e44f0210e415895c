#pragma once

// The one text engine of the application: faces loaded from font bytes and cached by
// (container id, face index), shaping with HarfBuzz, line breaking, metrics, and glyph runs
// drawn with QPainter into any paint device (widgets, QImage, QPdfWriter). Previews, list
// cells, inspection views and printing all draw through it.
//
// Threads: faces are immutable once loaded and may be shaped from any thread; the cache is
// locked. Drawing needs a QGuiApplication (QRawFont) and may run on a worker thread into a
// QImage. Nothing here reads a file except `FaceCache::faceForFont` and `Face::fromFile`:
// paint code asks `FaceCache::cachedFace` and loads off the paint path.

#include <QByteArray>
#include <QHashFunctions>
#include <QColor>
#include <QGlyphRun>
#include <QHash>
#include <QPainterPath>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Font;
class QPainter;
struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace TextEngine {

// --- Faces ---

// Metrics of a face at one pixel size; all positive distances (descent below the baseline).
struct FaceMetrics
{
    double ascent = 0;
    double descent = 0;
    double lineGap = 0;
    double capHeight = 0;
    double xHeight = 0;
    double lineHeight() const { return ascent + descent; }
    double lineHeightWithGap() const { return ascent + descent + lineGap; }
};

// One AAT feature type of a face's `feat` table with its selectors.
struct AATFeatureType
{
    uint16_t type = 0;
    QString name;
    bool exclusive = false;
    struct Selector
    {
        uint16_t selector = 0;
        QString name;
        bool isDefault = false;
    };
    QList<Selector> selectors;
};

class Face
{
public:
    ~Face();
    Face(const Face &) = delete;
    Face &operator=(const Face &) = delete;

    // A face of sfnt data (OpenType, TrueType or a collection with `index`). Null with a
    // reason in `error` when the data holds no such face.
    static std::shared_ptr<const Face> fromData(const QByteArray &data, int index = 0,
                                                QString *error = nullptr);
    // A face of a font file, read through a mapping (a face of a collection reads only its
    // own tables). One face object per file and face index
    // while the file is unchanged: later calls, from any thread, share it.
    static std::shared_ptr<const Face> fromFile(const QString &path, int index = 0,
                                                QString *error = nullptr);
    // Forgets the shared faces of files (faces in use stay valid); tests and benchmarks start
    // from unread files with it.
    static void dropSharedFileFaces();

    // The sfnt data of exactly this face (collections cut down to the face); a face of a
    // file copies it out on the first call only.
    const QByteArray &data() const;
    unsigned unitsPerEm() const { return m_upem; }
    unsigned glyphCount() const { return m_glyphCount; }
    QString postScriptName() const { return m_psName; }
    QString familyName() const { return m_familyName; }
    QString fullName() const { return m_fullName; }

    FaceMetrics metrics(double pixelSize) const;
    // The face's glyph of the character; 0 when it has none.
    uint32_t glyphForCharacter(char32_t character) const;
    bool hasCharacter(char32_t character) const { return glyphForCharacter(character) != 0; }
    double advanceOfGlyph(uint32_t glyph, double pixelSize) const;

    // Feature tags of the GSUB and GPOS tables, sorted and without repeats (the shaping tests
    // choose their faces by them).
    QStringList openTypeFeatureTags() const;
    // AAT feature types of the `feat` table (empty without `morx`/`feat`).
    QList<AATFeatureType> aatFeatureTypes() const;
    bool hasTable(const char tag[4]) const;

    // A platform font at the pixel size for drawing glyphs; invalid without a GUI application.
    QRawFont rawFont(double pixelSize) const;
    // The glyph's outline in font units, y growing downwards; kept once made.
    QPainterPath glyphPath(uint32_t glyph) const;
    // Drawn from its outlines rather than a platform font: a face of a mapped file, whose
    // own sfnt data would be a copy (of the file, or most of a collection for a CJK face).
    bool drawsFromOutlines() const { return m_fileBlob != nullptr; }

    hb_face_t *hbFace() const { return m_hbFace; }
    // A HarfBuzz font at units per em (no hinting), shared; safe to shape with concurrently.
    hb_font_t *hbFont() const { return m_hbFont; }

private:
    Face() = default;
    static std::shared_ptr<const Face> fromBlob(hb_blob_t *blob, int index, QString *error);
    static std::shared_ptr<const Face> loadFile(const QString &path, int index, QString *error);
    mutable QByteArray m_data;
    mutable std::once_flag m_dataOnce;
    // The whole mapped file of a face of a file, for data(); null for a face of data.
    hb_blob_t *m_fileBlob = nullptr;
    int m_fileIndex = 0;
    mutable std::mutex m_outlineLock;
    mutable QHash<uint32_t, QPainterPath> m_outlines;
    hb_face_t *m_hbFace = nullptr;
    hb_font_t *m_hbFont = nullptr;
    unsigned m_upem = 1000;
    unsigned m_glyphCount = 0;
    QString m_psName;
    QString m_familyName;
    QString m_fullName;
    quint64 m_serial = 0;
};
using FacePtr = std::shared_ptr<const Face>;

// The key faces are cached by: never an object address, so a face survives reloading the
// library.
struct FaceKey
{
    quint64 containerID = 0;
    int faceIndex = 0;
    // Of the container's path: the library gives the number of a removed container to the
    // next one it adds, a face of another file.
    size_t file = 0;
    bool operator==(const FaceKey &) const = default;
};
// The key of a library face: its container's id and file and its place among the container's
// faces.
FaceKey keyForFont(const Font &font);

// The application's face cache, least recently used dropped first, thread-safe.
class FaceCache
{
public:
    static FaceCache &shared();
    explicit FaceCache(int capacity = 512);

    // The cached face, else null; never reads a file (for paint code).
    FacePtr cachedFace(const FaceKey &key);
    // The cached face, else the loader's; a failed load is remembered (null) until `remove`.
    FacePtr face(const FaceKey &key, const std::function<FacePtr()> &loader);
    // A library face from its font bytes (Type 1, suitcases and web fonts converted to sfnt
    // as the library gives them); null for a face that cannot be read or is not downloaded.
    FacePtr faceForFont(const std::shared_ptr<Font> &font);
    bool hasFailed(const FaceKey &key);
    void insert(const FaceKey &key, const FacePtr &face);
    void remove(const FaceKey &key);
    void clear();
    int count();

private:
    struct Slot
    {
        FaceKey key;
        FacePtr face;
        bool failed = false;
    };
    void trimLocked();
    // Moves the key's slot to the most recent end; false when there is none.
    bool touchLocked(const FaceKey &key, FacePtr *face);
    std::mutex m_lock;
    QList<Slot> m_slots; // most recently used last
    int m_capacity;
};

// The face standing in for the system face: fontconfig's match for "sans-serif" (loaded
// once); null when there is none.
FacePtr systemFace();
FacePtr boldSystemFace();

// --- Features ---

struct FeatureSetting
{
    QByteArray tag; // four letters
    uint32_t value = 1;
    bool operator==(const FeatureSetting &) const = default;
};
// The OpenType setting of an AAT type and selector through the one feature table: the
// table's selectors switch their tag on, the odd selector after a non-exclusive one off.
std::optional<FeatureSetting> featureForAATSetting(uint16_t type, uint16_t selector);
// "liga" → on, "-liga" → off, "aalt=2" → value 2; nullopt for a malformed text. The shaping
// tests give features in the syntax of the peer they compare with.
std::optional<FeatureSetting> parseFeature(const QString &text);

// --- Shaping ---

struct ShapedGlyph
{
    uint32_t glyph = 0;
    uint32_t cluster = 0; // UTF-16 index of the first character of the glyph's cluster
    double xAdvance = 0;  // in font units
    double yAdvance = 0;
    double xOffset = 0;
    double yOffset = 0;
    bool missing = false; // the face has no glyph for the character (glyph 0)
};

struct ShapeOptions
{
    QList<FeatureSetting> features;
    // Extra space after every glyph in thousandths of an em (tracking), 0 for none.
    double tracking = 0;
    bool kerning = true;
    // Empty: guessed from the text.
    QByteArray script;
    QByteArray language;
    bool rightToLeft = false;
};

// Glyphs of a text in font units; scale to any size with `scale(pixelSize)`.
class ShapedText
{
public:
    ShapedText() = default;
    const FacePtr &face() const { return m_face; }
    const QString &text() const { return m_text; }
    const QList<ShapedGlyph> &glyphs() const { return m_glyphs; }
    bool isEmpty() const { return m_glyphs.isEmpty(); }
    int missingCount() const;
    double scale(double pixelSize) const;
    // Width at the pixel size.
    double width(double pixelSize) const;
    // Width of glyphs [from, to) at the pixel size.
    double width(int fromGlyph, int toGlyph, double pixelSize) const;

private:
    friend ShapedText shape(const FacePtr &, const QString &, const ShapeOptions &);
    FacePtr m_face;
    QString m_text;
    QList<ShapedGlyph> m_glyphs;
};

ShapedText shape(const FacePtr &face, const QString &text, const ShapeOptions &options = {});

// --- Line breaking ---

// One line of a laid-out text: glyphs [firstGlyph, endGlyph) of the shaped text.
struct TextLine
{
    int firstGlyph = 0;
    int endGlyph = 0;
    int textStart = 0;
    int textLength = 0;
    double width = 0; // at the layout's size
};

struct TextLayout
{
    ShapedText shaped;
    double pixelSize = 0;
    QList<TextLine> lines;
    FaceMetrics metrics;
    double height(double lineSpacing = 1.0) const;
};

// Breaks a shaped text into lines of at most `width` pixels at the size (0: no limit) at the
// break opportunities QTextBoundaryFinder gives; hard breaks at "\n", "\r", "\r\n". A word
// longer than the width gets a line of its own. Cheap: only scales and sums advances, so a
// size change relayouts without shaping again.
TextLayout layoutText(const ShapedText &shaped, double pixelSize, double width);

// --- Drawing ---

struct DrawOptions
{
    QColor color = Qt::black;
    // Drawn at half opacity (a face standing in for one that cannot be used).
    bool dimmed = false;
    // Characters the face lacks: empty boxes of half the size, one compartment per glyph.
    bool boxMissing = true;
};

// The glyph run of glyphs [from, to) at the pixel size with the baseline origin at `origin`;
// missing glyphs are left out. Invalid without a platform font.
QGlyphRun glyphRun(const ShapedText &shaped, double pixelSize, QPointF origin, int fromGlyph = 0,
                   int toGlyph = -1);
// Draws glyphs [from, to) with the baseline starting at `origin` (y grows downwards).
void drawGlyphs(QPainter &painter, const ShapedText &shaped, double pixelSize, QPointF origin,
                const DrawOptions &options = {}, int fromGlyph = 0, int toGlyph = -1);
// Draws every line of the layout; the first baseline at origin.y() + ascent. The benchmark
// of long texts draws with it; the views draw line by line for their alignment.
void drawLayout(QPainter &painter, const TextLayout &layout, QPointF topLeft,
                const DrawOptions &options = {}, double lineSpacing = 1.0);

// --- Conveniences ---

// One character as text: the UTF-16 unit below 0x10000, the surrogate pair up to 0x10FFFF,
// the low 16 bits above.
QString characterString(char32_t character);

} // namespace TextEngine

namespace TextEngine {
inline size_t qHash(const FaceKey &key, size_t seed = 0)
{
    return ::qHashMulti(seed, key.containerID, key.faceIndex, key.file);
}
} // namespace TextEngine

template <>
struct std::hash<TextEngine::FaceKey>
{
    size_t operator()(const TextEngine::FaceKey &key) const noexcept
    {
        return std::hash<quint64>()(key.containerID * 131 + quint64(key.faceIndex)) ^ key.file;
    }
};
