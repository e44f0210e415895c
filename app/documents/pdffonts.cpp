#include "documents/pdffonts.h"

#include <QCoreApplication>

// Only the std::shared_ptr interface of qpdf.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/Pipeline.hh>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>


#include <deque>
#include <exception>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace DocumentFonts {

namespace {

struct Pending
{
    std::string key;
    QPDFObjectHandle object;
    int depth;
};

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

QString tr(const char *text)
{
    return QCoreApplication::translate("DocumentFonts", text);
}

bool stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Counts what a stream decodes to and gives up past the cap, keeping nothing.
class CountingPipeline : public Pipeline
{
public:
    explicit CountingPipeline(qint64 cap) : Pipeline("count", nullptr), m_cap(cap) {}
    void write(unsigned char const *, size_t length) override
    {
        m_count += qint64(length);
        if (m_count > m_cap) {
            m_exceeded = true;
            throw std::length_error("decoded stream over its cap");
        }
    }
    void finish() override {}
    qint64 count() const { return m_count; }
    bool exceeded() const { return m_exceeded; }

private:
    qint64 m_cap;
    qint64 m_count = 0;
    bool m_exceeded = false;
};

// qpdf decodes an object stream whole the first time one of its objects is resolved: each is
// measured first, in pieces, against the caps. Empty when all fit, else the reason.
QString checkObjectStreams(QPDF &pdf, const std::atomic<bool> *stop)
{
    std::set<int> streams;
    for (const auto &[objGen, entry] : pdf.getXRefTable()) {
        if (entry.getType() == 2)
            streams.insert(entry.getObjStreamNumber());
    }
    qint64 total = 0;
    for (const int number : streams) {
        if (stopped(stop))
            return tr("The scan was cancelled.");
        QPDFObjectHandle stream;
        try {
            stream = pdf.getObjectByID(number, 0);
        } catch (const std::exception &) {
            continue; // qpdf reports it when an object inside is asked for
        }
        if (!stream.isStream())
            continue;
        CountingPipeline counter(qMin(kMaxPdfStreamBytes, kMaxPdfDecodedBytes - total));
        try {
            stream.pipeStreamData(&counter, 0, qpdf_dl_specialized, true);
        } catch (const std::exception &) {
        }
        if (counter.exceeded()) {
            return counter.count() > kMaxPdfStreamBytes
                       ? tr("A compressed part of the PDF document is larger than %1 MB.")
                             .arg(kMaxPdfStreamBytes >> 20)
                       : tr("The compressed parts of the PDF document are larger than %1 MB.")
                             .arg(kMaxPdfDecodedBytes >> 20);
        }
        total += counter.count();
    }
    return {};
}

// The pages in the order of the page tree, walked without recursion: a node met again (a
// repeated or looping "/Kids" entry) is passed over, and so is anything deeper than a real
// tree goes. qpdf's own page list copies repeated pages and recurses per level.
std::vector<QPDFObjectHandle> pagesOf(QPDF &pdf, bool *tooDeep)
{
    std::vector<QPDFObjectHandle> pages;
    std::set<QPDFObjGen> seen;
    std::vector<std::pair<QPDFObjectHandle, int>> stack;
    stack.emplace_back(pdf.getRoot().getKey("/Pages"), 0);
    qint64 examined = 0;
    while (!stack.empty() && ++examined <= kMaxPdfObjects) {
        auto [node, depth] = std::move(stack.back());
        stack.pop_back();
        try {
            if (!node.isDictionary())
                continue;
            if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
                continue;
            QPDFObjectHandle kids = node.getKey("/Kids");
            const bool isPage = node.getKey("/Type").isNameAndEquals("/Page");
            if (isPage || !kids.isArray()) {
                pages.push_back(node);
                continue;
            }
            if (depth >= kMaxPdfDepth) {
                *tooDeep = true;
                continue;
            }
            const std::vector<QPDFObjectHandle> children = kids.getArrayAsVector();
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                stack.emplace_back(*child, depth + 1);
        } catch (const std::exception &) {
            // A damaged node keeps the rest of the tree.
        }
    }
    return pages;
}

// A PDF file read in blocks with pread: qpdf seeks before every small read (each entry of a
// cross-reference table, for one), which would cost a system call each through stdio. A file
// cut short while it is read ends early where it ends, and says so.
class FileSource : public InputSource
{
public:
    FileSource(int fd, qpdf_offset_t size) : m_fd(fd), m_size(std::max<qpdf_offset_t>(size, 0)) {}
    ~FileSource() override { ::close(m_fd); }

    bool shrunk() const { return m_shrunk; }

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
        last_offset = m_offset;
        size_t done = 0;
        while (done < length) {
            const Block *block = blockAt(m_offset);
            if (!block)
                break;
            const qpdf_offset_t from = m_offset - block->start;
            const size_t n = std::min(length - done, size_t(block->length - from));
            std::memcpy(buffer + done, block->bytes.data() + from, n);
            done += n;
            m_offset += qpdf_offset_t(n);
        }
        return done;
    }
    qpdf_offset_t findAndSkipNextEOL() override
    {
        qpdf_offset_t eol = -1;
        while (const Block *block = blockAt(m_offset)) {
            const char c = block->bytes[size_t(m_offset - block->start)];
            if (c == '\r' || c == '\n') {
                if (eol < 0)
                    eol = m_offset;
            } else if (eol >= 0) {
                return eol;
            }
            ++m_offset;
        }
        return eol < 0 ? m_offset : eol;
    }

private:
    static constexpr qpdf_offset_t kBlockSize = 64 * 1024;
    struct Block
    {
        qpdf_offset_t start = -1;
        qpdf_offset_t length = 0;
        std::array<char, kBlockSize> bytes;
    };

    // The block that holds offset, or nothing past the end of the file.
    const Block *blockAt(qpdf_offset_t offset)
    {
        if (offset < 0 || offset >= m_size)
            return nullptr;
        const qpdf_offset_t start = offset - offset % kBlockSize;
        Block &block = m_blocks[size_t(start / kBlockSize) % m_blocks.size()];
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
        return &block;
    }

    int m_fd;
    qpdf_offset_t m_size = 0;
    qpdf_offset_t m_offset = 0;
    bool m_shrunk = false;
    std::string m_name = "document";
    std::array<Block, 16> m_blocks;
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

// How many bytes the zlib data from offset unpacks to, counting no further than cap.
qint64 inflatedSize(InputSource &in, qpdf_offset_t offset, qint64 cap)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return 0;
    std::vector<char> input(64 * 1024);
    std::vector<char> output(256 * 1024);
    qint64 total = 0;
    qint64 consumed = 0;
    int status = Z_OK;
    while (status == Z_OK && total <= cap && consumed <= kMaxPdfBytes) {
        const std::string chunk = readAt(in, offset + consumed, input.size());
        if (chunk.empty())
            break;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.data()));
        stream.avail_in = uInt(chunk.size());
        while (stream.avail_in > 0 && status == Z_OK && total <= cap) {
            stream.next_out = reinterpret_cast<Bytef *>(output.data());
            stream.avail_out = uInt(output.size());
            status = inflate(&stream, Z_NO_FLUSH);
            total += qint64(output.size() - stream.avail_out);
            if (status == Z_BUF_ERROR)
                status = Z_OK; // wants more input
        }
        consumed += qint64(chunk.size() - stream.avail_in);
        if (stream.avail_in == chunk.size())
            break; // no progress
    }
    inflateEnd(&stream);
    return total;
}

// qpdf unpacks the cross-reference streams whole as it opens a document, before anything of it
// can be asked: those found from "startxref" and their "/Prev" chain are measured first.
QString checkXrefStreams(InputSource &in)
{
    in.seek(0, SEEK_END);
    const qpdf_offset_t size = in.tell();
    const qpdf_offset_t tailStart = std::max<qpdf_offset_t>(0, size - 4096);
    const std::string tail = readAt(in, tailStart, size_t(size - tailStart));
    const size_t keyword = tail.rfind("startxref");
    if (keyword == std::string::npos)
        return {};
    std::vector<qint64> pending = {numberAfter(tail.substr(keyword), "startxref")};
    std::set<qint64> seen;
    while (!pending.empty() && seen.size() < 64) {
        const qint64 offset = pending.back();
        pending.pop_back();
        if (offset < 0 || offset >= size || !seen.insert(offset).second)
            continue;
        const std::string head = readAt(in, offset, 8192);
        const size_t streamAt = head.find("stream");
        const size_t objAt = head.find("obj");
        if (objAt == std::string::npos || streamAt == std::string::npos || streamAt < objAt)
            continue;
        const std::string dictionary = head.substr(objAt, streamAt - objAt);
        if (dictionary.find("/XRef") == std::string::npos)
            continue;
        pending.push_back(numberAfter(dictionary, "/Prev"));
        if (dictionary.find("/FlateDecode") == std::string::npos)
            continue;
        size_t data = streamAt + 6;
        if (data < head.size() && head[data] == '\r')
            ++data;
        if (data < head.size() && head[data] == '\n')
            ++data;
        if (inflatedSize(in, offset + qpdf_offset_t(data), kMaxPdfStreamBytes) > kMaxPdfStreamBytes)
            return tr("A compressed part of the PDF document is larger than %1 MB.")
                .arg(kMaxPdfStreamBytes >> 20);
    }
    return {};
}

// Opens the document with qpdf and walks it.
ParseResult examine(const std::function<void(QPDF &)> &open, const std::atomic<bool> *stop)
{
    ParseResult result;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    std::vector<QPDFObjectHandle> pages;
    bool tooDeep = false;
    try {
        open(pdf);
        result.error = checkObjectStreams(pdf, stop);
        if (!result.error.isEmpty())
            return result;
        pages = pagesOf(pdf, &tooDeep);
    } catch (const std::exception &e) {
        result.error = tr("The PDF document cannot be read: %1").arg(QString::fromUtf8(e.what()));
        return result;
    }
    if (tooDeep)
        result.error = tr("The page tree of the PDF document is deeper than %1 levels.")
                           .arg(kMaxPdfDepth);

    // Breadth first with one visited set for the whole document: each object is examined once,
    // at its least depth, so links between pages ("/P", "/Dest") cost nothing and loops end.
    std::deque<Pending> queue;
    std::set<QPDFObjGen> visited;
    qint64 examined = 0;
    for (QPDFObjectHandle &page : pages) {
        try {
            if (page.isIndirect() && !visited.insert(page.getObjGen()).second)
                continue;
            if (!page.isDictionary())
                continue;
            for (const std::string &key : page.getKeys()) {
                if (key != "/Parent")
                    queue.push_back({key, page.getKey(key), 1});
            }
        } catch (const std::exception &) {
            // A damaged page keeps the others.
        }
    }
    while (!queue.empty()) {
        Pending item = std::move(queue.front());
        queue.pop_front();
        if (++examined > kMaxPdfObjects) {
            result.error = tr("The PDF document has too many objects to examine.");
            break;
        }
        if ((examined & 0xfff) == 0 && stopped(stop)) {
            result.error = tr("The scan was cancelled.");
            break;
        }
        try {
            QPDFObjectHandle &object = item.object;
            if (object.isIndirect() && !visited.insert(object.getObjGen()).second)
                continue;
            const int depth = item.depth + 1;
            const bool deeper = depth <= kMaxPdfDepth;
            if (object.isName()) {
                if (isBaseFontKey(item.key))
                    addBaseFont(object.getName(), result.fonts);
            } else if (object.isArray()) {
                if (!deeper)
                    continue;
                for (QPDFObjectHandle &element : object.getArrayAsVector())
                    queue.push_back({std::string(), std::move(element), depth});
            } else if (object.isDictionary() || object.isStream()) {
                if (!deeper)
                    continue;
                QPDFObjectHandle dictionary = object.isStream() ? object.getDict() : object;
                for (const std::string &key : dictionary.getKeys()) {
                    if (object.isStream() || key != "/Parent")
                        queue.push_back({key, dictionary.getKey(key), depth});
                }
            }
        } catch (const std::exception &) {
            // An object that cannot be resolved holds no font; go on with the rest.
        }
    }
    return result;
}

} // namespace

ParseResult fontsInPdf(QByteArrayView data)
{
    Buffer bytes(reinterpret_cast<unsigned char *>(const_cast<char *>(data.data())),
                 size_t(data.size()));
    BufferInputSource source("document", &bytes);
    if (QString error = checkXrefStreams(source); !error.isEmpty())
        return {{}, error};
    return examine(
        [data](QPDF &pdf) {
            pdf.processMemoryFile("document", data.data(), size_t(data.size()));
        },
        nullptr);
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
    auto source = std::make_shared<FileSource>(fd, size);
    QString error = checkXrefStreams(*source);
    ParseResult result;
    if (error.isEmpty())
        result = examine([source](QPDF &pdf) { pdf.processInputSource(source); }, stop);
    else
        result.error = error;
    // What was read of a file cut short meanwhile does not describe the document.
    if (source->shrunk())
        return {{}, tr("The document changed while it was read.")};
    return result;
}

} // namespace DocumentFonts
