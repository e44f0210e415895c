/*
 * Turns a print configuration and a list of faces into pages, and writes these to a printer or a
 * PDF file. paginate() splits off header and footer and lets the paginator place modules on the
 * remaining area, either row by row for each face or, with no rows, as a fontbook grouped by
 * family. Modules measure themselves first and may return a continuation for the next page;
 * drawPage() later draws them at the frames they stored. Layout is done in points and scaled to
 * the device while printing. printPages() brackets the drawing with a font registration count, so
 * that fonts stay registered until the painter has finished.
 */
#include "print/printlayout.h"

#include "print/printlayoutparts.h"
#include "additions/htmlcharacters.h"
#include "platform/keyboardlayout.h"
#include "print/componentediting.h"
#include "library/font.h"
#include "library/fontcontainer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <mutex>

using namespace PrintConfig;
using namespace TextEngine;
using namespace PrintDrawing;

namespace {

Q_LOGGING_CATEGORY(lcPrint, "typarium.print")

QString nameOfFace(hb_face_t *face, hb_ot_name_id_t id)
{
    // The first call only asks for the length, without the terminator; an absent name gives 0. The
    // buffer needs one more unit for the terminator, and the second call sets size to the units
    // written without it.
    unsigned length = hb_ot_name_get_utf16(face, id, HB_LANGUAGE_INVALID, nullptr, nullptr);
    if (length == 0)
        return {};
    std::vector<uint16_t> buffer(length + 1);
    unsigned size = length + 1;
    hb_ot_name_get_utf16(face, id, HB_LANGUAGE_INVALID, &size, buffer.data());
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.data()), size);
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

    // Documents may overlap: with two begun, the first end leaves the count at 1 and keeps the
    // fonts, and the second brings it to 0 and releases them. Each call needs a matching
    // endDocument().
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

    // Registers the face on first use and answers from the table afterwards. A failed registration
    // is stored too, so it is not tried again for each piece of text; the caller gets an invalid
    // QRawFont and has to cope with it.
    QRawFont rawFont(const FacePtr &face, double size)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_entries.find(face.get());
        if (it == m_entries.end())
            it = m_entries.insert(face.get(), registerLocked(face));
        if (!it->usable)
            return {};
        QFont font = it->font;
        // QFont takes whole pixel sizes of at least 1, so it gets a rounded one and the raw font
        // the exact one: 10.4 is looked up as 10 and then set to 10.4.
        font.setPixelSize(std::max(1, qRound(size)));
        QRawFont raw = QRawFont::fromFont(font);
        raw.setPixelSize(size);
        return raw;
    }

private:
    struct Entry
    {
        FacePtr face; // keeps the key's address from being reused while registered
        // Stays -1 when registration failed, which tells releaseLocked() that there is nothing to
        // remove.
        int id = -1;
        QFont font;
        bool usable = false;
    };

    // Touches the font database on behalf of rawFont(), which holds the lock. The mutex is not
    // recursive, so neither this nor releaseLocked() may call the public methods.
    static Entry registerLocked(const FacePtr &face)
    {
        Entry entry;
        entry.face = face;
        entry.id = QFontDatabase::addApplicationFontFromData(face->data());
        const QStringList families = entry.id >= 0 ? QFontDatabase::applicationFontFamilies(entry.id) : QStringList();
        // The id may be valid even without a family; the entry carries it back so that it is still
        // removed at the end.
        if (families.isEmpty())
            return entry;
        hb_blob_t *blob = hb_face_reference_table(face->hbFace(), HB_TAG('n', 'a', 'm', 'e'));
        unsigned length = 0;
        const char *data = hb_blob_get_data(blob, &length);
        // The bytes are copied before the blob is given back, since the data pointer is not valid
        // on its own afterwards.
        const QByteArray names(data, int(length));
        hb_blob_destroy(blob);
        // A family of several registered faces: the style whose names are the face's own.
        for (const QString &style : QFontDatabase::styles(families.first())) {
            const QFont font = QFontDatabase::font(families.first(), style, 12);
            // Family and style names alone could lead to another installed font, so the name
            // tables are compared byte for byte. Without a match the entry stays unusable.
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
        // Clearing comes after the removal, as it drops the ids, and it also lets go of the faces
        // held as keys.
        m_entries.clear();
    }

    std::mutex m_lock;
    int m_documents = 0;
    QHash<const Face *, Entry> m_entries;
};

} // namespace

namespace PrintDrawing {

QRawFont registeredRawFont(const FacePtr &face, double size)
{
    return FontRegistrations::shared().rawFont(face, size);
}

} // namespace PrintDrawing

// --- PrintFace ---

const std::vector<char32_t> &PrintFace::characters() const
{
    // Collected on the first call and kept. The set is walked in ascending order, and a missing
    // face gives an empty list that is kept as well.
    if (!m_characters) {
        std::vector<char32_t> characters;
        if (face) {
            hb_set_t *set = hb_set_create();
            hb_face_collect_unicodes(face->hbFace(), set);
            // The invalid value asks hb_set_next() for the first member of the set.
            hb_codepoint_t codepoint = HB_SET_VALUE_INVALID;
            while (hb_set_next(set, &codepoint))
                characters.push_back(codepoint);
            hb_set_destroy(set);
        }
        m_characters = std::move(characters);
    }
    return *m_characters;
}

// Glyphs that no character maps to directly, found by marking the mapped ones and listing the
// others. With 5 glyphs and characters mapping to 1 and 3, the result is 2 and 4; glyph 0 stands
// for missing characters and is left out.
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

// Builds a face from the font file alone, so the font member stays unset and sorting falls back to
// the style name. The infos keys must be spelled like the getters in informationTitles(), through
// which the information module looks them up.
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
    // Typographic names win, because the older family name is often split by weight: a family "Foo
    // Light" with style "Regular" may carry "Foo" and "Light" as its typographic pair.
    printFace->family = typographicFamily.isEmpty() ? face->familyName() : typographicFamily;
    printFace->style = typographicStyle.isEmpty() ? nameOfFace(hb, HB_OT_NAME_ID_FONT_SUBFAMILY)
                                                  : typographicStyle;
    // Table tags have four characters, so the blank after CFF belongs to the name.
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

// Takes names and records from the library's font instead of the name table, and the outlines from
// the shared face cache. Returns null without a font or when the cache has no face for it.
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

// Pairs each title with the key of a face's infos. The English titles are what a component's infos
// list holds, and they are translated only when drawn, so changing one here breaks the lookup for
// configurations that use the old wording.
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

// The match is exact, including case. An unknown title is logged and gives an empty getter, which
// the information module treats like an empty value.
QString getterForInformationTitle(const QString &title)
{
    for (const auto &[known, getter] : informationTitles())
        if (known == title)
            return getter;
    qCWarning(lcPrint, "ERROR: we have no selector for the key '%s'", qPrintable(title));
    return {};
}

// Above the BMP the result is a decimal reference: U+1F600 becomes "&#128512;".
QString htmlStringForCharacter(char32_t character)
{
    // The information window's text for the BMP: letters and digits as they are, else the
    // entity's name where HTML has one.
    return character < 0x10000 ? HtmlCharacters::htmlForCharacter(character)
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
    // At least four hexadecimal digits, padded with zeros: 0x41 gives U+0041, 0x1F600 gives
    // U+1F600.
    return QStringLiteral("U+%1").arg(quint32(character), 4, 16, QLatin1Char('0')).toUpper();
}

// Sorts its own copy of the list; faces that compare equal stay in the order they came in.
QList<PrintFacePtr> sortedByStyle(QList<PrintFacePtr> faces)
{
    std::stable_sort(faces.begin(), faces.end(), [](const PrintFacePtr &a, const PrintFacePtr &b) {
        if (a->font && b->font)
            return a->font->compareByStyle(*b->font) < 0;
        return a->style.compare(b->style, Qt::CaseInsensitive) < 0;
    });
    return faces;
}

// A title known for the range goes first; text that is no range gives an empty string.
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

// The default claims a height of 100 and needs no continuation. Overrides receive the room left in
// frame, change its height to what they use, and must store it in m_frame, because page heights
// and drawing positions are read from there.
std::optional<Component> PrintModule::adjustHeightAndSetFrame(QRectF &frame)
{
    frame.setHeight(100);
    m_frame = frame;
    return std::nullopt;
}

void PrintModule::draw(QPainter &) const {}

// Types without a module of their own, Finished among them, get the plain PrintModule. It draws
// nothing but holds its column, so that the neighbours in a continued row stay in place.
std::unique_ptr<PrintModule> PrintModule::create(const Component &component, const PrintFacePtr &face)
{
    switch (componentType(component)) {
    case Information:
        return makeInfoModule(component, face);
    case Characters:
        return makeCharactersModule(component, face);
    case Waterfall:
        return makeWaterfallModule(component, face);
    case CustomText:
        return makeCustomTextModule(component, face);
    default:
        return std::make_unique<PrintModule>(component, face);
    }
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

// Fills the pages of a Pagination from top to bottom. y is where the next module starts on the
// last page, and y == 0 means a fresh page; the referenced result has to outlive this object.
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

    // Starts a new page and replaces the last one if nothing visible is on it, so two page breaks
    // in a row leave no blank page. The constructor calls it as well, which is why page() can rely
    // on a last page.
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
            // Spellings that differ only in case form one family, and the last face's spelling
            // becomes its name.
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
            // Each round places one module for what is left of the family and goes on with the
            // configuration that measure() returns, on a new page. The loop ends when nothing is
            // left or when a fresh page could not take anything.
            while (config && !config->fonts.isEmpty()) {
                auto module = std::make_unique<FontbookModule>(config);
                FontbookModule *placed = module.get();
                QRectF frame(0, y, m_width, m_height - y);
                // The module moves into the page before it is measured; the raw pointer stays
                // valid because the object itself does not move.
                page().modules.push_back(std::move(module));
                std::shared_ptr<FontbookConfig> next = placed->measure(frame);
                y += frame.height() + 20 - 5;
                if (!next)
                    break;
                // Happens when the rest of the page was too low for even the start of the family.
                // The module goes away and the next page gets the same content again.
                if (placed->isEmpty())
                    page().modules.pop_back();
                if (page().maximumContainedModuleHeight() < 0.1)
                    break; // nothing fits even on an empty page
                // Content that is unchanged was not begun yet, so it must not be marked as a
                // continuation.
                if (!next->sameContent(*config))
                    next->continued = true;
                config->nextConfig = next;
                addEmptyPage();
                config = next;
            }
        }
    }

    // Lays out all rows for one face after the other; a new face goes on at the current y. Rows
    // are worked off from a copy for each face, as continuations and repeated blocks are inserted
    // into it.
    void rows(const Configuration &body, const QList<PrintFacePtr> &faces)
    {
        QList<Component> followingBlocks;
        bool walkEnded = false;
        // Collects the followingInfos of the information blocks that come before the first
        // component of another kind; headers and page breaks do not end the search. Each becomes a
        // block of its own, with the flag that tells it from ordinary rows.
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
            // Negative means not measured yet, 0 means the blocks have nothing to show for this
            // face. They are measured at most once per face.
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
                // True at the top of a page when this face already has content on an earlier spot.
                // The flag check keeps a repeated block from asking for another one before itself.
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
                    // The limit guarantees room for the row after the blocks. With a height of
                    // 700, blocks of 580 pass and move y to 600, leaving 100. More than 80 always
                    // remains, so the page turn below 60 cannot strike right after the blocks and
                    // bring them up again.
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
                // Less than 60 is too little for a row. A module that filled its frame also ends
                // up here: from y 100 on a height of 700 it uses 600, y becomes 720, and the page
                // turns.
                if (m_height - y < 60)
                    addEmptyPage();
            }
        }
    }

    // Divides the width after taking off the gaps of 20 between columns: 520 with three columns
    // gives (520 - 40) / 3 = 160, starting at 0, 180 and 360. n must not be 0.
    double columnWidth(qsizetype n) const { return (m_width - (n * 20 - 20)) / double(n); }

private:
    // Places one module per column and moves y below the tallest. If a column has more to show, a
    // row with the remainders is inserted right behind this one, and the loop in rows() takes it
    // next.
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
                // A finished column leaves a placeholder, because the column width depends on the
                // number of entries.
                continuation.append(Component{{kType, qint64(Finished)}});
            }
            x += w + 20;
            tallest = std::max(tallest, frame.height());
        }
        // A row without visible height takes no gap and does not count as placed content.
        if (tallest > 0.1) {
            y += tallest + 20;
            placed = true;
        }
        // The same remainder twice in a row means that a new page brought no progress, so it is
        // dropped; otherwise the loop would add pages without end. Repeated information blocks are
        // not continued at all.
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

// Returns a result without pages when width or height for the content is 100 or less; printPages()
// then reports that there is nothing to print.
Pagination paginate(const Configuration &configuration, const QList<PrintFacePtr> &faces,
                     const PageGeometry &geometry)
{
    Pagination result;
    result.geometry = geometry;
    Configuration body;
    for (const QVariant &row : configuration) {
        const int type = rowType(row);
        // Only a header before the first body row counts, and the first usable one wins. Of
        // several footers the last one decides, even if it is disabled and so leaves none.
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
    // Both bands come off the height. Paper of 595 by 842 with margins of 36, a header of 30 and a
    // footer of 20 leaves 523 by 720.
    const double H = geometry.paperSize.height() - m.top() - m.bottom() - bands;
    if (W <= 100 || H <= 100)
        return result;
    Paginator paginator(result, W, H);
    if (body.isEmpty())
        paginator.fontbook(faces);
    else
        paginator.rows(body, faces);
    // Adding a page already removes an empty one before it, so just the last page can still be
    // empty here.
    if (!result.pages.empty() && result.pages.back()->maximumContainedModuleHeight() < 0.1)
        result.pages.pop_back();
    return result;
}

// Draws one page in points, with the paper's corner as origin; the painter must be scaled
// beforehand. The index starts at 0, the printed number at 1, and an index out of range draws
// nothing.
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
        // Frames are relative to the content area, which begins below the header. With margins of
        // 36 and a header of 30, a frame at 180, 100 is drawn from 216, 166.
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
    // Ends the document on every way out. It is declared before the painter and so destroyed after
    // it, which keeps the fonts registered while the painter may still need them.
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
        // Beginning the painter has already opened the first page, so a new one is asked for from
        // the second on.
        if (i > 0 && !device.newPage()) {
            painter.end();
            if (error)
                *error = QCoreApplication::translate("Print", "The pages could not be printed.");
            return false;
        }
        // Saved for each page, as the scale would otherwise multiply from page to page.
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
    // Checked before the writer exists, so that no file is touched and the message is not replaced
    // by the general one below.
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
    // The detailed failure is swapped for one message about the file. The file's existence is
    // checked as well, in case the painting reports success without leaving one.
    if (!printPages(writer, pagination, &failure) || !QFile::exists(path)) {
        if (error)
            *error = QCoreApplication::translate("Print", "The PDF file cannot be written.");
        return false;
    }
    return true;
}

// The layout has no margins and uses the full page, since drawPage() adds the margins itself;
// others set here would shift the content twice. Paper of 842 by 595 becomes 595 by 842 in
// landscape.
QPageLayout pageLayout(const PageGeometry &geometry)
{
    // A paper wider than high is a portrait paper turned, so that printers take it as one
    // of their own.
    const bool landscape = geometry.paperSize.width() > geometry.paperSize.height();
    const QSizeF portrait = landscape ? geometry.paperSize.transposed() : geometry.paperSize;
    // Unnamed paper may snap to a standard size that is close enough, while named paper keeps its
    // exact measures and its name.
    const QPageSize size = geometry.customPaperName.isEmpty()
                               ? QPageSize(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch)
                               : QPageSize(portrait, QPageSize::Point, geometry.customPaperName, QPageSize::ExactMatch);
    QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Point);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

// The reverse of pageLayout() for a layout chosen elsewhere. Units are switched to points first,
// so that size and borders share the unit of the margins passed in.
PageGeometry geometryForLayout(const QPageLayout &layout, const QMarginsF &margins)
{
    QPageLayout points = layout;
    points.setUnits(QPageLayout::Point);
    PageGeometry geometry;
    geometry.paperSize = points.fullRect().size();
    // Only custom paper carries its name along, and pageLayout() uses it to ask for the same paper
    // again.
    if (points.pageSize().id() == QPageSize::Custom)
        geometry.customPaperName = points.pageSize().name();
    // Never into the border the printer cannot reach.
    const QMarginsF border = points.minimumMargins();
    // The larger value wins on each side: a margin of 10 with a border of 18 becomes 18.
    geometry.margins = QMarginsF(std::max(margins.left(), border.left()), std::max(margins.top(), border.top()),
                                 std::max(margins.right(), border.right()),
                                 std::max(margins.bottom(), border.bottom()));
    return geometry;
}

} // namespace PrintLayout
