// The searched texts of the library list: every row's text folded once into one buffer, which
// a search reads without a string per row.
#include "browser/librarycontroller.h"
#include "browser/librarycontroller_limits.h"

#include "additions/deferredrelease.h"
#include "additions/parallelparts.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "additions/userdefaults.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Appends the text case-folded as QString::toCaseFolded() folds it (simple folding per code
// point, which keeps the length), without a string of its own per text. Names are mostly
// ASCII: runs of it are folded eight units at a time.
template <typename Units>
void appendFolded(Units &units, QStringView text)
{
    const size_t n = size_t(text.size());
    char16_t *out = units.grow(n);
    const char16_t *data = reinterpret_cast<const char16_t *>(text.data());
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(short(0xff80));
    const __m128i beforeA = _mm_set1_epi16(short(u'A' - 1));
    const __m128i afterZ = _mm_set1_epi16(short(u'Z' + 1));
    const __m128i caseBit = _mm_set1_epi16(0x20);
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(chunk, nonAscii), _mm_setzero_si128())) != 0xffff)
            break;
        // ASCII only, so the signed comparisons hold.
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi16(chunk, beforeA), _mm_cmplt_epi16(chunk, afterZ));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_add_epi16(chunk, _mm_and_si128(upper, caseBit)));
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = data[i];
        if (c < 0x80) {
            out[i] = char16_t(c + (char16_t(c - u'A') < 26 ? 32 : 0));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(data[i + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, data[i + 1]));
            out[i] = QChar::highSurrogate(folded);
            out[i + 1] = QChar::lowSurrogate(folded);
            ++i;
        } else {
            out[i] = QChar::toCaseFolded(c);
        }
    }
}

// The searched text of a container or a face. The full name, the usual mode, is read where
// it is stored; the other properties are made by the objects.
class SearchedText
{
public:
    explicit SearchedText(const QString &selector)
        : m_selector(selector), m_fullName(selector == QLatin1String("fullName"))
    {
    }

    // Whether the texts are the objects' own, which stay put while they are read.
    bool isStored() const { return m_fullName; }

    QStringView of(const FontContainer &container)
    {
        if (m_fullName)
            return container.title();
        m_made = container.sortableValueForColumnIdentifier(m_selector);
        return m_made;
    }

    QStringView of(const Font &face)
    {
        if (m_fullName)
            return face.fullName();
        m_made = face.sortableValueForColumnIdentifier(m_selector);
        return m_made;
    }

private:
    const QString &m_selector;
    const bool m_fullName;
    QString m_made;
};

} // namespace

// What a worker needs to fold the texts of a source's containers: its own reference to the
// list (the rows may change meanwhile), and the texts it makes, taken by the first search.
struct LibraryController::PendingSearchTexts {
    FontContainerList containers;
    QString selector;
    SearchTexts texts;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;

    void wait()
    {
        std::unique_lock hold(lock);
        finished.wait(hold, [this] { return done; });
    }
};

void LibraryController::foldSearchTexts(SearchTexts &texts, const FontContainerList &containers,
                                        const QString &selector)
{
    texts.selector = selector;
    texts.units.clear();
    texts.offsets.clear();
    texts.first.clear();
    size_t count = size_t(containers.size());
    for (const FontContainerPtr &container : containers)
        count += size_t(container->fonts().size());
    texts.offsets.reserve(count + 1);
    texts.first.reserve(size_t(containers.size()) + 1);
    texts.units.reserve(count * 32);
    const auto fold = [&texts](QStringView text) {
        texts.offsets.push_back(quint32(texts.units.size()));
        appendFolded(texts.units, text);
    };
    SearchedText searched(selector);
    if (!searched.isStored()) {
        for (const FontContainerPtr &container : containers) {
            texts.first.push_back(qsizetype(texts.offsets.size()));
            fold(searched.of(*container));
            for (const FontPtr &face : container->fonts())
                fold(searched.of(*face));
        }
    } else {
        // The stored texts lie all over the heap: each is asked for a few texts before it
        // is folded, so that their loads overlap instead of waiting one after the other.
        constexpr size_t kAhead = 32;
        std::array<QStringView, kAhead> ahead;
        size_t queued = 0;
        const auto queue = [&](QStringView text) {
            __builtin_prefetch(text.data());
            QStringView &slot = ahead[queued % kAhead];
            if (queued >= kAhead)
                fold(slot);
            slot = text;
            ++queued;
        };
        // So are the faces a few containers on, whose names are read next, before them the
        // lists that hold those faces, and before those the containers themselves: each
        // step reads only what an earlier one asked for.
        constexpr qsizetype kFacesAhead = 8;
        for (qsizetype position = 0; position < containers.size(); ++position) {
            if (position + 4 * kFacesAhead < containers.size()) {
                const FontContainer *later = containers.at(position + 4 * kFacesAhead).get();
                __builtin_prefetch(&later->fonts());
                __builtin_prefetch(&later->title());
            }
            if (position + 2 * kFacesAhead < containers.size())
                __builtin_prefetch(containers.at(position + 2 * kFacesAhead)->fonts().constData());
            if (position + kFacesAhead < containers.size())
                for (const FontPtr &face : containers.at(position + kFacesAhead)->fonts())
                    __builtin_prefetch(&face->fullName());
            const FontContainer &container = *containers.at(position);
            texts.first.push_back(qsizetype(queued));
            // A file of one face is mostly titled by that face's name: its own text is left
            // empty, as the face's text matches whatever it would.
            const QStringView own = searched.of(container);
            const FontList &faces = container.fonts();
            queue(!faces.isEmpty() && own == QStringView(faces.constFirst()->fullName()) ? QStringView() : own);
            for (const FontPtr &face : container.fonts())
                queue(searched.of(*face));
        }
        for (size_t number = queued > kAhead ? queued - kAhead : 0; number < queued; ++number)
            fold(ahead[number % kAhead]);
    }
    texts.first.push_back(qsizetype(texts.offsets.size()));
    texts.offsets.push_back(quint32(texts.units.size()));
    texts.valid = true;
}

bool LibraryController::pendingTextsAreCurrent() const
{
    return m_pendingTexts->selector == m_searchSelector && sameContainers(m_pendingTexts->containers, m_backup);
}

void LibraryController::prepareSearchTextsBeside()
{
    // Kept from these rows' last showing, folded or being folded.
    if (m_pendingTexts && pendingTextsAreCurrent())
        return;
    m_pendingTexts.reset();
    // Only the names the files gave, which stay as they are while a worker reads them, and
    // only where the first keystroke would wait for them.
    if (m_searchTexts.valid || m_searchSelector != QLatin1String("fullName") || Browser::isServerSource(m_sourceType)
        || m_backup.size() < kFamiliesNumberedBeside)
        return;
    auto pending = std::make_shared<PendingSearchTexts>();
    pending->containers = m_backup;
    pending->selector = m_searchSelector;
    // Sized here for the faces the rows show: a thread's first allocation would give it a
    // malloc arena of its own.
    const size_t texts = size_t(m_backup.size()) + size_t(m_numberOfFonts);
    pending->texts.offsets.reserve(texts + 1);
    pending->texts.first.reserve(size_t(m_backup.size()) + 1);
    auto work = [pending]() mutable {
        foldSearchTexts(pending->texts, pending->containers, pending->selector);
        {
            std::lock_guard hold(pending->lock);
            pending->done = true;
            pending->finished.notify_all();
        }
        // Its last holder may be this thread, when the rows changed meanwhile: it is let go on
        // the main thread, with the containers it holds.
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, [kept = std::move(pending)] {}, Qt::QueuedConnection);
    };
    if (!Threads::startDetached(std::move(work)))
        return; // the first search folds them itself
    m_pendingTexts = std::move(pending);
}

const LibraryController::SearchTexts &LibraryController::searchTexts()
{
    SearchTexts &texts = m_searchTexts;
    if (texts.valid && texts.selector == m_searchSelector)
        return texts;
    // Folded beside since the rows were given: waited for, never longer than folding here.
    if (const std::shared_ptr<PendingSearchTexts> pending = std::exchange(m_pendingTexts, {});
        pending && pending->selector == m_searchSelector) {
        pending->wait();
        texts = std::move(pending->texts);
        return texts;
    }
    foldSearchTexts(texts, m_backup, m_searchSelector);
    // Positions of the last matches stay valid: the texts are of the same rows.
    return texts;
}

void LibraryController::removeFromSearchTexts(const std::vector<bool> &removed)
{
    std::vector<qsizetype> newPosition(removed.size(), -1);
    qsizetype kept = 0;
    for (size_t i = 0; i < removed.size(); ++i)
        if (!removed[i])
            newPosition[i] = kept++;
    std::vector<qsizetype> matches;
    matches.reserve(m_lastMatches.size());
    for (const qsizetype position : m_lastMatches)
        if (newPosition[size_t(position)] >= 0)
            matches.push_back(newPosition[size_t(position)]);
    m_lastMatches = std::move(matches);

    // The family numbers of the containers that stay; the numbering itself stays.
    FaceFamilies &families = m_faceFamilies;
    if (families.valid) {
        std::vector<quint32> numbers;
        std::vector<quint32> first;
        numbers.reserve(families.numbers.size());
        first.reserve(size_t(kept) + 1);
        for (size_t i = 0; i < removed.size(); ++i) {
            if (removed[i])
                continue;
            first.push_back(quint32(numbers.size()));
            numbers.insert(numbers.end(), families.numbers.begin() + families.first[i],
                           families.numbers.begin() + families.first[i + 1]);
        }
        first.push_back(quint32(numbers.size()));
        families.numbers = std::move(numbers);
        families.first = std::move(first);
    }

    SearchTexts &texts = m_searchTexts;
    if (!texts.valid)
        return;
    SearchTexts compacted;
    compacted.valid = true;
    compacted.selector = texts.selector;
    compacted.units.reserve(texts.units.size());
    compacted.offsets.reserve(texts.offsets.size());
    compacted.first.reserve(size_t(kept) + 1);
    for (size_t i = 0; i < removed.size(); ++i) {
        if (removed[i])
            continue;
        compacted.first.push_back(qsizetype(compacted.offsets.size()));
        for (qsizetype number = texts.first[i]; number < texts.first[i + 1]; ++number) {
            compacted.offsets.push_back(quint32(compacted.units.size()));
            const QStringView text = texts.text(number);
            compacted.units.append(reinterpret_cast<const char16_t *>(text.data()), size_t(text.size()));
        }
    }
    compacted.first.push_back(qsizetype(compacted.offsets.size()));
    compacted.offsets.push_back(quint32(compacted.units.size()));
    texts = std::move(compacted);
}

// --- The searched column ---

QString LibraryController::searchSelectorForTag(int tag)
{
    static const char *const selectors[] = {
        "fullName", "psName",    "family",  "uniqueName", "path",      "description_", "designer",
        "manufacturer", "trademark", "comment", "copyright", "vendorName", "_allClassificationDescription"};
    return QString::fromLatin1(tag >= 1 && tag <= 12 ? selectors[tag] : selectors[0]);
}

void LibraryController::changeSearchMode(int tag)
{
    UserDefaults::standardUserDefaults().setInteger(tag, QStringLiteral("SearchMenuSelectedTag"));
    m_searchSelector = searchSelectorForTag(tag);
    if (!m_searchText.isEmpty()) {
        m_searchingText = true;
        search();
        m_searchingText = false;
    }
}
