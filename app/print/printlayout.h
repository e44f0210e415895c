#pragma once

// Laying print templates out on pages and drawing them: the print modules (information,
// characters, waterfall, custom text, font book), the header and footer bands, the paginator
// and the PDF output. Everything draws into any QPainter in points, y growing downwards.

#include "print/printconfiguration.h"
#include "print/textengine.h"

#include <QHash>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Font;
class QPageLayout;
class QPagedPaintDevice;
class QPainter;

// One face as printing sees it: the face to draw with and the texts printed about it.
struct PrintFace
{
    TextEngine::FacePtr face;
    QString family;
    QString style;
    QString formatShort;
    // The library face it was made from; null for a face of a file.
    std::shared_ptr<const Font> font;
    // Values of the information getters ("fullName", "designer", ...); absent reads empty.
    QHash<QString, QString> infos;

    QString info(const QString &getter) const { return infos.value(getter); }
    // The code points the face maps, ascending (computed once).
    const std::vector<char32_t> &characters() const;
    // Glyphs no code point reaches, ascending, without the missing glyph.
    const std::vector<uint32_t> &glyphVariants() const;

    // A face of a font file; null when the file holds no readable face.
    static std::shared_ptr<PrintFace> fromFile(const QString &path, int index = 0,
                                               QString *error = nullptr);
    // A library face; null when its font data cannot be loaded.
    static std::shared_ptr<PrintFace> fromFont(const std::shared_ptr<Font> &font);

private:
    mutable std::optional<std::vector<char32_t>> m_characters;
    mutable std::optional<std::vector<uint32_t>> m_glyphVariants;
};
using PrintFacePtr = std::shared_ptr<const PrintFace>;

namespace PrintLayout {

// The information titles in the editor's default order with the getter each prints.
const QList<std::pair<QString, QString>> &informationTitles();
// The getter of an information title; empty (and logged) for an unknown title.
QString getterForInformationTitle(const QString &title);
// The caption texts of a code point.
QString htmlStringForCharacter(char32_t character);
QString unicodeStringForCharacter(char32_t character);
// The keys that type the character on the current keyboard layout; empty above U+FFFF.
QString keystrokeStringForCharacter(char32_t character);
// A family's faces as the font book prints them: by style, as the library compares styles.
QList<PrintFacePtr> sortedByStyle(QList<PrintFacePtr> faces);
// The shown name of a range text, "" for an unknown one.
QString nameForRange(const QString &rangeText);

// --- Modules ---

class PrintModule
{
public:
    PrintModule(PrintConfig::Component configuration, PrintFacePtr face);
    virtual ~PrintModule();
    virtual int type() const { return -1; }
    // On entry the frame holds the origin, the width and the height still free below; the
    // module writes back the height it uses and keeps the frame. Returns the component that
    // continues what did not fit, or nothing when all was placed.
    virtual std::optional<PrintConfig::Component> adjustHeightAndSetFrame(QRectF &frame);
    // Draws in the module's own coordinates (origin at its top left).
    virtual void draw(QPainter &painter) const;
    QRectF frame() const { return m_frame; }
    const PrintConfig::Component &configuration() const { return m_configuration; }

    // The module of a component: information, characters, waterfall or custom text; every
    // other type gives an empty module of 100 points.
    static std::unique_ptr<PrintModule> create(const PrintConfig::Component &component,
                                               const PrintFacePtr &face);

protected:
    QRectF m_frame;
    PrintConfig::Component m_configuration;
    PrintFacePtr m_face;
};

// One family of the font book as far as it is still to be printed.
struct FontbookConfig
{
    QList<PrintFacePtr> fonts;
    QString family;
    int numTitleLines = 0;
    int numRunningLines = 0;
    bool continued = false;
    int characterOffset = 0;
    std::shared_ptr<FontbookConfig> nextConfig;
    bool sameContent(const FontbookConfig &other) const;
};

class FontbookModule : public PrintModule
{
public:
    explicit FontbookModule(std::shared_ptr<FontbookConfig> configuration);
    int type() const override { return 100; }
    std::optional<PrintConfig::Component> adjustHeightAndSetFrame(QRectF &frame) override;
    // Like adjustHeightAndSetFrame with the family's continuation.
    std::shared_ptr<FontbookConfig> measure(QRectF &frame);
    void draw(QPainter &painter) const override;
    bool isEmpty() const { return m_drawTitleLines + m_drawRunningLines + m_drawFonts == 0; }
    int drawTitleLines() const { return m_drawTitleLines; }
    int drawRunningLines() const { return m_drawRunningLines; }
    int drawFonts() const { return m_drawFonts; }

private:
    std::shared_ptr<FontbookConfig> m_book;
    int m_drawTitleLines = 0;
    int m_drawRunningLines = 0;
    int m_drawFonts = 0;
};

// A header or footer band; null when it is not enabled or has no height.
class HeaderFooterBand
{
public:
    static std::optional<HeaderFooterBand> create(const PrintConfig::Component &component);
    double height() const { return m_height; }
    bool isHeader() const { return m_header; }
    // Draws into the band's rectangle for the page (numbered from 1).
    void draw(QPainter &painter, const QRectF &rect, int pageNumber, int totalPages) const;
    // The x of an object of the width at the position code on the page.
    static double xOffset(double objectWidth, int position, int pageNumber, double totalWidth);
    static QString pageNumberText(int pageNumber, int totalPages, bool showTotal);

private:
    PrintConfig::Component m_config;
    double m_height = 0;
    bool m_header = false;
};

// --- Pages ---

struct PrintPage
{
    QSizeF contentSize;
    std::vector<std::unique_ptr<PrintModule>> modules;
    double maximumContainedModuleHeight() const;
};

struct PageGeometry
{
    QSizeF paperSize{595, 842}; // A4 in points, as laid out (wider than high when turned)
    QMarginsF margins{36, 36, 36, 36};
    // The name of a paper of the user's own size; empty for a standard paper.
    QString customPaperName;
};

struct Pagination
{
    PageGeometry geometry;
    std::optional<HeaderFooterBand> header;
    std::optional<HeaderFooterBand> footer;
    std::vector<std::unique_ptr<PrintPage>> pages;
    int pageCount() const { return int(pages.size()); }
};

// Lays the template out for the faces: a template without body rows as a font book (one
// family after another), else row after row, face after face.
Pagination paginate(const PrintConfig::Configuration &configuration,
                    const QList<PrintFacePtr> &faces, const PageGeometry &geometry);

// Draws a whole page (paper coordinates in points, bands included). Font-book pages carry the
// running text on, so they must be drawn in page order the first time.
void drawPage(QPainter &painter, const Pagination &pagination, int pageIndex);

// Prints every page on the device, whose page layout must already be the pagination's;
// false with a reason when it cannot or there is no page. Faces are registered with the font
// database only while documents are being printed.
bool printPages(QPagedPaintDevice &device, const Pagination &pagination, QString *error = nullptr);
// Prints every page into a PDF file; false with a reason when it cannot be written or there
// is no page.
bool writePdf(const Pagination &pagination, const QString &path, QString *error = nullptr,
              const QString &title = QString());
// How many faces are registered with the font database for printing (tests check that
// printing lets them go).
int registeredFontCount();

// The paper of the geometry as printers take it: a standard or named paper, turned for a
// page wider than high, no margins (pages are drawn on the whole paper).
QPageLayout pageLayout(const PageGeometry &geometry);
// The geometry of a printer's page layout with the margins, never inside its unprintable border.
PageGeometry geometryForLayout(const QPageLayout &layout, const QMarginsF &margins);

} // namespace PrintLayout
