#include "documents/pdffonts.h"
#include "documents/pdfplaintext.h"

#include <QCoreApplication>

// Only the std::shared_ptr interface of qpdf.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace DocumentFonts {

namespace {

using namespace PlainText;

QString tr(const char *text)
{
    return QCoreApplication::translate("DocumentFonts", text);
}

constexpr qint64 kNanoseconds = 1'000'000'000;

qint64 &timeBudget()
{
    static qint64 nanoseconds = kMaxPdfSeconds * kNanoseconds;
    return nanoseconds;
}

// Set by tests: the budget is the whole time, whatever the document lists.
bool &budgetIsFixed()
{
    static bool fixed = false;
    return fixed;
}

// Why the reading of a document ended before its end.
enum class Limit {
    None,
    Cancelled,
    Time,
    Pages,
    Objects,
    ObjectSize,
    XrefStreamSize,
    ObjectStreamSize,
    OverlappingObjects,
    DecodedSize,
    Unmeasured,
};

QString limitMessage(Limit limit, qint64 allowedNanoseconds)
{
    switch (limit) {
    case Limit::None:
        break;
    case Limit::Cancelled:
        return tr("The scan was cancelled.");
    case Limit::Time:
        return tr("The PDF document takes more than %1 seconds to examine.")
            .arg(QString::number(double(allowedNanoseconds) / kNanoseconds, 'g', 3));
    case Limit::Pages:
        return tr("The PDF document has more than %1 pages.").arg(kMaxPdfPages);
    case Limit::Objects:
        return tr("The PDF document has more than %1 objects.").arg(kMaxPdfObjects);
    case Limit::ObjectSize:
        return tr("An object of the PDF document is larger than %1 MB.")
            .arg(kMaxPdfObjectBytes >> 20);
    case Limit::XrefStreamSize:
        return tr("The compressed cross-references of the PDF document unpack to more than %1 MB.")
            .arg(kMaxPdfXrefStreamBytes >> 20);
    case Limit::ObjectStreamSize:
        return tr("A compressed object stream of the PDF document unpacks to more than %1 MB.")
            .arg(kMaxPdfObjectStreamBytes >> 20);
    case Limit::OverlappingObjects:
        return tr("The objects of a compressed object stream of the PDF document lie inside one "
                  "another.");
    case Limit::DecodedSize:
        return tr("The compressed object streams of the PDF document unpack to more than %1 MB.")
            .arg(kMaxPdfDecodedBytes >> 20);
    case Limit::Unmeasured:
        return tr("The cross-references of the PDF document are compressed in a way that cannot be "
                  "measured.");
    }
    return {};
}

// What reading one document may take: processor time (which other programs on the machine
// blur less than the clock), and the user's patience. The first limit met is kept; from then on
// every read of the document fails, so that qpdf gives up wherever it is.
class Budget
{
public:
    explicit Budget(const std::atomic<bool> *stop)
        : m_stop(stop), m_allowed(timeBudget()), m_deadline(threadTime() + m_allowed)
    {
    }

    // Real documents that list many objects take longer: qpdf spends some tens of microseconds
    // on each, so each listed object adds to the time the reading may take.
    void allowFor(qint64 objects)
    {
        if (budgetIsFixed())
            return;
        const qint64 more = std::clamp<qint64>(objects, 0, kMaxPdfObjects) * kPdfObjectMicroseconds * 1000;
        m_allowed += more;
        m_deadline += more;
    }
    qint64 allowed() const { return m_allowed; }

    Limit limit() const { return m_limit; }
    void exceed(Limit limit)
    {
        if (m_limit == Limit::None)
            m_limit = limit;
    }
    // Whether the reading must end: a limit met, a cancel, the time spent.
    bool over()
    {
        if (m_limit == Limit::None) {
            if (m_stop && m_stop->load(std::memory_order_relaxed))
                m_limit = Limit::Cancelled;
            else if (threadTime() > m_deadline)
                m_limit = Limit::Time;
        }
        return m_limit != Limit::None;
    }

private:
    // The reading runs on one thread from start to end.
    static qint64 threadTime()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * kNanoseconds + now.tv_nsec;
    }

    const std::atomic<bool> *m_stop;
    qint64 m_allowed;
    qint64 m_deadline;
    Limit m_limit = Limit::None;
};

// Thrown by a read once the budget is spent. qpdf may take it for a damaged object and go on;
// every later read fails the same way, and the walk looks at the budget after each step.
class BudgetSpent : public std::runtime_error
{
public:
    BudgetSpent() : std::runtime_error("the document is too large to examine") {}
};

// The document as qpdf reads it, with the budget looked at as it goes. qpdf's parser takes the
// text in small pieces (stream data it reads in one piece), so the text read while one object
// is resolved is measured against the cap of one object. A damaged file that qpdf scans line
// by line to recover its objects is no object: each line starts the count again.
class ScanSource : public InputSource
{
public:
    ScanSource(qpdf_offset_t size, Budget &budget)
        : m_size(std::max<qpdf_offset_t>(size, 0)), m_budget(budget)
    {
    }

    qpdf_offset_t size() const { return m_size; }
    Budget &budget() { return m_budget; }

    // From here to endObject, what is read is the text of one object.
    void beginObject()
    {
        m_objectBytes = 0;
        m_inObject = true;
    }
    void endObject() { m_inObject = false; }

    std::string const &getName() const override { return m_name; }
    qpdf_offset_t tell() override { return m_offset; }
    void rewind() override { m_offset = 0; }
    void seek(qpdf_offset_t offset, int whence) override
    {
        const qpdf_offset_t base = whence == SEEK_END ? m_size : whence == SEEK_CUR ? m_offset : 0;
        if (base + offset < 0)
            throw std::runtime_error("seek before the start of the file");
        m_offset = base + offset;
    }
    void unreadCh(char) override
    {
        if (m_offset == 0)
            throw std::logic_error("unread at the start of the file");
        --m_offset;
    }
    size_t read(char *buffer, size_t length) override
    {
        spend(length);
        last_offset = m_offset;
        size_t done = 0;
        while (done < length) {
            qpdf_offset_t available = 0;
            const char *bytes = bytesAt(m_offset, &available);
            if (!bytes)
                break;
            const size_t n = std::min(length - done, size_t(available));
            std::memcpy(buffer + done, bytes, n);
            done += n;
            m_offset += qpdf_offset_t(n);
        }
        return done;
    }
    qpdf_offset_t findAndSkipNextEOL() override
    {
        spend(0);
        m_objectBytes = 0;
        qpdf_offset_t eol = -1;
        qpdf_offset_t available = 0;
        while (const char *bytes = bytesAt(m_offset, &available)) {
            for (qpdf_offset_t i = 0; i < available; ++i, ++m_offset) {
                const char c = bytes[i];
                if (c == '\r' || c == '\n') {
                    if (eol < 0)
                        eol = m_offset;
                } else if (eol >= 0) {
                    return eol;
                }
            }
        }
        return eol < 0 ? m_offset : eol;
    }

protected:
    // The bytes at offset and how many follow in one piece, or null past the end.
    virtual const char *bytesAt(qpdf_offset_t offset, qpdf_offset_t *available) = 0;

    qpdf_offset_t m_size;

private:
    // The larger reads of qpdf are stream data, which is measured as it is unpacked.
    static constexpr size_t kParserPiece = 4096;

    // The clock is looked at every few small reads, and before each piece of stream data: an
    // object stream is unpacked and parsed right after it is read, in one go.
    void spend(size_t length)
    {
        const bool look = (m_reads++ & 15) == 0 || length > kParserPiece;
        if (m_budget.limit() != Limit::None || (look && m_budget.over()))
            throw BudgetSpent();
        if (m_inObject && length <= kParserPiece) {
            m_objectBytes += qint64(length);
            if (m_objectBytes > kMaxPdfObjectBytes) {
                m_budget.exceed(Limit::ObjectSize);
                throw BudgetSpent();
            }
        }
    }

    Budget &m_budget;
    std::string m_name = "document";
    qpdf_offset_t m_offset = 0;
    quint32 m_reads = 0;
    qint64 m_objectBytes = 0;
    bool m_inObject = false;
};

// A document in memory.
class MemorySource : public ScanSource
{
public:
    MemorySource(QByteArrayView data, Budget &budget)
        : ScanSource(data.size(), budget), m_data(data)
    {
    }

protected:
    const char *bytesAt(qpdf_offset_t offset, qpdf_offset_t *available) override
    {
        if (offset < 0 || offset >= m_size)
            return nullptr;
        *available = m_size - offset;
        return m_data.data() + offset;
    }

private:
    QByteArrayView m_data;
};

// A PDF file read in blocks with pread: qpdf seeks before every small read (each entry of a
// cross-reference table, for one), which would cost a system call each through stdio. The
// blocks kept hold all of a document of up to 32 MB, which the walk visits in no order. A file
// cut short while it is read ends early where it ends, and says so.
class FileSource : public ScanSource
{
public:
    FileSource(int fd, qpdf_offset_t size, Budget &budget)
        : ScanSource(size, budget), m_fd(fd),
          m_blocks(size_t(std::clamp<qpdf_offset_t>(m_size / kBlockSize + 1, 1, kBlocksKept)))
    {
    }
    ~FileSource() override { ::close(m_fd); }

    bool shrunk() const { return m_shrunk; }

protected:
    const char *bytesAt(qpdf_offset_t offset, qpdf_offset_t *available) override
    {
        if (offset < 0 || offset >= m_size)
            return nullptr;
        const qpdf_offset_t start = offset - offset % kBlockSize;
        std::unique_ptr<Block> &slot = m_blocks[size_t(start / kBlockSize) % m_blocks.size()];
        if (!slot)
            slot = std::make_unique<Block>();
        Block &block = *slot;
        if (block.start != start) {
            const ssize_t n = ::pread(m_fd, block.bytes.data(), block.bytes.size(), start);
            block.start = start;
            block.length = n > 0 ? n : 0;
        }
        if (offset >= block.start + block.length) {
            m_size = block.start + block.length;
            m_shrunk = true;
            return nullptr;
        }
        *available = block.start + block.length - offset;
        return block.bytes.data() + (offset - block.start);
    }

private:
    static constexpr qpdf_offset_t kBlockSize = 64 * 1024;
    static constexpr qpdf_offset_t kBlocksKept = 512;
    struct Block
    {
        qpdf_offset_t start = -1;
        qpdf_offset_t length = 0;
        std::array<char, kBlockSize> bytes;
    };

    int m_fd;
    bool m_shrunk = false;
    std::vector<std::unique_ptr<Block>> m_blocks;
};

std::string readAt(InputSource &in, qpdf_offset_t offset, size_t length)
{
    std::string out(length, '\0');
    in.seek(offset, SEEK_SET);
    out.resize(in.read(out.data(), length));
    return out;
}

// The number that follows key in a dictionary's text, or -1.
qint64 numberAfter(const std::string &dictionary, const char *key)
{
    const size_t at = dictionary.find(key);
    if (at == std::string::npos)
        return -1;
    size_t i = at + std::strlen(key);
    while (i < dictionary.size() && std::isspace(uchar(dictionary[i])))
        ++i;
    qint64 value = -1;
    for (; i < dictionary.size() && std::isdigit(uchar(dictionary[i])) && value < (qint64(1) << 40); ++i)
        value = (value < 0 ? 0 : value * 10) + (dictionary[i] - '0');
    return value;
}

// Counts what a stream unpacks to and gives up past the cap, keeping nothing unless given where
// to. Every layer of its filters streams into the next, so the cap bounds all of them.
class CountingPipeline : public Pipeline
{
public:
    explicit CountingPipeline(qint64 cap, std::string *kept = nullptr)
        : Pipeline("count", nullptr), m_cap(cap), m_kept(kept)
    {
    }
    void write(unsigned char const *bytes, size_t length) override
    {
        m_count += qint64(length);
        if (m_count > m_cap) {
            m_exceeded = true;
            throw std::length_error("decoded stream over its cap");
        }
        if (m_kept)
            m_kept->append(reinterpret_cast<const char *>(bytes), length);
    }
    void finish() override {}
    qint64 count() const { return m_count; }
    bool exceeded() const { return m_exceeded; }

private:
    qint64 m_cap;
    std::string *m_kept;
    qint64 m_count = 0;
    bool m_exceeded = false;
};

// An object's identity, as the visited sets keep it.
quint64 key(QPDFObjGen objGen)
{
    return (quint64(quint32(objGen.getObj())) << 32) | quint32(objGen.getGen());
}

// The cross-reference sections from "startxref" along "/Prev" and "/XRefStm", measured before
// qpdf opens the document: it reads them all at once, each entry into memory and each stream
// unpacked whole, before anything of the document can be asked.
class CrossReferenceCheck
{
public:
    explicit CrossReferenceCheck(ScanSource &in) : m_in(in) {}

    // The objects the cross-references list, as far as they were counted.
    qint64 entries() const { return m_entries; }

    Limit run()
    {
        const qpdf_offset_t size = m_in.size();
        const qpdf_offset_t tailStart = std::max<qpdf_offset_t>(0, size - 4096);
        const std::string tail = readAt(m_in, tailStart, size_t(size - tailStart));
        const size_t keyword = tail.rfind("startxref");
        if (keyword == std::string::npos)
            return Limit::None; // recovered by qpdf, within the time of the budget
        std::vector<qint64> pending = {numberAfter(tail.substr(keyword), "startxref")};
        std::set<qint64> seen;
        while (!pending.empty() && seen.size() < 1000) {
            const qint64 offset = pending.back();
            pending.pop_back();
            if (offset < 0 || offset >= size || !seen.insert(offset).second)
                continue;
            const std::string head = readAt(m_in, offset, kHeadBytes);
            const Limit limit = head.compare(0, 4, "xref") == 0 ? table(offset, pending)
                                                                : stream(offset, head, pending);
            if (limit != Limit::None)
                return limit;
            if (m_entries > kMaxPdfObjects)
                return Limit::Objects;
        }
        return Limit::None;
    }

private:
    static constexpr size_t kHeadBytes = 64 * 1024;
    static constexpr qpdf_offset_t kEntryBytes = 20;

    static bool namesIndirectly(QPDFObjectHandle &value)
    {
        if (value.isIndirect())
            return true;
        if (value.isArray()) {
            for (int i = 0; i < value.getArrayNItems(); ++i) {
                if (value.getArrayItem(i).isIndirect())
                    return true;
            }
        }
        return false;
    }

    static bool isEntry(const std::string &text)
    {
        if (text.size() < 18)
            return false;
        for (size_t i = 0; i < 17; ++i) {
            if (i == 10 || i == 16 ? text[i] != ' ' : !std::isdigit(uchar(text[i])))
                return false;
        }
        return text[17] == 'n' || text[17] == 'f';
    }

    // A classic table: the counts of its subsections are added up, their entries passed over.
    // Only a table laid out as it should be is counted; qpdf reads, or recovers, any other its
    // own way.
    Limit table(qpdf_offset_t offset, std::vector<qint64> &pending)
    {
        qpdf_offset_t at = offset + 4;
        qint64 entries = 0;
        for (int subsections = 0; subsections < 100'000; ++subsections) {
            const std::string text = readAt(m_in, at, 256);
            size_t i = 0;
            while (i < text.size() && std::isspace(uchar(text[i])))
                ++i;
            if (text.compare(i, 7, "trailer") == 0) {
                const std::string trailer = readAt(m_in, at + qpdf_offset_t(i), 4096);
                pending.push_back(numberAfter(trailer, "/Prev"));
                pending.push_back(numberAfter(trailer, "/XRefStm"));
                m_entries += entries;
                return Limit::None;
            }
            const qint64 first = numberAfter(text.substr(i), "");
            const size_t space = text.find_first_of(" \t", i);
            const qint64 count = space == std::string::npos ? -1
                                                            : numberAfter(text.substr(space), "");
            const size_t eol = text.find_first_of("\r\n", space == std::string::npos ? i : space);
            if (first < 0 || count < 0 || eol == std::string::npos)
                return Limit::None;
            size_t entry = eol;
            while (entry < text.size() && (text[entry] == '\r' || text[entry] == '\n'))
                ++entry;
            if (count > 0 && !isEntry(text.substr(entry)))
                return Limit::None;
            at += qpdf_offset_t(entry) + count * kEntryBytes;
            if (at > m_in.size())
                return Limit::None;
            entries += count;
        }
        return Limit::None;
    }

    // A cross-reference stream: its rows unpacked through all its filters, bounded, and the
    // entries its dictionary declares.
    Limit stream(qpdf_offset_t offset, const std::string &head, std::vector<qint64> &pending)
    {
        const size_t objAt = head.find("obj");
        const size_t open = head.find("<<", objAt == std::string::npos ? 0 : objAt);
        const size_t streamAt = head.find("stream", open == std::string::npos ? 0 : open);
        if (objAt == std::string::npos || open == std::string::npos
            || streamAt == std::string::npos)
            return Limit::None;
        const size_t close = head.rfind(">>", streamAt);
        if (close == std::string::npos || close < open)
            return Limit::None;
        if (!m_scratch) {
            m_scratch = std::make_unique<QPDF>();
            m_scratch->setSuppressWarnings(true);
            m_scratch->emptyPDF();
        }
        QPDFObjectHandle dictionary;
        try {
            dictionary = QPDFObjectHandle::parse(m_scratch.get(),
                                                 head.substr(open, close + 2 - open),
                                                 "cross-reference stream");
        } catch (const std::exception &) {
            return Limit::None; // qpdf finds the same fault
        }
        if (!dictionary.isDictionary() || !dictionary.getKey("/Type").isNameAndEquals("/XRef"))
            return Limit::None;
        for (const char *key : {"/Prev", "/XRefStm"}) {
            QPDFObjectHandle next = dictionary.getKey(key);
            if (next.isInteger())
                pending.push_back(next.getIntValue());
        }

        size_t data = streamAt + 6;
        if (data < head.size() && head[data] == '\r')
            ++data;
        if (data < head.size() && head[data] == '\n')
            ++data;
        // Filters named through other objects would be looked up among the sections read
        // before; what they unpack to cannot be known here.
        QPDFObjectHandle filters = dictionary.getKey("/Filter");
        QPDFObjectHandle parameters = dictionary.getKey("/DecodeParms");
        if (namesIndirectly(filters) || namesIndirectly(parameters))
            return Limit::Unmeasured;
        const qpdf_offset_t dataStart = offset + qpdf_offset_t(data);
        QPDFObjectHandle declaredLength = dictionary.getKey("/Length");
        qpdf_offset_t length = m_in.size() - dataStart;
        if (declaredLength.isInteger() && declaredLength.getIntValue() >= 0)
            length = std::min<qpdf_offset_t>(length, declaredLength.getIntValue());
        QPDFObjectHandle rows = m_scratch->newStream();
        // The raw bytes straight from the document, handed to qpdf's decoders in pieces.
        auto raw = [this, dataStart, length](Pipeline *pipeline) {
            for (qpdf_offset_t done = 0; done < length;) {
                const size_t wanted = size_t(std::min<qpdf_offset_t>(64 << 10, length - done));
                const std::string bytes = readAt(m_in, dataStart + done, wanted);
                if (bytes.empty())
                    break;
                pipeline->write(reinterpret_cast<const unsigned char *>(bytes.data()),
                                bytes.size());
                done += qpdf_offset_t(bytes.size());
            }
            pipeline->finish();
        };
        rows.replaceStreamData(std::function<void(Pipeline *)>(raw), filters, parameters);
        CountingPipeline counter(kMaxPdfXrefStreamBytes);
        try {
            rows.pipeStreamData(&counter, 0, qpdf_dl_specialized, true);
        } catch (const std::exception &) {
        }
        if (counter.exceeded())
            return Limit::XrefStreamSize;
        if (m_in.budget().limit() != Limit::None)
            return m_in.budget().limit();

        QPDFObjectHandle index = dictionary.getKey("/Index");
        QPDFObjectHandle declaredSize = dictionary.getKey("/Size");
        if (index.isArray()) {
            for (int i = 1; i < index.getArrayNItems(); i += 2) {
                QPDFObjectHandle count = index.getArrayItem(i);
                if (count.isInteger() && count.getIntValue() > 0)
                    m_entries += std::min<qint64>(count.getIntValue(), kMaxPdfObjects + 1);
            }
        } else if (declaredSize.isInteger() && declaredSize.getIntValue() > 0) {
            m_entries += std::min<qint64>(declaredSize.getIntValue(), kMaxPdfObjects + 1);
        }
        return Limit::None;
    }

    ScanSource &m_in;
    std::unique_ptr<QPDF> m_scratch; // decodes the rows, and holds what their dictionaries name
    qint64 m_entries = 0;
};

// qpdf unpacks an object stream whole, and parses all of it, the first time one of its objects
// is resolved: each is measured first, in pieces, against the caps, and so is the count of
// objects the cross-references list (those qpdf found itself in a damaged file among them).
// What each unpacks to, when qpdf unpacked it without a fault, is kept for the walk, which takes
// the objects from there one at a time: no more than the cap of all of them together.
using UnpackedStreams = std::unordered_map<int, std::shared_ptr<Buffer>>;

bool objectsLieApart(const Buffer &data, QPDFObjectHandle &dictionary);

Limit checkObjectStreams(QPDF &pdf, const std::map<QPDFObjGen, QPDFXRefEntry> &xref,
                         ScanSource &in, UnpackedStreams *unpacked)
{
    std::set<int> streams;
    qint64 objects = 0;
    for (const auto &[objGen, entry] : xref) {
        ++objects;
        if (entry.getType() == 2)
            streams.insert(entry.getObjStreamNumber());
    }
    if (objects > kMaxPdfObjects)
        return Limit::Objects;
    qint64 total = 0;
    for (const int number : streams) {
        if (in.budget().over())
            return in.budget().limit();
        in.beginObject();
        QPDFObjectHandle stream;
        try {
            stream = pdf.getObjectByID(number, 0);
            if (!stream.isStream())
                continue;
        } catch (const std::exception &) {
            continue; // qpdf reports it when an object inside is asked for
        }
        in.endObject();
        std::string bytes;
        CountingPipeline counter(qMin(kMaxPdfObjectStreamBytes, kMaxPdfDecodedBytes - total),
                                 &bytes);
        bool unpackedWhole = false;
        try {
            bool filtered = false;
            unpackedWhole = stream.pipeStreamData(&counter, &filtered, 0, qpdf_dl_specialized,
                                                  true)
                            && filtered;
        } catch (const std::exception &) {
        }
        if (counter.exceeded())
            return counter.count() > kMaxPdfObjectStreamBytes ? Limit::ObjectStreamSize
                                                              : Limit::DecodedSize;
        total += counter.count();
        if (unpackedWhole && in.budget().limit() == Limit::None) {
            auto buffer = std::make_shared<Buffer>(bytes.size());
            std::memcpy(buffer->getBuffer(), bytes.data(), bytes.size());
            QPDFObjectHandle dictionary = stream.getDict();
            if (!objectsLieApart(*buffer, dictionary))
                return Limit::OverlappingObjects;
            unpacked->emplace(number, std::move(buffer));
        }
    }
    in.endObject();
    return in.budget().limit();
}

// The objects of an object stream's header, as (number, where its text starts in the data)
// pairs read as qpdf reads them (spaces and comments between the numbers, a sign before one),
// or false when qpdf gets none of them out of it (no /N pairs of numbers, /N or /First
// missing or out of range). An object starting outside the data is left out: it is none.
bool readObjectOffsets(const Buffer &data, QPDFObjectHandle &dictionary,
                       std::vector<std::pair<qint64, qint64>> *objects)
{
    const unsigned char *bytes = data.getBuffer();
    const size_t size = data.getSize();
    QPDFObjectHandle n = dictionary.getKey("/N");
    QPDFObjectHandle first = dictionary.getKey("/First");
    if (!n.isInteger() || !first.isInteger() || n.getIntValue() < 0 || first.getIntValue() < 0
        || first.getIntValue() > qint64(size) || n.getIntValue() > qint64(size))
        return false;
    const qint64 start = first.getIntValue();
    size_t at = 0;
    auto readNumber = [&](qint64 *value) {
        while (at < size && (isPdfSpace(bytes[at]) || bytes[at] == '%')) {
            if (bytes[at] == '%') {
                while (at < size && bytes[at] != '\r' && bytes[at] != '\n')
                    ++at;
            } else {
                ++at;
            }
        }
        const bool negative = at < size && bytes[at] == '-';
        if (at < size && (bytes[at] == '-' || bytes[at] == '+'))
            ++at;
        const size_t begin = at;
        qint64 v = 0;
        while (at < size && std::isdigit(bytes[at]) && at - begin < 11)
            v = v * 10 + (bytes[at++] - '0');
        if (at == begin || at >= size || v > INT_MAX
            || !(isPdfSpace(bytes[at]) || std::strchr("()<>[]{}/%", bytes[at])))
            return false;
        *value = negative ? -v : v;
        return true;
    };
    for (qint64 i = 0; i < n.getIntValue(); ++i) {
        qint64 object = 0;
        qint64 offset = 0;
        if (!readNumber(&object) || !readNumber(&offset))
            return false;
        if (start + offset >= 0 && start + offset < qint64(size))
            objects->emplace_back(object, start + offset);
    }
    return true;
}

// Whether the objects of an object stream lie one after the other, as writers lay them out,
// and not inside one another: qpdf parses every object of a stream, whole, and keeps it, so a
// few kilobytes of header that start many objects at one large array cost gigabytes. What the
// objects' texts come to is measured (a dictionary or array to its end, a string to its end,
// a container laid out other than plainly to the end of the data, a few bytes for anything
// else) against twice the data.
bool objectsLieApart(const Buffer &data, QPDFObjectHandle &dictionary)
{
    // Counts held elsewhere would be looked up by qpdf, perhaps in a stream not measured yet.
    if (dictionary.getKey("/N").isIndirect() || dictionary.getKey("/First").isIndirect())
        return false;
    std::vector<std::pair<qint64, qint64>> objects;
    if (!readObjectOffsets(data, dictionary, &objects))
        return true; // qpdf reads none of them
    const unsigned char *bytes = data.getBuffer();
    const size_t size = data.getSize();
    const qint64 allowed = 2 * qint64(size) + 64 * 1024;
    qint64 total = 0;
    for (const auto &[number, offset] : objects) {
        size_t at = size_t(offset);
        while (at < size && isPdfSpace(bytes[at]))
            ++at;
        qint64 length = 16; // a number, a name, a reference
        const bool hexString = at + 1 < size && bytes[at] == '<' && bytes[at + 1] != '<';
        if (hexString) {
            const void *end = std::memchr(bytes + at, '>', size - at);
            length = end ? qint64(static_cast<const unsigned char *>(end) - bytes) - qint64(at) + 1
                         : qint64(size - at);
        } else if (at < size && (bytes[at] == '[' || bytes[at] == '<' || bytes[at] == '(')) {
            const size_t end = bytes[at] == '(' ? 0 : plainContainerEnd(bytes, size, at);
            length = end ? qint64(end - at) : qint64(size - at);
            if (bytes[at] == '(') {
                size_t i = at;
                skipPdfString(bytes, i, size);
                length = qint64(i - at);
            }
        }
        total += length;
        if (total > allowed)
            return false;
    }
    return true;
}

// qpdf parses an object stream whole the first time one of its objects is resolved, keeping
// every object, at some tens of microseconds each, and asking a dictionary for its keys resolves
// every value: a manual's links (tens of thousands of small dictionaries) cost more than all the
// rest. The walk takes the objects of object streams one at a time instead, each parsed by
// qpdf's own parser where qpdf would read it and handed to qpdf as resolved, and passes over
// those whose text can lead to no font (a link's rectangle and target); where qpdf would resolve
// one of those itself, for a dictionary's keys, it gets an empty dictionary or array instead. A
// stream laid out any other way than plainly is left to qpdf whole, as is any object outside
// object streams.
class PackedObjects
{
public:
    PackedObjects(QPDF &pdf, Budget &budget, std::map<QPDFObjGen, QPDFXRefEntry> xref,
                  UnpackedStreams unpacked)
        : m_pdf(pdf), m_budget(budget), m_xref(std::move(xref)), m_unpacked(std::move(unpacked))
    {
        for (const auto &[number, data] : m_unpacked)
            m_parseAllowance += 2 * qint64(data->getSize());
    }

    // Whether the walk can pass over the object; otherwise qpdf holds it resolved, when it lies
    // in a plain object stream, or resolves it its own way.
    bool leadsNowhere(QPDFObjectHandle &object)
    {
        return object.isIndirect() && look(object.getObjGen()).kind == Kind::Nowhere;
    }

    // Hands the object to qpdf as resolved, when it lies in a plain object stream: the object
    // itself, for the page tree, which counts what it meets.
    void settle(QPDFObjectHandle &object)
    {
        if (object.isIndirect())
            settle(object.getObjGen(), false);
    }

    // Settles the objects that the dictionaries of an object's text hold as values, before they
    // are asked for their keys.
    void settleNamedBy(QPDFObjectHandle &object)
    {
        if (!object.isIndirect())
            return;
        const auto found = m_settled.find(key(object.getObjGen()));
        if (found == m_settled.end() || found->second.kind != Kind::Parsed || !found->second.end)
            return;
        const Settled text = found->second;
        forEachDictionaryValueReference(text.stream->data->getBuffer(), text.begin, text.end,
                                        [this](QPDFObjGen named) { settle(named, true); });
    }

private:
    struct Stream
    {
        std::shared_ptr<Buffer> data;
        std::shared_ptr<InputSource> input;
        std::unordered_map<int, qpdf_offset_t> offsets; // object number -> where it starts
    };
    enum class Kind {
        Qpdf,    // resolved by qpdf its own way
        Nowhere, // leads to no font
        Parsed,  // parsed here and held by qpdf
    };
    struct Settled
    {
        Kind kind = Kind::Qpdf;
        bool handedOver = false;
        const Stream *stream = nullptr;
        size_t begin = 0;
        size_t end = 0; // of a plain container's text, else 0
    };

    // An object that leads nowhere is handed over as an empty one of its kind (standIn), or
    // parsed after all.
    void settle(QPDFObjGen objGen, bool standIn)
    {
        Settled &settled = look(objGen);
        if (settled.kind != Kind::Nowhere || settled.handedOver)
            return;
        settled.handedOver = true;
        if (!standIn) {
            parse(objGen, settled);
            return;
        }
        const auto *bytes = settled.stream->data->getBuffer();
        size_t first = settled.begin;
        while (isPdfSpace(bytes[first]))
            ++first;
        m_pdf.replaceObject(objGen, bytes[first] == '[' ? QPDFObjectHandle::newArray()
                                                        : QPDFObjectHandle::newDictionary());
    }

    // A real stream's objects lie one after the other, each read once: a stream whose objects
    // start inside one another (each parsed anew, whole, and kept) is refused once the text
    // read comes to twice all there is, and the time is looked at as the parses go.
    void parse(QPDFObjGen objGen, const Settled &settled)
    {
        if ((++m_parses & 15) == 0 && m_budget.over())
            throw BudgetSpent();
        InputSource &input = *settled.stream->input;
        input.seek(qpdf_offset_t(settled.begin), SEEK_SET);
        bool empty = false;
        QPDFObjectHandle object;
        try {
            object = QPDFObjectHandle::parse(settled.stream->input, m_description, m_tokenizer,
                                             empty, nullptr, &m_pdf);
        } catch (const std::exception &) {
            // A damaged object is none. qpdf is not asked for it: it would parse the whole
            // stream anew.
            object = QPDFObjectHandle::newNull();
        }
        charge(qint64(input.tell()) - qint64(settled.begin));
        m_pdf.replaceObject(objGen, object);
    }

    // The text of an object read, whether parsed or looked through.
    void charge(qint64 bytes)
    {
        m_parsedBytes += std::max<qint64>(0, bytes);
        if (m_parsedBytes > m_parseAllowance) {
            m_budget.exceed(Limit::OverlappingObjects);
            throw BudgetSpent();
        }
    }

    Settled &look(QPDFObjGen objGen)
    {
        auto [slot, added] = m_settled.try_emplace(key(objGen));
        Settled &settled = slot->second;
        if (!added)
            return settled;
        const auto entry = m_xref.find(objGen);
        if (entry == m_xref.end() || entry->second.getType() != 2)
            return settled;
        const Stream *stream = streamNumbered(entry->second.getObjStreamNumber());
        if (!stream)
            return settled; // qpdf's own way
        const auto offset = stream->offsets.find(objGen.getObj());
        if (offset == stream->offsets.end()) {
            m_pdf.replaceObject(objGen, QPDFObjectHandle::newNull()); // as qpdf finds it
            settled = {Kind::Nowhere, true};
            return settled;
        }
        const auto *bytes = stream->data->getBuffer();
        const size_t begin = size_t(offset->second);
        const size_t end = plainContainerEnd(bytes, stream->data->getSize(), begin);
        if (end && textLeadsNowhere(bytes, begin, end)) {
            charge(qint64(end - begin));
            settled = {Kind::Nowhere, false, stream, begin, end};
            return settled;
        }
        const Settled parsed{Kind::Parsed, true, stream, begin, end};
        parse(objGen, parsed);
        settled = parsed;
        return settled;
    }

    // The stream, or null when it is to be left to qpdf.
    const Stream *streamNumbered(int number)
    {
        auto [slot, added] = m_streams.try_emplace(number);
        if (added) {
            try {
                slot->second = load(number);
            } catch (const std::exception &) {
                slot->second.reset(); // qpdf meets the same fault, its own way
            }
        }
        return slot->second.get();
    }

    // An object stream read as qpdf reads one: the stream an object of the file itself, of type
    // /ObjStm with whole /N and /First, unpacked without a fault, and a header of /N pairs of
    // numbers. qpdf gets none of the objects of any other out of it, so leaving it to qpdf
    // costs no parse.
    std::unique_ptr<Stream> load(int number)
    {
        const auto self = m_xref.find(QPDFObjGen(number, 0));
        if (self == m_xref.end() || self->second.getType() != 1)
            return nullptr;
        QPDFObjectHandle handle = m_pdf.getObjectByID(number, 0);
        if (!handle.isStream())
            return nullptr;
        QPDFObjectHandle dictionary = handle.getDict();
        QPDFObjectHandle n = dictionary.getKey("/N");
        QPDFObjectHandle first = dictionary.getKey("/First");
        if (!dictionary.getKey("/Type").isNameAndEquals("/ObjStm") || !n.isInteger()
            || !first.isInteger() || n.getIntValue() < 0 || first.getIntValue() < 0)
            return nullptr;
        auto stream = std::make_unique<Stream>();
        const auto unpacked = m_unpacked.find(number);
        if (unpacked == m_unpacked.end())
            return nullptr;
        stream->data = unpacked->second;
        std::vector<std::pair<qint64, qint64>> objects;
        if (!readObjectOffsets(*stream->data, dictionary, &objects))
            return nullptr; // qpdf reads none of the stream's objects either
        for (const auto &[object, offset] : objects)
            stream->offsets[int(object)] = offset;
        stream->input = std::make_shared<BufferInputSource>("object stream", stream->data.get());
        return stream;
    }

    QPDF &m_pdf;
    Budget &m_budget;
    const std::map<QPDFObjGen, QPDFXRefEntry> m_xref;
    const UnpackedStreams m_unpacked;
    qint64 m_parseAllowance = 64 * 1024; // room for the tokens read past an object's end
    qint64 m_parsedBytes = 0;
    quint32 m_parses = 0;
    std::unordered_map<int, std::unique_ptr<Stream>> m_streams;
    std::unordered_map<quint64, Settled> m_settled;
    QPDFTokenizer m_tokenizer;
    const std::string m_description = "object in an object stream";
};

// The pages in the order of the page tree, walked without recursion: a node met again (a
// repeated or looping "/Kids" entry) is passed over, and so is anything deeper than a real
// tree goes. qpdf's own page list copies repeated pages and recurses per level.
Limit pagesOf(QPDF &pdf, PackedObjects &packed, ScanSource &in,
              std::vector<QPDFObjectHandle> *pages, bool *tooDeep)
{
    std::unordered_set<quint64> seen;
    std::vector<std::pair<QPDFObjectHandle, int>> stack;
    QPDFObjectHandle root = pdf.getTrailer().getKey("/Root");
    packed.settle(root);
    QPDFObjectHandle tree = pdf.getRoot().getKey("/Pages");
    packed.settle(tree);
    stack.emplace_back(tree, 0);
    qint64 examined = 0;
    while (!stack.empty()) {
        if (++examined > kMaxPdfObjects)
            return Limit::Objects;
        if (in.budget().over())
            return in.budget().limit();
        auto [node, depth] = std::move(stack.back());
        stack.pop_back();
        in.beginObject();
        try {
            if (node.isIndirect() && !seen.insert(key(node.getObjGen())).second)
                continue;
            packed.settle(node);
            if (!node.isDictionary())
                continue;
            QPDFObjectHandle kids = node.getKey("/Kids");
            packed.settle(kids);
            const bool isPage = node.getKey("/Type").isNameAndEquals("/Page");
            if (isPage || !kids.isArray()) {
                pages->push_back(node);
                if (qsizetype(pages->size()) > kMaxPdfPages)
                    return Limit::Pages;
                continue;
            }
            if (depth >= kMaxPdfDepth) {
                *tooDeep = true;
                continue;
            }
            const int count = kids.getArrayNItems();
            if (count > kMaxPdfPages)
                return Limit::Pages;
            for (int i = count - 1; i >= 0; --i)
                stack.emplace_back(kids.getArrayItem(i), depth + 1);
        } catch (const std::exception &) {
            // A damaged node keeps the rest of the tree.
        }
    }
    in.endObject();
    return in.budget().limit();
}

void addBaseFont(const std::string &pdfName, FontInfos &fonts)
{
    // A subset's tag ("ABCDEF+") is not part of the font's name.
    QString name = QString::fromUtf8(pdfName.data() + 1, qsizetype(pdfName.size()) - 1);
    const qsizetype plus = name.indexOf(u'+');
    if (plus >= 0)
        name = name.mid(plus + 1);
    if (name.size() >= 3 && (fonts.size() < kMaxFontNames || fonts.contains(name)))
        fonts.insert(name, FontInfo{{kPostScriptName, name}});
}

bool isBaseFontKey(const std::string &key)
{
    static constexpr std::string_view wanted = "/basefont";
    if (key.size() != wanted.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != wanted[i])
            return false;
    }
    return true;
}

// Every "BaseFont" name reachable from the pages. Breadth first with one visited set for the
// whole document: each object is examined once, at its least depth, so links between pages
// ("/P", "/Dest") cost nothing and loops end. Direct values that hold nothing further are
// looked at where they are found; references and containers wait their turn.
class FontWalk
{
public:
    FontWalk(ScanSource &in, PackedObjects &packed, FontInfos &fonts)
        : m_in(in), m_packed(packed), m_fonts(fonts)
    {
    }

    // A page: its entries are walked, the page itself is not met again.
    void addPage(QPDFObjectHandle &page)
    {
        if (page.isIndirect() && !m_visited.insert(key(page.getObjGen())).second)
            return;
        m_packed.settleNamedBy(page);
        if (page.isDictionary())
            addEntries(page, 1, false);
    }

    Limit run()
    {
        qint64 steps = 0;
        while (!m_queue.empty()) {
            if ((++steps & 255) == 0 && m_in.budget().over())
                break;
            if (qint64(m_visited.size()) > kMaxPdfObjects)
                return Limit::Objects;
            Pending item = std::move(m_queue.front());
            m_queue.pop_front();
            m_in.beginObject();
            try {
                examine(item);
            } catch (const std::exception &) {
                // An object that cannot be resolved holds no font; go on with the rest.
            }
            m_in.endObject();
            if (m_in.budget().limit() != Limit::None)
                break;
        }
        return m_in.budget().limit();
    }

private:
    struct Pending
    {
        QPDFObjectHandle object;
        int depth;
        bool baseFont; // found under a "BaseFont" key
    };

    void add(QPDFObjectHandle value, int depth, bool baseFont)
    {
        if (value.isIndirect()) {
            if (!m_visited.insert(key(value.getObjGen())).second)
                return;
        } else {
            switch (value.getTypeCode()) {
            case ::ot_name:
                if (baseFont)
                    addBaseFont(value.getName(), m_fonts);
                return;
            case ::ot_array:
            case ::ot_dictionary:
                break;
            default:
                return;
            }
        }
        m_queue.push_back({std::move(value), depth, baseFont});
    }

    void addEntries(QPDFObjectHandle &dictionary, int depth, bool keepParent,
                    bool keepBaseFont = true)
    {
        for (const std::string &name : dictionary.getKeys()) {
            if (!keepParent && name == "/Parent")
                continue;
            const bool baseFont = isBaseFontKey(name);
            if (keepBaseFont || !baseFont)
                add(dictionary.getKey(name), depth, baseFont);
        }
    }

    // The value under key, resolved the way the walk resolves objects.
    QPDFObjectHandle valueOf(QPDFObjectHandle &dictionary, const char *key)
    {
        QPDFObjectHandle value = dictionary.getKey(key);
        m_packed.settle(value);
        return value;
    }

    // A composite font's own name is, as writers compose it, its descendant's name joined to
    // the name of its encoding ("Quenby-Bold-Identity-H"), which no font has: the font the
    // document uses is its descendant, listed under the descendant's name. Without a named
    // descendant the encoding is taken off the composite's own name. Whether the dictionary
    // is a composite font whose name was taken here, so that its own goes unrecorded.
    bool addCompositeFont(QPDFObjectHandle &font)
    {
        if (!valueOf(font, "/Subtype").isNameAndEquals("/Type0"))
            return false;
        QPDFObjectHandle descendants = valueOf(font, "/DescendantFonts");
        if (descendants.isArray() && descendants.getArrayNItems() > 0) {
            QPDFObjectHandle descendant = descendants.getArrayItem(0);
            m_packed.settle(descendant);
            if (descendant.isDictionary()) {
                QPDFObjectHandle name = valueOf(descendant, "/BaseFont");
                if (name.isName()) {
                    addBaseFont(name.getName(), m_fonts);
                    return true;
                }
            }
        }
        QPDFObjectHandle name = valueOf(font, "/BaseFont");
        if (!name.isName())
            return false;
        std::string own = name.getName();
        QPDFObjectHandle encoding = valueOf(font, "/Encoding");
        if (encoding.isStream()) {
            QPDFObjectHandle cmap = encoding.getDict();
            encoding = valueOf(cmap, "/CMapName");
        }
        if (encoding.isName()) {
            std::string suffix = "-";
            suffix += encoding.getName().substr(1);
            if (own.size() > suffix.size() + 1
                && own.compare(own.size() - suffix.size(), suffix.size(), suffix) == 0)
                own.resize(own.size() - suffix.size());
        }
        addBaseFont(own, m_fonts);
        return true;
    }

    void examine(Pending &item)
    {
        QPDFObjectHandle &object = item.object;
        if (m_packed.leadsNowhere(object))
            return;
        m_packed.settleNamedBy(object);
        const int depth = item.depth + 1;
        switch (object.getTypeCode()) {
        case ::ot_name:
            if (item.baseFont)
                addBaseFont(object.getName(), m_fonts);
            break;
        case ::ot_array:
            if (depth <= kMaxPdfDepth) {
                const int count = object.getArrayNItems();
                for (int i = 0; i < count; ++i)
                    add(object.getArrayItem(i), depth, false);
            }
            break;
        case ::ot_dictionary:
            if (depth <= kMaxPdfDepth) {
                const bool named = addCompositeFont(object);
                addEntries(object, depth, false, !named);
            }
            break;
        case ::ot_stream:
            if (depth <= kMaxPdfDepth) {
                QPDFObjectHandle dictionary = object.getDict();
                addEntries(dictionary, depth, true);
            }
            break;
        default:
            break;
        }
    }

    ScanSource &m_in;
    PackedObjects &m_packed;
    FontInfos &m_fonts;
    std::deque<Pending> m_queue;
    std::unordered_set<quint64> m_visited;
};

// Measures the cross-references, opens the document with qpdf and walks it. A document past a
// limit is refused whole: a part of its fonts would read as all of them.
ParseResult examine(ScanSource &in, const std::function<void(QPDF &)> &open)
{
    ParseResult result;
    auto refused = [&](Limit limit) {
        return ParseResult{{}, limitMessage(limit, in.budget().allowed())};
    };
    Limit limit = Limit::None;
    CrossReferenceCheck check(in);
    try {
        limit = check.run();
    } catch (const std::exception &) {
        limit = in.budget().limit();
    }
    in.budget().allowFor(check.entries());
    if (limit != Limit::None)
        return refused(limit);

    QPDF pdf;
    pdf.setSuppressWarnings(true);
    std::optional<PackedObjects> packed;
    std::vector<QPDFObjectHandle> pages;
    bool tooDeep = false;
    try {
        open(pdf);
        std::map<QPDFObjGen, QPDFXRefEntry> xref = pdf.getXRefTable();
        UnpackedStreams unpacked;
        limit = checkObjectStreams(pdf, xref, in, &unpacked);
        packed.emplace(pdf, in.budget(), std::move(xref), std::move(unpacked));
        if (limit == Limit::None)
            limit = pagesOf(pdf, *packed, in, &pages, &tooDeep);
    } catch (const std::exception &e) {
        if (in.budget().limit() != Limit::None)
            return refused(in.budget().limit());
        result.error = tr("The PDF document cannot be read: %1").arg(QString::fromUtf8(e.what()));
        return result;
    }
    if (limit != Limit::None)
        return refused(limit);
    if (tooDeep)
        result.error = tr("The page tree of the PDF document is deeper than %1 levels.")
                           .arg(kMaxPdfDepth);

    FontWalk walk(in, *packed, result.fonts);
    for (QPDFObjectHandle &page : pages) {
        try {
            walk.addPage(page);
        } catch (const std::exception &) {
            // A damaged page keeps the others.
        }
    }
    limit = walk.run();
    if (limit != Limit::None)
        return refused(limit);
    if (result.fonts.size() >= kMaxFontNames && result.error.isEmpty())
        result.error = tr("The document names more than %1 fonts; only the first %1 were read.")
                           .arg(kMaxFontNames);
    return result;
}

} // namespace

void setPdfTimeBudgetForTesting(std::chrono::milliseconds budget)
{
    timeBudget() = budget.count() > 0 ? qint64(budget.count()) * 1'000'000
                                      : kMaxPdfSeconds * kNanoseconds;
    budgetIsFixed() = budget.count() > 0;
}

ParseResult fontsInPdf(QByteArrayView data)
{
    Budget budget(nullptr);
    auto source = std::make_shared<MemorySource>(data, budget);
    return examine(*source, [source](QPDF &pdf) { pdf.processInputSource(source); });
}

ParseResult fontsInPdfFile(int fd, qint64 size, const std::atomic<bool> *stop)
{
    // Nothing that is not a PDF goes to qpdf, which would search all of it for objects.
    char head[1024];
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n <= 0 || QByteArrayView(head, n).indexOf("%PDF-") < 0) {
        ::close(fd);
        return {{}, tr("The document is not a PDF document.")};
    }
    Budget budget(stop);
    auto source = std::make_shared<FileSource>(fd, size, budget);
    ParseResult result = examine(*source, [source](QPDF &pdf) { pdf.processInputSource(source); });
    // What was read of a file cut short meanwhile does not describe the document.
    if (source->shrunk())
        return {{}, tr("The document changed while it was read.")};
    return result;
}

} // namespace DocumentFonts
