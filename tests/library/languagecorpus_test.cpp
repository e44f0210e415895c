// The languages of every face of the corpus against fontconfig's (fc-query's "lang"), which
// the language table is made from: each face supports what fontconfig gives it, and
// fontconfig gives it what it supports here, but where the two count differently; every
// such difference is named by its reason, and one without a reason fails.
#include "library/fontfileaccess.h"
#include "library/fontlanguagecontroller.h"
#include "library/languagedatabase.h"
#include "testenv.h"

#include "fontfile/fontfilefunctions.h"
#include "fontfile/purecontainer.h"
#include "fontfile/purefont.h"
#include "fontfile/purefontcontroller.h"

#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStringList>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace languagecorpus_test {

namespace fs = std::filesystem;

namespace {

using Characters = QSet<uint>;

// One line of fc-query output, parsed. The languages stay as fontconfig's own codes, the
// characters are its whole charset, and file with index let FreeType open the same face again when
// a difference has to be explained.
struct FontconfigFace
{
    QStringList languages;
    Characters characters;
    QString file;
    int index = 0;
};

// Whether FreeType, which fontconfig's charset stands on, draws nothing for each of these
// characters of the face: mapped to an empty outline or an empty bitmap.
bool freetypeDrawsNone(const FontconfigFace &face, const Characters &characters)
{
    // Made on the first call and kept for the later ones, since the question is asked anew for
    // each language that differs.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        FT_Init_FreeType(&made);
        return made;
    }();
    FT_Face ft = nullptr;
    // A face that cannot be opened answers false, so the difference is reported as a failure
    // instead of being excused.
    if (FT_New_Face(library, face.file.toUtf8().constData(), face.index, &ft) != 0)
        return false;
    // Stays true until one character is found that is unmapped, fails to load or has ink; an empty
    // set therefore answers true.
    bool none = true;
    for (const uint c : characters) {
        const FT_UInt glyph = FT_Get_Char_Index(ft, c);
        // Glyph 0 means the cmap has no entry, which is a real lack and not a blank glyph. Without
        // scaling the outline loads in font units, so no size has to be set on the face first.
        if (glyph == 0 || FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
            none = false;
            break;
        }
        const FT_GlyphSlot slot = ft->glyph;
        // A space typically has an outline without contours; a bitmap counts as empty when either
        // dimension is zero.
        const bool empty = slot->format == FT_GLYPH_FORMAT_OUTLINE
                               ? slot->outline.n_contours == 0
                               : slot->bitmap.width == 0 || slot->bitmap.rows == 0;
        if (!empty) {
            none = false;
            break;
        }
    }
    // The loop leaves by break and not by return so that the opened face is released on both
    // outcomes.
    FT_Done_Face(ft);
    return none;
}

// Reads fontconfig's charset text, hexadecimal ranges parted by spaces with both ends included.
// "41-43 61" gives 0x41, 0x42, 0x43 and 0x61: a lone value splits into one part, which is then
// both first and last.
Characters charactersOfRanges(const QString &ranges)
{
    Characters characters;
    for (const QString &range : ranges.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList ends = range.split(QLatin1Char('-'));
        const uint first = ends.first().toUInt(nullptr, 16);
        const uint last = ends.last().toUInt(nullptr, 16);
        for (uint c = first; c <= last; ++c)
            characters.insert(c);
    }
    return characters;
}

// fc-query's faces of the files, by file and PostScript name.
QHash<QString, FontconfigFace> fontconfigFaces(const QStringList &files)
{
    QHash<QString, FontconfigFace> faces;
    // Batches of 200 keep each command line bounded; 450 files make runs of 200, 200 and 50, as
    // mid() stops at the end of the list.
    for (qsizetype start = 0; start < files.size(); start += 200) {
        QProcess query;
        query.start(QStringLiteral("fc-query"),
                    QStringList{QStringLiteral("-f"),
                                QStringLiteral("%{file}\\t%{index}\\t%{postscriptname}\\t%{lang}"
                                               "\\t%{charset}\\n")}
                        + files.mid(start, 200));
        // An EXPECT, because gtest's ASSERT macros return without a value and this function has to
        // return its faces.
        EXPECT_TRUE(query.waitForFinished(600000));
        const QStringList lines = QString::fromUtf8(query.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            // Empty fields keep their place in the split, so a face without a PostScript name or
            // languages still has five; a shorter line is no face record.
            if (fields.size() < 5)
                continue;
            // Two lines with the same file and PostScript name share one entry, and the later line
            // replaces all four values.
            FontconfigFace &face = faces[fields[0] + QLatin1Char('|') + fields[2]];
            face.file = fields[0];
            face.index = fields[1].toInt();
            face.languages = fields[3].split(QLatin1Char('|'), Qt::SkipEmptyParts);
            face.characters = charactersOfRanges(fields[4]);
        }
    }
    return faces;
}

// The languages of the table by id, and the characters each needs.
struct LanguageTable
{
    QHash<int, QString> codeForId;
    QHash<QString, Characters> needed;

    LanguageTable()
    {
        const FontLanguageController &controller = FontLanguageController::sharedController();
        FcStrSet *languages = FcGetLangs();
        FcStrList *list = FcStrListCreate(languages);
        while (FcChar8 *raw = FcStrListNext(list)) {
            const QString code = QString::fromUtf8(reinterpret_cast<const char *>(raw));
            // The id is computed from the code by the function under test, then used to ask the
            // controller for the characters. A language for which it has no text stays out of both
            // maps and so out of the comparison.
            const int id = LanguageDatabase::languageIdForCode(code);
            const QString text = controller.neededCharactersForLanguageId(id);
            if (text.isEmpty())
                continue;
            codeForId.insert(id, code);
            Characters &characters = needed[code];
            // Going through UCS-4 makes a character beyond U+FFFF one entry and not two
            // surrogates.
            for (const uint c : text.toUcs4())
                characters.insert(c);
        }
        FcStrListDone(list);
        FcStrSetDestroy(languages);
    }
};

QStringList corpusFiles()
{
    QStringList files;
    for (const std::string &folder : TestPaths::corpusFolders()) {
        std::error_code ec;
        // The error_code forms do not throw: a folder that cannot be read, or an error on the way,
        // ends the walk of that folder and keeps the files found before.
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string ext = fontfile::lowerCaseExtension(it->path().string());
            // Symbolic links are passed over, so a font that is linked into a folder is not
            // compared under a second path.
            if (it->is_regular_file(ec) && !it->is_symlink(ec)
                && (ext == "ttf" || ext == "otf" || ext == "otb" || ext == "ttc" || ext == "pfb"
                    || ext == "t1"))
                files.append(QString::fromStdString(it->path().string()));
        }
    }
    // Directory order is unspecified; sorting keeps the batches and the order of failures the same
    // from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// Pads to four digits and lets longer values grow: 0xe9 becomes U+00E9, 0x1d400 becomes U+1D400.
QString hex(uint c) { return QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper(); }

} // namespace

// Pairs the faces of both sides by file and PostScript name, takes the two sets of languages and
// examines the difference in each direction. Failures are added without stopping, so one run lists
// every face that disagrees.
TEST(LanguageCorpus, AgreesWithFontconfigOrSaysWhy)
{
    const LanguageTable table;
    // The lower bounds here and on the files guard against an empty table or corpus, with which
    // the loops below would pass without comparing anything.
    ASSERT_GT(table.needed.size(), 200);
    const QStringList files = corpusFiles();
    ASSERT_GT(files.size(), 400);
    const QHash<QString, FontconfigFace> theirs = fontconfigFaces(files);
    const FontLanguageController &controller = FontLanguageController::sharedController();
    std::map<std::string, int> reasons;
    int faces = 0, japanese = 0;
    for (const QString &file : files) {
        const auto pure = FontFileAccess::pureContainerForPath(file.toStdString());
        if (!pure)
            continue;
        for (const auto &font : pure->fontsInReadOrder()) {
            const QString psName = QString::fromStdString(font->psName());
            const auto it = theirs.constFind(file + QLatin1Char('|') + psName);
            // A face that fc-query did not list under this name has nothing to be compared with
            // and is not counted.
            if (it == theirs.constEnd())
                continue;
            SCOPED_TRACE((file + QLatin1Char(' ') + psName).toStdString());
            GlyphAnalysisFace face;
            face.formatType = pure->format();
            face.path = face.containerPath = file.toStdString();
            face.psName = font->psName();
            const auto analysis =
                FontFileFunctions::sharedFunctions().infoWrapperForFont(face, false, true,
                                                                        font.get());
            QByteArray field;
            // Without an analysis or a field the bytes stay empty, and each language fontconfig
            // gives must then be explained.
            if (analysis && analysis->validCharactersField())
                field = QByteArray(reinterpret_cast<const char *>(analysis->validCharactersField()),
                                   qsizetype(analysis->validCharactersFieldSize()));
            Characters drawn;
            // The field is a bitmap with the lowest bit first: bit 1 of byte 8 is character 8 * 8
            // + 1 = 65, "A".
            for (qsizetype byte = 0; byte < field.size(); ++byte)
                for (int bit = 0; bit < 8; ++bit)
                    if (uchar(field[byte]) & (1u << bit))
                        drawn.insert(uint(byte * 8 + bit));
            QSet<QString> ours;
            for (const int id : controller.supportedLanguageIdsForValidCharacters(field))
                ours.insert(table.codeForId.value(id));
            QSet<QString> fontconfig;
            // Codes without an entry in the table are dropped, since our side could not give them.
            for (const QString &code : it->languages)
                if (table.needed.contains(code))
                    fontconfig.insert(code);
            ++faces;
            japanese += ours.contains(QStringLiteral("ja"));
            // fontconfig gives a language we do not.
            for (const QString &code : fontconfig - ours) {
                // Measured against what the face draws, as the analysis saw it, and not against
                // fontconfig's own charset.
                const Characters missing = table.needed.value(code) - drawn;
                // fontconfig counts every character the cmap maps; the analysis those whose
                // glyph draws something.
                if (freetypeDrawsNone(*it, missing)) {
                    ++reasons["characters mapped to glyphs that draw nothing"];
                    continue;
                }
                QStringList shown;
                for (const uint c : missing)
                    shown << hex(c);
                // A QSet has no fixed order; sorting makes the message repeatable.
                std::sort(shown.begin(), shown.end());
                ADD_FAILURE() << "fontconfig gives " << code.toStdString()
                              << ", which the face lacks " << shown.join(u' ').toStdString()
                              << " for";
            }
            // We give a language fontconfig does not.
            for (const QString &code : ours - fontconfig) {
                QStringList shown;
                // Here the question is what fontconfig misses, so its charset is subtracted and
                // not the drawn characters. No reason is accepted in this direction.
                for (const uint c : table.needed.value(code) - it->characters)
                    shown << hex(c);
                std::sort(shown.begin(), shown.end());
                ADD_FAILURE() << "the face is given " << code.toStdString()
                              << ", for which fontconfig lacks " << shown.join(u' ').toStdString();
            }
        }
    }
    std::printf("compared %d faces, %d of them Japanese; languages that differ:\n", faces,
                japanese);
    for (const auto &[reason, count] : reasons)
        std::printf("%6d  %s\n", count, reason.c_str());
    // The Japanese faces of the corpus (fonts-ipafont-gothic) among them: their ideographic
    // space draws nothing.
    EXPECT_GE(japanese, 2);
}

} // namespace languagecorpus_test
