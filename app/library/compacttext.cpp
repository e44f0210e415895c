/*
 * Interns texts: a text goes in, its bytes are stored once, and a 32-bit handle comes out that
 * locates them again. Writers hash the bytes, probe an open-addressing table under the store's
 * lock and append an entry to a block when the text is new. Readers turn a handle straight into a
 * block and an offset without taking the lock, which works because stored entries are neither
 * moved nor freed. Paths are split at their last slash and both halves go through the same store.
 * Equality of handles relies on one text having one stored form, so both entry routes, UTF-8 and
 * QString, must choose Latin-1 or UTF-16 alike.
 */
#include "library/compacttext.h"
#include "library/compactpath.h"

#include "library/rowvalues.h"

#include <QByteArrayView>
#include <QHashFunctions>
#include <QVarLengthArray>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Entries are packed into 1 MiB blocks; a handle is its entry's place plus one. Entries
// larger than a quarter block get a block of their own (at its start).
constexpr int kBlockBits = 20;
constexpr size_t kBlockSize = size_t(1) << kBlockBits;
// 256 KiB. Giving larger entries their own block limits what is left unused at the end of a shared
// block when the next entry does not fit.
constexpr size_t kLargeEntry = kBlockSize / 4;
// Handles stay below the null handle.
constexpr size_t kMaxBlocks = 4095;

struct Store
{
    // Guards the table and the counters. The block pointers are atomic besides, because entryFor
    // reads them without this lock when a text is turned back into a QString.
    std::mutex lock;
    std::atomic<char *> blocks[kMaxBlocks] = {};
    size_t blockCount = 0;
    size_t used = kBlockSize; // in the last shared block; full before the first
    size_t currentBlock = 0;
    // Handles with a part of their text's hash, so that a probe reads no other entry.
    struct Slot
    {
        // A differing tag rules a slot out without touching its entry; an equal tag still needs
        // the byte comparison.
        uint32_t tag = 0;
        uint32_t id = 0; // 0: free
    };
    std::vector<Slot> handles;
    size_t count = 0;
    size_t bytes = 0;
};

Store &store()
{
    static Store *instance = new Store; // lives as long as any handle may be read
    return *instance;
}

struct Entry
{
    const char *bytes;
    size_t length;
    bool wide;
};

// Reads the entry's header, seven bits a byte with the lowest group first and the high bit set
// while more follow. Its lowest bit says wide, the rest is the length in bytes: 100 Latin-1 bytes
// give 200, stored as 0xC8 0x01. The id must belong to a stored entry, not be one of the reserved
// handles.
Entry entryFor(const Store &s, uint32_t id)
{
    const uint32_t place = id - 1;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(
        s.blocks[place >> kBlockBits].load(std::memory_order_acquire) + (place & (kBlockSize - 1)));
    uint64_t header = 0;
    int shift = 0;
    while (*p & 0x80) {
        header |= uint64_t(*p++ & 0x7F) << shift;
        shift += 7;
    }
    header |= uint64_t(*p++) << shift;
    return {reinterpret_cast<const char *>(p), size_t(header >> 1), (header & 1) != 0};
}

size_t hashOf(const void *bytes, size_t length, bool wide)
{
    // The width goes in as the seed, since the same bytes mean different texts as Latin-1 and as
    // UTF-16.
    return qHash(QByteArrayView(static_cast<const char *>(bytes), qsizetype(length)),
                 size_t(wide ? 1 : 0));
}

uint32_t tagOf(size_t hash)
{
    return uint32_t(hash >> 32) ^ uint32_t(hash);
}

// Doubles the table, starting at 4096 slots, so the size stays a power of two and the mask works
// as a modulo. A slot holds only a tag, so the full hash is computed again from the entry's bytes.
// The entries are distinct already, so the first free slot will do.
void growTable(Store &s)
{
    std::vector<Store::Slot> table(std::max<size_t>(s.handles.size() * 2, 4096));
    const size_t mask = table.size() - 1;
    for (const Store::Slot &slot : s.handles) {
        if (slot.id == 0)
            continue;
        const Entry e = entryFor(s, slot.id);
        size_t i = hashOf(e.bytes, e.length, e.wide) & mask;
        while (table[i].id != 0)
            i = (i + 1) & mask;
        table[i] = slot;
    }
    s.handles.swap(table);
}

} // namespace

uint32_t CompactText::intern(const void *bytes, size_t length, bool wide, bool insert)
{
    Store &s = store();
    const size_t hash = hashOf(bytes, length, wide);
    // Held from the probe to the new slot: released in between, two threads could both miss the
    // same text and give it two handles.
    std::lock_guard guard(s.lock);
    // An empty table has no slot to probe, and the mask computed from its size would wrap round.
    if (!insert && s.handles.empty())
        return kMissing;
    // Keeps the table at most 70 % full, so the probe below meets a free slot and ends. With 4096
    // slots, 2867 texts fit and the next one doubles the table.
    if (insert && (s.count + 1) * 10 > s.handles.size() * 7)
        growTable(s);
    const size_t mask = s.handles.size() - 1;
    const uint32_t tag = tagOf(hash);
    size_t i = hash & mask;
    for (; s.handles[i].id != 0; i = (i + 1) & mask) {
        if (s.handles[i].tag != tag)
            continue;
        const Entry e = entryFor(s, s.handles[i].id);
        if (e.wide == wide && e.length == length && std::memcmp(e.bytes, bytes, length) == 0)
            return s.handles[i].id;
    }
    if (!insert)
        return kMissing;
    // Ten bytes are enough for a 64-bit value in groups of seven bits.
    unsigned char header[10];
    size_t headerLength = 0;
    for (uint64_t value = (uint64_t(length) << 1) | (wide ? 1 : 0);; value >>= 7) {
        header[headerLength++] = (value & 0x7F) | (value >= 0x80 ? 0x80 : 0);
        if (value < 0x80)
            break;
    }
    const size_t size = headerLength + length;
    size_t block = 0;
    size_t offset = 0;
    if (size > kLargeEntry) {
        if (s.blockCount >= kMaxBlocks)
            qFatal("text store exhausted");
        block = s.blockCount++;
        s.blocks[block].store(new char[size], std::memory_order_release);
        s.bytes += size;
    } else {
        // An entry does not span two blocks. What is left of the current block stays unused, and a
        // fresh one is started.
        if (s.used + size > kBlockSize) {
            if (s.blockCount >= kMaxBlocks)
                qFatal("text store exhausted");
            s.currentBlock = s.blockCount++;
            s.blocks[s.currentBlock].store(new char[kBlockSize], std::memory_order_release);
            s.used = 0;
            s.bytes += kBlockSize;
        }
        block = s.currentBlock;
        offset = s.used;
        s.used += size;
    }
    char *target = s.blocks[block].load(std::memory_order_relaxed) + offset;
    std::memcpy(target, header, headerLength);
    std::memcpy(target + headerLength, bytes, length);
    // The added one keeps 0 free for the empty text: block 2, offset 5 gives 2 * 1048576 + 5 + 1 =
    // 2097158. The probe stopped at free slot i, which now takes the handle.
    const uint32_t id = uint32_t((block << kBlockBits) + offset + 1);
    s.handles[i] = {tag, id};
    ++s.count;
    return id;
}

uint32_t CompactText::idFor(const QString &text)
{
    return text.isNull() ? kNull : idForView(text, true);
}

CompactText CompactText::fromUtf8(const char *value)
{
    CompactText result;
    if (!value || !*value)
        return result;
    const size_t length = std::strlen(value);
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(value[i]) < 0x80;
    // ASCII bytes are the same in UTF-8 and Latin-1, so they are stored without a QString in
    // between. Other text is decoded first and may still end up narrow.
    result.m_id = ascii ? intern(value, length, false) : idFor(RowValues::text(value));
    return result;
}

QString CompactText::toString() const
{
    // The two reserved handles have no entry, so they are answered before entryFor is reached.
    if (m_id == kEmpty)
        return RowValues::emptyText();
    if (m_id == kNull)
        return QString();
    const Entry e = entryFor(store(), m_id);
    if (!e.wide)
        return QString::fromLatin1(e.bytes, qsizetype(e.length));
    QString text(qsizetype(e.length / sizeof(char16_t)), Qt::Uninitialized);
    std::memcpy(text.data(), e.bytes, e.length);
    return text;
}

// --- Paths ---

namespace {

bool isAscii(const char *value, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(value[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

uint32_t CompactText::idForView(QStringView text, bool insert)
{
    // A null view lands here too; callers that tell null from empty must test for null first.
    if (text.isEmpty())
        return kEmpty;
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    bool narrow = true;
    // One unit of 0x100 or more makes the whole text wide. Taking the narrow form whenever it fits
    // is what lets equal texts meet in the table.
    for (qsizetype i = 0; i < size && narrow; ++i)
        narrow = units[i] < 0x100;
    if (!narrow)
        return intern(units, size_t(size) * sizeof(char16_t), true, insert);
    QVarLengthArray<char, 512> latin1(size);
    for (qsizetype i = 0; i < size; ++i)
        latin1[i] = char(units[i]);
    return intern(latin1.constData(), size_t(size), false, insert);
}

void CompactPath::assign(const QString &path)
{
    if (path.isNull()) {
        m_folder.m_id = CompactText::kNull;
        m_name.m_id = CompactText::kNull;
        return;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView all(path);
    // "/a/b.otf" gives the folder "/a" and the name "b.otf"; "/x" gives an empty folder, and "x" a
    // null one. Without a slash the name starts at -1 + 1 = 0 and is the whole path.
    m_folder.m_id = slash < 0 ? CompactText::kNull : CompactText::idForView(all.left(slash), true);
    m_name.m_id = CompactText::idForView(all.mid(slash + 1), true);
}

CompactPath CompactPath::fromUtf8(const char *value)
{
    CompactPath path;
    if (!value || !*value)
        return path;
    const size_t length = std::strlen(value);
    if (!isAscii(value, length)) {
        path.assign(RowValues::text(value));
        return path;
    }
    const char *slash = nullptr;
    // p stands one past the byte being looked at, so the scan can end at value without stepping
    // before it.
    for (const char *p = value + length; p != value && !slash; --p)
        if (p[-1] == '/')
            slash = p - 1;
    const char *name = slash ? slash + 1 : value;
    const size_t nameLength = length - size_t(name - value);
    // Empty parts get the reserved handle, as idForView gives them; an interned entry of length 0
    // would make the same path unequal to itself.
    if (slash)
        path.m_folder.m_id = slash == value ? CompactText::kEmpty
                                            : CompactText::intern(value, size_t(slash - value), false, true);
    path.m_name.m_id = nameLength == 0 ? CompactText::kEmpty : CompactText::intern(name, nameLength, false, true);
    return path;
}

bool CompactPath::findExisting(const QString &path, CompactPath &found)
{
    // Filled separately, so that found keeps its value when a part is missing. The folder starts
    // out null, which is what a path without a slash needs.
    CompactPath result;
    if (path.isNull()) {
        result.m_name.m_id = CompactText::kNull;
    } else {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QStringView all(path);
        if (slash >= 0 && (result.m_folder.m_id = CompactText::idForView(all.left(slash), false)) == CompactText::kMissing)
            return false;
        if ((result.m_name.m_id = CompactText::idForView(all.mid(slash + 1), false)) == CompactText::kMissing)
            return false;
    }
    found = result;
    return true;
}

QString CompactPath::toString() const
{
    // No slash was split off, so none is put back; this also returns a null path as null.
    if (m_folder.isNull())
        return m_name.toString();
    const Store &s = store();
    const auto partOf = [&s](uint32_t id) {
        return id == CompactText::kEmpty || id == CompactText::kNull ? Entry{nullptr, 0, false} : entryFor(s, id);
    };
    const Entry folder = partOf(m_folder.m_id), name = partOf(m_name.m_id);
    const qsizetype folderLength = qsizetype(folder.wide ? folder.length / 2 : folder.length);
    const qsizetype nameLength = qsizetype(name.wide ? name.length / 2 : name.length);
    QString text(folderLength + 1 + nameLength, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto put = [&out](const Entry &e, qsizetype units) {
        // The parts may differ in width. Latin-1 bytes are widened through unsigned char, so that
        // 0xE9 becomes U+00E9 and is not sign-extended.
        if (e.wide)
            std::memcpy(out, e.bytes, e.length);
        else
            for (qsizetype i = 0; i < units; ++i)
                out[i] = static_cast<unsigned char>(e.bytes[i]);
        out += units;
    };
    put(folder, folderLength);
    *out++ = u'/';
    put(name, nameLength);
    return text;
}

quint64 CompactPath::key() const
{
    // The handles fill separate halves, so different paths have different keys.
    return (quint64(m_folder.m_id) << 32) | m_name.m_id;
}
