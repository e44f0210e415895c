/*
 * Loads font faces through HarfBuzz, shapes text with them, breaks the result into lines and
 * paints it with QPainter. A face comes from bytes, from a mapped file or from a library font by
 * way of a cache; shape() turns text into glyphs in font units, layoutText() groups them into
 * lines, and drawLayout() paints line by line. Faces and shaped text carry no pixel size: it
 * enters at layout and drawing, so one shaping serves several sizes. The face caches are shared
 * between threads and guarded by mutexes that are released while a file loads, whereas platform
 * fonts are kept per thread.
 */
#include "print/textengine.h"
#include "additions/fileadditions.h"

#include "fontfile/fontformatfilter.h"
#include "fontfile/webfonts.h"
#include "library/featuretable.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "platform/fontfaces.h"
#include "platform/fontmatch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QThread>

#include <hb-aat.h>
#include <hb-ot.h>
#include <hb.h>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace TextEngine {

namespace {

QString nameOfFace(hb_face_t *face, hb_ot_name_id_t id)
{
    // Asks twice: without a buffer HarfBuzz returns the full length, then the text is fetched. The
    // buffer has one unit more for the terminator, and the second call sets size to what was
    // written without it: a name of 11 units gets a buffer of 12 and size comes back as 11.
    unsigned length = 0;
    length = hb_ot_name_get_utf16(face, id, HB_LANGUAGE_INVALID, &length, nullptr);
    if (length == 0)
        return {};
    unsigned size = length + 1;
    std::vector<uint16_t> buffer(size);
    hb_ot_name_get_utf16(face, id, HB_LANGUAGE_INVALID, &size, buffer.data());
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.data()), qsizetype(size));
}

// Gives each Face a number that is not handed out again. The per-thread font caches key on it
// rather than on the address, which a new face could get after an old one is freed.
std::atomic<quint64> nextFaceSerial{1};

bool hasGuiApplication()
{
    // With no application object the cast yields null as well, so a console program and a program
    // before startup both get false.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

QByteArray bytesOf(const std::vector<uint8_t> &data)
{
    // Copies the bytes, so the result does not depend on the vector staying alive.
    return QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()));
}

} // namespace

// --- Face ---

Face::~Face()
{
    // Each pointer may still be null: fromBlob() gives up on a face without glyphs before its font
    // exists, and m_fileBlob is set for mapped files alone. HarfBuzz counts references, so each
    // call here drops just this object's share.
    if (m_hbFont)
        hb_font_destroy(m_hbFont);
    if (m_hbFace)
        hb_face_destroy(m_hbFace);
    if (m_fileBlob)
        hb_blob_destroy(m_fileBlob);
}

// Takes a plain font, a WOFF or a collection, and reduces the last two to the sfnt data of one
// face before fromBlob() builds the object. On failure the result is null and the reason goes to
// error, which may itself be null.
FacePtr Face::fromData(const QByteArray &input, int index, QString *error)
{
    const auto fail = [error](const char *reason) {
        if (error)
            *error = QString::fromLatin1(reason);
        return FacePtr();
    };
    if (input.size() < 12)
        return fail("The font data is too short.");
    if (index < 0)
        return fail("The face index is negative.");
    // Shares the caller's bytes; the steps below replace this variable and leave the input as it
    // was.
    QByteArray data = input;
    if (data.startsWith("wOFF")) {
        // Web fonts in memory are unwrapped to their sfnt first.
        const fontfile::MemorySource source(
            fontfile::ByteSpan(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size())));
        data = bytesOf(WebFonts::fontDataFromWOFFSource(source));
        if (data.isEmpty())
            return fail("The WOFF data is damaged.");
    }
    // Tested after the unwrapping, so it looks at the sfnt bytes and not at the web font wrapper.
    if (data.startsWith("ttcf")) {
        data = FontFaces::faceFromCollection(data, index);
        if (data.isEmpty())
            return fail("The collection has no such face or is damaged.");
        // The extracted data holds a single face: face 3 of a collection is now face 0 of its own
        // data. A plain font keeps the index it was asked for, and fromBlob() refuses anything
        // above 0 there.
        index = 0;
    }
    // The blob holds its own reference to the bytes, which live as long as the face.
    auto *owned = new QByteArray(data);
    // The blob's destroy callback deletes the byte array, so the bytes go with the last reference,
    // whether this function, the face or a table still holds it.
    hb_blob_t *blob = hb_blob_create(owned->constData(), unsigned(owned->size()), HB_MEMORY_MODE_READONLY,
                                     owned, [](void *bytes) { delete static_cast<QByteArray *>(bytes); });
    FacePtr face = fromBlob(blob, index, error);
    // Drops the reference from creation. A face that was built has its own; after a failure this
    // was the last one and the bytes are freed here.
    hb_blob_destroy(blob);
    if (face)
        const_cast<Face &>(*face).m_data = data;
    // By now m_data shares its buffer with the blob's array, so data() can answer for this face
    // without another copy.
    return face;
}

// Builds the face over any blob of sfnt data, for both memory and mapped files. The caller keeps
// its own reference to the blob and must still destroy it.
FacePtr Face::fromBlob(hb_blob_t *blob, int index, QString *error)
{
    const auto fail = [error](const char *reason) {
        if (error)
            *error = QString::fromLatin1(reason);
        return FacePtr();
    };
    // The cast turns a negative index into a huge one, which this test refuses too.
    if (hb_face_count(blob) <= unsigned(index))
        return fail("The data holds no such font face.");
    std::shared_ptr<Face> face(new Face);
    face->m_serial = nextFaceSerial++;
    face->m_hbFace = hb_face_create(blob, unsigned(index));
    face->m_glyphCount = hb_face_get_glyph_count(face->m_hbFace);
    // Returning here is enough to clean up: the shared pointer destroys the Face, whose destructor
    // releases the HarfBuzz face already stored.
    if (face->m_glyphCount == 0)
        return fail("The font has no glyphs.");
    // The lower bound keeps m_upem from being zero, since every conversion to pixels divides by
    // it.
    face->m_upem = std::max(16u, hb_face_get_upem(face->m_hbFace));
    hb_face_make_immutable(face->m_hbFace);
    face->m_hbFont = hb_font_create(face->m_hbFace);
    hb_ot_font_set_funcs(face->m_hbFont);
    // With the scale set to the em size HarfBuzz answers in font units. Callers multiply by
    // pixelSize / upem: an advance of 500 at 1000 units per em and 20 pixels is 10 pixels. This
    // must come before the font is made immutable, after which setters have no effect.
    hb_font_set_scale(face->m_hbFont, int(face->m_upem), int(face->m_upem));
    hb_font_make_immutable(face->m_hbFont);
    face->m_psName = nameOfFace(face->m_hbFace, HB_OT_NAME_ID_POSTSCRIPT_NAME);
    // The typographic family comes first because it covers all styles of a large family; fonts
    // that carry just the older family name use that one.
    face->m_familyName = nameOfFace(face->m_hbFace, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
    if (face->m_familyName.isEmpty())
        face->m_familyName = nameOfFace(face->m_hbFace, HB_OT_NAME_ID_FONT_FAMILY);
    face->m_fullName = nameOfFace(face->m_hbFace, HB_OT_NAME_ID_FULL_NAME);
    return face;
}

namespace {

// A font file mapped into memory; unmapped when the last blob over it goes. The descriptor is
// closed once the file is mapped: hundreds of cached faces keep no file open.
struct MappedFile
{
    // Stays null when the file was not mapped, and then the destructor has nothing to undo.
    uchar *bytes = nullptr;
    qint64 size = 0;
    ~MappedFile()
    {
        if (bytes)
            ::munmap(bytes, size_t(size));
    }
};

// The faces of files by path and face index, shared while the file keeps its size and time;
// least recently used dropped first.
struct FileFaces
{
    // One face of one file, with the size and modification time the file had when the face was
    // asked for.
    struct Slot
    {
        QString path;
        int index = 0;
        qint64 size = 0;
        qint64 modified = 0;
        FacePtr face;
    };
    // Counts faces, not files: ten faces of one collection take ten of the places.
    static constexpr qsizetype kCapacity = 128;
    // Guards entries. find() does not lock by itself, so its callers hold this first.
    std::mutex lock;
    QList<Slot> entries; // most recently used last

    static FileFaces &shared()
    {
        static FileFaces faces;
        return faces;
    }
    // The shared face, moved to the recent end; null when there is none of that file state.
    FacePtr find(const QString &path, int index, qint64 size, qint64 modified)
    {
        // Searched from the recent end, where a face used over and over is found at once.
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            const Slot &slot = entries.at(i);
            if (slot.index != index || slot.path != path)
                continue;
            if (slot.size != size || slot.modified != modified) {
                // Drops the slot of this index alone; other faces of the changed file go when they
                // are next asked for. The empty result makes fromFile() load the new contents.
                entries.removeAt(i); // the file changed
                return {};
            }
            Slot found = entries.takeAt(i);
            entries.append(found);
            return found.face;
        }
        return {};
    }
};

} // namespace

// Loads without looking at the shared faces. The file is mapped and read in place where possible;
// files that are tiny or cannot be mapped, and web fonts, go through fromData() instead.
FacePtr Face::loadFile(const QString &path, int index, QString *error)
{
    if (index < 0) {
        if (error)
            *error = QStringLiteral("The face index is negative.");
        return {};
    }
    QFile file;
    if (!FileManager::openRegularFile(file, path, error))
        return {};
    auto mapped = std::make_shared<MappedFile>();
    // The upper bound on this size matters below: a blob's length is an unsigned int, and a larger
    // file would be cut off by the cast.
    mapped->size = file.size();
    // Every file of sfnt data is mapped: a face reads only the tables it uses (of a collection,
    // its own), nothing is copied, and drawing fills the outlines from the mapping. Reading a
    // small file whole cost a copy of all of it for a line of text.
    if (mapped->size >= 12 && mapped->size < qint64(UINT_MAX)) {
        void *bytes = ::mmap(nullptr, size_t(mapped->size), PROT_READ, MAP_PRIVATE, file.handle(), 0);
        if (bytes != MAP_FAILED)
            mapped->bytes = static_cast<uchar *>(bytes);
    }
    // The file is still open at this point, which this fallback needs in order to read it.
    if (!mapped->bytes)
        return fromData(file.readAll(), index, error); // tiny or unmappable
    // A mapping stays valid after its descriptor is closed.
    file.close();
    // A view over the mapping, not a copy. It serves the signature tests; the web font branch
    // makes a real copy, because the mapping ends when this function returns from there.
    const QByteArray whole = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped->bytes),
                                                     qsizetype(mapped->size));
    // Web fonts take the path of font data, which unwraps them.
    if (whole.startsWith("wOFF"))
        return fromData(QByteArray(whole.constData(), whole.size()), index, error);
    // The blob owns a shared pointer to the mapping on the heap. Tables HarfBuzz takes from the
    // blob keep it referenced, so the file stays mapped as long as anything can still read from
    // it.
    hb_blob_t *blob = hb_blob_create(reinterpret_cast<const char *>(mapped->bytes), unsigned(mapped->size),
                                     HB_MEMORY_MODE_READONLY, new std::shared_ptr<MappedFile>(mapped),
                                     [](void *holder) { delete static_cast<std::shared_ptr<MappedFile> *>(holder); });
    FacePtr face = fromBlob(blob, index, error);
    // Remembers the whole file and the index, from which data() can later produce the bytes of
    // this face if somebody needs them. The reference taken here is released in the destructor.
    if (face) {
        auto &loaded = const_cast<Face &>(*face);
        loaded.m_fileBlob = hb_blob_reference(blob);
        loaded.m_fileIndex = index;
    } else if (error && whole.startsWith("ttcf")) {
        *error = QStringLiteral("The collection has no such face or is damaged.");
    }
    // After a failure this is the last reference, and the file is unmapped here.
    hb_blob_destroy(blob);
    return face;
}

// Returns the same object for the same path, index and file state, so its outlines and lazily made
// data are shared by all users. Lookup and storing are locked, loading is not.
FacePtr Face::fromFile(const QString &path, int index, QString *error)
{
    const QFileInfo info(path);
    // Read before loading: if the file is replaced meanwhile, the slot carries the old state, and
    // the next call sees a difference and loads again.
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    FileFaces &faces = FileFaces::shared();
    {
        std::lock_guard guard(faces.lock);
        if (FacePtr face = faces.find(path, index, size, modified))
            return face;
    }
    // Loading reads the file: not under the lock. Two threads may load the same face; the
    // first one stored is the one every caller gets.
    FacePtr loaded = loadFile(path, index, error);
    // Failures are not stored here, so a file that could not be read is tried again on the next
    // call.
    if (!loaded)
        return loaded;
    std::lock_guard guard(faces.lock);
    // Looks again, because another thread may have stored this face while the lock was free; this
    // thread's own copy is then dropped.
    if (FacePtr face = faces.find(path, index, size, modified))
        return face;
    // The new face goes to the recent end and the surplus leaves at the front: with 129 entries
    // the first one is removed. A face still in use elsewhere lives on through its own pointer.
    faces.entries.append({path, index, size, modified, loaded});
    if (faces.entries.size() > FileFaces::kCapacity)
        faces.entries.remove(0, faces.entries.size() - FileFaces::kCapacity);
    return loaded;
}

// Forgets the shared faces without ending them: holders keep theirs mapped, and the next
// fromFile() loads a new object.
void Face::dropSharedFileFaces()
{
    FileFaces &faces = FileFaces::shared();
    std::lock_guard guard(faces.lock);
    faces.entries.clear();
}

// Gives the bytes of this face as a font of its own, made on first use because a mapped face does
// without them for shaping and outlines. The returned reference is valid as long as the face.
const QByteArray &Face::data() const
{
    // Several threads may ask at once; one makes the copy and the others wait for it.
    std::call_once(m_dataOnce, [this] {
        if (!m_fileBlob || !m_data.isEmpty())
            return;
        unsigned length = 0;
        const char *bytes = hb_blob_get_data(m_fileBlob, &length);
        const QByteArray whole = QByteArray::fromRawData(bytes, qsizetype(length));
        // From a collection just this face is cut out, so the result is always used with face
        // index 0. Another file is copied whole, because the view must not outlive the blob.
        m_data = whole.startsWith("ttcf") ? FontFaces::faceFromCollection(whole, m_fileIndex)
                                          : QByteArray(bytes, qsizetype(length));
    });
    return m_data;
}

// Scales the font's vertical metrics to pixels. HarfBuzz gives the descender as negative below the
// baseline, and it is turned positive here: 800 and -200 at 1000 units per em and 20 pixels become
// an ascent of 16 and a descent of 4.
FaceMetrics Face::metrics(double pixelSize) const
{
    FaceMetrics result;
    const double scale = pixelSize / m_upem;
    hb_position_t value = 0;
    hb_font_extents_t extents{};
    hb_font_get_h_extents(m_hbFont, &extents);
    result.ascent = extents.ascender * scale;
    result.descent = -extents.descender * scale;
    // A negative gap counts as none, so lines are not pulled together by it.
    result.lineGap = std::max(0, extents.line_gap) * scale;
    // A height that is absent or not positive is estimated from the ascent: an ascent of 16 gives
    // a cap height of 11.2 and, further down, an x-height of 8.
    if (hb_ot_metrics_get_position(m_hbFont, HB_OT_METRICS_TAG_CAP_HEIGHT, &value) && value > 0)
        result.capHeight = value * scale;
    else
        result.capHeight = result.ascent * 0.7;
    if (hb_ot_metrics_get_position(m_hbFont, HB_OT_METRICS_TAG_X_HEIGHT, &value) && value > 0)
        result.xHeight = value * scale;
    else
        result.xHeight = result.ascent * 0.5;
    if (result.ascent <= 0 && result.descent <= 0) {
        // A face without usable vertical metrics still gets a line.
        result.ascent = 0.8 * pixelSize;
        result.descent = 0.2 * pixelSize;
    }
    return result;
}

// Looks the character up in the character map alone, without shaping or substitution. The result 0
// means the face has no glyph for it.
uint32_t Face::glyphForCharacter(char32_t character) const
{
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(m_hbFont, character, &glyph) ? glyph : 0;
}

// The plain advance of one glyph in pixels, without kerning or tracking.
double Face::advanceOfGlyph(uint32_t glyph, double pixelSize) const
{
    return hb_font_get_glyph_h_advance(m_hbFont, glyph) * pixelSize / m_upem;
}

// Lists the substitution and positioning features together, sorted and each named once.
QStringList Face::openTypeFeatureTags() const
{
    QStringList tags;
    for (const hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        hb_tag_t found[64];
        unsigned start = 0;
        for (;;) {
            // Goes in as the room in the array and comes back as the number of tags written. With
            // 100 features the first round reads 64, the second 36, and start then reaches the
            // total.
            unsigned count = 64;
            const unsigned total
                = hb_ot_layout_table_get_feature_tags(m_hbFace, table, start, &count, found);
            for (unsigned i = 0; i < count; ++i) {
                // HarfBuzz writes four characters and no terminator, hence the explicit length
                // below.
                char text[4];
                hb_tag_to_string(found[i], text);
                tags.append(QString::fromLatin1(text, 4));
            }
            start += count;
            // The test for zero ends the loop even if the table reports a total it does not
            // deliver.
            if (count == 0 || start >= total)
                break;
        }
    }
    // A tag turns up once per script or language that has its own version, and possibly in both
    // tables, so repeats are normal.
    tags.sort();
    tags.removeDuplicates();
    return tags;
}

QList<AATFeatureType> Face::aatFeatureTypes() const
{
    QList<AATFeatureType> result;
    if (!hasTable("feat"))
        return result;
    // A call without a buffer returns the number of types; the second call fills the vector made
    // to that size. The selectors below are read in the same two steps.
    const unsigned total = hb_aat_layout_get_feature_types(m_hbFace, 0, nullptr, nullptr);
    std::vector<hb_aat_layout_feature_type_t> types(total);
    unsigned count = total;
    hb_aat_layout_get_feature_types(m_hbFace, 0, &count, types.data());
    for (unsigned i = 0; i < count; ++i) {
        AATFeatureType type;
        type.type = uint16_t(types[i]);
        type.name = nameOfFace(m_hbFace,
                               hb_aat_layout_feature_type_get_name_id(m_hbFace, types[i]));
        unsigned defaultIndex = HB_AAT_LAYOUT_NO_SELECTOR_INDEX;
        const unsigned selectorTotal = hb_aat_layout_feature_type_get_selector_infos(
            m_hbFace, types[i], 0, nullptr, nullptr, &defaultIndex);
        std::vector<hb_aat_layout_feature_selector_info_t> infos(selectorTotal);
        unsigned selectorCount = selectorTotal;
        hb_aat_layout_feature_type_get_selector_infos(m_hbFace, types[i], 0, &selectorCount,
                                                      infos.data(), &defaultIndex);
        // A default index is reported for types where one selector excludes the others, so its
        // presence tells the two kinds apart.
        type.exclusive = defaultIndex != HB_AAT_LAYOUT_NO_SELECTOR_INDEX;
        for (unsigned s = 0; s < selectorCount; ++s) {
            AATFeatureType::Selector selector;
            // HarfBuzz lists each setting by the selector that switches it on.
            selector.selector = uint16_t(infos[s].enable);
            selector.name = nameOfFace(m_hbFace, infos[s].name_id);
            // For a type that is not exclusive the index is the marker for none, which matches no
            // position, and no selector becomes the default.
            selector.isDefault = s == defaultIndex;
            type.selectors.append(selector);
        }
        result.append(type);
    }
    return result;
}

bool Face::hasTable(const char tag[4]) const
{
    // An absent table comes back as an empty blob, so the length decides. The reference has to be
    // released in either case. The tag must have four characters.
    hb_blob_t *table = hb_face_reference_table(m_hbFace, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    const bool present = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    return present;
}

namespace {

// Qt's FreeType engines belong to the thread that made them, so each thread keeps its own
// platform fonts, by face serial and size, most recently used last.
struct RawFontCache
{
    // One font at one exact size; the same face at three sizes has three entries.
    struct Entry
    {
        quint64 serial;
        double size;
        QRawFont font;
    };
    QList<Entry> entries;
};

struct RawFontCacheHolder
{
    RawFontCache *cache = new RawFontCache;
    ~RawFontCacheHolder()
    {
        // The main thread's fonts outlive the application object: left to the process end.
        const QCoreApplication *app = QCoreApplication::instance();
        // Runs as its thread ends. The application may already be gone by then, in which case the
        // cache is left alone as well.
        if (app && QThread::currentThread() != app->thread())
            delete cache;
    }
};

} // namespace

// Finds the platform font in three steps of rising cost: the exact size from this thread's cache,
// another size of the same face resized, or a new font from the face's bytes. The result is
// invalid without a GUI application or when Qt cannot load the data.
QRawFont Face::rawFont(double pixelSize) const
{
    if (!hasGuiApplication())
        return {};
    // Keeps the size positive, and comes before the search so that the cached size and the
    // requested one compare equal.
    pixelSize = std::max(0.01, pixelSize);
    thread_local RawFontCacheHolder holder;
    QList<RawFontCache::Entry> &entries = holder.cache->entries;
    QRawFont base;
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        RawFontCache::Entry &entry = entries[i];
        if (entry.serial != m_serial)
            continue;
        if (entry.size == pixelSize) {
            RawFontCache::Entry found = entries.takeAt(i);
            entries.append(found);
            return found.font;
        }
        // Remembers the most recent other size as a starting point, while the search for the exact
        // size goes on.
        if (!base.isValid())
            base = entry.font;
    }
    if (!base.isValid()) {
        // The expensive step: data() may copy the whole file here. A font that fails to load is
        // not remembered, so the next call tries again.
        base.loadFromData(data(), pixelSize, QFont::PreferNoHinting);
        if (!base.isValid())
            return {};
    }
    // QRawFont shares its data until it is changed, so resizing this one leaves the cached entry
    // it came from at its own size.
    QRawFont sized = base;
    if (sized.pixelSize() != pixelSize)
        sized.setPixelSize(pixelSize);
    entries.append({m_serial, pixelSize, sized});
    // The limit covers all faces of the thread together, not each face.
    constexpr qsizetype kPerThread = 96;
    if (entries.size() > kPerThread)
        entries.remove(0, entries.size() - kPerThread);
    return sized;
}

namespace {

// HarfBuzz's outline callbacks into a QPainterPath, y flipped.
hb_draw_funcs_t *pathDrawFunctions()
{
    // Built once, on first use, and then shared by all threads; being immutable it needs no lock.
    // Fonts count y upwards and Qt downwards, so a point at (100, 700) enters the path as (100,
    // -700).
    static hb_draw_funcs_t *const functions = [] {
        hb_draw_funcs_t *made = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            made, [](hb_draw_funcs_t *, void *path, hb_draw_state_t *, float x, float y, void *) {
                static_cast<QPainterPath *>(path)->moveTo(x, -y);
            }, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            made, [](hb_draw_funcs_t *, void *path, hb_draw_state_t *, float x, float y, void *) {
                static_cast<QPainterPath *>(path)->lineTo(x, -y);
            }, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            made, [](hb_draw_funcs_t *, void *path, hb_draw_state_t *, float cx, float cy, float x, float y, void *) {
                static_cast<QPainterPath *>(path)->quadTo(cx, -cy, x, -y);
            }, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            made, [](hb_draw_funcs_t *, void *path, hb_draw_state_t *, float c1x, float c1y, float c2x, float c2y,
                     float x, float y, void *) {
                static_cast<QPainterPath *>(path)->cubicTo(c1x, -c1y, c2x, -c2y, x, -y);
            }, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            made, [](hb_draw_funcs_t *, void *path, hb_draw_state_t *, void *) {
                static_cast<QPainterPath *>(path)->closeSubpath();
            }, nullptr, nullptr);
        hb_draw_funcs_make_immutable(made);
        return made;
    }();
    return functions;
}

} // namespace

// Returns the outline in font units, so one cached path serves every pixel size; the painter's
// transform does the scaling.
QPainterPath Face::glyphPath(uint32_t glyph) const
{
    {
        // Held for the lookup and again for the insertion, but not while the outline is read. Two
        // threads may read the same glyph, and the later insertion then replaces an equal path.
        std::lock_guard guard(m_outlineLock);
        const auto found = m_outlines.constFind(glyph);
        if (found != m_outlines.constEnd())
            return *found;
    }
    QPainterPath path;
    // Contours of a glyph may overlap; the default odd-even rule would leave holes where they do.
    path.setFillRule(Qt::WindingFill);
    hb_font_get_glyph_shape(m_hbFont, glyph, pathDrawFunctions(), &path);
    std::lock_guard guard(m_outlineLock);
    // Bounded: a face drawn glyph by glyph (a whole CJK face) starts over.
    constexpr qsizetype kOutlinesKept = 4096;
    // Clearing the cache does not disturb callers, which hold copies of their paths.
    if (m_outlines.size() >= kOutlinesKept)
        m_outlines.clear();
    m_outlines.insert(glyph, path);
    return path;
}

// --- Keys and the cache ---

FaceKey keyForFont(const Font &font)
{
    FaceKey key;
    key.containerID = font.containerID();
    // A font without a container gets a key of the container ID alone.
    if (const FontContainerPtr owner = font.container()) {
        key.file = qHash(owner->_compactPath()); // no copy of the path: painting asks for keys
        const auto &faces = owner->fonts();
        for (qsizetype i = 0; i < faces.size(); ++i) {
            // Compares addresses, so the font must be the very object its container lists. If it
            // is not found, the face index keeps its default.
            if (faces.at(i).get() == &font) {
                key.faceIndex = int(i);
                break;
            }
        }
    }
    return key;
}

FaceCache &FaceCache::shared()
{
    static FaceCache cache;
    return cache;
}

// A capacity below one would make trimLocked() throw out the face that was just stored.
FaceCache::FaceCache(int capacity) : m_capacity(std::max(1, capacity)) {}

// The caller holds m_lock. The return value says whether the key is known and the face comes
// separately, because a remembered failure is a hit with a null face.
bool FaceCache::touchLocked(const FaceKey &key, FacePtr *face)
{
    for (qsizetype i = m_slots.size() - 1; i >= 0; --i) {
        if (m_slots.at(i).key == key) {
            Slot slot = m_slots.takeAt(i);
            *face = slot.face;
            m_slots.append(std::move(slot));
            return true;
        }
    }
    return false;
}

// Never loads. Null means either unknown or failed, and hasFailed() tells which. Asking counts as
// use and moves the slot to the recent end.
FacePtr FaceCache::cachedFace(const FaceKey &key)
{
    std::lock_guard guard(m_lock);
    FacePtr face;
    touchLocked(key, &face);
    return face;
}

bool FaceCache::hasFailed(const FaceKey &key)
{
    // Only looks: the order of use stays as it is.
    std::lock_guard guard(m_lock);
    for (const Slot &slot : std::as_const(m_slots))
        if (slot.key == key)
            return slot.failed;
    return false;
}

FacePtr FaceCache::face(const FaceKey &key, const std::function<FacePtr()> &loader)
{
    {
        // A hit may be a remembered failure, and then null is returned without calling the loader
        // again.
        std::lock_guard guard(m_lock);
        FacePtr face;
        if (touchLocked(key, &face))
            return face;
    }
    // Loading reads files: not under the lock, so other threads keep drawing. Two threads
    // may load the same face; the first one stored wins.
    FacePtr loaded = loader ? loader() : FacePtr();
    std::lock_guard guard(m_lock);
    for (const Slot &slot : std::as_const(m_slots))
        if (slot.key == key)
            return slot.face;
    // A null result is stored too, marked as failed, so a broken font is not read anew on each
    // paint. It stays until it is removed, replaced or pushed out.
    m_slots.append(Slot{key, loaded, !loaded});
    trimLocked();
    return loaded;
}

namespace {

// The face of a library face's OpenType, TrueType or collection file, shared with every other
// user of the file and read through its mapping: a face of a collection costs its own tables,
// not a copy of the collection. A collection's face is the one of the library's PostScript
// name (its place among the container's faces tried first). Null when the file is not plain
// sfnt on disk or no face matches: the caller takes the way of font data.
FacePtr sharedFaceOfSfntFile(const Font &font, int placeInContainer)
{
    const FontContainerPtr owner = font.container();
    if (!owner)
        return {};
    // Settles the formats that cannot be plain sfnt before the file is opened.
    switch (owner->formatType()) {
    case kFormatOpenTypeCFF:
    case kFormatOpenTypeTT:
    case kFormatTrueTypePC:
    case kFormatTrueTypeAAT:
    case kFormatTrueTypeCollection:
        break;
    default:
        return {};
    }
    const QString path = font.path();
    QFile file;
    char tag[4] = {};
    // The first four bytes have the last word, since the format type alone does not show a web
    // font wrapper.
    if (!FileManager::openRegularFile(file, path) || file.read(tag, 4) != 4)
        return {};
    const QByteArray magic(tag, 4);
    if (magic == "wOFF" || magic == "wOF2")
        return {};
    // A file with a single face needs no search by name.
    if (magic != "ttcf")
        return Face::fromFile(path, 0);
    file.close();
    const QString &wanted = font.psName();
    // In a collection the name is what identifies the face, so without one there is nothing to
    // compare.
    if (wanted.isEmpty())
        return {};
    // The place among the container's faces is often right and saves the search, but it counts
    // only if the name agrees. Place 0 is left to the loop, which starts there.
    if (placeInContainer > 0) {
        FacePtr guess = Face::fromFile(path, placeInContainer);
        if (guess && guess->postScriptName() == wanted)
            return guess;
    }
    // Up to the first face that cannot be read: a damaged directory ends the search.
    constexpr int kMostFaces = 256;
    for (int index = 0; index < kMostFaces; ++index) {
        // Already tried above. With place 2 the order is 2, 0, 1, 3, 4 and so on.
        if (index == placeInContainer && index > 0)
            continue;
        FacePtr candidate = Face::fromFile(path, index);
        // Also the normal end of the search: one past the last face, fromBlob() refuses the index.
        if (!candidate)
            break;
        if (candidate->postScriptName() == wanted)
            return candidate;
    }
    return {};
}

} // namespace

// Gets the face of a library font from the cache, or loads it: first from its file, shared and
// mapped, then from the font data the library produces.
FacePtr FaceCache::faceForFont(const std::shared_ptr<Font> &font)
{
    if (!font)
        return {};
    const FaceKey key = keyForFont(*font);
    // A server face may be downloaded later: not remembered as failed.
    if (font->isNotDownloadedFromServer())
        return cachedFace(key);
    // Row ids of removed containers come back for new ones: a cached face of another name
    // belongs to the container that had the id before.
    const FacePtr cached = cachedFace(key);
    // Both names must be known before a difference means anything. Removing the slot makes the
    // call below load the right face instead of returning the old one.
    if (cached && !font->psName().isEmpty() && !cached->postScriptName().isEmpty()
        && cached->postScriptName() != font->psName())
        remove(key);
    // The loader runs without the cache's lock, and its captured pointer keeps the font alive
    // while it works.
    return face(key, [font, key]() -> FacePtr {
        if (FacePtr shared = sharedFaceOfSfntFile(*font, key.faceIndex))
            return shared;
        const QByteArray data = font->fontDataForWebPreview();
        if (data.isEmpty())
            return {};
        // The data is that of one font, so index 0 is the right one whatever its place in the
        // container.
        return Face::fromData(data, 0);
    });
}

void FaceCache::insert(const FaceKey &key, const FacePtr &face)
{
    // Replaces whatever the key had, including a failure. A null face is stored as a failure.
    std::lock_guard guard(m_lock);
    m_slots.removeIf([&key](const Slot &slot) { return slot.key == key; });
    m_slots.append(Slot{key, face, !face});
    trimLocked();
}

void FaceCache::remove(const FaceKey &key)
{
    // Forgets a remembered failure as well, so the next call of face() runs its loader again.
    std::lock_guard guard(m_lock);
    m_slots.removeIf([&key](const Slot &slot) { return slot.key == key; });
}

void FaceCache::clear()
{
    std::lock_guard guard(m_lock);
    m_slots.clear();
}

int FaceCache::count()
{
    // Slots of failed faces are counted too.
    std::lock_guard guard(m_lock);
    return int(m_slots.size());
}

void FaceCache::trimLocked()
{
    // The caller holds m_lock. Slots are ordered by use, so the surplus at the front is what was
    // not asked for longest.
    if (m_slots.size() > m_capacity)
        m_slots.remove(0, m_slots.size() - m_capacity);
}

namespace {

FacePtr matchedFace(const QString &pattern)
{
    // The match may name a face inside a collection, so its index is passed on with the path.
    const FontMatch::MatchedFace match = FontMatch::bestMatch(pattern);
    return match.isValid() ? Face::fromFile(match.path, match.faceIndex) : FacePtr();
}

} // namespace

FacePtr systemFace()
{
    // Looked up once per process, including a null result; later font changes do not alter it.
    static const FacePtr face = matchedFace(QStringLiteral("sans-serif"));
    return face;
}

FacePtr boldSystemFace()
{
    static const FacePtr face = [] {
        FacePtr bold = matchedFace(QStringLiteral("sans-serif:bold"));
        // Without a bold face the regular one stands in, so the result is null only if
        // systemFace() is null too.
        return bold ? bold : systemFace();
    }();
    return face;
}

// --- Features ---

std::optional<FeatureSetting> featureForAATSetting(uint16_t type, uint16_t selector)
{
    // An exact entry in the table means the selector switches a feature on.
    if (const FeatureTable::Entry *entry = FeatureTable::entryForAATSetting(type, selector))
        return FeatureSetting{QByteArray(entry->openTypeTag), 1};
    // Non-exclusive AAT features: the odd selector after the "on" one switches it off.
    if (selector % 2 == 1) {
        // Selector 3, for example, has no entry of its own, so 2 is looked up and its tag is
        // returned with the value 0. An entry with selector 0 is not used for this.
        const FeatureTable::Entry *on = FeatureTable::entryForAATSetting(type, selector - 1);
        if (on && on->selector % 2 == 0 && on->selector != 0)
            return FeatureSetting{QByteArray(on->openTypeTag), 0};
    }
    return std::nullopt;
}

// Reads HarfBuzz's notation: "ss01" gives the value 1, "liga=0" and "-liga" give 0. Just the tag
// and value are kept, because shape() applies a feature to the whole text.
std::optional<FeatureSetting> parseFeature(const QString &text)
{
    hb_feature_t feature;
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty() || !hb_feature_from_string(bytes.constData(), int(bytes.size()), &feature))
        return std::nullopt;
    char tag[4];
    hb_tag_to_string(feature.tag, tag);
    return FeatureSetting{QByteArray(tag, 4), feature.value};
}

// --- Shaping ---

int ShapedText::missingCount() const
{
    // Counts over the whole text, not over a range of it.
    return int(std::count_if(m_glyphs.begin(), m_glyphs.end(),
                             [](const ShapedGlyph &glyph) { return glyph.missing; }));
}

double ShapedText::scale(double pixelSize) const
{
    // Factor from font units to pixels. Without a face it is 0, so widths come out as 0 and there
    // is no division.
    return m_face ? pixelSize / m_face->unitsPerEm() : 0;
}

double ShapedText::width(double pixelSize) const
{
    return width(0, int(m_glyphs.size()), pixelSize);
}

double ShapedText::width(int fromGlyph, int toGlyph, double pixelSize) const
{
    // The end is clamped against the clamped start, so a reversed range such as 5 to 2 becomes 5
    // to 5 and measures 0.
    fromGlyph = std::clamp(fromGlyph, 0, int(m_glyphs.size()));
    toGlyph = std::clamp(toGlyph, fromGlyph, int(m_glyphs.size()));
    double sum = 0;
    for (int i = fromGlyph; i < toGlyph; ++i)
        sum += m_glyphs.at(i).xAdvance;
    return sum * scale(pixelSize);
}

// Turns text into positioned glyphs in font units, the whole text as one run in one direction.
// Without a face or text the result has no glyphs but still carries both inputs.
ShapedText shape(const FacePtr &face, const QString &text, const ShapeOptions &options)
{
    ShapedText result;
    result.m_face = face;
    result.m_text = text;
    if (!face || text.isEmpty())
        return result;
    hb_buffer_t *buffer = hb_buffer_create();
    // Added as UTF-16, so a glyph's cluster is an index into the QString. The test for control
    // characters below and layoutText() rely on this.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()),
                        0, int(text.size()));
    if (!options.script.isEmpty())
        hb_buffer_set_script(buffer, hb_script_from_string(options.script.constData(),
                                                           int(options.script.size())));
    if (!options.language.isEmpty())
        hb_buffer_set_language(buffer, hb_language_from_string(options.language.constData(),
                                                               int(options.language.size())));
    if (options.rightToLeft)
        hb_buffer_set_direction(buffer, HB_DIRECTION_RTL);
    // Fills in what was not set above, and therefore comes after it. Without the right-to-left
    // option the direction follows from the script.
    hb_buffer_guess_segment_properties(buffer);
    std::vector<hb_feature_t> features;
    features.reserve(size_t(options.features.size()) + 1);
    for (const FeatureSetting &setting : options.features) {
        // The four characters are read by index below, so a tag of another length is left out.
        if (setting.tag.size() != 4)
            continue;
        features.push_back(hb_feature_t{HB_TAG(setting.tag[0], setting.tag[1], setting.tag[2],
                                               setting.tag[3]),
                                        setting.value, HB_FEATURE_GLOBAL_START,
                                        HB_FEATURE_GLOBAL_END});
    }
    // Added after the caller's features, since HarfBuzz lets the later of two settings of the same
    // tag win.
    if (!options.kerning)
        features.push_back(hb_feature_t{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START,
                                        HB_FEATURE_GLOBAL_END});
    hb_shape(face->hbFont(), buffer, features.data(), unsigned(features.size()));
    unsigned count = 0;
    const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
    // Tracking is given in thousandths of an em: 50 at 2000 units per em adds 100 units to each
    // glyph's advance.
    const double tracking = options.tracking * face->unitsPerEm() / 1000.0;
    result.m_glyphs.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph glyph;
        glyph.glyph = infos[i].codepoint;
        glyph.cluster = infos[i].cluster;
        glyph.xAdvance = positions[i].x_advance + tracking;
        glyph.yAdvance = positions[i].y_advance;
        glyph.xOffset = positions[i].x_offset;
        glyph.yOffset = positions[i].y_offset;
        // Glyph 0 is the face's placeholder for a character it does not have.
        glyph.missing = glyph.glyph == 0;
        if (glyph.missing && glyph.cluster < uint32_t(text.size())) {
            // Controls and line ends have no glyph in most faces and are not missing.
            const QChar c = text.at(glyph.cluster);
            // Such a glyph keeps index 0 with the flag off: drawing skips it by the index and puts
            // no box in its place.
            if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                || c == QChar::ParagraphSeparator)
                glyph.missing = false;
        }
        result.m_glyphs.append(glyph);
    }
    // Last, because infos and positions point into the buffer.
    hb_buffer_destroy(buffer);
    return result;
}

// --- Line breaking ---

double TextLayout::height(double lineSpacing) const
{
    if (lines.isEmpty())
        return 0;
    // The first line has no gap above it; each further one adds a full step. With a line height of
    // 20, 22 with the gap, and a spacing of 1.5, three lines take 20 + 2 × 33 = 86.
    return metrics.lineHeight() + (lines.size() - 1) * metrics.lineHeightWithGap() * lineSpacing;
}

// Fills lines greedily: each takes as many words as fit. The text was shaped once as a whole, and
// lines are ranges of its glyphs. A maxWidth of zero or less leaves just the breaks the text
// itself demands.
TextLayout layoutText(const ShapedText &shaped, double pixelSize, double maxWidth)
{
    TextLayout layout;
    layout.shaped = shaped;
    layout.pixelSize = pixelSize;
    if (!shaped.face())
        return layout;
    layout.metrics = shaped.face()->metrics(pixelSize);
    const QString &text = shaped.text();
    const int length = int(text.size());
    const QList<ShapedGlyph> &glyphs = shaped.glyphs();
    const double scale = shaped.scale(pixelSize);
    // Advance per text position (a cluster's glyphs count at its first character), prefix
    // summed, and the glyph range per position.
    std::vector<double> prefix(size_t(length) + 1, 0.0);
    // A high of -1 marks a position without a glyph of its own, such as the second letter of a
    // ligature.
    std::vector<int> low(size_t(length), INT_MAX);
    std::vector<int> high(size_t(length), -1);
    for (int i = 0; i < int(glyphs.size()); ++i) {
        const int cluster = std::min(int(glyphs.at(i).cluster), length - 1);
        // Stored one place further on, so that after the summing prefix[p] is the width before
        // position p. Advances of 5, 7 and 6 give 0, 5, 12, 18, and the width from 1 to 3 is 18 -
        // 5 = 13.
        prefix[size_t(cluster) + 1] += glyphs.at(i).xAdvance * scale;
        // Minimum and maximum rather than first and last, because the glyphs of right-to-left text
        // run against the text positions.
        low[size_t(cluster)] = std::min(low[size_t(cluster)], i);
        high[size_t(cluster)] = std::max(high[size_t(cluster)], i);
    }
    for (int p = 0; p < length; ++p)
        prefix[size_t(p) + 1] += prefix[size_t(p)];
    const auto widthOf = [&prefix](int from, int to) { return prefix[size_t(to)] - prefix[size_t(from)]; };
    const auto isLineEnd = [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
               || c == QChar::ParagraphSeparator;
    };
    const auto visibleEnd = [&](int from, int to) {
        // Trailing spaces and line ends take no room at the end of a line.
        while (to > from && (text.at(to - 1).isSpace()))
            --to;
        return to;
    };
    // Line ends are cut from the text of the line; trailing spaces stay in it but do not count in
    // its width.
    const auto addLine = [&](int from, int to) {
        int end = to;
        while (end > from && isLineEnd(text.at(end - 1)))
            --end;
        TextLine line;
        line.textStart = from;
        line.textLength = end - from;
        int first = INT_MAX;
        int last = -1;
        for (int p = from; p < end; ++p) {
            first = std::min(first, low[size_t(p)]);
            last = std::max(last, high[size_t(p)]);
        }
        // A line without glyphs gets the range 0 to 0, which draws nothing. A negative end would
        // mean up to the last glyph.
        line.firstGlyph = last < 0 ? 0 : first;
        line.endGlyph = last < 0 ? 0 : last + 1;
        line.width = widthOf(from, visibleEnd(from, end));
        layout.lines.append(line);
    };
    // An empty text has no lines; the check of the last character at the end needs at least one.
    if (length == 0)
        return layout;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    int lineStart = 0;
    int lastBreak = -1; // the furthest break opportunity of the line that still fits
    const auto tooWide = [&](int to) {
        return maxWidth > 0 && widthOf(lineStart, visibleEnd(lineStart, to)) > maxWidth;
    };
    finder.setPosition(0);
    while (finder.toNextBoundary() != -1) {
        const int position = finder.position();
        if (position <= lineStart)
            continue;
        const bool mandatory = (finder.boundaryReasons() & QTextBoundaryFinder::MandatoryBreak)
                               || isLineEnd(text.at(position - 1));
        const bool last = mandatory || position == length;
        // With words of 40, spaces of 10 and a width of 100, "aaa bbb ccc" breaks so: 4 and 8 fit
        // with 40 and 90, 11 would need 140. The line up to 8 is added, and the rest from 8 to 11
        // needs 40 and fits.
        if (tooWide(position)) {
            if (lastBreak > lineStart) {
                addLine(lineStart, lastBreak);
                lineStart = lastBreak;
            }
            // A word wider than the line stands alone on its line.
            if (tooWide(position) && !last) {
                // The width is measured again from the new start, since moving to a new line may
                // have been enough. The last piece before a line end is left to the branch below,
                // so it is not added twice.
                addLine(lineStart, position);
                lineStart = position;
                lastBreak = -1;
                continue;
            }
        }
        if (last) {
            addLine(lineStart, position);
            lineStart = position;
            lastBreak = -1;
            continue;
        }
        // Kept as the place to break if the next piece does not fit.
        lastBreak = position;
    }
    // A text ending with a line end has an empty last line.
    if (isLineEnd(text.at(length - 1)))
        addLine(length, length);
    return layout;
}

// --- Drawing ---

QGlyphRun glyphRun(const ShapedText &shaped, double pixelSize, QPointF origin, int fromGlyph,
                   int toGlyph)
{
    // Stays empty without a face or a platform font, and drawGlyphsOf() then paints no glyphs.
    QGlyphRun run;
    if (!shaped.face())
        return run;
    const QRawFont raw = shaped.face()->rawFont(pixelSize);
    if (!raw.isValid())
        return run;
    const QList<ShapedGlyph> &glyphs = shaped.glyphs();
    // A negative end means up to the last glyph.
    if (toGlyph < 0 || toGlyph > glyphs.size())
        toGlyph = int(glyphs.size());
    fromGlyph = std::clamp(fromGlyph, 0, toGlyph);
    const double scale = shaped.scale(pixelSize);
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(toGlyph - fromGlyph);
    positions.reserve(toGlyph - fromGlyph);
    double x = origin.x();
    double y = origin.y();
    for (int i = fromGlyph; i < toGlyph; ++i) {
        const ShapedGlyph &glyph = glyphs.at(i);
        // A glyph left out still moves the pen below, so the others keep their places and there is
        // room for its box.
        if (!glyph.missing && glyph.glyph != 0) {
            indexes.append(glyph.glyph);
            // Font offsets count upwards and the painter's y downwards, hence the minus. Positions
            // include the origin, so the run is drawn at (0, 0).
            positions.append(QPointF(x + glyph.xOffset * scale, y - glyph.yOffset * scale));
        }
        x += glyph.xAdvance * scale;
        y -= glyph.yAdvance * scale;
    }
    run.setRawFont(raw);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    return run;
}

namespace {

// A long text of a face of a single-face file is drawn with the platform font: its glyph
// cache pays for the one copy of the file. A line or a face of a collection (whose own data
// would be cut out of the collection) is drawn from the outlines.
constexpr qsizetype kGlyphsForPlatformFont = 256;

// A face mapped from a file still refers to the whole file, so its first bytes show a collection.
// A face cut out by fromData() refers to its own data and does not count as one.
bool isFaceOfCollection(const Face &face)
{
    hb_blob_t *blob = hb_face_reference_blob(face.hbFace());
    unsigned length = 0;
    const char *bytes = hb_blob_get_data(blob, &length);
    const bool collection = length >= 4 && QByteArray::fromRawData(bytes, 4) == "ttcf";
    hb_blob_destroy(blob);
    return collection;
}

void drawGlyphsOf(QPainter &painter, const ShapedText &shaped, double pixelSize, QPointF origin,
                  const DrawOptions &options, int fromGlyph, int toGlyph, bool fromOutlines);

} // namespace

void drawGlyphs(QPainter &painter, const ShapedText &shaped, double pixelSize, QPointF origin,
                const DrawOptions &options, int fromGlyph, int toGlyph)
{
    // Follows the face's own preference whatever the number of glyphs; the choice by length is
    // made in drawLayout().
    drawGlyphsOf(painter, shaped, pixelSize, origin, options, fromGlyph, toGlyph,
                 shaped.face() && shaped.face()->drawsFromOutlines());
}

namespace {

void drawGlyphsOf(QPainter &painter, const ShapedText &shaped, double pixelSize, QPointF origin,
                  const DrawOptions &options, int fromGlyph, int toGlyph, bool fromOutlines)
{
    const QList<ShapedGlyph> &glyphs = shaped.glyphs();
    if (toGlyph < 0 || toGlyph > glyphs.size())
        toGlyph = int(glyphs.size());
    fromGlyph = std::clamp(fromGlyph, 0, toGlyph);
    // Returns before the painter's state is saved, so save and restore stay paired.
    if (fromGlyph == toGlyph)
        return;
    painter.save();
    if (options.dimmed)
        painter.setOpacity(painter.opacity() * 0.5);
    painter.setPen(options.color);
    if (fromOutlines) {
        // Each glyph's outline filled on its own, from the mapped file without a copy: the
        // rasterizer's cells of one glyph fit its pool, a whole line's would be swept in bands,
        // each band going over every outline of the line again.
        const double scale = shaped.scale(pixelSize);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // A pen would stroke the contours and make the letters bolder.
        painter.setPen(Qt::NoPen);
        painter.setBrush(options.color);
        const QTransform base = painter.transform();
        double x = origin.x();
        double y = origin.y();
        for (int i = fromGlyph; i < toGlyph; ++i) {
            const ShapedGlyph &glyph = glyphs.at(i);
            if (!glyph.missing && glyph.glyph != 0) {
                const QPainterPath path = shaped.face()->glyphPath(glyph.glyph);
                if (!path.isEmpty()) {
                    // Takes the outline from font units to pixels, moves it to the pen position
                    // and then applies the caller's transform. The path's y is already flipped, so
                    // both scales are positive.
                    painter.setTransform(QTransform(scale, 0, 0, scale, x + glyph.xOffset * scale,
                                                    y - glyph.yOffset * scale) * base);
                    painter.drawPath(path);
                }
            }
            x += glyph.xAdvance * scale;
            y -= glyph.yAdvance * scale;
        }
        // The boxes below are placed in the caller's coordinates, so the glyph transform must be
        // gone.
        painter.setTransform(base);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(options.color);
    } else {
        const QGlyphRun run = glyphRun(shaped, pixelSize, origin, fromGlyph, toGlyph);
        if (!run.glyphIndexes().isEmpty())
            painter.drawGlyphRun(QPointF(0, 0), run);
    }
    // Skips the walk over the glyphs when there is nothing to box; the loop itself looks at the
    // requested range alone.
    if (options.boxMissing && shaped.missingCount() > 0) {
        // One box per run of missing glyphs, half the size high, sitting on the baseline.
        const double scale = shaped.scale(pixelSize);
        const double boxHeight = pixelSize * 0.5;
        // Keeps the thin lines sharp. The restore at the end brings the caller's setting back.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        QPen pen(options.color);
        pen.setWidthF(1.0);
        painter.setPen(pen);
        double x = origin.x();
        int i = fromGlyph;
        while (i < toGlyph) {
            if (!glyphs.at(i).missing) {
                x += glyphs.at(i).xAdvance * scale;
                ++i;
                continue;
            }
            // Three such glyphs of width 10 starting at x = 20 share one box from 20 to 50 with
            // dividers at 30 and 40. At a size of 20 pixels it is 10 high.
            const double start = x;
            QList<double> dividers;
            int j = i;
            while (j < toGlyph && glyphs.at(j).missing) {
                if (j > i)
                    dividers.append(x);
                x += glyphs.at(j).xAdvance * scale;
                ++j;
            }
            const double top = origin.y() - boxHeight;
            // At least one pixel wide, so glyphs without an advance still show.
            painter.drawRect(QRectF(start, top, std::max(1.0, x - start), boxHeight));
            for (const double divider : std::as_const(dividers))
                painter.drawLine(QPointF(divider, top), QPointF(divider, top + boxHeight));
            i = j;
        }
    }
    painter.restore();
}

} // namespace

void drawLayout(QPainter &painter, const TextLayout &layout, QPointF topLeft,
                const DrawOptions &options, double lineSpacing)
{
    const FacePtr &face = layout.shaped.face();
    // Decided once for the whole layout, since the length of the text matters and not that of a
    // line. The platform font is tried last because making it may copy the file; a valid one is
    // used from 256 glyphs on.
    const bool fromOutlines = face && face->drawsFromOutlines()
                              && (layout.shaped.glyphs().size() < kGlyphsForPlatformFont || isFaceOfCollection(*face)
                                  || !face->rawFont(layout.pixelSize).isValid());
    // The top of the layout is given, but glyphs are placed by their baseline, one ascent lower.
    double baseline = topLeft.y() + layout.metrics.ascent;
    const double step = layout.metrics.lineHeightWithGap() * lineSpacing;
    // Without clipping the rectangle is invalid and every line is drawn.
    const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    for (const TextLine &line : layout.lines) {
        // Lines outside the clip are not drawn (long texts in small views).
        if (clip.isValid()
            && (baseline + layout.metrics.descent < clip.top()
                || baseline - layout.metrics.ascent > clip.bottom())) {
            // A skipped line still takes its height, or those after it would move up.
            baseline += step;
            continue;
        }
        drawGlyphsOf(painter, layout.shaped, layout.pixelSize, QPointF(topLeft.x(), baseline),
                     options, line.firstGlyph, line.endGlyph, fromOutlines);
        baseline += step;
    }
}

QString characterString(char32_t character)
{
    if (character < 0x10000)
        return QString(QChar(char16_t(character)));
    if (character <= 0x10FFFF) {
        // Splits the value into a surrogate pair, ten bits each: U+1F600 leaves 0xF600, whose
        // upper part 0x3D gives 0xD83D and whose lower part 0x200 gives 0xDE00.
        const char32_t value = character - 0x10000;
        const QChar pair[2] = {QChar(char16_t((value >> 10) + 0xD800)),
                               QChar(char16_t((value & 0x3FF) | 0xDC00))};
        return QString(pair, 2);
    }
    return QString(QChar(char16_t(character & 0xFFFF)));
}

} // namespace TextEngine
