/*
 * Turns lists of fonts and runs into the XML parts of a package and has them zipped. `writeIdml`
 * is the usual way in: it builds the font resources and one part per story, collects their paths
 * in the designmap and passes everything to `writeZip`. The XML builders also work alone, for a
 * test that wants to put together a damaged package from sound parts.
 */
#pragma once

// Writes small IDML packages: the font resources and stories a test names.
#include "zipwriter.h"

#include <QString>
#include <QStringList>

struct IdmlFontSpec
{
    // The default lets a test leave out the fourth value for a font that is not TrueType.
    QString family, style, psName, fontType = QStringLiteral("OpenTypeCFF");
};
struct IdmlRunSpec
{
    QString family, style, content;
};

// Double quotes are escaped too, so the result fits both attribute values and element text.
inline QByteArray idmlEscape(const QString &text) { return text.toHtmlEscaped().toUtf8(); }

inline QByteArray idmlFontsXml(const QList<IdmlFontSpec> &fonts, const QStringList &composites = {})
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<idPkg:Fonts "
                     "xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\">\n";
    // Each font gets a `FontFamily` element of its own, so two styles of one family give two
    // elements with the same name. `fontType` is written unescaped and must hold no markup
    // characters.
    for (const IdmlFontSpec &font : fonts)
        xml += "<FontFamily Self=\"f\" Name=\"" + idmlEscape(font.family) + "\"><Font FontFamily=\""
               + idmlEscape(font.family) + "\" PostScriptName=\"" + idmlEscape(font.psName) + "\" FontStyleName=\""
               + idmlEscape(font.style) + "\" FontType=\"" + font.fontType.toUtf8()
               + "\" Status=\"NotAvailable\"/></FontFamily>\n";
    for (const QString &name : composites)
        xml += "<CompositeFont Self=\"c\" Name=\"" + idmlEscape(name) + "\"/>\n";
    return xml + "</idPkg:Fonts>\n";
}

inline QByteArray idmlStoryXml(const QList<IdmlRunSpec> &runs)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<idPkg:Story "
                     "xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\"><Story>"
                     "<ParagraphStyleRange>";
    // The style is an attribute but the family a nested property, so a reader has to take the font
    // from both places.
    for (const IdmlRunSpec &run : runs)
        xml += "<CharacterStyleRange FontStyle=\"" + idmlEscape(run.style) + "\"><Properties><AppliedFont "
               "type=\"string\">" + idmlEscape(run.family) + "</AppliedFont></Properties><Content>"
               + idmlEscape(run.content) + "</Content></CharacterStyleRange>";
    return xml + "</ParagraphStyleRange></Story></idPkg:Story>\n";
}

// A package with the fonts and one story per entry of `stories`.
inline void writeIdml(const QString &path, const QList<IdmlFontSpec> &fonts,
                      const QList<QList<IdmlRunSpec>> &stories = {}, const QStringList &composites = {})
{
    QByteArray designmap = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
                           "xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\">"
                           "<idPkg:Fonts src=\"Resources/Fonts.xml\"/>";
    QList<ZipEntry> entries{{QStringLiteral("mimetype"), "application/vnd.adobe.indesign-idml-package", {}},
                            {QStringLiteral("Resources/Fonts.xml"), idmlFontsXml(fonts, composites), {}}};
    for (int i = 0; i < stories.size(); ++i) {
        // Numbered from 1, and the same name goes into the designmap and the entry, since the
        // reader finds a story by that path.
        const QString name = QStringLiteral("Stories/Story_u%1.xml").arg(i + 1);
        designmap += "<idPkg:Story src=\"" + name.toUtf8() + "\"/>";
        entries.append({name, idmlStoryXml(stories[i]), {}});
    }
    // Added last because the loop above is still collecting the story references.
    entries.append({QStringLiteral("designmap.xml"), designmap + "</Document>\n", {}});
    writeZip(path, entries);
}
