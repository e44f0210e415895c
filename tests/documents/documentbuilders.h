#pragma once
// Small real documents made by the tests: PDFs from object texts, zip packages through
// libarchive, XMP font lists.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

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
