#pragma once

#include <QByteArray>
#include <QVariant>

// Reads the XML form of a property list straight into QVariant values in one pass over the
// bytes: dictionaries as QVariantMap, arrays as QVariantList, strings as QString (keys and
// short repeated texts shared), integers as qint64, reals as double, booleans, data as
// QByteArray and dates as QDateTime. It accepts and refuses what the property-list library
// behind UserDefaults::propertyListFromData accepts and refuses for XML, and gives the same
// values, so replies read either way look alike to their callers.
namespace StoreReplyReader {

// Nesting deeper than this is refused, as the preferences' reader refuses it.
constexpr int kMaxNestingDepth = 256;
// Shorter input is refused whole (even "<dict/>"), as the library refuses it.
constexpr qint64 kMinSize = 8;
// Larger input is no reply of the store.
constexpr qint64 kMaxSize = 64 * 1024 * 1024;

// Whether the bytes are a binary property list (which this reader leaves to others).
bool isBinary(const QByteArray &bytes);

// The root value; an invalid QVariant for malformed, truncated, too deep, too short or too large
// input, and for input holding a zero byte. `error`, when given, receives the reason.
QVariant read(const QByteArray &bytes, QString *error = nullptr);

} // namespace StoreReplyReader
