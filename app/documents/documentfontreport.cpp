/*
 * Turns the fonts recorded for a list of documents into a report, as indented text or as an XML
 * property list, grouped by document or by font. Both formats share the helpers that pick the
 * local faces for a recorded font and describe them, so a detail added there appears in both. The
 * local faces come from a lookup function that the caller passes in, and the options can be loaded
 * from and saved to the user defaults. Building only returns a string; writing it to disk is a
 * separate step.
 */
#include "documents/documentfontreport.h"

#include "activation/fontcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

using namespace DocumentFonts;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DocumentFontReport", text);
}

const QString kGroupBy = QStringLiteral("FontDetector_groupReportBy");
const QString kFormat = QStringLiteral("FontDetector_reportFormat");
const QString kShowLocal = QStringLiteral("FontDetector_showLocalFontInfo");
const QString kOnlyMatching = QStringLiteral("FontDetector_showLocalFontInfoIfFormatMatches");
const QString kFull = QStringLiteral("FontDetector_showBasicOrFullFontInformation");

// The recorded details in report order, with their labels.
const std::pair<const char *, const QString *> kInfoLabels[] = {
    {"PostScript Name", &kPostScriptName}, {"Family Name", &kFamilyName},
    {"Style", &kStyleName},                {"Format", &kFormatName},
    {"Version", &kVersion},                {"Filename", &kFileName},
};
// Paired with kInfoLabels by index, so both arrays need the same length and order: index 2 is
// "Style" in the text report and "face" in the property list.
const char *const kPlistInfoKeys[] = {"psName", "family", "face", "format", "version",
                                      "fileName"};

struct FaceLine
{
    // Kept untranslated: the text report translates it when printing, while the property list uses
    // it as a dictionary key that must not change with the language.
    const char *label;
    QVariant value; // a string, or a list for the keys that hold several
};

// The face block's lines, in order, only those that apply.
QList<FaceLine> faceLines(Font &face, bool full)
{
    QList<FaceLine> lines;
    // May be null; the lines that need the container are then left out.
    const FontContainerPtr container = face.container();
    // Empty values are dropped here, so callers needn't test them. The last argument forces a line
    // even when its value is empty, which only the detailed format uses.
    auto add = [&](const char *label, const QString &value, bool always = false) {
        if (always || !value.isEmpty())
            lines.append({label, value});
    };
    add("Path", face.path());
    add("Name", face.fullName());
    add("Family Name", face.family());
    add("PostScript Name", face.psName());
    add("Style", face.style());
    add("Unique Name", face.uniqueName());
    add("Format (detailed)", face.formatName(), true);
    add("Version", face.version());
    if (full)
        add("Copyright", face.copyright());
    if (container && container->_embeddingRights() != 0)
        add("Embedding Rights", container->embeddingRights());
    if (full) {
        add("Description", face.description_());
        add("Designer", face.designer());
        if (container) {
            add("Designer URL", container->designerURL());
            add("License", container->license());
            add("License Info URL", container->licenseURL());
        }
        add("Manufacturer", face.manufacturer());
        add("Trademark", face.trademark());
        if (container && container->vendorID() != 0)
            add("Vendor", face.vendorName());
        if (container)
            add("Vendor URL", container->vendorURL());
        const auto root = FontController::sharedController().sourceListRoot();
        const QStringList sets = root && container
                                     ? root->namesOfSetsContainigContainer(container.get())
                                     : QStringList();
        // Lists don't go through add(), which takes strings, so they need their own test for
        // emptiness.
        if (!sets.isEmpty())
            lines.append({"Contained In", sets});
        const std::pair<const char *, int> kinds[] = {
            {"Usages", Font::TagUsages}, {"Themes", Font::TagThemes}, {"Categories", Font::TagCategories}};
        for (const auto &[label, kind] : kinds)
            if (const QStringList names = face.tagNames(kind); !names.isEmpty())
                lines.append({label, names});
    }
    // Outside the block above because the comment belongs to the basic information as well as to
    // the full.
    add("Comment", face.comment());
    return lines;
}

// Finds the local faces by the recorded PostScript name alone, then drops those of another format
// if the options ask for it. With local information switched off the lookup isn't called at all.
FontList matchingFaces(const FontInfo &info, const QString &documentPath,
                       const DocumentReportOptions &options, const FaceLookup &lookup)
{
    FontList faces;
    if (!options.showLocalFontInfo)
        return faces;
    for (const FontPtr &face : lookup(info.value(kPostScriptName))) {
        if (!options.onlyMatchingFormat
            || DocumentFontReport::formatMatches(*face, info, documentPath))
            faces.append(face);
    }
    return faces;
}

// Writes one font as text: the recorded details behind the prefix, then each local face after a
// blank line and one tab deeper, then a closing blank line. With a tab as prefix, a recorded style
// reads "\tStyle: Bold" and that of a local face "\t\tStyle: Bold". A font without a PostScript
// name adds nothing.
void appendFontBlock(QString &out, const FontInfo &info, const QString &prefix,
                     const QString &documentPath, const DocumentReportOptions &options,
                     const FaceLookup &lookup)
{
    if (info.value(kPostScriptName).isEmpty())
        return;
    for (const auto &[label, key] : kInfoLabels) {
        // One arg() call with three values replaces them in a single pass, so a "%1" inside a
        // font's own details is printed as it stands.
        if (info.contains(*key))
            out += QStringLiteral("%1%2: %3\n").arg(prefix, tr(label), info.value(*key));
    }
    for (const FontPtr &face : matchingFaces(info, documentPath, options, lookup)) {
        out += u'\n';
        for (const FaceLine &line : faceLines(*face, options.fullInformation)) {
            // Names of sets and tags share one line, as in "Serif, Display".
            const QString value = line.value.typeId() == QMetaType::QStringList
                                      ? line.value.toStringList().join(QStringLiteral(", "))
                                      : line.value.toString();
            out += QStringLiteral("\t%1%2: %3\n").arg(prefix, tr(line.label), value);
        }
    }
    out += u'\n';
}

// The property-list counterpart of appendFontBlock(). Unlike there, lists stay lists, and the
// lines of a face come out sorted by key, since a QVariantMap doesn't keep the order of insertion.
QVariantMap fontRecord(const FontInfo &info, const QString &documentPath,
                       const DocumentReportOptions &options, const FaceLookup &lookup)
{
    QVariantMap record;
    for (size_t i = 0; i < std::size(kInfoLabels); ++i) {
        if (info.contains(*kInfoLabels[i].second))
            record.insert(QLatin1String(kPlistInfoKeys[i]), info.value(*kInfoLabels[i].second));
    }
    QVariantList faces;
    for (const FontPtr &face : matchingFaces(info, documentPath, options, lookup)) {
        QVariantMap dictionary;
        for (const FaceLine &line : faceLines(*face, options.fullInformation))
            dictionary.insert(QLatin1String(line.label), line.value);
        faces.append(dictionary);
    }
    // The key is left out, not set to an empty array, when no local face applies.
    if (!faces.isEmpty())
        record.insert(QStringLiteral("fontsInTyparium"), faces);
    return record;
}

// Equal details are one group; the paths of the documents that hold such a font, in order.
QList<std::pair<FontInfo, QStringList>> fontGroups(const QList<DocumentRecord> &documents)
{
    // Whole detail maps are compared, not just names. If documents A and B record a font with
    // version 1 and C records it with version 2, the result is two groups: one with A and B, one
    // with C. Groups stay in the order in which their fonts were first met.
    QList<std::pair<FontInfo, QStringList>> groups;
    for (const DocumentRecord &document : documents) {
        for (const FontInfo &info : document.fontInfos) {
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto &g) { return g.first == info; });
            // A group starts with the path that caused it, so its path list is never empty and
            // build() may take the first one. The second test keeps a document that holds the same
            // details twice from being listed twice.
            if (group == groups.end())
                groups.append({info, {document.path}});
            else if (!group->second.contains(document.path))
                group->second.append(document.path);
        }
    }
    return groups;
}

} // namespace

DocumentReportOptions DocumentReportOptions::fromDefaults()
{
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    DocumentReportOptions options;
    // The two choices are stored as integers: 0 means by document and plain text, anything else by
    // font and property list. saveToDefaults() writes 0 or 1 under the same keys, so the two
    // methods must change together.
    options.groupByFont = defaults.integerForKey(kGroupBy) != 0;
    options.propertyList = defaults.integerForKey(kFormat) != 0;
    options.showLocalFontInfo = defaults.boolForKey(kShowLocal);
    options.onlyMatchingFormat = defaults.boolForKey(kOnlyMatching);
    options.fullInformation = defaults.boolForKey(kFull);
    return options;
}

void DocumentReportOptions::saveToDefaults() const
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(groupByFont ? 1 : 0, kGroupBy);
    defaults.setInteger(propertyList ? 1 : 0, kFormat);
    defaults.setBool(showLocalFontInfo, kShowLocal);
    defaults.setBool(onlyMatchingFormat, kOnlyMatching);
    defaults.setBool(fullInformation, kFull);
}

namespace DocumentFontReport {

QString build(const QList<DocumentRecord> &documents, const DocumentReportOptions &options,
              const FaceLookup &lookup)
{
    const QString tab = QStringLiteral("\t");
    if (!options.propertyList) {
        QString out;
        if (!options.groupByFont) {
            for (const DocumentRecord &document : documents) {
                out += QStringLiteral("%1:\n").arg(document.path);
                for (const FontInfo &info : document.fontInfos)
                    appendFontBlock(out, info, tab, document.path, options, lookup);
                out += u'\n';
            }
        } else {
            for (const auto &[info, paths] : fontGroups(documents)) {
                out += QStringLiteral("%1\n").arg(paths.join(u'\n'));
                // The first document stands for the whole group: its file extension decides how
                // formats are compared, even if later documents are of another kind.
                appendFontBlock(out, info, tab, paths.first(), options, lookup);
                out += u'\n';
            }
        }
        return out + tr("Generated with Typarium") + u'\n' + kGeneratorURL;
    }

    QVariantMap root{{QStringLiteral("generator"), QStringLiteral("Typarium")},
                     {QStringLiteral("generatorURL"), kGeneratorURL}};
    if (!options.groupByFont) {
        QVariantMap byDocument;
        for (const DocumentRecord &document : documents) {
            QVariantList fonts;
            for (const FontInfo &info : document.fontInfos) {
                // The text report makes this test inside appendFontBlock(); here it comes before
                // fontRecord(), which would otherwise add a record without a name.
                if (!info.value(kPostScriptName).isEmpty())
                    fonts.append(fontRecord(info, document.path, options, lookup));
            }
            // The map is keyed by path, so documents come out sorted by path and not in the order
            // given. A document without fonts still gets an entry, with an empty array.
            byDocument.insert(document.path, fonts);
        }
        root.insert(QStringLiteral("documents"), byDocument);
    } else {
        QVariantList fonts;
        for (const auto &[info, paths] : fontGroups(documents)) {
            if (info.value(kPostScriptName).isEmpty())
                continue;
            QVariantMap record = fontRecord(info, paths.first(), options, lookup);
            // Added after fontRecord(), which knows only one path, so that the record names all
            // documents of the group.
            record.insert(QStringLiteral("documents"), paths);
            fonts.append(record);
        }
        root.insert(QStringLiteral("fonts"), fonts);
    }
    return QString::fromUtf8(UserDefaults::xmlDataFromPropertyList(root));
}

// Says whether a local face has the format that the document recorded for its font. The comparison
// depends on the kind of document, because the same format is spelled differently: a face of type
// 3 must be recorded as "OpenTypeCFF" in an "indd" file but as "Open Type" in an "ai" file.
bool formatMatches(Font &face, const FontInfo &info, const QString &documentPath)
{
    const QString extension = QFileInfo(documentPath).suffix().toLower();
    const bool indesign = extension == u"indd" || extension == u"idml" || extension == u"icml"
                          || extension == u"icmt";
    const bool illustrator = extension == u"ai";
    // Other kinds of document set no condition, so each face found by name is kept.
    if (!indesign && !illustrator)
        return true;
    // Empty when the document recorded no format; the types with a comparison below then don't
    // match.
    const QString recorded = info.value(kFormatName);
    const QString openType = indesign ? QStringLiteral("OpenTypeTT") : QStringLiteral("Open Type");
    switch (face.formatType()) {
    // These types match no recorded format in either kind of document.
    case 0: case 9: case 10: case 11: case 12:
        return false;
    case 1:
        // A face of this type may also be recorded as OpenType, but that is accepted only if the
        // face itself reports being a resource-fork OpenType font.
        return recorded == u"TrueType" || (face.isResourceforkOpentypeFont() && recorded == openType);
    case 2:
        return recorded == (indesign ? u"Type1" : u"Type 1");
    case 3:
        return recorded == (indesign ? u"OpenTypeCFF" : u"Open Type");
    case 4:
        return recorded == (indesign ? u"OpenTypeTT" : u"Open Type");
    case 5: case 6: case 7: case 8:
        return recorded == u"TrueType";
    default:
        // A type not listed here is kept, so an unfamiliar face is shown and not silently left
        // out.
        return true;
    }
}

QString suggestedName(const QList<DocumentRecord> &documents)
{
    // A single document lends its full file name, extension included: "flyer.indd" gives
    // "flyer.indd Font Report". An empty list gets the general name below.
    if (documents.size() == 1)
        return tr("%1 Font Report").arg(QFileInfo(documents.first().path).fileName());
    return tr("Document Font Report");
}

QString fileExtension(const DocumentReportOptions &options)
{
    // Without the dot, which the caller has to add.
    return options.propertyList ? QStringLiteral("plist") : QStringLiteral("txt");
}

bool save(const QString &path, const QString &report, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // save leaves an earlier report at that path as it was.
    QSaveFile file(path);
    // The steps run in this order and stop at the first failure, so commit() isn't reached after a
    // failed write. On failure the reason is stored through the error pointer without a test, so
    // it must not be null.
    if (!file.open(QIODevice::WriteOnly) || file.write(report.toUtf8()) < 0 || !file.commit()) {
        *error = tr("The report could not be saved to \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace DocumentFontReport
