// The text engine and the preview table, each beside a peer measured in the same run:
// (a) load, shape and draw one 60-character line at 36 pt for 1,000 faces of the corpus
//     (collections included), beside HarfBuzz shaping plus FreeType rendering of the same
//     lines in this process;
// (b) relayout of a 10,000-character text per size-slider step (goal: under 16 ms);
// (c) the first screen of the preview table for 5,000 selected faces (goal: under 100 ms).
// Printed: the best run (of five for (a), alternated with the peer's; of three otherwise),
// the peer's, and their ratio.
#include "benchclock.h"
#include "browser/previewtablemodel.h"
#include "browser/widgets/previewtableview.h"
#include "fontfile/purefontcontroller.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "activation/fontcontroller.h"
#include "print/textengine.h"
#include "privatehome.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString kLine = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789 fi fl");

using Bench::seconds;

double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, seconds(work));
    return best;
}

struct FaceFile
{
    QString path;
    int index;
};

std::vector<FaceFile> corpusFaces(int wanted)
{
    const char *corpus = std::getenv("TYPARIUM_FONT_CORPUS");
    QStringList files;
    // Several folders separated by ":", e.g. the system fonts and an unpacked CJK package.
    for (const QString &folder : QString::fromLocal8Bit(corpus && *corpus ? corpus : TYPARIUM_FONT_CORPUS)
                                     .split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        QDirIterator it(folder, {"*.ttf", "*.otf", "*.ttc", "*.otc"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    files.sort();
    std::vector<FaceFile> faces;
    // The corpus is repeated when it holds fewer faces; every round loads the files again.
    while (int(faces.size()) < wanted && !files.isEmpty()) {
        for (const QString &file : std::as_const(files)) {
            hb_blob_t *blob = hb_blob_create_from_file(file.toLocal8Bit().constData());
            const unsigned count = hb_face_count(blob);
            hb_blob_destroy(blob);
            for (unsigned i = 0; i < count && int(faces.size()) < wanted; ++i)
                faces.push_back({file, int(i)});
        }
    }
    return faces;
}

// (a) ours: load, shape, draw into an image. Every run loads its faces anew.
void engineLines(const std::vector<FaceFile> &faces, bool wholeFiles = false)
{
    TextEngine::Face::dropSharedFileFaces();
    QImage image(1800, 60, QImage::Format_ARGB32_Premultiplied);
    for (const FaceFile &file : faces) {
        TextEngine::FacePtr face;
        if (wholeFiles) {
            QFile whole(file.path);
            if (whole.open(QIODevice::ReadOnly))
                face = TextEngine::Face::fromData(whole.readAll(), file.index);
        } else {
            face = TextEngine::Face::fromFile(file.path, file.index);
        }
        if (!face)
            continue;
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        TextEngine::drawGlyphs(painter, TextEngine::shape(face, kLine), 36, QPointF(5, 45));
    }
}

void engineLinesReadingWholeFiles(const std::vector<FaceFile> &faces)
{
    engineLines(faces, true);
}

// (a) the peer: FreeType face, HarfBuzz shaping over it, each glyph rendered and blended.
void peerLines(const std::vector<FaceFile> &faces)
{
    FT_Library library;
    FT_Init_FreeType(&library);
    // The engine's image: 1800 × 60 premultiplied ARGB filled white, black glyphs blended in.
    std::vector<uint32_t> canvas(1800 * 60);
    for (const FaceFile &file : faces) {
        FT_Face face;
        if (FT_New_Face(library, file.path.toLocal8Bit().constData(), file.index, &face))
            continue;
        FT_Set_Pixel_Sizes(face, 0, 36);
        hb_font_t *font = hb_ft_font_create_referenced(face);
        hb_buffer_t *buffer = hb_buffer_create();
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(kLine.utf16()), int(kLine.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
        std::fill(canvas.begin(), canvas.end(), 0xffffffffu);
        double x = 5;
        for (unsigned i = 0; i < count; ++i) {
            if (!FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) {
                const FT_Bitmap &bitmap = face->glyph->bitmap;
                const int left = int(x) + face->glyph->bitmap_left;
                const int top = 45 - face->glyph->bitmap_top;
                for (unsigned row = 0; row < bitmap.rows; ++row)
                    for (unsigned column = 0; column < bitmap.width; ++column) {
                        const int cx = left + int(column), cy = top + int(row);
                        if (cx >= 0 && cx < 1800 && cy >= 0 && cy < 60) {
                            uint32_t &pixel = canvas[size_t(cy) * 1800 + size_t(cx)];
                            const uint32_t keep = 255u - bitmap.buffer[row * unsigned(bitmap.pitch) + column];
                            const auto blend = [keep](uint32_t channel) { return (channel * keep + 127) / 255; };
                            pixel = 0xff000000u | blend((pixel >> 16) & 0xff) << 16
                                    | blend((pixel >> 8) & 0xff) << 8 | blend(pixel & 0xff);
                        }
                    }
            }
            x += positions[i].x_advance / 64.0;
        }
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

void report(const char *name, double ours, double peer)
{
    std::printf("%-58s %9.2f ms  peer %9.2f ms  ratio %.2f\n", name, ours * 1e3, peer * 1e3,
                peer > 0 ? ours / peer : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    usePrivateHome(home.path());
    QApplication app(argc, argv);

    // (a)
    const std::vector<FaceFile> faces = corpusFaces(1000);
    const auto inCollections = std::count_if(faces.begin(), faces.end(), [](const FaceFile &face) {
        return face.path.endsWith(QLatin1String(".ttc"), Qt::CaseInsensitive)
               || face.path.endsWith(QLatin1String(".otc"), Qt::CaseInsensitive);
    });
    std::printf("(a) %zu faces (%lld of collections), one line of %lld characters at 36 px\n", faces.size(),
                qlonglong(inCollections), qlonglong(kLine.size()));
    // Alternated, so that a busy moment of the shared machine weighs on both alike.
    double ours = 1e9;
    double peer = 1e9;
    for (int round = 0; round < 5; ++round) {
        ours = std::min(ours, seconds([&] { engineLines(faces); }));
        peer = std::min(peer, seconds([&] { peerLines(faces); }));
    }
    report("(a) text engine: load, shape, draw (1,000 faces)", ours, peer);
    // The same faces each read whole from its file, a collection's face copied out of it: the
    // loading of faces of data, beside the mapped and shared faces of files above.
    const double whole = bestOf(3, [&] { engineLinesReadingWholeFiles(faces); });
    report("(a) the same, every file read whole into memory", whole, peer);

    // (b)
    const TextEngine::FacePtr dejavu = TextEngine::systemFace();
    QString text;
    while (text.size() < 10000)
        text += QStringLiteral("Typography is the craft of arranging type to make written language legible. ");
    text.truncate(10000);
    const TextEngine::ShapedText shaped = TextEngine::shape(dejavu, text);
    int lines = 0;
    const double relayout = bestOf(3, [&] {
        for (int size = 8; size <= 72; ++size)
            lines += int(TextEngine::layoutText(shaped, size, 600).lines.size());
    }) / 65;
    const double reshape = bestOf(3, [&] {
        for (int size = 8; size <= 72; size += 8)
            lines += int(TextEngine::layoutText(TextEngine::shape(dejavu, text), size, 600).lines.size());
    }) / 9;
    const double drawScreen = bestOf(3, [&] {
        QImage image(620, 800, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setClipRect(0, 0, 620, 800);
        TextEngine::drawLayout(painter, TextEngine::layoutText(shaped, 24, 600), QPointF(10, 10));
    });
    std::printf("(b) 10,000 characters, 600 px wide: relayout per size step %.3f ms (goal < 16 ms); "
                "shaping again and relayout %.3f ms; relayout and drawing the visible screen at 24 px %.3f ms\n",
                relayout * 1e3, reshape * 1e3, drawScreen * 1e3);

    // (c): the corpus imported into a private library, its faces repeated to 5,000 rows.
    DBController &db = DBController::sharedController();
    db.checkIfIsFirstStart();
    if (db.transactionIsRunning())
        db.commitTransaction();
    QList<FontPtr> fonts;
    QStringList seen;
    for (const FaceFile &file : faces) {
        if (seen.contains(file.path))
            continue;
        seen.append(file.path);
        std::unique_ptr<PureContainer> pure = PureFontController::sharedController().pureContainerForPath(file.path.toStdString());
        if (!pure)
            continue;
        FontContainerPtr container = FontContainer::containerWithPureContainer(*pure, false, false);
        FontController::sharedController()._addContainerToGlobalVariables(container);
        fonts.append(container->fonts());
    }
    QList<FontPtr> selected;
    while (selected.size() < 5000 && !fonts.isEmpty())
        selected.append(fonts.at(selected.size() % fonts.size()));
    PreviewCellConfig::sharedConfig().setPreviewString(kLine);
    PreviewCellConfig::sharedConfig().setFontSize(36);
    double firstScreen = 1e9;
    double rendered = 1e9;
    double peerList = 1e9;
    for (int run = 0; run < 3; ++run) {
        TextEngine::FaceCache::shared().clear();
        PreviewTableModel model;
        PreviewTableView view(&model);
        view.resize(900, 800);
        QImage image(900, 800, QImage::Format_ARGB32_Premultiplied);
        firstScreen = std::min(firstScreen, seconds([&] {
            model.setupDataForFonts(selected);
            view.show();
            view.render(&image);
        }));
        rendered = std::min(rendered, seconds([&] {
            model.waitForRenders();
            view.render(&image);
        }));
        // Peer: the same window with a plain list of the 5,000 names.
        QStringList names;
        for (const FontPtr &font : std::as_const(selected))
            names.append(font->fullName());
        QListWidget plain;
        plain.resize(900, 800);
        peerList = std::min(peerList, seconds([&] {
            plain.addItems(names);
            plain.show();
            plain.render(&image);
        }));
    }
    std::printf("(c) %lld rows (%lld distinct faces)\n", qlonglong(selected.size()), qlonglong(fonts.size()));
    report("(c) preview table first screen, main thread (goal < 100 ms)", firstScreen, peerList);
    std::printf("(c) then every visible row rendered off the main thread: %.2f ms more\n", rendered * 1e3);

    // (c) again with feature badges in every row's band (rows already rendered: painting only).
    PreviewCellConfig::sharedConfig().setOpentypeFeatures({{1, 4}, {35, 2}, {37, 1}});
    double badges = 1e9;
    double plainPaint = 1e9;
    {
        PreviewTableModel model;
        PreviewTableView view(&model);
        view.resize(900, 800);
        QImage image(900, 800, QImage::Format_ARGB32_Premultiplied);
        model.setupDataForFonts(selected);
        view.show();
        view.render(&image);
        model.waitForRenders();
        for (int run = 0; run < 3; ++run)
            badges = std::min(badges, seconds([&] { view.render(&image); }));
        PreviewCellConfig::sharedConfig().setOpentypeFeatures({});
        model.configurationChanged();
        view.render(&image);
        model.waitForRenders();
        for (int run = 0; run < 3; ++run)
            plainPaint = std::min(plainPaint, seconds([&] { view.render(&image); }));
    }
    report("(c) repaint of a rendered screen with three feature badges", badges, plainPaint);
    return 0;
}
