/*
 * Serves preferences from two maps in memory, the user's values laid over the registered defaults,
 * and writes only the user's values to disk as an XML property list. A new value is first reduced
 * to property-list types and stored under m_mutex; once the lock is released, the change is
 * signalled and a delayed synchronize() is queued. In the other direction, file bytes pass two
 * scans before libplist parses them, and the parsed tree is copied into Qt variants and then
 * freed. The shared instance registers the application defaults before anyone can get hold of it.
 */
#include "additions/userdefaults.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStringList>
#include <QTimeZone>
#include <QTimer>

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

Q_LOGGING_CATEGORY(lcUserDefaults, "typarium.userdefaults")

namespace {

const char kDomain[] = "com.velmora.Typarium";
// Unsaved changes reach the disk this long after the last change, as the platform's
// own schedule would; explicit synchronize() calls write at once.
constexpr int kAutoSaveDelayMs = 5000;
// Property lists nest far less deeply than this; deeper input is refused, not recursed.
constexpr int kMaxNestingDepth = 256;
// Larger preference files are not preferences.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// libplist's date calls count seconds from the start of 2001 in UTC, so reading and writing must
// both go through this one moment.
QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

// plist_free() releases a node with everything below it, so only a root may be held in a PlistPtr;
// children belong to their container.
struct PlistDeleter
{
    void operator()(plist_t node) const
    {
        if (node)
            plist_free(node);
    }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// libplist aborts the process when asked for a string or key that holds a zero character, so
// such a property list is refused before it is parsed. XML may not hold a zero byte at all; in
// the binary form every ASCII and UTF-16 string object is looked at.
bool holdsZeroCharacter(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    const size_t size = size_t(data.size());
    if (!plist_is_binary(data.constData(), uint32_t(size)))
        return data.contains('\0');
    constexpr size_t kTrailerSize = 32;
    if (size < 8 + kTrailerSize)
        return false; // libplist refuses it
    // Reads a big-endian number. It checks no bounds itself, so the callers have to, and width is
    // at most 8 because more bytes would shift the first ones out.
    const auto number = [&](size_t at, unsigned width) {
        uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i)
            value = value << 8 | bytes[at + i];
        return value;
    };
    // The last 32 bytes describe the list: byte 6 is the width of an object offset, bytes 8 to 15
    // the object count, and bytes 24 to 31 the position of the offset table.
    const size_t trailer = size - kTrailerSize;
    const unsigned offsetSize = bytes[trailer + 6];
    const uint64_t objectCount = number(trailer + 8, 8);
    const uint64_t tableOffset = number(trailer + 24, 8);
    // Dividing the remaining space, not multiplying the count, keeps a huge count from overflowing
    // the test. Once it has passed, the offset reads in the loop stay inside the data.
    if (offsetSize == 0 || offsetSize > 8 || tableOffset >= size
        || objectCount > (size - tableOffset) / offsetSize)
        return false; // libplist refuses it
    // Object offsets may overlap; more scanning than this is no property list of ours.
    uint64_t budget = uint64_t(size) * 16;
    for (uint64_t i = 0; i < objectCount; ++i) {
        const uint64_t at = number(size_t(tableOffset + i * offsetSize), offsetSize);
        if (at >= size)
            continue;
        const unsigned type = bytes[at] >> 4;
        if (type != 5 && type != 6)
            continue;
        // A low nibble of 15 means that the length follows as an integer object, whose own low
        // nibble is the power of two of its width. The bytes 5F 11 01 2C give width 2, length 300
        // and a text that starts at + 4.
        uint64_t length = bytes[at] & 0xF;
        uint64_t start = at + 1;
        if (length == 0xF) {
            if (start >= size || bytes[start] >> 4 != 1)
                continue;
            const unsigned width = 1u << (bytes[start] & 0xF);
            if (width > 8 || start + 1 + width > size)
                continue;
            length = number(size_t(start + 1), width);
            start += 1 + width;
        }
        const uint64_t unit = type == 5 ? 1 : 2;
        // start is at most size here, so the subtraction cannot wrap, and dividing by the unit
        // avoids doubling a huge length.
        if (length > (size - start) / unit)
            continue;
        // Running out of budget gives the same answer as a zero character found, so the caller
        // refuses the list without the scan going on.
        if (length * unit > budget)
            return true;
        budget -= length * unit;
        for (uint64_t k = 0; k < length; ++k) {
            const uint8_t *character = bytes + start + k * unit;
            // A UTF-16 unit is zero only when both its bytes are: 00 41 is an ordinary letter, 00
            // 00 is refused.
            if (character[0] == 0 && (unit == 1 || character[1] == 0))
                return true;
        }
    }
    return false;
}

// A binary property list names its objects by index, so one object may be reached many times
// and libplist copies it for every reference: a few hundred bytes of arrays that each name the
// next twice grow to billions of objects. Before parsing, the objects and string bytes the
// reading would produce are counted (each object once, its size remembered), and a list that
// would give more than a preferences file ever holds, or whose containers lead back to
// themselves, is refused.
constexpr uint64_t kMaxExpandedObjects = 1u << 20;
// String and data bytes count again at each mention: a text of 1 MiB named 65 times comes to 65
// MiB and is over this limit, though the file holds it once.
constexpr uint64_t kMaxExpandedBytes = uint64_t(kMaxFileSize);

// False means that the list must not be parsed. True also covers input that libplist refuses by
// itself, since nothing is expanded from that. The walk keeps its own stack, so deep nesting
// cannot exhaust the call stack here.
bool expandsWithinBudget(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    const size_t size = size_t(data.size());
    constexpr size_t kTrailerSize = 32;
    if (!plist_is_binary(data.constData(), uint32_t(size)) || size < 8 + kTrailerSize)
        return true; // no references, or refused by libplist
    const auto number = [&](size_t at, unsigned width) {
        uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i)
            value = value << 8 | bytes[at + i];
        return value;
    };
    const size_t trailer = size - kTrailerSize;
    const unsigned offsetSize = bytes[trailer + 6];
    const unsigned refSize = bytes[trailer + 7];
    const uint64_t objectCount = number(trailer + 8, 8);
    const uint64_t root = number(trailer + 16, 8);
    const uint64_t tableOffset = number(trailer + 24, 8);
    // The root must be below the object count because the walk uses it as an index into the
    // expansion table.
    if (offsetSize == 0 || offsetSize > 8 || refSize == 0 || refSize > 8 || tableOffset >= size
        || objectCount > (size - tableOffset) / offsetSize || root >= objectCount)
        return true; // refused by libplist
    // Tested before the expansion table is allocated, so the count written in the file cannot ask
    // for more than about a million entries.
    if (objectCount > kMaxExpandedObjects)
        return false;
    // Ordinary files name a shared object a few times per object they hold; far more is a bomb.
    const uint64_t maxObjects = std::min<uint64_t>(kMaxExpandedObjects,
                                                   std::max<uint64_t>(1u << 12, objectCount * 64));

    // What one object is: its own payload bytes and, for a container, where its references are.
    struct Object
    {
        uint64_t payload = 0;
        uint64_t refs = 0; // number of references
        size_t refsAt = 0;
    };
    // An object that is malformed or out of bounds comes back without payload and references. The
    // walk then treats it as a leaf and carries on.
    const auto objectAt = [&](uint64_t index) {
        Object object;
        const uint64_t at = number(size_t(tableOffset + index * offsetSize), offsetSize);
        if (at >= trailer)
            return object;
        const unsigned type = bytes[at] >> 4;
        uint64_t length = bytes[at] & 0xF;
        size_t start = size_t(at) + 1;
        // 0x4 to 0x7 are data and strings, whose length is payload; 0xA to 0xD are containers,
        // whose length is a number of entries. Other types have a small fixed size and count as
        // one object only.
        const bool counted = type == 0x4 || type == 0x5 || type == 0x6 || type == 0x7
                             || type == 0xA || type == 0xB || type == 0xC || type == 0xD;
        if (!counted)
            return object;
        if (length == 0xF) {
            if (start >= trailer || bytes[start] >> 4 != 1)
                return object;
            const unsigned width = 1u << (bytes[start] & 0xF);
            if (width > 8 || start + 1 + width > trailer)
                return object;
            length = number(start + 1, width);
            start += 1 + width;
        }
        if (type < 0xA) {
            // The cap also keeps the doubling for UTF-16 from overflowing.
            length = std::min<uint64_t>(length, size); // longer ones libplist refuses
            object.payload = type == 0x6 ? length * 2 : length;
            return object;
        }
        // A dictionary stores a key reference and a value reference for each entry. With 2-byte
        // references, 3 entries make 6 references and take 12 bytes.
        const uint64_t refs = type == 0xD ? 2 : 1;
        if (length > (trailer - start) / refSize / refs)
            return object; // refused by libplist
        object.refs = length * refs;
        object.refsAt = start;
        return object;
    };

    // Depth-first over the objects reached from the root, each expanded once: what it and
    // everything below it give, and how deep it nests.
    struct Expansion
    {
        uint64_t objects = 0;
        uint64_t bytes = 0;
        uint32_t height = 0;
        uint8_t state = 0; // 0 unseen, 1 being expanded, 2 done
    };
    std::vector<Expansion> expansion(static_cast<size_t>(objectCount));
    struct Frame
    {
        uint64_t index;
        Object object;
        uint64_t next;
    };
    std::vector<Frame> stack;
    // Marks an object as being expanded and puts it on the stack. Up to 257 frames fit, which
    // matches the depths 0 to 256 that variantFromNode() accepts.
    const auto enter = [&](uint64_t index) {
        if (stack.size() > size_t(kMaxNestingDepth))
            return false;
        Expansion &entry = expansion[size_t(index)];
        entry.state = 1;
        const Object object = objectAt(index);
        entry.objects = 1;
        entry.bytes = object.payload;
        entry.height = 1;
        stack.push_back(Frame{index, object, 0});
        return true;
    };
    // The result needs no test, as the stack is empty and the depth limit cannot be reached yet.
    enter(root);
    while (!stack.empty()) {
        Frame &frame = stack.back();
        Expansion &entry = expansion[size_t(frame.index)];
        // With its last reference handled, the object has its final totals. Later references to it
        // add these totals and do not walk it again, which keeps the work in proportion to the
        // file.
        if (frame.next == frame.object.refs) {
            entry.state = 2;
            // The stack limit alone does not bound the height: a finished subtree may be named
            // again from deeper down, where it is added without being entered. The height carries
            // that depth upwards.
            if (entry.objects > maxObjects || entry.bytes > kMaxExpandedBytes
                || entry.height > uint32_t(kMaxNestingDepth) + 1)
                return false;
            stack.pop_back();
            if (!stack.empty()) {
                Expansion &parent = expansion[size_t(stack.back().index)];
                parent.objects += entry.objects;
                parent.bytes += entry.bytes;
                parent.height = std::max(parent.height, entry.height + 1);
                if (parent.objects > maxObjects || parent.bytes > kMaxExpandedBytes)
                    return false;
            }
            continue;
        }
        const uint64_t child = number(frame.object.refsAt + size_t(frame.next * refSize), refSize);
        // Advanced before enter() is called, because its push_back() may move the frames and leave
        // this reference dangling.
        ++frame.next;
        if (child >= objectCount)
            continue; // refused by libplist
        Expansion &target = expansion[size_t(child)];
        if (target.state == 1)
            return false; // a container that holds itself
        // A newly entered child is not added here; its totals reach the parent when its frame is
        // popped.
        if (target.state == 0) {
            if (!enter(child))
                return false; // nested deeper than any property list of ours
            continue;
        }
        // Sharing shows up here. In a chain of arrays that each name the next twice, the totals
        // run 1, 3, 7 and so on. With 31 objects the limit is 4096: the twelfth sum is 4095 and
        // passes, the next reaches 8191 and the list is refused.
        entry.objects += target.objects;
        entry.bytes += target.bytes;
        entry.height = std::max(entry.height, target.height + 1);
        if (entry.objects > maxObjects || entry.bytes > kMaxExpandedBytes)
            return false;
    }
    return true;
}

// Copies a node and everything below it into variants, so that the result outlives the libplist
// tree. An item that cannot be converted, or lies too deep, makes its container null as well, and
// so on up to the root: a list is read whole or not at all, never with entries silently dropped.
QVariant variantFromNode(plist_t node, int depth)
{
    if (!node || depth > kMaxNestingDepth)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Property-list integers are signed 64-bit values in practice.
        return qint64(value);
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return qint64(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        // The pointer belongs to the node, so the text is copied. A null pointer gives an empty
        // text, which is still a valid variant and does not spoil the container.
        return QString::fromUtf8(text, text ? qsizetype(length) : 0);
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        return QByteArray(bytes, bytes ? qsizetype(length) : 0);
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return referenceDate().addSecs(sec).addMSecs(usec / 1000);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            QVariant item = variantFromNode(plist_array_get_item(node, i), depth + 1);
            if (!item.isValid())
                return {};
            list.append(item);
        }
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        bool ok = true;
        while (iter) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            // A null key marks the end of the entries. A key handed out is a copy to be freed on
            // each path, while the value still belongs to the dictionary.
            if (!key)
                break;
            QVariant item = variantFromNode(value, depth + 1);
            if (item.isValid())
                map.insert(QString::fromUtf8(key), item);
            else
                ok = false;
            std::free(key);
            if (!ok)
                break;
        }
        std::free(iter);
        if (!ok)
            return {};
        return map;
    }
    default:
        return {};
    }
}

// Expects a value already passed through propertyListValue().
plist_t nodeFromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::LongLong:
        // Negative numbers pass as their two's complement, -1 as 18446744073709551615, and
        // variantFromNode() casts them back.
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = referenceDate().msecsTo(value.toDateTime());
        // Seconds are rounded down, not towards zero, so that the remainder is never negative:
        // -1500 ms becomes -2 s and 500 ms. Plain division would give -1 s and -500 ms.
        qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        qint64 rest = ms - sec * 1000;
        // Dates beyond the 32-bit range of seconds, about 68 years either side of 2001, are moved
        // to its nearest end, where a bare cast would wrap them round.
        sec = std::clamp<qint64>(sec, std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max());
        return plist_new_date(int32_t(sec), int32_t(rest * 1000));
    }
    case QMetaType::QVariantList: {
        // Appending hands the new child over to the array, as setting an item does for a
        // dictionary, so freeing the root is enough.
        plist_t array = plist_new_array();
        for (const QVariant &item : value.toList())
            plist_array_append_item(array, nodeFromVariant(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), nodeFromVariant(it.value()));
        return dict;
    }
    default:
        return plist_new_string("");
    }
}

// Reduces a value to the types that nodeFromVariant() can write: bool, qint64, double, text,
// bytes, date, list and map. A type added here needs a case there too, or it would be written as
// an empty text. An unsupported item makes the whole container null, as in variantFromNode().
QVariant propertyListValueAt(const QVariant &value, int depth)
{
    if (!value.isValid() || depth > kMaxNestingDepth)
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // Values above the signed range stop at its maximum, since a cast would turn them
        // negative.
        return qint64(std::min<qulonglong>(v, qulonglong(std::numeric_limits<qint64>::max())));
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::QDateTime:
        return value.toDateTime().toUTC();
    case QMetaType::QDate:
        // Midnight is taken in UTC so that the stored day does not depend on the local time zone.
        return value.toDate().startOfDay(Qt::UTC);
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &text : value.toStringList())
            list.append(text);
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &item : value.toList()) {
            QVariant converted = propertyListValueAt(item, depth + 1);
            if (!converted.isValid())
                return {};
            list.append(converted);
        }
        return list;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
            QVariant converted = propertyListValueAt(it.value(), depth + 1);
            if (!converted.isValid())
                return {};
            map.insert(it.key(), converted);
        }
        return map;
    }
    default:
        return {};
    }
}

// A text read as a number the way the original's number parsing does: leading blanks,
// an optional sign and digits; the rest is ignored.
double leadingNumber(const QString &text)
{
    // The scan stops at the first character that is no digit or point: "12.5pt" gives 12.5, "1e3"
    // gives 1, and "-" alone has nothing to convert and gives 0.
    const QString trimmed = text.trimmed();
    int end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'+' || trimmed[end] == u'-'))
        ++end;
    while (end < trimmed.size() && (trimmed[end].isDigit() || trimmed[end] == u'.'))
        ++end;
    bool ok = false;
    const double value = trimmed.left(end).toDouble(&ok);
    return ok ? value : 0.0;
}

// Finds a free name, so that files set aside earlier are kept: first "x.damaged", then
// "x.2.damaged", "x.3.damaged" and so on.
QString uniqueDamagedPath(const QString &path)
{
    QString candidate = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = path + QStringLiteral(".%1.damaged").arg(n);
    return candidate;
}

} // namespace

UserDefaults &UserDefaults::standardUserDefaults()
{
    // Lives as long as the process, so no other singleton outlives it.
    static std::mutex creationLock;
    // Held during the whole creation, so threads that arrive at the same time get one instance.
    // applicationDefaults() runs under this lock and must not call standardUserDefaults(), as the
    // mutex is not recursive.
    std::lock_guard guard(creationLock);
    if (!s_shared) {
        auto *defaults = new UserDefaults(Paths::preferencesFilePath(QString::fromLatin1(kDomain)));
        if (QCoreApplication *app = QCoreApplication::instance()) {
            // The first caller may be a worker thread. The save timer needs a thread whose event
            // loop keeps running, so the object moves to the application's thread; only the thread
            // that made it may move it.
            if (defaults->thread() != app->thread())
                defaults->moveToThread(app->thread());
            // Values changed in the last seconds before quitting would otherwise be lost with the
            // timer that should have saved them.
            QObject::connect(app, &QCoreApplication::aboutToQuit, defaults,
                             [defaults] { defaults->synchronize(); });
        }
        // Registered at the first use, so that no reader sees a key without its default.
        defaults->registerDefaults(applicationDefaults());
        s_shared = defaults;
    }
    return *s_shared;
}

namespace {

// Shared by every instance, so that one made where another was never repeats its numbers.
quint64 nextChangeCount()
{
    // Counting begins at 1, so no instance ever has the count 0.
    static std::atomic<quint64> count{0};
    return ++count;
}

} // namespace

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent), m_filePath(filePath), m_changeCount(nextChangeCount())
{
    load();
}

UserDefaults::~UserDefaults() = default;

// Replaces the user's values with those of the file and drops unsaved changes. A file that does
// not exist gives an empty map and counts as undamaged. No signal is sent; reload() does that.
void UserDefaults::load()
{
    QVariantMap values;
    bool damaged = false;
    QFile file(m_filePath);
    if (file.exists()) {
        QVariant root;
        // A file that is too large or cannot be opened leaves root invalid and so counts as
        // damaged, like one that does not parse or whose root is no dictionary. The next write
        // then renames it and does not overwrite what it holds.
        if (file.size() > kMaxFileSize) {
            qCWarning(lcUserDefaults) << "Preferences file too large:" << m_filePath;
        } else if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcUserDefaults) << "Cannot read preferences file" << m_filePath << ":"
                                      << file.errorString();
        } else {
            root = propertyListFromData(file.readAll());
        }
        if (root.typeId() == QMetaType::QVariantMap) {
            values = root.toMap();
        } else {
            damaged = true;
            qCWarning(lcUserDefaults) << "Preferences file" << m_filePath
                                      << "is damaged; using the defaults. It is kept as"
                                      << "\"*.damaged\" when the preferences are next written.";
        }
    }
    // The file is read and parsed before the lock is taken, so other threads keep reading the old
    // values until the swap.
    QMutexLocker locker(&m_mutex);
    m_values = values;
    m_damaged = damaged;
    m_dirty = false;
}

// Signals the keys from before and after the load together, so that observers also hear of keys
// that vanished from the file. Keys whose value stayed the same are signalled too.
void UserDefaults::reload()
{
    QStringList keys;
    {
        QMutexLocker locker(&m_mutex);
        keys = m_values.keys();
    }
    load();
    {
        QMutexLocker locker(&m_mutex);
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
            if (!keys.contains(it.key()))
                keys.append(it.key());
    }
    changed(keys);
}

bool UserDefaults::loadedDamagedFile() const
{
    QMutexLocker locker(&m_mutex);
    return m_damaged;
}

// The single lookup behind the typed getters: the user's value wins, then the registered default,
// then an invalid variant. It returns a copy, so the caller needs no lock afterwards.
QVariant UserDefaults::objectForKey(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    auto it = m_values.constFind(key);
    if (it != m_values.constEnd())
        return it.value();
    return m_registered.value(key);
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        // 17 significant digits are enough to read the same double back, at the price of longer
        // texts: 0.1 becomes "0.10000000000000001".
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return {};
    }
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    case QMetaType::QString: {
        // "YES", "true" and non-zero numbers count as YES, as the original reads texts.
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return false;
        const QChar first = text[0].toUpper();
        if (first == u'Y' || first == u'T')
            return true;
        // A text that starts with neither letter counts by its number: "0.5" and "-1" are true,
        // "0", "NO" and "off" are false.
        return leadingNumber(text) != 0.0;
    }
    default:
        return false;
    }
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        number = value.toDouble();
        break;
    case QMetaType::QString: {
        bool ok = false;
        // Whole numbers are parsed exactly first, as a double would round 9007199254740993 to
        // 9007199254740992. A text such as "12.9 pt" fails here and goes through leadingNumber(),
        // which gives 12.9 and in the end 12.
        const qint64 exact = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return exact;
        number = leadingNumber(value.toString());
        break;
    }
    default:
        return 0;
    }
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so these cases
    // are settled before the cast. The limit is 2^63, the first double above the largest qint64.
    if (std::isnan(number))
        return 0;
    if (number >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (number <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(number);
}

double UserDefaults::doubleForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::LongLong:
        return double(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return leadingNumber(value.toString());
    default:
        return 0.0;
    }
}

// A value of another type reads as an empty list, just like an absent key; dictionaryForKey() does
// the same for maps.
QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// The path taken by all setters. An invalid variant removes the key, and a value that cannot be
// stored is refused with a warning, leaving the old one in place.
void UserDefaults::setObject(const QVariant &value, const QString &key)
{
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    const QVariant stored = propertyListValue(value);
    if (!stored.isValid()) {
        qCWarning(lcUserDefaults) << "Refusing a value that is no property-list type for key"
                                  << key << ":" << value.metaType().name();
        return;
    }
    {
        QMutexLocker locker(&m_mutex);
        auto it = m_values.find(key);
        // Setting an equal value neither signals nor saves, which also stops observers that write
        // back what they were told.
        if (it != m_values.end() && it.value() == stored)
            return;
        m_values.insert(key, stored);
        m_dirty = true;
    }
    // Called after the lock is released, because slots run inside it and may read or set values of
    // this object.
    changed({key});
    scheduleSave();
}

void UserDefaults::setBool(bool value, const QString &key) { setObject(value, key); }
void UserDefaults::setInteger(qint64 value, const QString &key) { setObject(value, key); }
void UserDefaults::setDouble(double value, const QString &key) { setObject(value, key); }
// A null text still makes a valid variant, so it is stored as an empty text and does not remove
// the key.
void UserDefaults::setString(const QString &value, const QString &key) { setObject(value, key); }

// Removes the user's value only, so the key reads as its registered default again. A key without a
// user value causes no signal and no save.
void UserDefaults::removeObjectForKey(const QString &key)
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_values.remove(key) == 0)
            return;
        m_dirty = true;
    }
    changed({key});
    scheduleSave();
}

bool UserDefaults::hasUserValueForKey(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    return m_values.contains(key);
}

// Merges into the defaults already registered; keys not named here keep theirs. Defaults do not
// mark the object dirty, as they are never written to the file.
void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    QStringList changedKeys;
    {
        QMutexLocker locker(&m_mutex);
        for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
            const QVariant stored = propertyListValue(it.value());
            if (!stored.isValid()) {
                qCWarning(lcUserDefaults) << "Ignoring a default that is no property-list type:"
                                          << it.key();
                continue;
            }
            if (m_registered.value(it.key()) == stored)
                continue;
            m_registered.insert(it.key(), stored);
            // Where the user has set a value, lookups still give that value, so observers have
            // nothing to hear.
            if (!m_values.contains(it.key()))
                changedKeys.append(it.key());
        }
    }
    changed(changedKeys);
}

// What the key reads as once the user's value is removed; invalid when no default is registered.
QVariant UserDefaults::initialValueForKey(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    return m_registered.value(key);
}

QVariantMap UserDefaults::registeredDefaults() const
{
    QMutexLocker locker(&m_mutex);
    return m_registered;
}

// Only the user's values, the same map that synchronize() writes. A key that lives on its default
// is not in it.
QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QMutexLocker locker(&m_mutex);
    return m_values;
}

// Writes the user's values if they changed since the last write. True also means that there was
// nothing to write; after a failure the values stay marked as unsaved, so a later call tries
// again.
bool UserDefaults::synchronize()
{
    // One writer at a time; readers and setters only wait for the snapshot.
    static QMutex writeMutex;
    // The write lock is static and thus shared between instances. It is taken before m_mutex, and
    // code that holds m_mutex must not call synchronize(), or the two could wait for each other.
    QMutexLocker writeLocker(&writeMutex);

    QVariantMap snapshot;
    bool damaged = false;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_dirty)
            return true;
        snapshot = m_values;
        damaged = m_damaged;
        // Cleared together with taking the snapshot: a change made during the write sets it again
        // and is saved by the next call. Clearing it after the write would lose that change.
        m_dirty = false;
    }
    auto fail = [this] {
        QMutexLocker locker(&m_mutex);
        m_dirty = true;
        return false;
    };

    if (!Paths::ensureDirectory(QFileInfo(m_filePath).absolutePath()))
        return fail();
    // The damaged file is moved away before anything is written. If the rename fails, the write is
    // given up, so its contents stay where they are.
    if (damaged && QFileInfo::exists(m_filePath)) {
        const QString aside = uniqueDamagedPath(m_filePath);
        if (!QFile::rename(m_filePath, aside)) {
            qCWarning(lcUserDefaults) << "Cannot keep the damaged preferences file as" << aside;
            return fail();
        }
        qCWarning(lcUserDefaults) << "Damaged preferences file kept as" << aside;
    }
    {
        // Cleared before the write, so that a retry after a failed write does not set a good file
        // aside as damaged.
        QMutexLocker locker(&m_mutex);
        m_damaged = false;
    }

    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcUserDefaults) << "Cannot write preferences file" << m_filePath << ":"
                                  << file.errorString();
        return fail();
    }
    // The result of write() is not needed: QSaveFile remembers an error and commit() then fails.
    // Until commit() replaces it, the old file stays untouched.
    file.write(xmlDataFromPropertyList(snapshot));
    if (!file.commit()) {
        qCWarning(lcUserDefaults) << "Cannot write preferences file" << m_filePath << ":"
                                  << file.errorString();
        return fail();
    }
    return true;
}

void UserDefaults::changed(const QStringList &keys)
{
    // The new count is stored before the signals, so a slot that looks at it sees that something
    // changed. One batch of keys gets one number.
    if (!keys.isEmpty())
        m_changeCount.store(nextChangeCount(), std::memory_order_release);
    for (const QString &key : keys)
        emit valueChanged(key);
}

void UserDefaults::scheduleSave()
{
    // Without an application there is no event loop for the timer, and the change waits for an
    // explicit synchronize(). With a save pending, later changes join it: those made after 0, 2
    // and 4 seconds go out in one write at about 5 seconds.
    if (!QCoreApplication::instance() || m_savePending.exchange(true))
        return;
    // The timer must live in the object's own thread, whichever thread changed the value.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QTimer::singleShot(kAutoSaveDelayMs, this, [this] {
                // Cleared before writing, so that a change arriving during the write schedules the
                // next save.
                m_savePending = false;
                synchronize();
            });
        },
        Qt::QueuedConnection);
}

// Null for empty, oversized, refused or unreadable input. The order matters: both scans must come
// before the parser, which is what they protect. The size limit also makes the casts to 32-bit
// lengths exact.
QVariant UserDefaults::propertyListFromData(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > kMaxFileSize)
        return {};
    if (holdsZeroCharacter(data)) {
        qCWarning(lcUserDefaults) << "Property list refused: a string or key holds a zero character";
        return {};
    }
    if (!expandsWithinBudget(data)) {
        qCWarning(lcUserDefaults) << "Property list refused: its shared objects expand beyond any"
                                  << "preferences file";
        return {};
    }
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    // Takes over the tree at once, so it is freed on return; the variants hold copies.
    PlistPtr owner(root);
    return variantFromNode(root, 0);
}

// Empty when the value is no property list. The value is converted here again, so callers may pass
// plain Qt types such as int or QStringList.
QByteArray UserDefaults::xmlDataFromPropertyList(const QVariant &value)
{
    const QVariant plistValue = propertyListValue(value);
    if (!plistValue.isValid())
        return {};
    PlistPtr root(nodeFromVariant(plistValue));
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    QByteArray result(xml, xml ? qsizetype(length) : 0);
    // The buffer was allocated by libplist and is released by its own function, after its bytes
    // have been copied.
    plist_to_xml_free(xml);
    return result;
}

// Takes the same steps as the XML form, with libplist's binary writer and its matching release
// function.
QByteArray UserDefaults::binaryDataFromPropertyList(const QVariant &value)
{
    const QVariant plistValue = propertyListValue(value);
    if (!plistValue.isValid())
        return {};
    PlistPtr root(nodeFromVariant(plistValue));
    char *bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bin, &length);
    QByteArray result(bin, bin ? qsizetype(length) : 0);
    plist_to_bin_free(bin);
    return result;
}

QVariant UserDefaults::propertyListValue(const QVariant &value)
{
    return propertyListValueAt(value, 0);
}

// Stores the colour as a plain dictionary that the XML file can hold. Components are widened from
// float to double, so narrowing them in unarchivedColor() gives the same values back.
QVariant UserDefaults::archivedColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return QVariantMap{
        {QStringLiteral("ColorSpace"), QStringLiteral("sRGB")},
        {QStringLiteral("Red"), double(rgb.redF())},
        {QStringLiteral("Green"), double(rgb.greenF())},
        {QStringLiteral("Blue"), double(rgb.blueF())},
        {QStringLiteral("Alpha"), double(rgb.alphaF())},
    };
}

// Gives an invalid colour for anything but a complete dictionary in the colour space that
// archivedColor() writes. Extra keys are ignored.
QColor UserDefaults::unarchivedColor(const QVariant &archived)
{
    if (archived.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = archived.toMap();
    if (map.value(QStringLiteral("ColorSpace")).toString() != QLatin1String("sRGB"))
        return {};
    auto component = [&map](const char *name, double fallback, bool *ok) {
        const QVariant v = map.value(QLatin1String(name));
        if (!v.isValid())
            return fallback;
        // Integers are accepted beside doubles, so a component written as 1 and not 1.0 still
        // counts.
        if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::LongLong) {
            *ok = false;
            return 0.0;
        }
        const double d = v.toDouble();
        // Written as a negated range test so that NaN fails it as well. A component of 1.5 is
        // refused, not cut to 1.
        if (!(d >= 0.0 && d <= 1.0))
            *ok = false;
        return d;
    };
    bool ok = true;
    const double r = component("Red", -1, &ok);
    const double g = component("Green", -1, &ok);
    const double b = component("Blue", -1, &ok);
    const double a = component("Alpha", 1.0, &ok);
    // An absent red, green or blue comes back as -1 and is caught here, while an absent alpha has
    // already become 1, fully opaque.
    if (!ok || r < 0 || g < 0 || b < 0)
        return {};
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// The defaults resource and the label names as one map. If the resource cannot be read, the label
// names alone are returned and other keys have no default.
QVariantMap applicationDefaults()
{
    QVariantMap defaults;
    const QString path = Paths::resourcePath(QStringLiteral("defaults.plist"));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QVariant root = UserDefaults::propertyListFromData(file.readAll());
        if (root.typeId() == QMetaType::QVariantMap)
            defaults = root.toMap();
        else
            qCWarning(lcUserDefaults) << "The defaults resource is damaged:" << path;
    } else {
        qCWarning(lcUserDefaults) << "The defaults resource is missing:" << path;
    }

    static const char *const labelNames[] = {"Red",  "Orange", "Yellow", "Green",
                                             "Blue", "Purple", "Gray"};
    // Names are translated when this runs, which for the shared instance is its first use, so
    // translators must be installed before that. An equal key in the resource is replaced.
    for (const char *name : labelNames)
        defaults.insert(QStringLiteral("labelName") + QLatin1String(name),
                        QCoreApplication::translate("Localizable", name));
    return defaults;
}

// Further calls find the shared instance already made and register nothing again.
void registerApplicationDefaults()
{
    // The standard defaults register them when they are first made.
    UserDefaults::standardUserDefaults();
}
