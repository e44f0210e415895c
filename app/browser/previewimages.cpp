/*
 * Renders font previews into pictures, encodes them as TIFF, GIF, PDF, JPEG or PNG and writes them
 * to files. pictureForFont() measures a picture, drawPictures() stacks pictures from top to
 * bottom, and encodePictures() draws the stack on a PDF page or into an image. Measuring and
 * drawing share one layout, an 18-unit title band and an optional 18-unit footer, so a change to
 * one needs the same change in the other. Empty data or an empty path means failure throughout,
 * and the export functions turn it into counts or messages. Exports for a drag write into a
 * temporary folder of their own.
 */
#include "browser/previewimages.h"

#include "platform/paths.h"

#include "additions/localization.h"
#include "browser/previewtablemodel.h"
#include "library/font.h"
#include "print/previewblock.h"
#include "additions/userdefaults.h"

#include <QBuffer>
#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gif_lib.h>

#include <cmath>
#include <functional>

namespace PreviewImages {

namespace {

const QColor kBandGrey(230, 230, 230);

// pictureForFont() measures this text and drawPicture() draws it, so both have to take it from
// here for the footer to fit.
QString footerText()
{
    return QCoreApplication::translate("PreviewImages", "Sample created with Typarium");
}

void drawPicture(QPainter &painter, const Picture &picture,
                 const PreviewCellConfig::Snapshot &settings)
{
    const double width = picture.width;
    const double height = picture.height;
    painter.fillRect(QRectF(0, 0, width, height), settings.background);
    painter.fillRect(QRectF(0, 0, width, 18), kBandGrey);
    const QColor grid(200, 200, 200);
    painter.fillRect(QRectF(0, 0, width, 1), grid);
    painter.fillRect(QRectF(0, 18, width, 1), grid);
    // The body is what the bands leave over: a row of 60 with a footer gives a picture 78 high,
    // and 78 - 18 - 18 = 42. That is the same rowHeight - 18 that pictureForFont() measured with.
    double bodyHeight = height - 18;
    if (picture.showFooter) {
        painter.fillRect(QRectF(0, height - 18, width, 18), kBandGrey);
        painter.fillRect(QRectF(0, height - 1, width, 1), grid);
        painter.fillRect(QRectF(0, height - 18, width, 1), grid);
        TextEngine::drawTitle(painter, footerText(), QPointF(3, height - 18 + 2), QColor(128, 128, 128));
        bodyHeight -= 18;
    }
    // The face stays null for a null font or one not downloaded from its server; blockForFont()
    // then has the server picture to work with. pictureForFont() chooses the face in the same way,
    // so that the measured width fits what is drawn.
    TextEngine::FacePtr face;
    if (picture.font && !picture.font->isNotDownloadedFromServer())
        face = TextEngine::FaceCache::shared().faceForFont(picture.font);
    TextEngine::PreviewBlock block
        = PreviewTableModel::blockForFont(picture.font, face, settings, picture.serverPicture);
    block.title = picture.title;
    painter.save();
    // Keeps a preview from running into its neighbours in a stack. The clip has to end with
    // restore(), or it would cut off the pictures that follow.
    painter.setClipRect(QRectF(0, 0, width, height));
    TextEngine::drawPreviewBlock(&painter, block, QSizeF(width, bodyHeight), 18);
    painter.restore();
}

// The widest picture sets the width and the heights add up: 200 x 60 and 320 x 78 give 320 x 138.
QSizeF stackSize(const QList<Picture> &pictures)
{
    double width = 0;
    double height = 0;
    for (const Picture &picture : pictures) {
        width = std::max(width, picture.width);
        height += picture.height;
    }
    return {width, height};
}

// QSaveFile collects the data in a temporary file and puts it in place at commit(). On an early
// return the temporary file is discarded, and a file already at `path` keeps its content.
bool writeAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size())
        return false;
    return file.commit();
}

// One PDF page of `size` points, drawn by `draw`.
QByteArray pdfPage(const QSizeF &size, const std::function<void(QPainter &)> &draw)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, so the sizes used for drawing are also
    // the page size. With margins of 0 the origin lies in the corner of the page.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(size, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    draw(painter);
    // Ending the painter completes the PDF in the buffer; data read before that would be cut
    // short.
    painter.end();
    return data;
}

} // namespace

// An empty result marks an unknown format. Callers test for it before they encode or write
// anything.
QString extensionForFormat(int format)
{
    switch (format) {
    case FormatTIFF: return QStringLiteral("tiff");
    case FormatGIF: return QStringLiteral("gif");
    case FormatPDF: return QStringLiteral("pdf");
    case FormatJPEG: return QStringLiteral("jpg");
    case FormatPNG: return QStringLiteral("png");
    default: return {};
    }
}

Picture pictureForFont(const std::shared_ptr<Font> &font, const PreviewCellConfig::Snapshot &settings,
                       double rowHeight, bool showFooter, const QImage &serverPicture)
{
    Picture picture;
    picture.font = font;
    picture.showFooter = showFooter;
    picture.serverPicture = serverPicture;
    const QString name = font ? font->fullName() : QString();
    picture.title = showFooter
                        ? QCoreApplication::translate("PreviewImages", "Font: %1 (%2pt)").arg(name).arg(settings.fontSize)
                        : QStringLiteral("%1 (%2pt)").arg(name).arg(settings.fontSize);
    TextEngine::FacePtr face;
    if (font && !font->isNotDownloadedFromServer())
        face = TextEngine::FaceCache::shared().faceForFont(font);
    TextEngine::PreviewBlock block = PreviewTableModel::blockForFont(font, face, settings, serverPicture);
    block.title = picture.title;
    // Without a painter the block is only measured, and the return value is the width it needs.
    // The height leaves out the title band, as drawPicture() does.
    const double measured = TextEngine::drawPreviewBlock(nullptr, block, QSizeF(0, rowHeight - 18), 0);
    // Rounded up to whole units and at least 200 wide: 243.2 becomes 244, 150 becomes 200.
    picture.width = std::ceil(std::max(200.0, measured));
    picture.height = rowHeight;
    if (showFooter) {
        // The footer text starts at x = 3, so 6 more units leave the same space on both sides. The
        // footer's height is added to the row, not taken from the preview.
        picture.width = std::max(picture.width, std::ceil(TextEngine::titleWidth(footerText()) + 6));
        picture.height += 18;
    }
    return picture;
}

// Moves the origin down by the height of the picture just drawn. The outer save and restore give
// the caller its own origin back.
void drawPictures(QPainter &painter, const QList<Picture> &pictures,
                  const PreviewCellConfig::Snapshot &settings)
{
    painter.save();
    for (const Picture &picture : pictures) {
        drawPicture(painter, picture, settings);
        painter.translate(0, picture.height);
    }
    painter.restore();
}

QByteArray gifData(const QImage &source)
{
    if (source.isNull())
        return {};
    // GIF pixels are indexes into a palette of at most 256 colours. Indexed8 stores one such byte
    // per pixel, so its scan lines can go to the encoder as they are.
    const QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray out;
    int error = 0;
    // giflib hands over its output here, with `out` as UserData. The returned length reports that
    // everything was taken; a smaller number would count as a write error.
    const auto writeToArray = [](GifFileType *gif, const GifByteType *bytes, int length) {
        static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(bytes), length);
        return length;
    };
    GifFileType *gif = EGifOpen(&out, writeToArray, &error);
    if (!gif)
        return {};
    QList<QRgb> table = image.colorTable();
    // A GIF palette has a power of two as its size. 100 colours need 7 bits, so the table grows to
    // 128 entries and the 28 new ones are black; a single colour still gets 2 entries.
    int bits = 1;
    while ((1 << bits) < table.size() && bits < 8)
        ++bits;
    table.resize(1 << bits, qRgb(0, 0, 0));
    std::vector<GifColorType> colors(table.size());
    for (qsizetype i = 0; i < table.size(); ++i)
        colors[size_t(i)] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                                         GifByteType(qBlue(table[i]))};
    ColorMapObject *map = GifMakeMapObject(int(colors.size()), colors.data());
    // The chain stops at the first failure, so a null map is not passed on. giflib keeps a copy of
    // the map, which is why ours is freed below.
    bool ok = map && EGifPutScreenDesc(gif, image.width(), image.height(), bits, 0, map) == GIF_OK
              && EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    // Goes line by line because QImage pads its scan lines to 4 bytes; just the first width()
    // bytes are pixels.
    for (int y = 0; ok && y < image.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType *>(image.constScanLine(y)), image.width()) == GIF_OK;
    if (map)
        GifFreeMapObject(map);
    // Closing writes the end of the file into `out` and frees `gif`. It has to run after a failure
    // too, and before `out` is returned.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    return ok ? out : QByteArray();
}

QByteArray encodeImage(const QImage &source, int format)
{
    if (source.isNull() || extensionForFormat(format).isEmpty())
        return {};
    if (format == FormatPDF) {
        // A high-density image keeps its logical size on the page: 400 x 200 pixels at a ratio of
        // 2 fill 200 x 100 points, with the full resolution inside.
        const QSizeF size = QSizeF(source.size()) / source.devicePixelRatio();
        return pdfPage(size, [&](QPainter &painter) { painter.drawImage(QRectF(QPointF(0, 0), size), source); });
    }
    if (format == FormatGIF)
        return gifData(source);
    QImage image = source;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    const char *kind = format == FormatTIFF ? "tiff" : format == FormatJPEG ? "jpeg" : "png";
    QImageWriter writer(&buffer, kind);
    if (format == FormatJPEG) {
        writer.setQuality(100);
        // JPEG has no alpha channel, so the image is brought into an opaque format first.
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    if (!writer.write(image))
        return {};
    return data;
}

QString writeImage(const QImage &image, const QString &folder, const QString &name, int format, QString *error)
{
    const QString path = uniquePathInFolder(folder, name, extensionForFormat(format));
    const QByteArray data = encodeImage(image, format);
    // The order matters: nothing is written unless there is both a free path and encoded data. The
    // three failures share one message, and `error` may be null.
    if (path.isEmpty() || data.isEmpty() || !writeAtomically(path, data)) {
        if (error)
            *error = localizedString("The image could not be written into \"%1\".").arg(folder);
        return {};
    }
    return path;
}

QByteArray encodePictures(const QList<Picture> &pictures, const PreviewCellConfig::Snapshot &settings,
                          int format)
{
    if (pictures.isEmpty() || extensionForFormat(format).isEmpty())
        return {};
    const QSizeF size = stackSize(pictures);
    if (format == FormatPDF) {
        return pdfPage(size, [&](QPainter &painter) { drawPictures(painter, pictures, settings); });
    }
    // Sizes are rounded up so that a fraction doesn't cut off the last line: 60.5 becomes 61.
    QImage image(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    // drawPicture() fills just its own width, so white shows to the right of pictures narrower
    // than the widest one.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawPictures(painter, pictures, settings);
    painter.end();
    return encodeImage(image, format);
}

// Turns a font name into a single file name: separators and control characters become dashes and
// leading dots go, so "../A/B" ends as "-A-B". The length is measured in UTF-8 bytes: 100
// characters of 3 bytes each are cut to 66, which is 198 bytes.
QString safeFileName(const QString &name)
{
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name)
        cleaned.append((c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
                        || c.unicode() == 0x7f)
                           ? QLatin1Char('-')
                           : c);
    while (cleaned.startsWith(QLatin1Char('.')))
        cleaned.remove(0, 1);
    cleaned = cleaned.trimmed();
    // Room for " 999.tiff" within the usual 255-byte limit of a file name.
    while (cleaned.toUtf8().size() > 200)
        cleaned.chop(1);
    // Trimming comes after the dots were removed, so " .." arrives here as "..", which would name
    // the parent folder.
    if (cleaned.isEmpty() || cleaned == QLatin1String(".."))
        cleaned = QStringLiteral("Preview");
    return cleaned;
}

// Tries "name.ext", then "name 2.ext" up to number 99999, and returns the first path not taken. No
// file is created here, so a caller has to write one before it asks for the next name.
QString uniquePathInFolder(const QString &folder, const QString &name, const QString &extension)
{
    const QDir dir(folder);
    const QString base = safeFileName(name);
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    for (int number = 1; number < 100000; ++number) {
        const QString fileName = (number == 1 ? base : QStringLiteral("%1 %2").arg(base).arg(number))
                                 + QLatin1Char('.') + extension;
        const QString path = dir.filePath(fileName);
        // The file has to lie directly in the folder, by its plain path and, if the folder exists,
        // by the path with links resolved. Otherwise the result is empty.
        if (QFileInfo(path).absolutePath() != QFileInfo(dir.absolutePath()).absoluteFilePath()
            || (!canonicalFolder.isEmpty()
                && QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() != canonicalFolder))
            return {};
        // exists() follows links and reports false for one whose target is gone, so links are
        // tested separately and count as taken.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
    return {};
}

ExportResult createPreviewImagesForFonts(const QList<std::shared_ptr<Font>> &fonts,
                                         const QList<double> &rowHeights, const QString &folder,
                                         int format, const PreviewCellConfig::Snapshot &settings,
                                         const std::atomic_bool &stop)
{
    ExportResult result;
    const QString extension = extensionForFormat(format);
    if (extension.isEmpty()) {
        result.error = QStringLiteral("Unknown image format %1.").arg(format);
        return result;
    }
    // `stop` is looked at between fonts; files already written stay on disk and in the result.
    for (qsizetype i = 0; i < fonts.size() && !stop; ++i) {
        const FontPtr &font = fonts.at(i);
        // A font without an entry in rowHeights gets a height of 60.
        const Picture picture = pictureForFont(font, settings, rowHeights.value(i, 60));
        const QByteArray data = encodePictures({picture}, settings, format);
        // Asked after the previous file was written, so two fonts named "A" become "A.png" and "A
        // 2.png". A null font has an empty name and is stored as "Preview".
        const QString path = uniquePathInFolder(folder, font ? font->fullName() : QString(), extension);
        // A failure is counted and the loop goes on with the next font.
        if (data.isEmpty() || path.isEmpty() || !writeAtomically(path, data)) {
            ++result.failed;
            continue;
        }
        result.written.append(path);
        ++result.pictures;
    }
    return result;
}

ExportResult createPreviewImageForFonts(const QList<std::shared_ptr<Font>> &fonts,
                                        const QList<double> &rowHeights, const QString &path,
                                        int format, const PreviewCellConfig::Snapshot &settings,
                                        const std::atomic_bool &stop)
{
    ExportResult result;
    if (fonts.size() > kMaximumStackedPictures) {
        result.error = QCoreApplication::translate(
            "PreviewImages", "You can't export more than 100 preview samples into one image.");
        return result;
    }
    const QString extension = extensionForFormat(format);
    if (extension.isEmpty()) {
        result.error = QStringLiteral("Unknown image format %1.").arg(format);
        return result;
    }
    QList<Picture> pictures;
    for (qsizetype i = 0; i < fonts.size() && !stop; ++i)
        pictures.append(pictureForFont(fonts.at(i), settings, rowHeights.value(i, 60)));
    // An empty font list, or a stop before the first picture, ends with neither a file nor a
    // failure.
    if (pictures.isEmpty())
        return result;
    QString target = path;
    // The comparison ignores case: "a.PNG" stays as it is for PNG, while "a.jpeg" becomes
    // "a.jpeg.jpg" because the extension here is "jpg".
    if (!target.toLower().endsWith(QLatin1Char('.') + extension))
        target += QLatin1Char('.') + extension;
    const QByteArray data = encodePictures(pictures, settings, format);
    if (data.isEmpty() || !writeAtomically(target, data))
        result.failed = 1;
    else {
        result.written.append(target);
        // Counts the pictures inside the one file, which exportFinishedMessage() reports;
        // `written` holds a single path.
        result.pictures = int(pictures.size());
    }
    return result;
}

QString exportFinishedMessage(const ExportResult &result, bool oneFilePerFont, const QString &destination)
{
    if (result.written.isEmpty())
        return {};
    // The number goes in before the path, so a "%d" inside a folder name is left alone. The texts
    // for 1 have no "%d", hence the test.
    const auto filled = [](QString text, int count, const QString &where) {
        if (count != 1)
            text.replace(text.indexOf(QLatin1String("%d")), 2, QString::number(count));
        return text.replace(QLatin1String("%@"), where);
    };
    if (oneFilePerFont)
        return result.pictures == 1 ? filled(localizedString("Created 1 Image at %@"), 1, destination)
                                    : filled(localizedString("Created %d Images at %@"), result.pictures, destination);
    return result.pictures == 1
               ? filled(localizedString("Created Preview Image Containing 1 Image at %@"), 1, result.written.first())
               : filled(localizedString("Created Preview Image Containing %d Images at %@"), result.pictures,
                        result.written.first());
}

// Leaves out files lying directly on the desktop. Just the immediate folder is compared, so a file
// in a subfolder of the desktop is still listed.
QStringList filesToReveal(const ExportResult &result)
{
    const QString desktop = Paths::desktopDirectory();
    QStringList shown;
    for (const QString &file : result.written)
        if (QDir::cleanPath(QFileInfo(file).absolutePath()) != desktop)
            shown.append(file);
    return shown;
}

QString warningBeforeExport(int count, bool oneFilePerFont)
{
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // An empty text means that no question is needed. The limit itself already asks: with a limit
    // of 20, 20 previews ask and 19 don't.
    if (count < 1 || !defaults.boolForKey(QStringLiteral("warnBeforeExportingEnabled"))
        || count < defaults.integerForKey(QStringLiteral("warnBeforeExportingNumber")))
        return {};
    if (count == 1)
        return localizedString("Do you really want to export one font preview?");
    // replace() fills in both "%d", which is right because one file per font makes the two numbers
    // equal.
    if (oneFilePerFont)
        return localizedString("Do you really want to export %d font previews into %d files?")
            .replace(QLatin1String("%d"), QString::number(count));
    return localizedString("Do you really want to export %d font previews into one file?")
        .replace(QLatin1String("%d"), QString::number(count));
}

namespace {

constexpr auto kDragFolderPrefix = "typarium-preview-drag-";

// Clears out folders of earlier drags that nothing else deletes after a successful export. Ten
// minutes without a change are required, since the target of a recent drag may still be reading
// its files.
void removeStaleDragFolders(const QString &parent)
{
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-600);
    const QFileInfoList entries = QDir(parent).entryInfoList(
        {QLatin1String(kDragFolderPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // isDir() is also true for a link to a folder, so links are ruled out first. The folder must
    // have the same owner as its parent.
    for (const QFileInfo &entry : entries)
        if (!entry.isSymLink() && entry.isDir() && entry.ownerId() == QFileInfo(parent).ownerId()
            && entry.lastModified() < limit)
            QDir(entry.absoluteFilePath()).removeRecursively();
}

} // namespace

namespace {

// A folder of its own per drag, readable by this user only (QTemporaryDir makes it 0700); empty
// with the reason when none can be made.
QString newDragFolder(const QString &parent, QString *error)
{
    // Takes the given parent, else the user's runtime folder, else the temporary folder if the
    // choice so far is empty or not a folder. `error` is written without a test and must not be
    // null.
    QString base = parent;
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::tempPath();
    removeStaleDragFolders(base);
    QTemporaryDir folder(QDir(base).filePath(QLatin1String(kDragFolderPrefix) + QStringLiteral("XXXXXX")));
    if (!folder.isValid()) {
        *error = folder.errorString();
        return {};
    }
    // Otherwise the destructor would delete the folder on return, before a file is written into
    // it.
    folder.setAutoRemove(false);
    return folder.path();
}

} // namespace

// On success the folder stays, as the drag still needs the file. If writing fails, it is removed,
// `files` is empty and `error` holds the reason.
DragExport exportImageForDrag(const QImage &image, const QString &name, int format, const QString &parent)
{
    DragExport result;
    result.folder = newDragFolder(parent, &result.error);
    if (result.folder.isEmpty())
        return result;
    const QString path = writeImage(image, result.folder, name, format, &result.error);
    if (path.isEmpty())
        QDir(result.folder).removeRecursively();
    else
        result.files.append(path);
    return result;
}

DragExport exportForDrag(const QList<std::shared_ptr<Font>> &fonts, const QList<double> &rowHeights,
                         int format, bool stacked, const PreviewCellConfig::Snapshot &settings,
                         const QString &parent)
{
    DragExport result;
    result.folder = newDragFolder(parent, &result.error);
    if (result.folder.isEmpty())
        return result;
    // Stays false, so an export for a drag runs through all fonts.
    const std::atomic_bool stop{false};
    ExportResult written;
    if (stacked) {
        // A single font with a name gives the file that name; otherwise the general localized one
        // is used.
        QString name = localizedString("PreviewImages");
        if (fonts.size() == 1 && fonts.first() && !fonts.first()->fullName().isEmpty())
            name = fonts.first()->fullName();
        const QString path = uniquePathInFolder(result.folder, name, extensionForFormat(format));
        written = createPreviewImageForFonts(fonts, rowHeights, path.isEmpty() ? result.folder + "/Preview" : path,
                                             format, settings, stop);
    } else {
        written = createPreviewImagesForFonts(fonts, rowHeights, result.folder, format, settings, stop);
    }
    result.files = written.written;
    result.error = written.error;
    // A message from the export itself takes precedence over the count. Files and an error can
    // come together: if 2 of 5 fonts fail, the other 3 files are still handed over.
    if (result.error.isEmpty() && written.failed > 0)
        result.error = localizedString("%1 preview images could not be written.").arg(written.failed);
    if (result.files.isEmpty())
        QDir(result.folder).removeRecursively();
    return result;
}

} // namespace PreviewImages
