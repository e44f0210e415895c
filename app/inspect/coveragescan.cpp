/*
 * Checks which faces cover a text and compares the ink and width they need for it. CoverageScanner
 * loads and measures the faces one by one on a worker thread and hands progress and result back
 * through queued calls, so its signals are emitted on the thread it lives in. Glyph lookups, ink
 * and advances stay in a cache record per face, which makes a later scan of similar text cheaper.
 * CoverageTable holds a result with two base faces and gives each row as a percentage relative to
 * them. The last functions read typed character codes.
 */
#include "inspect/coveragescan.h"

#include <algorithm>

#include "library/charactercoveragefontinfo.h"
#include "library/font.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "platform/threadstart.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <hb.h>

#include <cmath>

namespace {

// Pixels per em for both ink and advance. The cached values carry no size, so they all have to be
// taken at this one.
constexpr double kMeasureSize = 50.0;

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool isLetter(char32_t c) { return isUpper(c) || (c >= U'a' && c <= U'z'); }

// The face's units per em as its head table gives them; 0 when the table says 0.
unsigned storedUnitsPerEm(const TextEngine::Face &face)
{
    // The value is big-endian at bytes 18 and 19: 0x03 0xE8 gives 1000. The data is valid only
    // while the blob is held, so it is read before the destroy.
    hb_blob_t *head = hb_face_reference_table(face.hbFace(), HB_TAG('h', 'e', 'a', 'd'));
    unsigned length = 0;
    const char *data = hb_blob_get_data(head, &length);
    const unsigned upem = length >= 20 ? (uint8_t(data[18]) << 8 | uint8_t(data[19]))
                                       : face.unitsPerEm(); // CFF-only data has no head
    hb_blob_destroy(head);
    return upem;
}

// The outline as FreeType takes it, in 26.6 pixels at the size, y upwards.
struct OutlineBuilder
{
    double scale = 1;
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    bool tooLarge = false;

    void add(float x, float y, char tag)
    {
        // At 1000 units per em the scale is 0.05, so x = 500 becomes 25 pixels, or 1600 in 26.6.
        const double px = x * scale * 64, py = y * scale * 64;
        // Coordinates beyond a few thousand pixels come only from damaged outlines.
        if (std::fabs(px) > 1e7 || std::fabs(py) > 1e7 || points.size() >= 0x7FFF) {
            // The point is dropped and the flag stays set, so that inkOfGlyph discards the whole
            // glyph. The limit on points keeps their indexes within the short that contours holds.
            tooLarge = true;
            return;
        }
        points.push_back({FT_Pos(std::lround(px)), FT_Pos(std::lround(py))});
        tags.push_back(tag);
    }
    void close()
    {
        // Runs before each new contour, at each close and once at the end, so the same end can
        // come twice. The comparison with the last recorded index keeps out empty contours.
        if (!points.empty() && (contours.empty() || contours.back() != short(points.size() - 1)))
            contours.push_back(short(points.size() - 1));
    }
};

hb_draw_funcs_t *outlineFunctions()
{
    // Built once, on first use, and never freed. Being immutable, it can be shared by threads.
    static hb_draw_funcs_t *funcs = [] {
        hb_draw_funcs_t *f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            f, [](hb_draw_funcs_t *, void *data, hb_draw_state_t *, float x, float y, void *) {
                auto *b = static_cast<OutlineBuilder *>(data);
                // Has to come before the new point is added, while the last point is still the
                // previous contour's.
                b->close();
                b->add(x, y, FT_CURVE_TAG_ON);
            }, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            f, [](hb_draw_funcs_t *, void *data, hb_draw_state_t *, float x, float y, void *) {
                static_cast<OutlineBuilder *>(data)->add(x, y, FT_CURVE_TAG_ON);
            }, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            f, [](hb_draw_funcs_t *, void *data, hb_draw_state_t *, float cx, float cy, float x,
                  float y, void *) {
                auto *b = static_cast<OutlineBuilder *>(data);
                // Control points go in before the end point, because FreeType recognizes a curve
                // by the tags between two on-curve points.
                b->add(cx, cy, FT_CURVE_TAG_CONIC);
                b->add(x, y, FT_CURVE_TAG_ON);
            }, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            f, [](hb_draw_funcs_t *, void *data, hb_draw_state_t *, float c1x, float c1y,
                  float c2x, float c2y, float x, float y, void *) {
                auto *b = static_cast<OutlineBuilder *>(data);
                b->add(c1x, c1y, FT_CURVE_TAG_CUBIC);
                b->add(c2x, c2y, FT_CURVE_TAG_CUBIC);
                b->add(x, y, FT_CURVE_TAG_ON);
            }, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            f, [](hb_draw_funcs_t *, void *data, hb_draw_state_t *, void *) {
                static_cast<OutlineBuilder *>(data)->close();
            }, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

// FreeType's rasterizer, one per thread.
FT_Library freeTypeLibrary()
{
    struct Library
    {
        // Stays null if FreeType can't start, and inkOfGlyph then answers 0.
        FT_Library library = nullptr;
        Library() { FT_Init_FreeType(&library); }
        ~Library() { FT_Done_FreeType(library); }
    };
    thread_local Library library;
    return library.library;
}

QString relativeText(double value, double base, bool available)
{
    // A base of 0 occurs for a text without ink, such as spaces. Otherwise 60 against 50 gives
    // (1.2 - 1) * 100 = 20, and the base against itself gives 0.
    if (!available || base == 0 || !std::isfinite(value / base))
        return QStringLiteral("\u2014");
    return CharacterCoverageFontInfo::_percentageStringFromPercentage((value / base - 1.0)
                                                                      * 100.0);
}

} // namespace

// Sorts digits first, then letters, then the other characters up to 96, then the rest by code. The
// sort needs a strict order, so a changed branch must keep its mirrored case in step: swapping a
// and b may never give true twice.
bool AlphabeticalComparer::operator()(char32_t a, char32_t b) const
{
    if (isDigit(a))
        return isDigit(b) ? a < b : true;
    if (isDigit(b))
        return false;
    if (isLetter(a) && isLetter(b)) {
        auto key = [](char32_t x) {
            // a is 97, A becomes 97.5 and b is 98, which gives a, A, b, B.
            return isUpper(x) ? double(x - U'A' + U'a') + 0.5 : double(x);
        };
        return key(a) < key(b);
    }
    // If b is a letter here, a is none, so an exclamation mark doesn't come before A although its
    // code is smaller.
    if (a <= 96 && isLetter(b))
        return false;
    // The letters end at 122, so plain code order already puts them before any other character
    // from 97 up.
    if (b >= 97)
        return a < b;
    return isLetter(a) || a < b;
}

CoverageInput::CoverageInput(const QString &text)
{
    // UTF-32 joins surrogate pairs, so a character beyond U+FFFF counts as one. Spaces and line
    // breaks count like any other.
    for (const char32_t c : text.toStdU32String())
        ++occurrences[c];
}

std::vector<char32_t> CoverageInput::distinctInDisplayOrder() const
{
    std::vector<char32_t> characters;
    characters.reserve(occurrences.size());
    for (const auto &[c, count] : occurrences)
        characters.push_back(c);
    std::stable_sort(characters.begin(), characters.end(), AlphabeticalComparer());
    return characters;
}

CoverageScanFace CoverageScanFace::forFont(const std::shared_ptr<Font> &font)
{
    CoverageScanFace face;
    face.key = TextEngine::keyForFont(*font);
    face.name = font->fullName();
    // The weak pointer keeps a waiting scan from holding the font alive. If the font is gone when
    // its turn comes, the loader answers null and the scan leaves the face out.
    face.loader = [weak = std::weak_ptr<Font>(font)]() -> TextEngine::FacePtr {
        const std::shared_ptr<Font> strong = weak.lock();
        return strong ? TextEngine::FaceCache::shared().faceForFont(strong) : nullptr;
    };
    return face;
}

QString CoverageEntry::inkUsageTextRelativeTo(const CoverageEntry &base) const
{
    return relativeText(inkUsage, base.inkUsage,
                        hasMetrics && base.hasMetrics && coversInput && base.coversInput);
}

QString CoverageEntry::advanceTextRelativeTo(const CoverageEntry &base) const
{
    return relativeText(advance, base.advance,
                        hasMetrics && base.hasMetrics && coversInput && base.coversInput);
}

void CoverageTable::setResult(CoverageScanResult result)
{
    m_result = std::move(result);
    // The bases are face keys, not rows, so they survive a result in another order. The new result
    // must be in place first, since coveringBase searches it.
    m_inkBase = coveringBase(m_inkBase);
    m_advanceBase = coveringBase(m_advanceBase);
}

void CoverageTable::clear()
{
    // The bases are left alone, so that the next result can take them up again.
    m_result.validFonts.clear();
    m_result.input.clear();
    m_result.numberOfUniqueCharacters = 0;
    m_result.cancelled = false;
}

std::optional<TextEngine::FaceKey>
CoverageTable::coveringBase(const std::optional<TextEngine::FaceKey> &key) const
{
    // An unset key gives -1 and so falls through to the first entry that covers the input.
    const int row = rowOf(key);
    if (row >= 0 && m_result.validFonts[size_t(row)].coversInput)
        return key;
    for (const CoverageEntry &entry : m_result.validFonts) {
        if (entry.coversInput)
            return entry.key;
    }
    // Nothing covers this input: the old base comes back when a later input is covered again.
    return key;
}

int CoverageTable::rowOf(const std::optional<TextEngine::FaceKey> &key) const
{
    if (!key)
        return -1;
    for (size_t row = 0; row < m_result.validFonts.size(); ++row) {
        if (m_result.validFonts[row].key == *key)
            return int(row);
    }
    return -1;
}

bool CoverageTable::setInkBase(int row)
{
    // A face that lacks part of the text has no sum to compare with, so the old base stays.
    if (row < 0 || row >= rowCount() || !m_result.validFonts[size_t(row)].coversInput)
        return false;
    m_inkBase = m_result.validFonts[size_t(row)].key;
    return true;
}

bool CoverageTable::setAdvanceBase(int row)
{
    if (row < 0 || row >= rowCount() || !m_result.validFonts[size_t(row)].coversInput)
        return false;
    m_advanceBase = m_result.validFonts[size_t(row)].key;
    return true;
}

QString CoverageTable::inkText(int row) const
{
    const int base = inkBase();
    if (row < 0 || row >= rowCount() || base < 0)
        return QStringLiteral("\u2014");
    return m_result.validFonts[size_t(row)].inkUsageTextRelativeTo(m_result.validFonts[size_t(base)]);
}

QString CoverageTable::advanceText(int row) const
{
    const int base = advanceBase();
    if (row < 0 || row >= rowCount() || base < 0)
        return QStringLiteral("\u2014");
    return m_result.validFonts[size_t(row)].advanceTextRelativeTo(m_result.validFonts[size_t(base)]);
}

const std::shared_ptr<CoverageCache> &CoverageCache::shared()
{
    static const std::shared_ptr<CoverageCache> cache = std::make_shared<CoverageCache>();
    return cache;
}

std::shared_ptr<CharacterCoverageFontInfo> CoverageCache::recordFor(const TextEngine::FaceKey &key)
{
    std::lock_guard guard(m_lock);
    // A new key first creates a null entry, which is filled under the same lock. The caller gets a
    // shared pointer, so the record outlives a later remove.
    std::shared_ptr<CharacterCoverageFontInfo> &record = m_records[key];
    if (!record)
        record = std::make_shared<CharacterCoverageFontInfo>(std::weak_ptr<Font>());
    return record;
}

void CoverageCache::remove(const TextEngine::FaceKey &key)
{
    std::lock_guard guard(m_lock);
    m_records.erase(key);
}

double CoverageMeasure::inkOfGlyph(const TextEngine::Face &face, uint32_t glyph)
{
    OutlineBuilder builder;
    builder.scale = kMeasureSize / face.unitsPerEm();
    hb_font_get_glyph_shape(face.hbFont(), glyph, outlineFunctions(), &builder);
    // Records the end of the last contour in case no close call came for it.
    builder.close();
    FT_Library library = freeTypeLibrary();
    if (builder.tooLarge || builder.contours.empty() || !library)
        return 0;
    FT_Outline outline{};
    // The outline borrows the builder's arrays, so the builder must live until the bitmap is
    // drawn.
    outline.n_points = short(builder.points.size());
    outline.n_contours = short(builder.contours.size());
    outline.points = builder.points.data();
    outline.tags = builder.tags.data();
    outline.contours = builder.contours.data();
    outline.flags = FT_OUTLINE_NONE;
    FT_BBox box{};
    if (FT_Outline_Get_BBox(&outline, &box) || box.xMax <= box.xMin || box.yMax <= box.yMin)
        return 0;
    // A bitmap the size of the rounded-up box; the box's corner at its origin.
    const unsigned width = unsigned(std::ceil((box.xMax - box.xMin) / 64.0));
    const unsigned rows = unsigned(std::ceil((box.yMax - box.yMin) / 64.0));
    // 3200 pixels a side, or 64 ems, which bounds the buffer at about 10 million bytes.
    constexpr unsigned kLargest = unsigned(kMeasureSize) * 64;
    if (width > kLargest || rows > kLargest)
        return 0;
    FT_Outline_Translate(&outline, -box.xMin, -box.yMin);
    // Has to start at zero, because pixels that the outline doesn't touch aren't written.
    std::vector<unsigned char> pixels(size_t(width) * rows, 0);
    FT_Bitmap bitmap{};
    bitmap.width = width;
    bitmap.rows = rows;
    bitmap.pitch = int(width);
    bitmap.buffer = pixels.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    if (FT_Outline_Get_Bitmap(library, &outline, &bitmap))
        return 0;
    // A gray value is the covered share of a pixel, so the sum is an area: a solid square of 10 by
    // 10 pixels gives 100 * 255 / 255 = 100.
    uint64_t sum = 0;
    for (const unsigned char value : pixels)
        sum += value;
    return double(sum) / 255.0;
}

CoverageEntry CoverageMeasure::measureFace(const TextEngine::Face &face,
                                           CharacterCoverageFontInfo &record,
                                           const CoverageInput &input)
{
    CoverageEntry entry;
    std::map<uint32_t, uint16_t> &characters = record.characterToGlypMap();
    // Starts at the number of distinct characters and loses one for each without glyph: for aab
    // with b missing it goes from 2 to 1.
    uint64_t covered = input.distinctCount();
    for (const auto &[c, count] : input.occurrences) {
        auto found = characters.find(c);
        if (found == characters.end()) {
            const uint32_t glyph = face.glyphForCharacter(c);
            // An id beyond 16 bits doesn't fit the map and is stored as 0, which counts as
            // missing. Misses are cached too.
            found = characters.emplace(c, uint16_t(glyph <= 0xFFFF ? glyph : 0)).first;
        }
        if (found->second == 0)
            --covered;
    }
    record.setCoveredCharactersCount(covered);
    entry.coveredCharactersCount = covered;
    // An empty text counts as covered; its sums are 0, for which relativeText gives a dash.
    entry.coversInput = covered == input.distinctCount();
    entry.hasMetrics = storedUnitsPerEm(face) != 0;
    if (entry.coversInput && entry.hasMetrics) {
        // Only the input's characters count; the map also holds earlier inputs'.
        double ink = 0, advance = 0;
        std::map<uint16_t, double> &inks = record.inkUsageForGlypMap();
        std::map<uint16_t, double> &advances = record.advanceForGlypMap();
        for (const auto &[c, count] : input.occurrences) {
            const uint16_t glyph = characters[c];
            auto inkOf = inks.find(glyph);
            // Rasterizing is the costly part, so it is done once per glyph and record; characters
            // that share a glyph share the value.
            if (inkOf == inks.end())
                inkOf = inks.emplace(glyph, inkOfGlyph(face, glyph)).first;
            auto advanceOf = advances.find(glyph);
            if (advanceOf == advances.end())
                advanceOf = advances.emplace(glyph, face.advanceOfGlyph(glyph, kMeasureSize)).first;
            // Weighted by occurrences: aab adds the ink of a twice and that of b once.
            ink += double(count) * inkOf->second;
            advance += double(count) * advanceOf->second;
        }
        record.setCurrentInkUsage(ink);
        record.setCurrentAdvance(advance);
    }
    // If the sums were skipped, these are the record's values from before, so they mean something
    // only when coversInput and hasMetrics are both set.
    entry.inkUsage = record.currentInkUsage();
    entry.advance = record.currentAdvance();
    return entry;
}

CoverageScanner::CoverageScanner(std::shared_ptr<CoverageCache> cache, QObject *parent)
    : QObject(parent), m_cache(std::move(cache))
{
}

CoverageScanner::~CoverageScanner()
{
    // Set before the wait, so that the worker stops after the face in hand. The wait is needed
    // because the worker uses this object; Qt drops the calls still queued for it.
    m_cancelScan = true;
    waitForWorker();
}

void CoverageScanner::waitForWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

bool CoverageScanner::start(std::vector<CoverageScanFace> faces, const QString &text)
{
    // The flag is cleared by the queued call that delivers the result, not by the worker, so no
    // new scan starts before that.
    if (m_scanIsRunning)
        return false;
    waitForWorker(); // the last worker has handed over its result already
    // Reset after the join, or the previous worker could miss its cancellation.
    m_cancelScan = false;
    m_scanIsRunning = true;
    if (!Threads::start(m_worker, [this, faces = std::move(faces), text]() mutable {
            scan(std::move(faces), text);
        })) {
        // No worker exists to clear the flag, and left set it would block every later start.
        m_scanIsRunning = false;
        Prompt::alertCannotStartWork(localizedString("The characters could not be checked."));
        return false;
    }
    return true;
}

void CoverageScanner::startOrStop(std::vector<CoverageScanFace> faces, const QString &text)
{
    if (m_scanIsRunning)
        cancel();
    else
        start(std::move(faces), text);
}

void CoverageScanner::scan(std::vector<CoverageScanFace> faces, QString text)
{
    const CoverageInput input(text);
    CoverageScanResult result;
    result.input = text;
    result.numberOfUniqueCharacters = input.distinctCount();
    const int total = int(faces.size());
    // This runs on the worker, so signals go through queued calls, which arrive in the order
    // posted, with finished last. They capture copies, because the worker carries on meanwhile.
    QMetaObject::invokeMethod(this, [this, total] { emit progressMaximumChanged(total); },
                              Qt::QueuedConnection);
    int done = 0;
    for (const CoverageScanFace &scanFace : faces) {
        // Looked at between faces, so a face in progress is completed. The entries measured so far
        // are still delivered, marked as cancelled.
        if (m_cancelScan) {
            result.cancelled = true;
            break;
        }
        // A face that cannot be loaded (its file gone) gets no entry.
        if (const TextEngine::FacePtr face = scanFace.loader ? scanFace.loader() : nullptr) {
            const std::shared_ptr<CharacterCoverageFontInfo> record =
                m_cache->recordFor(scanFace.key);
            CoverageEntry entry = CoverageMeasure::measureFace(*face, *record, input);
            entry.key = scanFace.key;
            entry.name = scanFace.name.isEmpty() ? face->fullName() : scanFace.name;
            result.validFonts.push_back(std::move(entry));
        }
        // Counts the faces that couldn't be loaded as well, so that an uncancelled scan reaches
        // the maximum.
        ++done;
        QMetaObject::invokeMethod(this, [this, done] { emit progressIncremented(done); },
                                  Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(
        this,
        [this, result = std::move(result)] {
            // Cleared before the signal, so that a slot connected to finished can start the next
            // scan.
            m_scanIsRunning = false;
            emit finished(result);
        },
        Qt::QueuedConnection);
}

CharacterCodeInput readCharacterCode(const QString &text, bool hexadecimal)
{
    CharacterCodeInput input;
    const auto isHexLetter = [](QChar c) {
        return (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // For U+00e9 entered as decimal, the e switches the whole text to hexadecimal, U and + are
    // dropped, and 00e9 gives 0xE9, or 233.
    if (!hexadecimal && std::any_of(text.cbegin(), text.cend(), isHexLetter)) {
        input.switchedToHexadecimal = true;
        hexadecimal = true;
    }
    for (const QChar c : text)
        if ((c >= u'0' && c <= u'9') || (hexadecimal && isHexLetter(c)))
            input.cleaned.append(c);
    // Eight hexadecimal or ten decimal digits hold every 32-bit value; more is no character.
    bool ok = false;
    const qulonglong code = input.cleaned.size() <= (hexadecimal ? 8 : 10)
                                ? input.cleaned.toULongLong(&ok, hexadecimal ? 16 : 10)
                                : 0;
    // Surrogates are no characters on their own, and without any digits ok stays false. A refused
    // input leaves code unset but still returns the cleaned text.
    if (ok && code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
        input.code = char32_t(code);
    return input;
}

std::optional<char32_t> parseCharacterCode(const QString &text, bool hexadecimal)
{
    // The switch to hexadecimal happens here too, though the caller isn't told: 12f read as
    // decimal gives 0x12F, or 303.
    return readCharacterCode(text, hexadecimal).code;
}
