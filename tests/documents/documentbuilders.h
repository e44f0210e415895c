#pragma once
// Small real documents made by the tests: PDFs from object texts, zip packages through
// libarchive, XMP font lists.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>

namespace DocumentBuilders {

// A PDF whose objects are numbered from 1 in order, with a correct cross-reference table;
// object 1 must be the catalog.
inline QByteArray pdf(const QList<QByteArray> &objects)
{
    QByteArray out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
           + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

inline QByteArray stream(const QByteArray &dictionary, const QByteArray &data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n"
           + data + "\nendstream";
}

// Deflated data in the wrapping the window bits choose: -15 raw (as zip members hold it), 15
// zlib (as PDF streams do), 31 gzip.
inline QByteArray compressed(const QByteArray &data, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

inline QByteArray deflated(const QByteArray &data, bool raw)
{
    return compressed(data, raw ? -15 : 15);
}

// How pdfInObjectStream packs: each object stream padded inside with padding spaces, the
// cross-reference stream with xrefPadding zero bytes, and all of them compressed layers times;
// headerPrefix goes before the numbers and offsets that begin each object stream. The last
// sharedStart objects of a stream all start where the first of them does, its text alone
// written, as a hostile writer lays them out.
struct Packing
{
    qsizetype padding = 0;
    qsizetype xrefPadding = 0;
    int layers = 1;
    QByteArray headerPrefix = {};
    qsizetype sharedStart = 0;
};

// A PDF (1.5) whose objects, numbered from 1 with the catalog first, sit in compressed object
// streams of 100 objects each, as real writers pack them; streams, which cannot sit there, are
// written beside them. A cross-reference stream finds them.
inline QByteArray pdfInObjectStream(const QList<QByteArray> &objects, const Packing &packing = {})
{
    constexpr qsizetype kPerStream = 100;
    QList<int> packed; // indices of the objects packed, in order
    for (int i = 0; i < objects.size(); ++i) {
        if (!objects[i].endsWith("endstream"))
            packed.append(i);
    }
    const int firstStream = int(objects.size()) + 1;
    const int streams = int((packed.size() + kPerStream - 1) / kPerStream);
    const int xrefNumber = firstStream + streams;
    QByteArray out = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> plainOffsets(objects.size(), -1);
    for (int i = 0; i < objects.size(); ++i) {
        if (objects[i].endsWith("endstream")) {
            plainOffsets[i] = out.size();
            out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
    }
    QList<qsizetype> streamOffsets;
    for (int s = 0; s < streams; ++s) {
        QByteArray header = packing.headerPrefix;
        QByteArray body;
        const qsizetype first = s * kPerStream;
        const qsizetype count = std::min(kPerStream, packed.size() - first);
        const qsizetype firstShared = first + count - std::min(packing.sharedStart, count);
        qsizetype sharedOffset = 0;
        for (qsizetype i = first; i < first + count; ++i) {
            if (i == firstShared)
                sharedOffset = body.size();
            const qsizetype offset = i > firstShared ? sharedOffset : body.size();
            header += QByteArray::number(packed[i] + 1) + ' ' + QByteArray::number(offset) + ' ';
            if (i <= firstShared)
                body += objects[packed[i]] + ' ';
        }
        QByteArray data = header + body + QByteArray(packing.padding, ' ');
        QByteArray filters;
        for (int layer = 0; layer < packing.layers; ++layer) {
            data = deflated(data, false);
            filters += "/FlateDecode ";
        }
        streamOffsets.append(out.size());
        out += QByteArray::number(firstStream + s) + " 0 obj\n<< /Type /ObjStm /N "
               + QByteArray::number(count) + " /First " + QByteArray::number(header.size())
               + " /Filter [" + filters + "] /Length " + QByteArray::number(data.size())
               + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    }
    const qsizetype xrefOffset = out.size();
    auto row = [](int type, qint64 field2, int field3) {
        QByteArray r(7, '\0');
        r[0] = char(type);
        for (int i = 0; i < 4; ++i)
            r[1 + i] = char((field2 >> (8 * (3 - i))) & 0xff);
        r[5] = char((field3 >> 8) & 0xff);
        r[6] = char(field3 & 0xff);
        return r;
    };
    QByteArray rows = row(0, 0, 0xffff);
    for (int i = 0, p = 0; i < objects.size(); ++i) {
        if (plainOffsets[i] >= 0) {
            rows += row(1, plainOffsets[i], 0);
        } else {
            rows += row(2, firstStream + p / kPerStream, int(p % kPerStream));
            ++p;
        }
    }
    for (const qsizetype offset : streamOffsets)
        rows += row(1, offset, 0);
    rows += row(1, xrefOffset, 0);
    QByteArray xref = rows + QByteArray(packing.xrefPadding, '\0');
    QByteArray filters;
    for (int layer = 0; layer < packing.layers; ++layer) {
        xref = deflated(xref, false);
        filters += "/FlateDecode ";
    }
    out += QByteArray::number(xrefNumber) + " 0 obj\n<< /Type /XRef /Size "
           + QByteArray::number(xrefNumber + 1) + " /W [1 4 2] /Root 1 0 R /Filter [" + filters
           + "] /Length " + QByteArray::number(xref.size()) + " >>\nstream\n" + xref
           + "\nendstream\nendobj\nstartxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return out;
}

// A zip as a stream writer leaves it without its end: no central directory, and each member's
// sizes only in a data descriptor after its data, so a reader has to unpack it to find its end.
inline QByteArray zipWithoutDirectory(const QList<QPair<QByteArray, QByteArray>> &members)
{
    auto le = [](quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xff);
        return out;
    };
    QByteArray out;
    QHash<const char *, QByteArray> packedOnce; // members sharing their data are packed once
    for (const auto &[name, data] : members) {
        if (!packedOnce.contains(data.constData()))
            packedOnce.insert(data.constData(), deflated(data, true));
        const QByteArray packed = packedOnce.value(data.constData());
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()),
                                          uInt(data.size())));
        out += le(0x04034b50, 4) + le(20, 2) + le(0x0008, 2) + le(8, 2) + le(0, 4) + le(0, 4)
               + le(0, 4) + le(0, 4) + le(quint32(name.size()), 2) + le(0, 2) + name + packed
               + le(0x08074b50, 4) + le(crc, 4) + le(quint32(packed.size()), 4)
               + le(quint32(data.size()), 4);
    }
    return out;
}

struct ZipEntry
{
    QString path;
    QByteArray data;
};

inline QByteArray zip(const QList<ZipEntry> &entries)
{
    QByteArray out;
    archive *writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_set_bytes_in_last_block(writer, 1);
    archive_write_open(writer, &out, nullptr,
                       [](archive *, void *target, const void *buffer, size_t length) {
                           static_cast<QByteArray *>(target)->append(
                               static_cast<const char *>(buffer), qsizetype(length));
                           return la_ssize_t(length);
                       },
                       nullptr);
    for (const ZipEntry &item : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.path.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, item.data.size());
        archive_write_header(writer, entry);
        archive_write_data(writer, item.data.constData(), size_t(item.data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

struct XmpFont
{
    QString psName, family, face, type, version, fileName;
    bool composite = false;
};

inline QByteArray xmpItem(const XmpFont &font)
{
    QByteArray item = "<rdf:li rdf:parseType=\"Resource\">\n";
    auto add = [&](const char *tag, const QString &value) {
        if (!value.isNull())
            item += QByteArray("<stFnt:") + tag + ">" + value.toUtf8() + "</stFnt:" + tag + ">\n";
    };
    add("fontName", font.psName);
    add("fontFamily", font.family);
    add("fontFace", font.face);
    add("fontType", font.type);
    add("versionString", font.version);
    add("fontFileName", font.fileName);
    add("composite", font.composite ? QStringLiteral("True") : QStringLiteral("False"));
    return item + "</rdf:li>\n";
}

inline QByteArray xmpPacket(const QList<XmpFont> &fonts, const QByteArray &prefix = "xmpTPg")
{
    QByteArray items;
    for (const XmpFont &font : fonts)
        items += xmpItem(font);
    return "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:" + prefix + "=\"http://ns.adobe.com/xap/1.0/t/pg/\" "
           "xmlns:stFnt=\"http://ns.adobe.com/xap/1.0/sType/Font#\">\n<" + prefix + ":Fonts><rdf:Bag>\n"
           + items + "</rdf:Bag></" + prefix + ":Fonts>\n</rdf:Description></rdf:RDF></x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}

} // namespace DocumentBuilders
