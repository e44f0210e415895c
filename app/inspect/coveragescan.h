#pragma once

#include "print/textengine.h"

#include <QObject>
#include <QString>

#include <optional>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class CharacterCoverageFontInfo;
class Font;

// The order of the distinct-characters display: digits, then letters as a A b B … z Z, then
// every other character by its code. Compares full code points, so that characters that
// share their low 16 bits stay apart.
struct AlphabeticalComparer
{
    bool operator()(char32_t a, char32_t b) const;
};

// The characters of an input text: how often each occurs and the distinct ones.
struct CoverageInput
{
    explicit CoverageInput(const QString &text);
    std::map<char32_t, uint64_t> occurrences; // ascending code points
    size_t distinctCount() const { return occurrences.size(); }
    std::vector<char32_t> distinctInDisplayOrder() const;
};

// One face to measure: the key its records are cached by, and how to load it (called on the
// worker).
struct CoverageScanFace
{
    TextEngine::FaceKey key;
    QString name;
    std::function<TextEngine::FacePtr()> loader;

    static CoverageScanFace forFont(const std::shared_ptr<Font> &font);
};

// What a scan found for one face; a copy, so the window reads it without touching the
// caches the worker fills.
struct CoverageEntry
{
    TextEngine::FaceKey key;
    QString name;
    uint64_t coveredCharactersCount = 0;
    bool coversInput = false;
    // False for a face whose units per em are 0: ink and advance cannot be had.
    bool hasMetrics = true;
    double inkUsage = 0;  // of the last input the face covered, at 50 points
    double advance = 0;

    // Signed percentages against a base entry; "—" when either has no value to compare.
    QString inkUsageTextRelativeTo(const CoverageEntry &base) const;
    QString advanceTextRelativeTo(const CoverageEntry &base) const;
};

struct CoverageScanResult
{
    std::vector<CoverageEntry> validFonts;
    QString input; // the text scanned
    uint64_t numberOfUniqueCharacters = 0;
    bool cancelled = false;
};

// The rows of one scan with the base entry of the ink and of the advance column. A base must
// cover the scanned input: the values of a face that does not are left from an older text.
// Bases are kept by face, so they survive rescans and faces added to the table.
class CoverageTable
{
public:
    // Keeps each base that still covers the input, else takes the first covering entry.
    void setResult(CoverageScanResult result);
    // The input changed: no row is valid until the next scan.
    void clear();
    const CoverageScanResult &result() const { return m_result; }
    int rowCount() const { return int(m_result.validFonts.size()); }
    // False, leaving the base as it is, for a row that does not cover the input.
    bool setInkBase(int row);
    bool setAdvanceBase(int row);
    // Rows of the bases; -1 for none.
    int inkBase() const { return rowOf(m_inkBase); }
    int advanceBase() const { return rowOf(m_advanceBase); }
    // "—" where the row or its column's base does not cover the input.
    QString inkText(int row) const;
    QString advanceText(int row) const;

private:
    int rowOf(const std::optional<TextEngine::FaceKey> &key) const;
    std::optional<TextEngine::FaceKey> coveringBase(const std::optional<TextEngine::FaceKey> &key) const;

    CoverageScanResult m_result;
    std::optional<TextEngine::FaceKey> m_inkBase;
    std::optional<TextEngine::FaceKey> m_advanceBase;
};

// Per face (by container id and face index): the characters looked up, the ink and advance
// of the glyphs measured so far. Persists from one scan to the next.
class CoverageCache
{
public:
    static const std::shared_ptr<CoverageCache> &shared();
    std::shared_ptr<CharacterCoverageFontInfo> recordFor(const TextEngine::FaceKey &key);
    void remove(const TextEngine::FaceKey &key);

private:
    std::mutex m_lock;
    std::unordered_map<TextEngine::FaceKey, std::shared_ptr<CharacterCoverageFontInfo>> m_records;
};

namespace CoverageMeasure {
// The ink of one glyph at 50 points: the coverage of its filled outline in a grey bitmap the
// size of its rounded-up bounding box, each pixel counted by its grey value. 0 for a blank.
double inkOfGlyph(const TextEngine::Face &face, uint32_t glyph);
// Measures one face into its record with the caches; the entry for the scan's result.
CoverageEntry measureFace(const TextEngine::Face &face, CharacterCoverageFontInfo &record,
                          const CoverageInput &input);
} // namespace CoverageMeasure

// Runs one scan at a time on a worker thread; progress and the result arrive by queued
// signals on the scanner's thread.
class CoverageScanner : public QObject
{
    Q_OBJECT
public:
    explicit CoverageScanner(std::shared_ptr<CoverageCache> cache = CoverageCache::shared(),
                             QObject *parent = nullptr);
    ~CoverageScanner() override;

    // False while a scan runs.
    bool start(std::vector<CoverageScanFace> faces, const QString &text);
    // The running scan stops before its next face.
    void cancel() { m_cancelScan = true; }
    // Both at once, as the Update/Cancel button does.
    void startOrStop(std::vector<CoverageScanFace> faces, const QString &text);
    bool isRunning() const { return m_scanIsRunning; }
    // Waits for a running scan to end (shutting down, tests).
    void waitForWorker();

signals:
    void progressMaximumChanged(int maximum);
    void progressIncremented(int done);
    void finished(const CoverageScanResult &result);

private:
    void scan(std::vector<CoverageScanFace> faces, QString text);

    std::shared_ptr<CoverageCache> m_cache;
    std::atomic<bool> m_cancelScan{false};
    bool m_scanIsRunning = false;
    std::thread m_worker;
};

// A character code typed into the toolbox. Hexadecimal reads the hexadecimal digits and skips
// everything else ("U+00E9", "0x41"); decimal reads the decimal digits, and a text holding any
// of a to f is read as hexadecimal instead, for good. The code is nullopt for 0 and for
// anything that is not a Unicode scalar value.
struct CharacterCodeInput
{
    std::optional<char32_t> code;
    QString cleaned;                   // the text without the characters skipped
    bool switchedToHexadecimal = false; // decimal mode met a to f
};
CharacterCodeInput readCharacterCode(const QString &text, bool hexadecimal);
std::optional<char32_t> parseCharacterCode(const QString &text, bool hexadecimal);
