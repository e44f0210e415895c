#include "print/printlayout.h"
#include "inspect/infowindowmanager.h" // reaches up: character sheets name characters as the information window does

#include "platform/keyboardlayout.h"
#include "print/componentediting.h"

#include "print/captionfonts.h"
#include "library/font.h"
#include "library/fontcontainer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPaintEngine>
#include <QRawFont>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace PrintConfig;
using namespace TextEngine;

namespace {

Q_LOGGING_CATEGORY(lcPrint, "typarium.print")

QString nameOfFace(hb_face_t *face, hb_ot_name_id_t id)
{
    unsigned length = hb_ot_name_get_utf16(face, id, HB_LANGUAGE_INVALID, nullptr, nullptr);
    if (length == 0)
        return {};
    std::vector<uint16_t> buffer(length + 1);
    unsigned size = length + 1;
    hb_ot_name_get_utf16(face, id, HB_LANGUAGE_INVALID, &size, buffer.data());
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.data()), size);
}

double lineHeightWithLeading(const PrintFace &face, double size)
{
    return face.face ? face.face->metrics(size).lineHeightWithGap() : 0;
}

// Platform fonts of the faces registered as application fonts. A PDF embeds only fonts the
// font database knows; fonts made from bytes alone come out as outlines without text. The
// database keeps a copy of every registration's bytes and its patterns, so registrations live
// only while a document is written: the last document to end gives them all back.
class FontRegistrations
{
public:
    static FontRegistrations &shared()
    {
        static FontRegistrations registrations;
        return registrations;
    }

    void beginDocument()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_documents;
    }

    void endDocument()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_documents > 0)
            --m_documents;
        if (m_documents == 0)
            releaseLocked();
    }

    int count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return int(m_entries.size());
    }

    QRawFont rawFont(const FacePtr &face, double size)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_entries.find(face.get());
        if (it == m_entries.end())
            it = m_entries.insert(face.get(), registerLocked(face));
        if (!it->usable)
            return {};
        QFont font = it->font;
        font.setPixelSize(std::max(1, qRound(size)));
        QRawFont raw = QRawFont::fromFont(font);
        raw.setPixelSize(size);
        return raw;
    }

private:
    struct Entry
    {
        FacePtr face; // keeps the key's address from being reused while registered
        int id = -1;
        QFont font;
        bool usable = false;
    };

    static Entry registerLocked(const FacePtr &face)
    {
        Entry entry;
        entry.face = face;
        entry.id = QFontDatabase::addApplicationFontFromData(face->data());
        const QStringList families = entry.id >= 0 ? QFontDatabase::applicationFontFamilies(entry.id) : QStringList();
        if (families.isEmpty())
            return entry;
        hb_blob_t *blob = hb_face_reference_table(face->hbFace(), HB_TAG('n', 'a', 'm', 'e'));
        unsigned length = 0;
        const char *data = hb_blob_get_data(blob, &length);
        const QByteArray names(data, int(length));
        hb_blob_destroy(blob);
        // A family of several registered faces: the style whose names are the face's own.
        for (const QString &style : QFontDatabase::styles(families.first())) {
            const QFont font = QFontDatabase::font(families.first(), style, 12);
            if (QRawFont::fromFont(font).fontTable("name") == names) {
                entry.font = font;
                entry.usable = true;
                break;
            }
        }
        return entry;
    }

    void releaseLocked()
    {
        for (const Entry &entry : std::as_const(m_entries))
            if (entry.id >= 0)
                QFontDatabase::removeApplicationFont(entry.id);
        m_entries.clear();
    }

    std::mutex m_lock;
    int m_documents = 0;
    QHash<const Face *, Entry> m_entries;
};

QRawFont registeredRawFont(const FacePtr &face, double size)
{
    return FontRegistrations::shared().rawFont(face, size);
}

void drawFallback(QPainter &painter, const ShapedText &shaped, double size, QPointF baseline, int from, int to);

// The face's glyphs; characters it lacks come from the system face, dimmed to half.
void drawShaped(QPainter &painter, const ShapedText &shaped, double size, QPointF baseline,
                int from = 0, int to = -1)
{
    if (!shaped.face() || shaped.isEmpty())
        return;
    bool drawn = false;
    if (painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf) {
        QGlyphRun run = glyphRun(shaped, size, baseline, from, to);
        const QRawFont raw = registeredRawFont(shaped.face(), size);
        if (raw.isValid() && !run.glyphIndexes().isEmpty()) {
            run.setRawFont(raw);
            painter.save();
            painter.setPen(Qt::black);
            painter.drawGlyphRun(QPointF(0, 0), run);
            painter.restore();
            drawn = true;
        }
    }
    if (!drawn) {
        DrawOptions options;
        options.boxMissing = false;
        drawGlyphs(painter, shaped, size, baseline, options, from, to);
    }
    if (shaped.missingCount() > 0)
        drawFallback(painter, shaped, size, baseline, from, to);
}

void drawFallback(QPainter &painter, const ShapedText &shaped, double size, QPointF baseline, int from, int to)
{
    const FacePtr fallback = systemFace();
    if (!fallback || fallback == shaped.face())
        return;
    const QList<ShapedGlyph> &glyphs = shaped.glyphs();
    if (to < 0 || to > glyphs.size())
        to = int(glyphs.size());
    const double scale = shaped.scale(size);
    double x = baseline.x();
    for (int i = std::max(0, from); i < to;) {
        if (!glyphs.at(i).missing) {
            x += glyphs.at(i).xAdvance * scale;
            ++i;
            continue;
        }
        int j = i;
        uint32_t first = glyphs.at(i).cluster;
        uint32_t last = first;
        double width = 0;
        while (j < to && glyphs.at(j).missing) {
            first = std::min(first, glyphs.at(j).cluster);
            last = std::max(last, glyphs.at(j).cluster);
            width += glyphs.at(j).xAdvance * scale;
            ++j;
        }
        // The run's characters run up to the next cluster after it.
        uint32_t end = uint32_t(shaped.text().size());
        for (const ShapedGlyph &glyph : glyphs)
            if (glyph.cluster > last)
                end = std::min(end, glyph.cluster);
        const ShapedText substitute = shape(fallback, shaped.text().mid(first, end - first));
        if (substitute.missingCount() < substitute.glyphs().size()) {
            painter.save();
            painter.setOpacity(painter.opacity() * 0.5);
            drawShaped(painter, substitute, size, QPointF(x, baseline.y()));
            painter.restore();
        }
        x += width;
        i = j;
    }
}

bool isHardBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
           || c == QChar::ParagraphSeparator;
}

// The last line of the text or of a paragraph keeps its natural width when justified.
bool endsParagraph(const TextLayout &layout, int lineIndex)
{
    if (lineIndex + 1 >= layout.lines.size())
        return true;
    const QString &text = layout.shaped.text();
    const TextLine &line = layout.lines.at(lineIndex);
    const int end = line.textStart + line.textLength;
    return (end > 0 && end <= text.size() && isHardBreak(text.at(end - 1)))
           || (end < text.size() && isHardBreak(text.at(end)));
}

// A line spread over the width: the space left over goes into its word spaces.
void drawJustified(QPainter &painter, const ShapedText &shaped, double size, double baseline,
                   const TextLine &line, double width)
{
    const QString &text = shaped.text();
    const QList<ShapedGlyph> &glyphs = shaped.glyphs();
    auto isSpace = [&](int glyph) {
        const uint32_t cluster = glyphs.at(glyph).cluster;
        return cluster < uint32_t(text.size()) && text.at(cluster).isSpace();
    };
    int end = line.endGlyph;
    while (end > line.firstGlyph && isSpace(end - 1))
        --end;
    QList<int> spaces;
    for (int g = line.firstGlyph; g < end; ++g)
        if (isSpace(g))
            spaces.append(g);
    const double extra = spaces.isEmpty() ? 0 : std::max(0.0, (width - shaped.width(line.firstGlyph, end, size)) / spaces.size());
    double x = 0;
    int start = line.firstGlyph;
    for (int space : std::as_const(spaces)) {
        drawShaped(painter, shaped, size, QPointF(x, baseline), start, space + 1);
        x += shaped.width(start, space + 1, size) + extra;
        start = space + 1;
    }
    drawShaped(painter, shaped, size, QPointF(x, baseline), start, end);
}

// The glyph count of the shaped text that fits in the width.
int glyphsFitting(const ShapedText &shaped, double size, double width)
{
    double x = 0;
    const double scale = shaped.scale(size);
    int count = 0;
    for (const ShapedGlyph &glyph : shaped.glyphs()) {
        x += glyph.xAdvance * scale;
        if (x > width + 0.01)
            break;
        ++count;
    }
    return count;
}

ShapeOptions noKerning()
{
    ShapeOptions options;
    options.kerning = false;
    return options;
}

const QString kSampleLine = QStringLiteral(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ&€1234567890");
const QString kRunningText = QStringLiteral(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ?&!abcdefghijklmnopqrstuvwxyz 0123456789 $12.34 €5,67 £8.90 "
    "Quattro são provençal jutro Kranz révènement Über the Joaquim groß niektóre Right vista "
    "dan førende wedstrijd vero merhaba ilmoituksia päcat beröra bandjesplakker bagger bau "
    "fenster tor fing mutter Horn berger Orange insert Outfit garbage amour number target Ovid "
    "rumour foot feet taste venture boat Hair ignore gamma eager storage Haus unfair vision "
    "numeration evergreen avenue Oversea button fruit gustation mountain rotate");

} // namespace

// --- PrintFace ---

const std::vector<char32_t> &PrintFace::characters() const
{
    if (!m_characters) {
        std::vector<char32_t> characters;
        if (face) {
            hb_set_t *set = hb_set_create();
            hb_face_collect_unicodes(face->hbFace(), set);
            hb_codepoint_t codepoint = HB_SET_VALUE_INVALID;
            while (hb_set_next(set, &codepoint))
                characters.push_back(codepoint);
            hb_set_destroy(set);
        }
        m_characters = std::move(characters);
    }
    return *m_characters;
}

const std::vector<uint32_t> &PrintFace::glyphVariants() const
{
    if (!m_glyphVariants) {
        std::vector<uint32_t> variants;
        if (face) {
            std::vector<bool> mapped(face->glyphCount(), false);
            for (char32_t character : characters()) {
                const uint32_t glyph = face->glyphForCharacter(character);
                if (glyph < mapped.size())
                    mapped[glyph] = true;
            }
            for (uint32_t glyph = 1; glyph < mapped.size(); ++glyph)
                if (!mapped[glyph])
                    variants.push_back(glyph);
        }
        m_glyphVariants = std::move(variants);
    }
    return *m_glyphVariants;
}

std::shared_ptr<PrintFace> PrintFace::fromFile(const QString &path, int index, QString *error)
{
    FacePtr face = Face::fromFile(path, index, error);
    if (!face)
        return nullptr;
    auto printFace = std::make_shared<PrintFace>();
    printFace->face = face;
    hb_face_t *hb = face->hbFace();
    const QString typographicFamily = nameOfFace(hb, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
    const QString typographicStyle = nameOfFace(hb, HB_OT_NAME_ID_TYPOGRAPHIC_SUBFAMILY);
    printFace->family = typographicFamily.isEmpty() ? face->familyName() : typographicFamily;
    printFace->style = typographicStyle.isEmpty() ? nameOfFace(hb, HB_OT_NAME_ID_FONT_SUBFAMILY)
                                                  : typographicStyle;
    printFace->formatShort = face->hasTable("CFF ") ? QStringLiteral("OTF") : QStringLiteral("TTF");
    auto &infos = printFace->infos;
    infos.insert(QStringLiteral("fullName"), face->fullName());
    infos.insert(QStringLiteral("family"), printFace->family);
    infos.insert(QStringLiteral("psName"), face->postScriptName());
    infos.insert(QStringLiteral("style"), printFace->style);
    infos.insert(QStringLiteral("uniqueName"), nameOfFace(hb, HB_OT_NAME_ID_UNIQUE_ID));
    infos.insert(QStringLiteral("formatNameShort"), printFace->formatShort);
    infos.insert(QStringLiteral("infoPath"), path);
    infos.insert(QStringLiteral("version"), nameOfFace(hb, HB_OT_NAME_ID_VERSION_STRING));
    infos.insert(QStringLiteral("copyright"), nameOfFace(hb, HB_OT_NAME_ID_COPYRIGHT));
    infos.insert(QStringLiteral("description_"), nameOfFace(hb, HB_OT_NAME_ID_DESCRIPTION));
    infos.insert(QStringLiteral("designer"), nameOfFace(hb, HB_OT_NAME_ID_DESIGNER));
    infos.insert(QStringLiteral("designerURL"), nameOfFace(hb, HB_OT_NAME_ID_DESIGNER_URL));
    infos.insert(QStringLiteral("license"), nameOfFace(hb, HB_OT_NAME_ID_LICENSE));
    infos.insert(QStringLiteral("licenseURL"), nameOfFace(hb, HB_OT_NAME_ID_LICENSE_URL));
    infos.insert(QStringLiteral("manufacturer"), nameOfFace(hb, HB_OT_NAME_ID_MANUFACTURER));
    infos.insert(QStringLiteral("trademark"), nameOfFace(hb, HB_OT_NAME_ID_TRADEMARK));
    infos.insert(QStringLiteral("vendorURL"), nameOfFace(hb, HB_OT_NAME_ID_VENDOR_URL));
    return printFace;
}

std::shared_ptr<PrintFace> PrintFace::fromFont(const std::shared_ptr<Font> &font)
{
    if (!font)
        return nullptr;
    FacePtr face = FaceCache::shared().faceForFont(font);
    if (!face)
        return nullptr;
    auto printFace = std::make_shared<PrintFace>();
    printFace->face = face;
    printFace->font = font;
    printFace->family = font->family();
    printFace->style = font->style();
    printFace->formatShort = font->formatNameShort();
    const Font &f = *font;
    const std::pair<const char *, QString> values[] = {
        {"fullName", f.fullName()}, {"family", f.family()}, {"psName", f.psName()},
        {"style", f.style()}, {"uniqueName", f.uniqueName()},
        {"formatNameShort", f.formatNameShort()}, {"formatName", f.formatName()},
        {"infoPath", f.infoPath()}, {"version", f.version()}, {"copyright", f.copyright()},
        {"description_", f.description_()}, {"designer", f.designer()},
        {"manufacturer", f.manufacturer()}, {"trademark", f.trademark()},
        {"vendorName", f.vendorName()}, {"importDateAsString", f.importDateAsString()},
        {"comment", f.comment()}, {"taggingUsagesAsString", f.taggingUsagesAsString()},
        {"taggingThemesAsString", f.taggingThemesAsString()},
        {"taggingCategoriesAsString", f.taggingCategoriesAsString()}};
    for (const auto &[getter, value] : values)
        printFace->infos.insert(QString::fromLatin1(getter), value);
    // The container's records; faces of a server have no activation history of their own.
    if (const FontContainerPtr container = f.container()) {
        const std::pair<const char *, QString> containerValues[] = {
            {"license", container->license()}, {"licenseURL", container->licenseURL()},
            {"designerURL", container->designerURL()}, {"vendorURL", container->vendorURL()},
            {"embeddingRights", container->_embeddingRights() != 0 ? container->embeddingRights() : QString()},
            {"infoActivationCountAsString", f.isOnServer() ? QString() : container->activationCountAsString()},
            {"infoLastActivatedAsString", f.isOnServer() ? QString() : container->lastActivatedAsString()}};
        for (const auto &[getter, value] : containerValues)
            printFace->infos.insert(QString::fromLatin1(getter), value);
    }
    return printFace;
}

namespace PrintLayout {

const QList<std::pair<QString, QString>> &informationTitles()
{
    static const QList<std::pair<QString, QString>> titles{
        {QStringLiteral("Name"), QStringLiteral("fullName")},
        {QStringLiteral("Family Name"), QStringLiteral("family")},
        {QStringLiteral("PostScript Name"), QStringLiteral("psName")},
        {QStringLiteral("Style"), QStringLiteral("style")},
        {QStringLiteral("Unique Name"), QStringLiteral("uniqueName")},
        {QStringLiteral("Format"), QStringLiteral("formatNameShort")},
        {QStringLiteral("Format (detailed)"), QStringLiteral("formatName")},
        {QStringLiteral("Path"), QStringLiteral("infoPath")},
        {QStringLiteral("Version"), QStringLiteral("version")},
        {QStringLiteral("Copyright"), QStringLiteral("copyright")},
        {QStringLiteral("Embedding Rights"), QStringLiteral("embeddingRights")},
        {QStringLiteral("Description"), QStringLiteral("description_")},
        {QStringLiteral("Designer"), QStringLiteral("designer")},
        {QStringLiteral("Designer URL"), QStringLiteral("designerURL")},
        {QStringLiteral("License"), QStringLiteral("license")},
        {QStringLiteral("License Info URL"), QStringLiteral("licenseURL")},
        {QStringLiteral("Manufacturer"), QStringLiteral("manufacturer")},
        {QStringLiteral("Trademark"), QStringLiteral("trademark")},
        {QStringLiteral("Vendor"), QStringLiteral("vendorName")},
        {QStringLiteral("Vendor URL"), QStringLiteral("vendorURL")},
        {QStringLiteral("Activated"), QStringLiteral("infoActivationCountAsString")},
        {QStringLiteral("Last Activated"), QStringLiteral("infoLastActivatedAsString")},
        {QStringLiteral("Download/Import Date"), QStringLiteral("importDateAsString")},
        {QStringLiteral("Comment"), QStringLiteral("comment")},
        {QStringLiteral("Usages"), QStringLiteral("taggingUsagesAsString")},
        {QStringLiteral("Themes"), QStringLiteral("taggingThemesAsString")},
        {QStringLiteral("Categories"), QStringLiteral("taggingCategoriesAsString")}};
    return titles;
}

QString getterForInformationTitle(const QString &title)
{
    for (const auto &[known, getter] : informationTitles())
        if (known == title)
            return getter;
    qCWarning(lcPrint, "ERROR: we have no selector for the key '%s'", qPrintable(title));
    return {};
}

QString htmlStringForCharacter(char32_t character)
{
    // The information window's text for the BMP: letters and digits as they are, else the
    // entity's name where HTML has one.
    return character < 0x10000 ? InfoWindowManager::htmlForCharacter(character)
                               : QStringLiteral("&#%1;").arg(quint32(character));
}

QString keystrokeStringForCharacter(char32_t character)
{
    // The layout controller answers from its tables; above the BMP there is no key.
    return character < 0x10000 ? KeyboardLayoutController::sharedController().keyComboForUnichar(character)
                               : QString();
}

QString unicodeStringForCharacter(char32_t character)
{
    return QStringLiteral("U+%1").arg(quint32(character), 4, 16, QLatin1Char('0')).toUpper();
}

QList<PrintFacePtr> sortedByStyle(QList<PrintFacePtr> faces)
{
    std::stable_sort(faces.begin(), faces.end(), [](const PrintFacePtr &a, const PrintFacePtr &b) {
        if (a->font && b->font)
            return a->font->compareByStyle(*b->font) < 0;
        return a->style.compare(b->style, Qt::CaseInsensitive) < 0;
    });
    return faces;
}

QString nameForRange(const QString &rangeText)
{
    if (const QString title = ComponentEditing::titleForRange(rangeText); !title.isEmpty())
        return title;
    qint64 location = 0;
    qint64 length = 0;
    if (!parseRange(rangeText, &location, &length))
        return {};
    return QStringLiteral("U+%1 – U+%2")
        .arg(location, 4, 16, QLatin1Char('0'))
        .arg(location + length, 4, 16, QLatin1Char('0'))
        .toUpper();
}

// --- PrintModule ---

PrintModule::PrintModule(Component configuration, PrintFacePtr face)
    : m_configuration(std::move(configuration)), m_face(std::move(face))
{
}

PrintModule::~PrintModule() = default;

std::optional<Component> PrintModule::adjustHeightAndSetFrame(QRectF &frame)
{
    frame.setHeight(100);
    m_frame = frame;
    return std::nullopt;
}

void PrintModule::draw(QPainter &) const {}

namespace {

class InfoModule : public PrintModule
{
public:
    using PrintModule::PrintModule;
    int type() const override { return 1; }

    std::optional<Component> adjustHeightAndSetFrame(QRectF &frame) override
    {
        const qint64 maxLines = std::max<qint64>(0, intValue(m_configuration, QStringLiteral("maxLines")));
        m_size = unsigned(std::clamp<qint64>(intValue(m_configuration, QStringLiteral("textSize")), 0, 500));
        CaptionInfo &regular = CaptionFonts::shared().infoWithSize(m_size);
        CaptionInfo &bold = CaptionFonts::shared().boldInfoWithSize(m_size);
        const double T = regular.size();
        const QStringList infos = stringList(m_configuration, QStringLiteral("infos"));
        QStringList values;
        for (const QString &title : infos) {
            const QString getter = getterForInformationTitle(title);
            const QString value = getter.isEmpty() || !m_face ? QString() : m_face->info(getter);
            values.append(value);
            if (value.isEmpty())
                continue;
            const ShapedText &line = bold.lineWithString(QCoreApplication::translate("LocalizableSpecial", title.toUtf8().constData()));
            m_titleLines.push_back(line);
            m_titleWidths.push_back(line.width(bold.size()));
            m_maxTitleWidth = std::max(m_maxTitleWidth, m_titleWidths.back());
        }
        const double W = std::max(1.0, frame.width() - m_maxTitleWidth - 5);
        const double P = T + 1;
        const double available = frame.height();
        double used = 0;
        int skipped = 0;
        for (const QString &value : values) {
            if (value.isEmpty()) {
                ++skipped;
                continue;
            }
            TextLayout layout = layoutText(shape(regular.face(), value), T, W);
            const qint64 n = layout.lines.size();
            qint64 fit = qint64(std::floor((available - used - 5) / P));
            fit = std::max<qint64>(fit, 0);
            const bool spaceIsLimit = fit < n && fit < maxLines;
            const qint64 allowed = spaceIsLimit ? fit : maxLines;
            if (allowed > 0) {
                ValueFrame valueFrame;
                valueFrame.layout = layout;
                if (n > allowed) {
                    valueFrame.layout.lines = layout.lines.mid(0, allowed - 1);
                    const TextLine &cut = layout.lines.at(allowed - 1);
                    valueFrame.lastLine = shape(regular.face(), value.mid(cut.textStart, cut.textLength).trimmed() + QChar(0x2026));
                    valueFrame.lastLineGlyphs = glyphsFitting(valueFrame.lastLine, T, W);
                    valueFrame.truncationToken = regular.truncationToken();
                    valueFrame.hasLastLine = true;
                    used += allowed * P + 5;
                } else {
                    used += n * P + 5;
                }
                m_valueFrames.push_back(std::move(valueFrame));
            }
            if (spaceIsLimit) {
                Component next = m_configuration;
                next.insert(QStringLiteral("infos"),
                            QVariant(infos.mid(int(m_valueFrames.size()) + skipped)));
                m_frame = frame;
                return next;
            }
        }
        frame.setHeight(used);
        m_frame = frame;
        return std::nullopt;
    }

    void draw(QPainter &painter) const override
    {
        CaptionInfo &regular = CaptionFonts::shared().infoWithSize(m_size);
        CaptionInfo &bold = CaptionFonts::shared().boldInfoWithSize(m_size);
        const double T = regular.size();
        const double W = std::max(1.0, m_frame.width() - m_maxTitleWidth - 5);
        double y = 0;
        for (size_t i = 0; i < m_valueFrames.size() && i < m_titleLines.size(); ++i) {
            drawShaped(painter, m_titleLines[i], bold.size(),
                       QPointF(m_maxTitleWidth - m_titleWidths[i], y + T + 1));
            const ValueFrame &frame = m_valueFrames[i];
            for (const TextLine &line : frame.layout.lines) {
                y += T + 1;
                drawShaped(painter, frame.layout.shaped, T, QPointF(m_maxTitleWidth + 5, y),
                           line.firstGlyph, line.endGlyph);
            }
            if (frame.hasLastLine) {
                y += T + 1;
                const int all = frame.lastLine.glyphs().size();
                if (frame.lastLineGlyphs >= all) {
                    drawShaped(painter, frame.lastLine, T, QPointF(m_maxTitleWidth + 5, y));
                } else {
                    // Cut at the end: as much as fits before the truncation token.
                    const double token = frame.truncationToken.width(T);
                    const int keep = glyphsFitting(frame.lastLine, T, W - token);
                    drawShaped(painter, frame.lastLine, T, QPointF(m_maxTitleWidth + 5, y), 0, keep);
                    drawShaped(painter, frame.truncationToken, T,
                               QPointF(m_maxTitleWidth + 5 + frame.lastLine.width(0, keep, T), y));
                }
            }
            y += 5;
        }
    }

private:
    struct ValueFrame
    {
        TextLayout layout;
        ShapedText lastLine;
        ShapedText truncationToken;
        int lastLineGlyphs = 0;
        bool hasLastLine = false;
    };
    unsigned m_size = 0;
    double m_maxTitleWidth = 0;
    std::vector<ShapedText> m_titleLines;
    std::vector<double> m_titleWidths;
    std::vector<ValueFrame> m_valueFrames;
};

class WaterfallModule : public PrintModule
{
public:
    using PrintModule::PrintModule;
    int type() const override { return 3; }

    double rowHeight(double size, double labelHeight) const
    {
        if (!m_face || !m_face->face)
            return labelHeight;
        const FaceMetrics metrics = m_face->face->metrics(size);
        return std::max(metrics.ascent + metrics.descent, labelHeight);
    }

    std::optional<Component> adjustHeightAndSetFrame(QRectF &frame) override
    {
        CaptionInfo &label = CaptionFonts::shared().infoWithSize(0);
        const double L = label.lineHeight();
        const QStringList sizes = stringList(m_configuration, QStringLiteral("waterfallSizes"));
        double y = 0;
        for (int i = 0; i < sizes.size(); ++i) {
            const double gap = i > 0 ? 5 : 0;
            const double h = rowHeight(sizes[i].toDouble(), L);
            if (y + gap + h > frame.height()) {
                frame.setHeight(y);
                m_frame = frame;
                Component next = m_configuration;
                next.insert(QStringLiteral("waterfallSizes"), QVariant(sizes.mid(i)));
                return next;
            }
            y += gap;
            m_maxLabelWidth = std::max(m_maxLabelWidth, label.lineWithString(sizes[i]).width(label.size()));
            ++m_linesToDraw;
            y += h;
        }
        frame.setHeight(y);
        m_frame = frame;
        return std::nullopt;
    }

    void draw(QPainter &painter) const override
    {
        CaptionInfo &label = CaptionFonts::shared().infoWithSize(0);
        const double L = label.lineHeight();
        const QStringList sizes = stringList(m_configuration, QStringLiteral("waterfallSizes"));
        const QString text = stringValue(m_configuration, QStringLiteral("waterfallText"));
        ShapedText sample;
        if (m_face && m_face->face)
            sample = shape(m_face->face, text);
        double y = 0;
        for (int i = 0; i < m_linesToDraw && i < sizes.size(); ++i) {
            const double s = sizes[i].toDouble();
            const double d = m_face && m_face->face ? m_face->face->metrics(s).descent : 0;
            const double h = rowHeight(s, L);
            const double baseline = y + h - d;
            const ShapedText &labelLine = label.lineWithString(sizes[i]);
            drawShaped(painter, labelLine, label.size(),
                       QPointF(m_maxLabelWidth - labelLine.width(label.size()), baseline));
            if (!sample.isEmpty()) {
                const int keep = glyphsFitting(sample, s, m_frame.width() - m_maxLabelWidth - 10);
                drawShaped(painter, sample, s, QPointF(m_maxLabelWidth + 10, baseline), 0, keep);
            }
            y += h + 5;
        }
    }

private:
    int m_linesToDraw = 0;
    double m_maxLabelWidth = 0;
};

class CustomTextModule : public PrintModule
{
public:
    using PrintModule::PrintModule;
    int type() const override { return 4; }

    std::optional<Component> adjustHeightAndSetFrame(QRectF &frame) override
    {
        const double s = double(intValue(m_configuration, QStringLiteral("costomtextSize")));
        const qint64 n = std::max<qint64>(0, intValue(m_configuration, QStringLiteral("costomtextLines")));
        FaceMetrics metrics;
        if (m_face && m_face->face && s > 0)
            metrics = m_face->face->metrics(s);
        const double leading = metrics.lineGap;
        m_lineHeight = (metrics.ascent + metrics.descent + leading) * double(1.1f);
        std::optional<Component> next;
        m_linesToDraw = n;
        if (m_lineHeight <= 0) {
            // A face without metrics at this size: no line fits, and nothing can continue.
            m_linesToDraw = 0;
        } else if (std::ceil(n * m_lineHeight) > frame.height() + leading) {
            m_linesToDraw = std::max<qint64>(0, qint64(std::floor((frame.height() + leading) / m_lineHeight)));
            Component continuation = m_configuration;
            continuation.insert(QStringLiteral("costomtextLines"), n - m_linesToDraw);
            next = continuation;
        }
        frame.setHeight(std::max(0.0, std::ceil(m_linesToDraw * m_lineHeight - leading)));
        m_frame = frame;
        return next;
    }

    void draw(QPainter &painter) const override
    {
        const double s = double(intValue(m_configuration, QStringLiteral("costomtextSize")));
        const QString text = stringValue(m_configuration, QStringLiteral("costomtextText"));
        if (text.isEmpty() || !m_face || !m_face->face || s <= 0 || m_linesToDraw == 0)
            return;
        const qint64 alignment = intValue(m_configuration, QStringLiteral("costomtextAlignment"));
        const TextLayout layout = layoutText(shape(m_face->face, text), s, m_frame.width());
        if (layout.lines.isEmpty())
            return;
        const double a = layout.metrics.ascent;
        double y = 0;
        for (qint64 i = 0; i < m_linesToDraw; ++i) {
            const TextLine &line = layout.lines.at(int(i % layout.lines.size()));
            double x = 0;
            if (alignment == 1)
                x = m_frame.width() - line.width;
            else if (alignment == 2)
                x = (m_frame.width() - line.width) / 2;
            if (alignment == 3 && !endsParagraph(layout, int(i % layout.lines.size())))
                drawJustified(painter, layout.shaped, s, a + y, line, m_frame.width());
            else
                drawShaped(painter, layout.shaped, s, QPointF(x, a + y), line.firstGlyph, line.endGlyph);
            y += m_lineHeight;
        }
    }

private:
    qint64 m_linesToDraw = 0;
    double m_lineHeight = 0;
};

class CharactersModule : public PrintModule
{
public:
    using PrintModule::PrintModule;
    int type() const override { return 2; }

    std::optional<Component> adjustHeightAndSetFrame(QRectF &frame) override
    {
        const double A = frame.height();
        frame.setHeight(0);
        m_frame = frame;
        if (!m_face || !m_face->face)
            return std::nullopt;
        const std::vector<char32_t> &characters = m_face->characters();
        m_showHtml = boolValue(m_configuration, QStringLiteral("showHtml"));
        m_showUnicode = boolValue(m_configuration, QStringLiteral("showUnicode"));
        m_showKeystroke = boolValue(m_configuration, QStringLiteral("showKeystroke"));
        m_infoLines = int(m_showHtml) + int(m_showUnicode) + int(m_showKeystroke);
        const qint64 firstSkip = std::max<qint64>(0, intValue(m_configuration, QStringLiteral("ignoreNumberOfCharacters")));
        qint64 skip = firstSkip;
        m_cellsPerRow = int(std::clamp<qint64>(intValue(m_configuration, QStringLiteral("cellsPerRow")), 3, 1000));
        m_cellWidth = frame.width() / m_cellsPerRow;
        m_infoFontSize = m_cellWidth >= 32 ? 5 : 4;
        if (m_infoLines >= 2 && m_cellWidth / m_infoLines > 40)
            m_infoLines = 1;
        m_infoHeight = m_infoLines * m_infoFontSize + 2;
        m_cellHeight = m_cellWidth + m_infoHeight;

        QStringList ranges = stringList(m_configuration, QStringLiteral("selectedUnicodeRanges"));
        if (ranges.removeAll(QString()) > 0)
            ranges.append(QString());
        double used = 0;
        std::optional<Component> next;
        for (int index = 0; index < ranges.size(); ++index) {
            const QString &range = ranges[index];
            auto continuation = [&](qint64 ignore) {
                Component component = m_configuration;
                component.insert(QStringLiteral("selectedUnicodeRanges"), QVariant(ranges.mid(index)));
                component.insert(QStringLiteral("ignoreNumberOfCharacters"), ignore);
                return component;
            };
            if (A - used < m_cellHeight + 20) {
                next = continuation(0);
                break;
            }
            const size_t charsBefore = m_charsToDraw.size();
            const size_t glyphsBefore = m_glyphVariantsToDraw.size();
            qint64 count = 0;
            if (!range.isEmpty()) {
                qint64 location = 0;
                qint64 length = 0;
                if (parseRange(range, &location, &length)) {
                    const qint64 first = std::max<qint64>(location, 1);
                    const qint64 last = std::min<qint64>(location + length, 0x10FFFF);
                    // Only the face's characters are visited, so a range of any size is cheap.
                    for (auto it = std::lower_bound(characters.begin(), characters.end(), char32_t(first));
                         it != characters.end() && qint64(*it) <= last; ++it) {
                        if (*it < 32 || *it == 127)
                            continue;
                        if (skip > 0) {
                            --skip;
                            continue;
                        }
                        m_charsToDraw.push_back(*it);
                        ++count;
                    }
                }
            } else {
                const std::vector<uint32_t> &variants = m_face->glyphVariants();
                if (qint64(variants.size()) > skip) {
                    m_glyphVariantsToDraw.insert(m_glyphVariantsToDraw.end(), variants.begin() + skip, variants.end());
                    count = qint64(variants.size()) - skip;
                }
            }
            if (count == 0)
                continue;
            qint64 rows = (count + m_cellsPerRow - 1) / m_cellsPerRow;
            double need = rows * m_cellHeight;
            if (A - (used + 20) < need) {
                rows = qint64(std::floor((A - (used + 20)) / m_cellHeight));
                count = rows * m_cellsPerRow;
                need = rows * m_cellHeight;
                m_charsToDraw.resize(range.isEmpty() ? m_charsToDraw.size() : charsBefore + count);
                if (range.isEmpty())
                    m_glyphVariantsToDraw.resize(glyphsBefore + count);
                next = continuation(m_cellsPerRow * rows + (index == 0 ? firstSkip : 0));
            }
            m_rangesToDraw.push_back(RangeEntry{range, int(rows), count});
            used += 20 + need + 20;
            if (next)
                break;
            skip = 0;
        }
        frame.setHeight(std::max(0.0, std::ceil(used - 20)));
        m_frame = frame;
        return next;
    }

    void draw(QPainter &painter) const override
    {
        if (!m_face || !m_face->face || m_rangesToDraw.empty())
            return;
        CaptionInfo &title = CaptionFonts::shared().infoWithSize(0);
        CaptionInfo &caption = CaptionFonts::shared().infoWithSize(m_infoFontSize);
        const FaceMetrics unit = m_face->face->metrics(1);
        if (unit.lineHeight() <= 0)
            return;
        const double g = (m_cellHeight - m_infoHeight) * 0.7 / unit.lineHeight();
        const double glyphBaseline = unit.ascent * g * 1.3;
        const double B = m_frame.width();
        QPainterPath rules;
        double y0 = 0;
        size_t nextChar = 0;
        size_t nextGlyph = 0;
        for (const RangeEntry &entry : m_rangesToDraw) {
            drawShaped(painter, title.lineWithString(nameForRange(entry.range)), title.size(), QPointF(5, y0 + 14));
            rules.addRect(QRectF(0, y0, B, 20));
            for (int r = 1; r <= entry.rows; ++r) {
                const double y = y0 + 20 + r * m_cellHeight;
                rules.moveTo(0, y);
                rules.lineTo(B, y);
                if (m_infoLines > 0) {
                    rules.moveTo(0, y - m_infoHeight);
                    rules.lineTo(B, y - m_infoHeight);
                }
            }
            for (int k = 0; k <= m_cellsPerRow; ++k) {
                rules.moveTo(k * m_cellWidth, y0 + 20);
                rules.lineTo(k * m_cellWidth, y0 + 20 + entry.rows * m_cellHeight);
            }
            for (qint64 cell = 0; cell < entry.chars; ++cell) {
                const int row = int(cell / m_cellsPerRow);
                const int col = int(cell % m_cellsPerRow);
                const double left = col * m_cellWidth;
                const double top = y0 + 20 + row * m_cellHeight;
                if (entry.range.isEmpty()) {
                    if (nextGlyph >= m_glyphVariantsToDraw.size())
                        break;
                    const uint32_t glyph = m_glyphVariantsToDraw[nextGlyph++];
                    const QRawFont raw = m_face->face->rawFont(g);
                    if (!raw.isValid())
                        continue;
                    const double advance = m_face->face->advanceOfGlyph(glyph, g);
                    QGlyphRun run;
                    run.setRawFont(raw);
                    run.setGlyphIndexes({quint32(glyph)});
                    run.setPositions({QPointF(left + (m_cellWidth - advance) / 2, top + glyphBaseline)});
                    painter.drawGlyphRun(QPointF(0, 0), run);
                    continue;
                }
                if (nextChar >= m_charsToDraw.size())
                    break;
                const char32_t c = m_charsToDraw[nextChar++];
                const ShapedText shaped = shape(m_face->face, characterString(c));
                drawShaped(painter, shaped, g, QPointF(left + (m_cellWidth - shaped.width(g)) / 2, top + glyphBaseline));
                if (m_infoLines == 0)
                    continue;
                double yc = y0 + 20 + (row + 1) * m_cellHeight - 2;
                auto drawInfo = [&](const QString &text) {
                    if (!text.isEmpty()) {
                        const ShapedText &line = caption.lineWithString(text);
                        drawShaped(painter, line, caption.size(),
                                   QPointF(left + (m_cellWidth - line.width(caption.size())) / 2, yc));
                    }
                    yc -= m_infoFontSize;
                };
                if (m_showKeystroke)
                    drawInfo(keystrokeStringForCharacter(c));
                if (m_showHtml)
                    drawInfo(htmlStringForCharacter(c));
                if (m_showUnicode)
                    drawInfo(unicodeStringForCharacter(c));
            }
            y0 += 20 + entry.rows * m_cellHeight + 20;
        }
        painter.save();
        painter.setPen(QPen(Qt::black, 0.1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rules);
        painter.restore();
    }

private:
    struct RangeEntry
    {
        QString range;
        int rows = 0;
        qint64 chars = 0;
    };
    int m_cellsPerRow = 3;
    int m_infoLines = 0;
    unsigned m_infoFontSize = 4;
    double m_cellWidth = 0;
    double m_cellHeight = 0;
    double m_infoHeight = 0;
    bool m_showHtml = false;
    bool m_showUnicode = false;
    bool m_showKeystroke = false;
    std::vector<RangeEntry> m_rangesToDraw;
    std::vector<uint32_t> m_glyphVariantsToDraw;
    std::vector<char32_t> m_charsToDraw;
};

} // namespace

std::unique_ptr<PrintModule> PrintModule::create(const Component &component, const PrintFacePtr &face)
{
    switch (componentType(component)) {
    case Information:
        return std::make_unique<InfoModule>(component, face);
    case Characters:
        return std::make_unique<CharactersModule>(component, face);
    case Waterfall:
        return std::make_unique<WaterfallModule>(component, face);
    case CustomText:
        return std::make_unique<CustomTextModule>(component, face);
    default:
        return std::make_unique<PrintModule>(component, face);
    }
}

// --- Font book ---

bool FontbookConfig::sameContent(const FontbookConfig &other) const
{
    return fonts == other.fonts && family == other.family && numTitleLines == other.numTitleLines
           && numRunningLines == other.numRunningLines;
}

FontbookModule::FontbookModule(std::shared_ptr<FontbookConfig> configuration)
    : PrintModule({}, nullptr), m_book(std::move(configuration))
{
}

std::optional<Component> FontbookModule::adjustHeightAndSetFrame(QRectF &frame)
{
    measure(frame);
    return std::nullopt;
}

std::shared_ptr<FontbookConfig> FontbookModule::measure(QRectF &frame)
{
    const double A = frame.height();
    auto next = std::make_shared<FontbookConfig>(*m_book);
    next->nextConfig.reset();
    next->continued = false;
    double y = 21;
    auto finish = [&](double height) {
        frame.setHeight(height);
        m_frame = frame;
    };
    const int n = std::min<int>(m_book->numTitleLines, m_book->fonts.size());
    for (int i = 0; i < n; ++i) {
        const double y2 = y + lineHeightWithLeading(*m_book->fonts[i], 24) * double(1.1f);
        if (y2 > A) {
            next->numTitleLines = n - m_drawTitleLines;
            finish(y);
            return next;
        }
        ++m_drawTitleLines;
        y = y2;
    }
    next->numTitleLines = 0;
    const int m = m_book->numRunningLines;
    if (m > 0 && !m_book->fonts.isEmpty()) {
        if (y > 21)
            y += 5;
        const double L = lineHeightWithLeading(*m_book->fonts.first(), 12) * double(1.1f);
        const int fit = L > 0 ? std::max(0, int(std::floor((A - y) / L))) : 0;
        m_drawRunningLines = std::min(m, fit);
        if (m_drawRunningLines > 0) {
            y += L * m_drawRunningLines;
            next->numRunningLines = m - m_drawRunningLines;
        }
        if (next->numRunningLines > 0) {
            finish(y);
            return next;
        }
    }
    for (int k = 0; k < m_book->fonts.size(); ++k) {
        if (y > 21)
            y += 5;
        const double y2 = y + lineHeightWithLeading(*m_book->fonts[k], 14) * double(1.1f);
        if (y2 > A) {
            next->fonts = m_book->fonts.mid(m_drawFonts);
            finish(y);
            return next;
        }
        y = y2;
        ++m_drawFonts;
    }
    finish(y);
    return nullptr;
}

void FontbookModule::draw(QPainter &painter) const
{
    const double B = m_frame.width();
    painter.save();
    painter.setPen(QPen(Qt::black, 0.2));
    painter.drawLine(QPointF(0, 1), QPointF(B, 1));
    painter.drawLine(QPointF(0, 16), QPointF(B, 16));
    CaptionInfo &title = CaptionFonts::shared().boldInfoWithSize(11);
    drawShaped(painter, title.lineWithString(m_book->family), title.size(), QPointF(0, 12));
    if (m_book->continued) {
        CaptionInfo &bold8 = CaptionFonts::shared().boldInfoWithSize(8);
        drawShaped(painter, bold8.lineWithString(QCoreApplication::translate("Print", "Continued")),
                   bold8.size(), QPointF(200, 12));
    } else {
        auto common = [this](const QString &getter) {
            std::optional<QString> value;
            for (const PrintFacePtr &face : m_book->fonts) {
                const QString own = face->info(getter);
                if (!value)
                    value = own;
                else if (*value != own)
                    return QStringLiteral("-");
            }
            return value.value_or(QString());
        };
        CaptionInfo &small = CaptionFonts::shared().infoWithSize(8);
        const QString designer = common(QStringLiteral("designer"));
        if (!designer.isEmpty())
            drawShaped(painter, small.lineWithString(designer), small.size(), QPointF(200, 12));
        const QString vendor = common(QStringLiteral("vendorName"));
        if (!vendor.isEmpty() && vendor != QCoreApplication::translate("Print", "Unknown")) {
            const ShapedText &line = small.lineWithString(vendor);
            drawShaped(painter, line, small.size(), QPointF(B - line.width(small.size()), 12));
        }
    }
    double y = 21;
    for (int i = 0; i < m_drawTitleLines && i < m_book->fonts.size(); ++i) {
        const PrintFace &face = *m_book->fonts[i];
        const double y2 = y + lineHeightWithLeading(face, 24) * double(1.1f);
        if (face.face) {
            const ShapedText sample = shape(face.face, kSampleLine, noKerning());
            drawShaped(painter, sample, 24, QPointF(0, y2 - face.face->metrics(24).descent), 0,
                       glyphsFitting(sample, 24, B));
        }
        y = y2;
    }
    if (m_drawRunningLines > 0 && !m_book->fonts.isEmpty()) {
        if (y > 21)
            y += 5;
        const PrintFace &face = *m_book->fonts.first();
        const double L = lineHeightWithLeading(face, 12) * double(1.1f);
        if (!face.face) {
            y += L * m_drawRunningLines;
        } else {
            int offset = m_book->characterOffset;
            if (offset <= 0 || offset >= kRunningText.size() - 10)
                offset = 0;
            const TextLayout layout = layoutText(shape(face.face, kRunningText.mid(offset), noKerning()), 12, B);
            const double descent = face.face->metrics(12).descent;
            for (int i = 0; i < m_drawRunningLines; ++i) {
                y += L;
                if (i < layout.lines.size()) {
                    const TextLine &line = layout.lines[i];
                    drawShaped(painter, layout.shaped, 12, QPointF(0, y - descent), line.firstGlyph, line.endGlyph);
                }
            }
            if (layout.lines.size() > m_drawRunningLines && m_book->nextConfig)
                m_book->nextConfig->characterOffset = offset + layout.lines[m_drawRunningLines].textStart;
        }
    }
    if (m_drawFonts > 0) {
        if (y > 21)
            y += 5;
        CaptionInfo &caption = CaptionFonts::shared().infoWithSize(7);
        for (int i = 0; i < m_drawFonts && i < m_book->fonts.size(); ++i) {
            const PrintFace &face = *m_book->fonts[i];
            y += lineHeightWithLeading(face, 14) * double(1.1f);
            const double baseline = y - (face.face ? face.face->metrics(14).descent : 0);
            drawShaped(painter, caption.lineWithString(face.style), caption.size(), QPointF(0, baseline));
            drawShaped(painter, caption.lineWithString(face.formatShort), caption.size(), QPointF(140, baseline));
            if (face.face) {
                const ShapedText sample = shape(face.face, kSampleLine, noKerning());
                drawShaped(painter, sample, 14, QPointF(200, baseline), 0,
                           glyphsFitting(sample, 14, B - 200));
            }
        }
    }
    painter.restore();
}

// --- Header and footer ---

std::optional<HeaderFooterBand> HeaderFooterBand::create(const Component &component)
{
    const double height = double(intValue(component, QStringLiteral("height")));
    if (!boolValue(component, QStringLiteral("enabled")) || height <= 0)
        return std::nullopt;
    HeaderFooterBand band;
    band.m_config = component;
    band.m_height = height;
    band.m_header = componentType(component) == Header;
    return band;
}

double HeaderFooterBand::xOffset(double objectWidth, int position, int pageNumber, double totalWidth)
{
    const bool even = pageNumber % 2 == 0;
    if (position == 1)
        return (totalWidth - objectWidth) / 2;
    if (position == 2 || (position == 3 && even) || (position == 4 && !even))
        return totalWidth - objectWidth - 1;
    return 0;
}

QString HeaderFooterBand::pageNumberText(int pageNumber, int totalPages, bool showTotal)
{
    if (showTotal)
        return QCoreApplication::translate("Print", "%1 of %2").arg(pageNumber).arg(totalPages);
    return QString::number(pageNumber);
}

void HeaderFooterBand::draw(QPainter &painter, const QRectF &rect, int pageNumber, int totalPages) const
{
    if (totalPages <= 0)
        return;
    painter.save();
    painter.translate(rect.topLeft());
    const double W = rect.width();
    if (boolValue(m_config, QStringLiteral("showBackgroundImage"))) {
        const QString path = stringValue(m_config, QStringLiteral("backgroundImageValue"));
        QImageReader reader(path);
        const QImage image = path.isEmpty() ? QImage() : reader.read();
        if (!image.isNull()) {
            QSizeF size = image.size();
            const QSizeF band(W, m_height);
            switch (intValue(m_config, QStringLiteral("backgroundImageScaling"))) {
            case 0:
                if (size.width() > W || size.height() > m_height)
                    size.scale(band, Qt::KeepAspectRatio);
                break;
            case 1:
                size = band;
                break;
            case 3:
                size.scale(band, Qt::KeepAspectRatio);
                break;
            default:
                break;
            }
            const double x = xOffset(size.width(), int(intValue(m_config, QStringLiteral("backgroundImagePosition"))),
                                     pageNumber, W);
            const qint64 vertical = intValue(m_config, QStringLiteral("backgroundImageVerticalPosition"));
            const double y = vertical == 0 ? 0 : vertical == 2 ? m_height - size.height() : (m_height - size.height()) / 2;
            painter.drawImage(QRectF(QPointF(x, y), size), image);
        }
    }
    const bool showText = boolValue(m_config, QStringLiteral("showCustomText"));
    const bool showNumbers = boolValue(m_config, QStringLiteral("showPageNumbers"));
    if (showText || showNumbers) {
        const unsigned size = unsigned(std::clamp<qint64>(intValue(m_config, QStringLiteral("textSize")), 0, 500));
        CaptionInfo &info = CaptionFonts::shared().infoWithSize(size);
        const double baseline = m_header ? info.ascender() : m_height - info.descender() - 1;
        auto place = [&](const QString &text, const QString &positionKey) {
            const ShapedText &line = info.lineWithString(text);
            const double width = line.width(info.size());
            drawShaped(painter, line, info.size(),
                       QPointF(xOffset(width, int(intValue(m_config, positionKey)), pageNumber, W), baseline));
        };
        if (showText)
            place(stringValue(m_config, QStringLiteral("customTextValue")), QStringLiteral("customTextPosition"));
        if (showNumbers)
            place(pageNumberText(pageNumber, totalPages, boolValue(m_config, QStringLiteral("showTotalPageNumbers"))),
                  QStringLiteral("pageNumbersPosition"));
    }
    painter.restore();
}

// --- Pagination ---

double PrintPage::maximumContainedModuleHeight() const
{
    double height = 0;
    for (const auto &module : modules)
        height = std::max(height, module->frame().height());
    return height;
}

namespace {

class Paginator
{
public:
    Paginator(Pagination &result, double width, double height)
        : m_result(result), m_width(width), m_height(height)
    {
        addEmptyPage();
    }

    PrintPage &page() { return *m_result.pages.back(); }
    double y = 0;

    void addEmptyPage()
    {
        y = 0;
        if (!m_result.pages.empty() && m_result.pages.back()->maximumContainedModuleHeight() < 0.1)
            m_result.pages.pop_back();
        auto page = std::make_unique<PrintPage>();
        page->contentSize = QSizeF(m_width, m_height);
        m_result.pages.push_back(std::move(page));
    }

    void fontbook(const QList<PrintFacePtr> &faces)
    {
        QMap<QString, QList<PrintFacePtr>> families; // case-insensitive order by folded key
        QHash<QString, QString> names;
        for (const PrintFacePtr &face : faces) {
            const QString key = face->family.toCaseFolded();
            names.insert(key, face->family);
            families[key].append(face);
        }
        for (auto it = families.begin(); it != families.end(); ++it) {
            QList<PrintFacePtr> members = it.value();
            members = sortedByStyle(members);
            auto config = std::make_shared<FontbookConfig>();
            config->fonts = members;
            config->family = names.value(it.key());
            config->numTitleLines = std::min<int>(members.size(), 2);
            config->numRunningLines = 3;
            while (config && !config->fonts.isEmpty()) {
                auto module = std::make_unique<FontbookModule>(config);
                FontbookModule *placed = module.get();
                QRectF frame(0, y, m_width, m_height - y);
                page().modules.push_back(std::move(module));
                std::shared_ptr<FontbookConfig> next = placed->measure(frame);
                y += frame.height() + 20 - 5;
                if (!next)
                    break;
                if (placed->isEmpty())
                    page().modules.pop_back();
                if (page().maximumContainedModuleHeight() < 0.1)
                    break; // nothing fits even on an empty page
                if (!next->sameContent(*config))
                    next->continued = true;
                config->nextConfig = next;
                addEmptyPage();
                config = next;
            }
        }
    }

    void rows(const Configuration &body, const QList<PrintFacePtr> &faces)
    {
        QList<Component> followingBlocks;
        bool walkEnded = false;
        for (const QVariant &row : body) {
            for (const QVariant &value : row.toList()) {
                const Component component = value.toMap();
                const int type = componentType(component);
                if (type == Header || type == PageBreak)
                    continue;
                if (type == Information) {
                    const QStringList following = stringList(component, QStringLiteral("followingInfos"));
                    if (!following.isEmpty()) {
                        Component block = component;
                        block.insert(QStringLiteral("areFollowingInfos"), true);
                        block.insert(QStringLiteral("infos"), QVariant(following));
                        followingBlocks.append(block);
                    }
                    continue;
                }
                walkEnded = true;
                break;
            }
            if (walkEnded)
                break;
        }
        for (const PrintFacePtr &face : faces) {
            QList<QVariantList> working;
            for (const QVariant &row : body)
                working.append(row.toList());
            bool placed = false;
            double followingHeight = -1;
            QVariantList lastContinuation;
            for (int i = 0; i < working.size(); ++i) {
                QVariantList row = working[i];
                if (row.isEmpty())
                    continue;
                if (componentType(row.first().toMap()) == PageBreak) {
                    addEmptyPage();
                    continue;
                }
                if (placed && y == 0 && !followingBlocks.isEmpty() && followingHeight != 0
                    && !boolValue(row.first().toMap(), QStringLiteral("areFollowingInfos"))) {
                    if (followingHeight < 0) {
                        followingHeight = 0;
                        const double w = columnWidth(followingBlocks.size());
                        for (const Component &block : followingBlocks) {
                            QRectF frame(0, 0, w, m_height);
                            PrintModule::create(block, face)->adjustHeightAndSetFrame(frame);
                            followingHeight = std::max(followingHeight, frame.height());
                        }
                    }
                    if (followingHeight > 0 && followingHeight < m_height - 100) {
                        QVariantList blocks;
                        for (const Component &block : followingBlocks)
                            blocks.append(block);
                        // The blocks are laid out now; the row that was here follows them.
                        working.insert(i, blocks);
                        row = blocks;
                    }
                }
                layRow(row, face, working, i, lastContinuation, placed);
                if (m_height - y < 60)
                    addEmptyPage();
            }
        }
    }

    double columnWidth(qsizetype n) const { return (m_width - (n * 20 - 20)) / double(n); }

private:
    void layRow(const QVariantList &row, const PrintFacePtr &face, QList<QVariantList> &working,
                int i, QVariantList &lastContinuation, bool &placed)
    {
        const double w = columnWidth(row.size());
        double x = 0;
        double tallest = 0;
        QVariantList continuation;
        bool unfinished = false;
        for (const QVariant &value : row) {
            auto module = PrintModule::create(value.toMap(), face);
            QRectF frame(x, y, w, m_height - y);
            const std::optional<Component> next = module->adjustHeightAndSetFrame(frame);
            page().modules.push_back(std::move(module));
            if (next) {
                continuation.append(*next);
                unfinished = true;
            } else {
                continuation.append(Component{{kType, qint64(Finished)}});
            }
            x += w + 20;
            tallest = std::max(tallest, frame.height());
        }
        if (tallest > 0.1) {
            y += tallest + 20;
            placed = true;
        }
        if (unfinished && continuation != lastContinuation) {
            lastContinuation = continuation;
            if (!boolValue(continuation.first().toMap(), QStringLiteral("areFollowingInfos")))
                working.insert(i + 1, continuation);
        }
    }

    Pagination &m_result;
    double m_width;
    double m_height;
};

} // namespace

Pagination paginate(const Configuration &configuration, const QList<PrintFacePtr> &faces,
                     const PageGeometry &geometry)
{
    Pagination result;
    result.geometry = geometry;
    Configuration body;
    for (const QVariant &row : configuration) {
        const int type = rowType(row);
        if (type == Header && !result.header && body.isEmpty())
            result.header = HeaderFooterBand::create(row.toList().first().toMap());
        else if (type == Footer)
            result.footer = HeaderFooterBand::create(row.toList().first().toMap());
        else if (type != Header && type != INT_MIN)
            body.append(row);
    }
    const QMarginsF &m = geometry.margins;
    const double W = geometry.paperSize.width() - m.left() - m.right();
    const double bands = (result.header ? result.header->height() : 0) + (result.footer ? result.footer->height() : 0);
    const double H = geometry.paperSize.height() - m.top() - m.bottom() - bands;
    if (W <= 100 || H <= 100)
        return result;
    Paginator paginator(result, W, H);
    if (body.isEmpty())
        paginator.fontbook(faces);
    else
        paginator.rows(body, faces);
    if (!result.pages.empty() && result.pages.back()->maximumContainedModuleHeight() < 0.1)
        result.pages.pop_back();
    return result;
}

void drawPage(QPainter &painter, const Pagination &pagination, int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= pagination.pageCount())
        return;
    const PageGeometry &geometry = pagination.geometry;
    const QMarginsF &m = geometry.margins;
    const double W = geometry.paperSize.width() - m.left() - m.right();
    const double headerHeight = pagination.header ? pagination.header->height() : 0;
    const int number = pageIndex + 1;
    if (pagination.header)
        pagination.header->draw(painter, QRectF(m.left(), m.top(), W, headerHeight), number, pagination.pageCount());
    if (pagination.footer) {
        const double height = pagination.footer->height();
        pagination.footer->draw(painter, QRectF(m.left(), geometry.paperSize.height() - m.bottom() - height, W, height),
                                number, pagination.pageCount());
    }
    const PrintPage &page = *pagination.pages[size_t(pageIndex)];
    for (const auto &module : page.modules) {
        painter.save();
        painter.translate(m.left() + module->frame().x(), m.top() + headerHeight + module->frame().y());
        module->draw(painter);
        painter.restore();
    }
}

int registeredFontCount()
{
    return FontRegistrations::shared().count();
}

bool printPages(QPagedPaintDevice &device, const Pagination &pagination, QString *error)
{
    if (pagination.pageCount() == 0) {
        if (error)
            *error = QCoreApplication::translate("Print", "There is nothing to print.");
        return false;
    }
    FontRegistrations::shared().beginDocument();
    struct End
    {
        ~End() { FontRegistrations::shared().endDocument(); }
    } end;
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QCoreApplication::translate("Print", "The printer could not be started.");
        return false;
    }
    // Pages are laid out in points.
    const double scale = device.logicalDpiX() / 72.0;
    for (int i = 0; i < pagination.pageCount(); ++i) {
        if (i > 0 && !device.newPage()) {
            painter.end();
            if (error)
                *error = QCoreApplication::translate("Print", "The pages could not be printed.");
            return false;
        }
        painter.save();
        painter.scale(scale, scale);
        drawPage(painter, pagination, i);
        painter.restore();
    }
    if (!painter.end()) {
        if (error)
            *error = QCoreApplication::translate("Print", "The pages could not be printed.");
        return false;
    }
    return true;
}

bool writePdf(const Pagination &pagination, const QString &path, QString *error, const QString &title)
{
    if (pagination.pageCount() == 0) {
        if (error)
            *error = QCoreApplication::translate("Print", "There is nothing to print.");
        return false;
    }
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageLayout(pageLayout(pagination.geometry));
    writer.setCreator(QStringLiteral("Typarium"));
    writer.setTitle(title);
    QString failure;
    if (!printPages(writer, pagination, &failure) || !QFile::exists(path)) {
        if (error)
            *error = QCoreApplication::translate("Print", "The PDF file cannot be written.");
        return false;
    }
    return true;
}

QPageLayout pageLayout(const PageGeometry &geometry)
{
    // A paper wider than high is a portrait paper turned, so that printers take it as one
    // of their own.
    const bool landscape = geometry.paperSize.width() > geometry.paperSize.height();
    const QSizeF portrait = landscape ? geometry.paperSize.transposed() : geometry.paperSize;
    const QPageSize size = geometry.customPaperName.isEmpty()
                               ? QPageSize(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch)
                               : QPageSize(portrait, QPageSize::Point, geometry.customPaperName, QPageSize::ExactMatch);
    QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Point);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

PageGeometry geometryForLayout(const QPageLayout &layout, const QMarginsF &margins)
{
    QPageLayout points = layout;
    points.setUnits(QPageLayout::Point);
    PageGeometry geometry;
    geometry.paperSize = points.fullRect().size();
    if (points.pageSize().id() == QPageSize::Custom)
        geometry.customPaperName = points.pageSize().name();
    // Never into the border the printer cannot reach.
    const QMarginsF border = points.minimumMargins();
    geometry.margins = QMarginsF(std::max(margins.left(), border.left()), std::max(margins.top(), border.top()),
                                 std::max(margins.right(), border.right()),
                                 std::max(margins.bottom(), border.bottom()));
    return geometry;
}

} // namespace PrintLayout
