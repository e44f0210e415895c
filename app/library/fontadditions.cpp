/*
 * Builds a raw platform font for one library face from its file and reads names out of a font's
 * name table. fontWithFont takes the given path or the container's, lets fontDescriptorWithURL
 * decide whether the face must be named, loads the font and hands it out only if it still matches
 * the face. Failure is reported by a null font or an empty optional, so callers test the result.
 */
#include "library/fontadditions.h"

#include "library/font.h"
#include "library/fontcontainer.h"

#include <QtEndian>

namespace FontAdditions {

namespace {

// One name of the font's name table: Windows Unicode first, then Macintosh Roman.
QString nameWithID(const QRawFont &font, quint16 nameID)
{
    if (!font.isValid())
        return {};
    const QByteArray table = font.fontTable("name");
    // Reads outside the table give 0, so a missing or cut table yields a count of 0 and an empty
    // name.
    const auto u16 = [&table](qsizetype offset) -> quint16 {
        if (offset < 0 || offset + 2 > table.size())
            return 0;
        return qFromBigEndian<quint16>(table.constData() + offset);
    };
    const quint16 count = u16(2);
    const quint16 stringOffset = u16(4);
    QString mac;
    for (quint16 i = 0; i < count; ++i) {
        // Records of 12 bytes follow a 6-byte header: record 2 starts at 6 + 2 * 12 = 30.
        const qsizetype record = 6 + qsizetype(i) * 12;
        if (record + 12 > table.size())
            break;
        if (u16(record + 6) != nameID)
            continue;
        const quint16 platform = u16(record);
        const qsizetype length = u16(record + 8);
        const qsizetype start = qsizetype(stringOffset) + u16(record + 10);
        // A record whose text runs past the table is skipped, since the bytes are read below
        // without further checks.
        if (start + length > table.size())
            continue;
        const char *bytes = table.constData() + start;
        if (platform == 3 || platform == 0) {
            QString text;
            // The text is big-endian UTF-16; an odd last byte is dropped, so a length of 5 gives
            // two units.
            for (qsizetype k = 0; k + 1 < length; k += 2)
                text.append(QChar(qFromBigEndian<quint16>(bytes + k)));
            if (!text.isEmpty())
                return text;
        } else if (platform == 1 && mac.isEmpty()) {
            // Kept as a fallback while the loop goes on, because a later record may still hold a
            // Unicode name.
            mac = QString::fromLatin1(bytes, length);
        }
    }
    return mac;
}

} // namespace

QString postScriptNameOfRawFont(const QRawFont &font) { return nameWithID(font, 6); }
QString fullNameOfRawFont(const QRawFont &font) { return nameWithID(font, 4); }

std::optional<FontFileDescriptor> fontDescriptorWithURL(const QString &path, const Font &font)
{
    if (path.isEmpty())
        return std::nullopt;
    FontFileDescriptor descriptor{path, QString()};
    const FontContainerPtr owner = font.container();
    // A file with one face needs no face name; the empty name tells fontWithFont to use the face's
    // own.
    if (owner && owner->count() >= 2)
        descriptor.postScriptName = font.psName();
    return descriptor;
}

FontFileDescriptor fontDescriptorForEnablingOrDisablingWithPath(const QString &path,
                                                                const QString &psName)
{
    return FontFileDescriptor{path, psName};
}

QRawFont fontWithFont(const FontPtr &font, const QString &path, double size)
{
    if (!font || font->_isBroken() || font->psName().isEmpty())
        return {};
    QString file = path;
    if (file.isEmpty()) {
        const FontContainerPtr owner = font->container();
        if (!owner)
            return {};
        file = owner->path();
    }
    const std::optional<FontFileDescriptor> descriptor = fontDescriptorWithURL(file, *font);
    if (!descriptor)
        return {};
    // A one-face file is named by the file alone; its face must still be this face.
    const QString psName = descriptor->postScriptName.isEmpty() ? font->psName()
                                                                : descriptor->postScriptName;
    const QRawFont made = FontManager::rawFontForFile(descriptor->path, psName, size,
                                                      font->fullName());
    // The file may have been replaced since the face was read, so a font that loads is still
    // compared with the face.
    if (!made.isValid() || !font->isEqualToCTFontRef(made))
        return {};
    return made;
}

} // namespace FontAdditions
