#include "library/facecharacters.h"

#include "fontfile/purecontainer.h"
#include "fontfile/purefont.h"
#include "fontfile/purefontcontroller.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <mutex>

namespace {

// The highest character of the field: U+10FFFF.
constexpr FT_ULong kHighestCharacter = 0x10FFFF;

QByteArray fieldOfFace(FT_Face face)
{
    QByteArray field;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        return field;
    FT_UInt glyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0 && c <= kHighestCharacter;
         c = FT_Get_Next_Char(face, c, &glyph)) {
        const qsizetype byte = qsizetype(c >> 3);
        if (field.size() <= byte)
            field.append(byte + 1 - field.size(), '\0');
        field[byte] = char(uchar(field[byte]) | (1u << (c & 7)));
    }
    return field;
}

class FreeTypeLibrary
{
public:
    FreeTypeLibrary() { FT_Init_FreeType(&m_library); }
    ~FreeTypeLibrary() { FT_Done_FreeType(m_library); }
    FT_Library library() const { return m_library; }

private:
    FT_Library m_library = nullptr;
};

} // namespace

namespace FaceCharacters {

QByteArray validCharactersFieldForFile(const QString &path, const QString &psName)
{
    // One library per thread: FreeType libraries are not shared between threads.
    thread_local FreeTypeLibrary freetype;
    if (!freetype.library())
        return {};
    const std::optional<fontfile::Bytes> sfnt = PureFontController::sharedController().sfntFontData(
        path.toStdString(), psName.toStdString());
    FT_Face face = nullptr;
    FT_Error error;
    if (sfnt && !sfnt->empty())
        error = FT_New_Memory_Face(freetype.library(), sfnt->data(), FT_Long(sfnt->size()), 0,
                                   &face);
    else // Type 1 outline files hold no sfnt data; FreeType reads them directly.
        error = FT_New_Face(freetype.library(), path.toLocal8Bit().constData(), 0, &face);
    if (error || !face)
        return {};
    QByteArray field = fieldOfFace(face);
    FT_Done_Face(face);
    return field;
}

QByteArray validCharactersField(const PureFont &font)
{
    if (!font.container())
        return {};
    return validCharactersFieldForFile(QString::fromStdString(font.container()->path()),
                                       QString::fromStdString(font.psName()));
}

bool fieldContainsField(const QByteArray &face, const QByteArray &needed)
{
    if (needed.size() > face.size())
        return false;
    const char *a = face.constData();
    const char *b = needed.constData();
    const qsizetype words = needed.size() / 8;
    for (qsizetype i = 0; i < words; ++i) {
        quint64 have, want;
        std::memcpy(&have, a + i * 8, 8);
        std::memcpy(&want, b + i * 8, 8);
        if (want & ~have)
            return false;
    }
    for (qsizetype i = words * 8; i < needed.size(); ++i)
        if (uchar(b[i]) & ~uchar(a[i]))
            return false;
    return true;
}

} // namespace FaceCharacters
