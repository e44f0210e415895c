#pragma once

#include "inspect/previewconfiguration.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class Font;

// Preview pictures of faces: the title band with the face's name and size above its preview
// drawn with the preview table's settings, one file per face or stacked into one picture.
// Everything here draws with QPainter into QImage or QPdfWriter only, so it runs on worker
// threads; the settings are a snapshot taken on the main thread.
namespace PreviewImages {

enum ImageFormatType { FormatTIFF = 0, FormatGIF = 1, FormatPDF = 2, FormatJPEG = 3, FormatPNG = 4 };
constexpr int kMaximumStackedPictures = 100;

QString extensionForFormat(int format); // empty for an unknown code

// One face's picture: its size in points and how to draw it.
struct Picture
{
    std::shared_ptr<Font> font;
    QString title;
    double width = 200;
    double height = 0;
    bool showFooter = false;
    QImage serverPicture;
};
// Measures the face's picture (at least 200 points wide); loads the face (not on the main
// thread while painting).
Picture pictureForFont(const std::shared_ptr<Font> &font, const PreviewCellConfig::Snapshot &settings,
                       double rowHeight, bool showFooter = false, const QImage &serverPicture = {});
// Draws pictures one under the other, starting at the top left of the painter.
void drawPictures(QPainter &painter, const QList<Picture> &pictures,
                  const PreviewCellConfig::Snapshot &settings);
// The stacked pictures encoded in the format (one pixel per point); empty for an unknown
// format or a picture that cannot be encoded.
QByteArray encodePictures(const QList<Picture> &pictures, const PreviewCellConfig::Snapshot &settings,
                          int format);
// GIF data of an image (giflib, a 256-colour palette); empty on failure.
QByteArray gifData(const QImage &image);
// Any image encoded in the format (PDF at its size in points); empty on failure.
QByteArray encodeImage(const QImage &image, int format);
// The image written atomically as the first free "name.ext" of the folder; its path, or empty
// with the reason.
QString writeImage(const QImage &image, const QString &folder, const QString &name, int format,
                   QString *error = nullptr);

// A file name from a face's name that stays inside any folder: leading dots removed, "/",
// "\" and control characters replaced, at most 200 bytes; "Preview" when nothing is left.
QString safeFileName(const QString &name);
// The first free "name.ext", "name 2.ext", ... in the folder; empty when the result would
// not lie directly in the folder.
QString uniquePathInFolder(const QString &folder, const QString &name, const QString &extension);

struct ExportResult
{
    QStringList written; // only the files whose write succeeded
    int pictures = 0;    // the pictures in them (a stacked file holds several)
    int failed = 0;
    QString error; // a refusal (too many pictures, unknown format)
};

// One file per face into the folder, until `stop` turns true. The fonts' row heights come
// with them (the table's heights), in the same order.
ExportResult createPreviewImagesForFonts(const QList<std::shared_ptr<Font>> &fonts,
                                         const QList<double> &rowHeights, const QString &folder,
                                         int format, const PreviewCellConfig::Snapshot &settings,
                                         const std::atomic_bool &stop);
// One stacked picture at the path (the format's extension added when missing); refused for
// more than 100 faces.
ExportResult createPreviewImageForFonts(const QList<std::shared_ptr<Font>> &fonts,
                                        const QList<double> &rowHeights, const QString &path,
                                        int format, const PreviewCellConfig::Snapshot &settings,
                                        const std::atomic_bool &stop);

// The desktop notice's text once an export wrote something ("Created 3 Images at ..."), or
// empty when nothing was written. `destination`: the folder of one file per face.
QString exportFinishedMessage(const ExportResult &result, bool oneFilePerFont, const QString &destination);
// The written files to show in the file manager: none when they went onto the desktop.
QStringList filesToReveal(const ExportResult &result);

// The question asked before exporting `count` previews (one file per face, or one stacked
// file), or an empty text when the preferences ask nothing ("warnBeforeExportingEnabled",
// "warnBeforeExportingNumber").
QString warningBeforeExport(int count, bool oneFilePerFont);

// The files of a drag of previews out of the table, written into a private folder of their
// own (mode 0700) that the drop target copies from.
struct DragExport
{
    QString folder;
    QStringList files;
    QString error;
};
// `stacked`: one picture named after the single face (or "PreviewImages"), refused for more
// than 100 faces; else one file per face. Folders of earlier drags older than ten minutes
// are removed first. `parent` empty: the user's runtime folder (else the temporary one).
DragExport exportForDrag(const QList<std::shared_ptr<Font>> &fonts, const QList<double> &rowHeights,
                         int format, bool stacked, const PreviewCellConfig::Snapshot &settings,
                         const QString &parent = {});
// One image (a store preview) staged the same way.
DragExport exportImageForDrag(const QImage &image, const QString &name, int format, const QString &parent = {});

} // namespace PreviewImages
