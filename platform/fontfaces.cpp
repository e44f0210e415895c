/*
 * Checks font files through FreeType, reads the names of their faces, and converts between single
 * fonts and collections by rearranging their bytes. The checks answer with an empty string on
 * success and a message for the user otherwise. Whatever needs FreeType goes through library(),
 * which gives each thread its own instance, and closes its faces before returning. The two
 * conversion functions do without FreeType: they check the offsets and lengths they follow against
 * the input and return an empty array when something does not fit.
 */
#include "platform/fontfaces.h"

#include <QFile>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TYPE1_TABLES_H

#include <cstdint>
#include <cstring>

namespace FontFaces {
namespace {

// Collections with more faces than this are treated as damaged.
constexpr FT_Long kMaxFaces = 10000;
// Bounds the table directory taken from a file: at most 12 + 16 * 1024 = 16396 bytes for one face.
constexpr quint32 kMaxTables = 1024;
constexpr quint16 kNameIdFullName = 4;

// One FreeType library per thread: FT_Library objects must not be shared across threads.
class Library
{
public:
    Library() { m_ok = FT_Init_FreeType(&m_library) == 0; }
    ~Library()
    {
        if (m_ok)
            FT_Done_FreeType(m_library);
    }
    // Null when FreeType could not be started, which callers test before opening a face.
    FT_Library get() const { return m_ok ? m_library : nullptr; }

private:
    FT_Library m_library = nullptr;
    bool m_ok = false;
};

FT_Library library()
{
    // Made at the thread's first call and destroyed when the thread ends, so a face must be closed
    // before then and not be passed to another thread.
    thread_local Library instance;
    return instance.get();
}

QString reasonFor(FT_Error error)
{
    switch (error) {
    case FT_Err_Unknown_File_Format:
        return QStringLiteral("The file is not in a font format that can be activated.");
    case FT_Err_Cannot_Open_Resource:
        return QStringLiteral("The font file cannot be opened.");
    default:
        return QStringLiteral("The font file is damaged (FreeType error %1).").arg(error);
    }
}

// Opens every face in turn; `open` makes the face at an index.
template<typename Open>
QString checkFaces(Open open)
{
    if (!library())
        return QStringLiteral("The font engine cannot be started.");
    FT_Face face = nullptr;
    FT_Error error = open(0, &face);
    if (error)
        return reasonFor(error);
    // The first face tells how many there are. The number is copied out because closing the face
    // frees the record it stands in.
    const FT_Long count = face->num_faces;
    FT_Done_Face(face);
    if (count < 1 || count > kMaxFaces)
        return reasonFor(FT_Err_Invalid_File_Format);
    for (FT_Long i = 1; i < count; ++i) {
        error = open(i, &face);
        if (error)
            return reasonFor(error);
        FT_Done_Face(face);
    }
    return QString();
}

// Prefers the US English Windows name, then the first Windows name, then the first Macintosh Roman
// one. With Windows names in French, US English and German order, the French one is taken first,
// replaced by the English one, and the German one is ignored.
QString sfntFullName(FT_Face face)
{
    QString mac;
    QString windows;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) || name.name_id != kNameIdFullName)
            continue;
        if (name.platform_id == TT_PLATFORM_MICROSOFT
            && (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4)) {
            QString text;
            // Windows names are UTF-16 with the high byte first, so the bytes 0x00 0x41 give "A".
            // The bound j + 1 skips an odd byte at the end.
            for (FT_UInt j = 0; j + 1 < name.string_len; j += 2)
                text += QChar(char16_t((name.string[j] << 8) | name.string[j + 1]));
            if (windows.isEmpty() || name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES)
                windows = text;
        } else if (name.platform_id == TT_PLATFORM_MACINTOSH && mac.isEmpty()
                   && name.encoding_id == TT_MAC_ID_ROMAN) {
            mac = QString::fromLatin1(reinterpret_cast<const char *>(name.string),
                                      int(name.string_len));
        }
    }
    return windows.isEmpty() ? mac : windows;
}

QString fullNameOf(FT_Face face)
{
    if (FT_IS_SFNT(face)) {
        const QString name = sfntFullName(face);
        if (!name.isEmpty())
            return name;
    }
    // Reached by fonts that are not sfnt and by sfnt fonts without a usable full name. When there
    // is no PostScript full name either, one is put together from family and style, such as "Foo"
    // and "Bold" giving "Foo Bold".
    PS_FontInfoRec info;
    if (FT_Get_PS_Font_Info(face, &info) == 0 && info.full_name)
        return QString::fromLatin1(info.full_name);
    QString name = QString::fromLatin1(face->family_name ? face->family_name : "");
    if (face->style_name && *face->style_name)
        name += QLatin1Char(' ') + QString::fromLatin1(face->style_name);
    return name;
}

QString withoutHyphensAndSpaces(QString name)
{
    name.remove(QLatin1Char('-'));
    name.remove(QLatin1Char(' '));
    return name;
}

// Font files store numbers with the high byte first, so these helpers work byte by byte, whatever
// the machine's byte order or the pointer's alignment. They check no bounds; the caller makes sure
// that the bytes exist.
quint32 read32(const uchar *p) { return (quint32(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
quint16 read16(const uchar *p) { return quint16((p[0] << 8) | p[1]); }
void write32(uchar *p, quint32 v)
{
    p[0] = uchar(v >> 24);
    p[1] = uchar(v >> 16);
    p[2] = uchar(v >> 8);
    p[3] = uchar(v);
}

} // namespace

// Opens every face, so a collection with one bad face fails as a whole. checkFileRecognised() is
// the cheaper test, which does not open the faces one by one.
QString checkFileLoads(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    return checkFaces([&](FT_Long index, FT_Face *face) {
        return FT_New_Face(library(), file.constData(), index, face);
    });
}

namespace {

// A negative index reads only what counting the faces needs.
FT_Error countFaces(const QString &path, FT_Long *count)
{
    if (!library())
        return FT_Err_Invalid_Library_Handle;
    const QByteArray file = QFile::encodeName(path);
    FT_Face face = nullptr;
    if (const FT_Error error = FT_New_Face(library(), file.constData(), -1, &face))
        return error;
    *count = face->num_faces;
    FT_Done_Face(face);
    // The count is meant for use only when the result is 0: a number out of range has already been
    // stored by now, but is reported as an error.
    return *count < 1 || *count > kMaxFaces ? FT_Err_Invalid_File_Format : 0;
}

} // namespace

QString checkFileRecognised(const QString &path)
{
    // Tested here as well as in countFaces(), whose error code would otherwise come out as a
    // message about a damaged file.
    if (!library())
        return QStringLiteral("The font engine cannot be started.");
    FT_Long count = 0;
    const FT_Error error = countFaces(path, &count);
    return error ? reasonFor(error) : QString();
}

int faceCount(const QString &path)
{
    FT_Long count = 0;
    // 0 stands for every failure, as a file that passes has at least one face.
    return countFaces(path, &count) ? 0 : int(count);
}

QString checkDataLoads(const QByteArray &data)
{
    return checkFaces([&](FT_Long index, FT_Face *face) {
        // FreeType reads from this buffer without copying it, so data must outlive the faces;
        // checkFaces() closes each of them before it returns.
        return FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte *>(data.constData()),
                                  FT_Long(data.size()), index, face);
    });
}

QList<FontFaceInfo> facesInFile(const QString &path)
{
    QList<FontFaceInfo> faces;
    if (!library())
        return faces;
    const QByteArray file = QFile::encodeName(path);
    // One is enough to get to face 0, which then supplies the real number, held between 1 and
    // kMaxFaces.
    FT_Long count = 1;
    for (FT_Long i = 0; i < count; ++i) {
        FT_Face face = nullptr;
        // A face that cannot be opened ends the list but keeps those before it: if the second of
        // three fails, only the first is returned.
        if (FT_New_Face(library(), file.constData(), i, &face))
            break;
        if (i == 0)
            count = qBound<FT_Long>(1, face->num_faces, kMaxFaces);
        FontFaceInfo info;
        info.path = path;
        info.faceIndex = int(i);
        if (const char *ps = FT_Get_Postscript_Name(face))
            info.postScriptName = QString::fromLatin1(ps);
        info.fullName = fullNameOf(face);
        faces << info;
        FT_Done_Face(face);
    }
    return faces;
}

std::optional<FontFaceInfo> matchingFace(const QList<FontFaceInfo> &faces, const QString &psName,
                                         const QString &fullName)
{
    // All faces are tried for an exact match before any loose one, so "Foo-Bold" finds its own
    // face even if "FooBold" comes earlier in the list. The full name is the last resort.
    if (!psName.isEmpty()) {
        for (const FontFaceInfo &face : faces)
            if (face.postScriptName == psName)
                return face;
        const QString loose = withoutHyphensAndSpaces(psName);
        for (const FontFaceInfo &face : faces)
            if (!face.postScriptName.isEmpty()
                && withoutHyphensAndSpaces(face.postScriptName) == loose)
                return face;
    }
    if (!fullName.isEmpty()) {
        for (const FontFaceInfo &face : faces)
            if (face.fullName == fullName)
                return face;
    }
    return std::nullopt;
}

// Turns one face of a collection into a font of its own. Table offsets in a collection count from
// the start of the whole file, so the tables are copied out one after another and their offsets
// rewritten.
QByteArray faceFromCollection(const QByteArray &collection, int index)
{
    const auto *data = reinterpret_cast<const uchar *>(collection.constData());
    const quint64 size = quint64(collection.size());
    if (size < 12 || !collection.startsWith("ttcf") || index < 0)
        return QByteArray();
    const quint32 numFonts = read32(data + 8);
    // The offsets of the faces are 4 bytes each and follow the 12-byte header. Index 2 occupies
    // bytes 20 to 23, so the file must have at least 12 + 4 * 3 = 24 bytes.
    if (quint64(index) >= numFonts || 12 + 4 * (quint64(index) + 1) > size)
        return QByteArray();
    const quint64 offset = read32(data + 12 + 4 * quint64(index));
    if (offset + 12 > size)
        return QByteArray();
    const quint32 numTables = read16(data + offset + 4);
    if (numTables == 0 || numTables > kMaxTables || offset + 12 + 16 * quint64(numTables) > size)
        return QByteArray();

    const quint64 headerSize = 12 + 16 * quint64(numTables);
    QByteArray out(qsizetype(headerSize), '\0');
    std::memcpy(out.data(), data + offset, 12);
    for (quint32 t = 0; t < numTables; ++t) {
        const uchar *record = data + offset + 12 + 16 * t;
        // Both values are 32 bits wide in the file; held in 64 bits, their sum below cannot wrap
        // around and slip past the size check.
        const quint64 tableOffset = read32(record + 8);
        const quint64 length = read32(record + 12);
        if (tableOffset + length > size)
            return QByteArray();
        // Fetched anew for each table, since the appends below may move the buffer.
        auto *outRecord = reinterpret_cast<uchar *>(out.data()) + 12 + 16 * t;
        // Tag and checksum stay as they are, because the table's contents do not change. Only
        // offset and length are written anew.
        std::memcpy(outRecord, record, 8);
        write32(outRecord + 8, quint32(out.size()));
        write32(outRecord + 12, quint32(length));
        out.append(reinterpret_cast<const char *>(data + tableOffset), qsizetype(length));
        // Each table starts at a multiple of 4. After a header of 172 bytes for 10 tables, a table
        // of 5 bytes ends at 177 and the next one starts at 180; the record keeps the length 5.
        while (out.size() % 4)
            out.append('\0');
    }
    return out;
}

// The reverse of faceFromCollection(): each input is a complete font whose offsets count from its
// own start. Every table is copied for every face, even where two faces carry the same one.
QByteArray collectionFromFaces(const QList<QByteArray> &faces)
{
    if (faces.isEmpty() || faces.size() > kMaxFaces)
        return QByteArray();
    // The header, then every face's table directory, then the tables.
    const quint64 header = 12 + 4 * quint64(faces.size());
    // This first pass checks each directory and adds up their sizes, so that the second can fill
    // them in place while the tables are appended behind. Two faces of 10 tables have directories
    // at 20 and 192, and the tables start at 364.
    quint64 directories = 0;
    for (const QByteArray &face : faces) {
        if (face.size() < 12)
            return QByteArray();
        const quint32 numTables = read16(reinterpret_cast<const uchar *>(face.constData()) + 4);
        if (numTables == 0 || numTables > kMaxTables || 12 + 16 * quint64(numTables) > quint64(face.size()))
            return QByteArray();
        directories += 12 + 16 * quint64(numTables);
    }
    QByteArray out(qsizetype(header + directories), '\0');
    auto *base = reinterpret_cast<uchar *>(out.data());
    std::memcpy(base, "ttcf", 4);
    write32(base + 4, 0x00010000);
    write32(base + 8, quint32(faces.size()));
    quint64 directory = header;
    for (qsizetype f = 0; f < faces.size(); ++f) {
        const QByteArray &face = faces.at(f);
        const auto *data = reinterpret_cast<const uchar *>(face.constData());
        const quint32 numTables = read16(data + 4);
        base = reinterpret_cast<uchar *>(out.data());
        write32(base + 12 + 4 * f, quint32(directory));
        std::memcpy(base + directory, data, 12);
        for (quint32 t = 0; t < numTables; ++t) {
            const uchar *record = data + 12 + 16 * t;
            const quint64 offset = read32(record + 8);
            const quint64 length = read32(record + 12);
            // Offsets in the result have 32 bits, so a collection that would grow beyond them is
            // given up here rather than written with offsets cut short.
            if (offset + length > quint64(face.size()) || quint64(out.size()) + length > 0xFFFFFFFFu)
                return QByteArray();
            // The append of the previous table may have moved the buffer, which would leave the
            // old pointer dangling.
            base = reinterpret_cast<uchar *>(out.data());
            uchar *outRecord = base + directory + 12 + 16 * t;
            std::memcpy(outRecord, record, 8);
            write32(outRecord + 8, quint32(out.size()));
            write32(outRecord + 12, quint32(length));
            out.append(face.constData() + offset, qsizetype(length));
            while (out.size() % 4)
                out.append('\0');
        }
        directory += 12 + 16 * quint64(numTables);
    }
    return out;
}

} // namespace FontFaces
