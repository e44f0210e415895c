// Licence and language data, presentation and the search metadata file of a container.

#include "library/fontcontainer.h"

#include "library/engineaccess.h"
#include "additions/dateadditions.h"
#include "additions/localization.h"
#include "library/brokenreason.h"
#include "additions/stringadditions.h"
#include "additions/characterlisting.h"
#include "library/font.h"
#include "library/fontlanguagecontroller.h"
#include "library/rowvalues.h"
#include "library/statementbatch.h"
#include "server/shared/vlmapobject.h"

#include "fontfile/purecontainer.h"
#include "fontfile/purefont.h"
#include "library/fontfileaccess.h"

#include <QFileInfo>
#include <QFile>
#include <QSet>

#include <plist/plist.h>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The key is looked up in the record and the result held in a local std::string, because c_str()
// points into that string and must stay valid until RowValues::text has read it.
QString licenseText(const VLMapObject &record, const char *key)
{
    const std::string value = record.stringForKey(key);
    return RowValues::text(value.c_str());
}

} // namespace

// Copies licence fields from the wrapped record into this container and, if one of them differs,
// appends one UPDATE for the whole set to toQuery. The statement is only text here; running it is
// up to the caller. A null toQuery still updates the members but leaves the database row alone.
void FontContainer::_updateLicenseInfo(const VLWrapper *wrapper, bool onlyContainedValues,
                                       QString *toQuery)
{
    if (!wrapper || !wrapper->container())
        return;
    const VLContainer &record = *wrapper->container();
    // With onlyContainedValues set, a key absent from the record leaves the member as it is, which
    // suits partial records. Without it the key is read regardless, and whatever the record
    // returns for an absent key replaces the old value.
    auto applies = [&](const char *key) {
        return !onlyContainedValues || record.containsValueForKey(key);
    };
    bool changed = false;
    if (applies("numOfLicenses")) {
        const int count = record.intForKey("numOfLicenses");
        if (count != _licenseCount) {
            _licenseCount = count;
            changed = true;
        }
    }
    // Pairs each record key with the member that receives it, so one loop serves all text fields.
    // The keys number the custom fields from 1 and the array counts from 0: licenseCustom3 lands
    // in _licenseCustom[2].
    struct TextField { const char *key; CompactText *field; };
    const TextField fields[] = {
        {"licenseName", &_licenseName},         {"licenseFileUrl", &_licenseLocation},
        {"licenseComment", &_licenseComment},   {"licenseCustom1", &_licenseCustom[0]},
        {"licenseCustom2", &_licenseCustom[1]}, {"licenseCustom3", &_licenseCustom[2]},
        {"licenseCustom4", &_licenseCustom[3]}, {"licenseCustom5", &_licenseCustom[4]},
    };
    // replace() both stores the new text and reports whether it differed, so it has to run for
    // every field that applies. Folding the loop into a search that stops at the first change
    // would leave later fields stale.
    for (const TextField &field : fields)
        if (applies(field.key) && field.field->replace(licenseText(record, field.key)))
            changed = true;
    // An unchanged record costs no statement. Otherwise all columns are written together, from the
    // members and not from the record, so fields skipped above keep their present values. The
    // texts stand inside quotes and therefore go through sqlString first. One arg() call fills all
    // ten markers in a single pass, so a licence text that itself contains "%3" is not expanded
    // again.
    if (!changed || !toQuery)
        return;
    *toQuery += QStringLiteral("UPDATE containers SET licenseCount = %1, licenseName = '%2', "
                               "licenseLocation = '%3', licenseComment = '%4', "
                               "licenseCustom1 = '%5', licenseCustom2 = '%6', "
                               "licenseCustom3 = '%7', licenseCustom4 = '%8', "
                               "licenseCustom5 = '%9' WHERE (containerID = %10);\n")
                    .arg(QString::number(_licenseCount), sqlString(_licenseName),
                         sqlString(_licenseLocation), sqlString(_licenseComment),
                         sqlString(_licenseCustom[0]), sqlString(_licenseCustom[1]),
                         sqlString(_licenseCustom[2]), sqlString(_licenseCustom[3]),
                         sqlString(_licenseCustom[4]), QString::number(_containerID));
}

// Reads the font file anew and hands each face that the container knows to the language
// controller, which gets the same query for its own statements. The query may be null; then the
// container row is not updated either.
void FontContainer::_updateSupportedLanguageIdsAndOpentypeFeaturesToQuery(StatementBatch *query)
{
    // Data delivered by the server for a server container is kept and not replaced by a local
    // analysis.
    if (_isOnServer && _infoIsFromServerAndNotFromImport)
        return;
    // A missing file returns before the flag at the end is set, so the analysis can still happen
    // once the file is back. That differs from a file that exists but cannot be read.
    if (!QFileInfo::exists(_path.toString()))
        return;
    const std::unique_ptr<PureContainer> pure =
        FontFileAccess::pureContainerForPath(_path.toString().toStdString());
    const FontLanguageController &languages = FontLanguageController::sharedController();
    // Tells a parsed file with faces from one that gave nothing. Only the former may be marked as
    // analysed in the database; otherwise an unreadable file would count as done for good.
    bool hasFaces = false;
    if (pure) {
        for (const std::unique_ptr<PureFont> &pureFont : pure->pureFonts()) {
            hasFaces = true;
            // Faces are matched by PostScript name, not by position. A face in the file without a
            // counterpart in the container is skipped, yet it still counts as proof that the file
            // could be read.
            if (const FontPtr font = fontWithPsName(QString::fromStdString(pureFont->psName())))
                languages._updateSupportedLanguageIdsAndOpentypeFeaturesForFont(*font, *pureFont,
                                                                                query);
        }
    }
    // 3: analysed by this reader (a stored 2 may be an old import's claim, see the load).
    if (hasFaces && query)
        query->append(QStringLiteral("UPDATE containers SET hasLanguageSupportInfo = 3 "
                                     "WHERE containerID = %1;\n")
                          .arg(_containerID));
    // Also for an unreadable file: not tried again in this run.
    _hasSupportedLanguageInfoAndOpentypeFeatures = true;
}

QString FontContainer::formatNameShort() const
{
    return formatNameShortFor(_format);
}

// Several format numbers share one short name: 1 and 5 to 8 are all "TrueType", 3 and 4 both
// "OpenType". The result therefore cannot be turned back into a format. Numbers without a case, 0
// among them, give the localized "Unknown".
QString FontContainer::formatNameShortFor(int format)
{
    switch (format) {
    case 1: case 5: case 6: case 7: case 8: return QStringLiteral("TrueType");
    case 2: return QStringLiteral("PostScript");
    case 3: case 4: return QStringLiteral("OpenType");
    case 9: return QStringLiteral("Win PostScript");
    case 10: return QStringLiteral("WOFF");
    case 11: return QStringLiteral("EOT");
    case 12: return QStringLiteral("SVG");
    default: return localizedString("Unknown");
    }
}

// Collects the distinct short names in order of format number. Format 0 puts "Unknown" first, 1
// adds "TrueType", 2 "PostScript" and 3 "OpenType"; 4 repeats "OpenType" and is dropped by the
// contains() check.
QStringList FontContainer::formatNamesShort()
{
    QStringList names;
    for (int format = 0; format <= kFormatSVG; ++format)
        if (const QString name = formatNameShortFor(format); !names.contains(name))
            names.append(name);
    return names;
}

// Separates variants that the short name merges, such as 3 and 4 by their outline flavour, but
// joins 2 and 9, which the short name keeps apart.
QString FontContainer::formatNameExtremeShort() const
{
    switch (_format) {
    case 1: return QStringLiteral("TrueType (Mac)");
    case 2: case 9: return QStringLiteral("PS (Type1)");
    case 3: return localizedString("OT (PS Flavored)");
    case 4: return localizedString("OT (TT Flavored)");
    case 5: return QStringLiteral("TrueType (PC)");
    case 6: return QStringLiteral("Dfont (TrueType)");
    case 7: return QStringLiteral("AAT (TrueType)");
    case 8: return QStringLiteral("TTC (TrueType)");
    case 10: return QStringLiteral("WOFF");
    case 11: return QStringLiteral("EOT");
    case 12: return QStringLiteral("SVG");
    default: return localizedString("Unknown");
    }
}

// Picks the name of an icon. A container with exactly one face borrows that face's own image; with
// several, the place of the container and its format decide. The flag selects the list that is
// counted, so a container of two faces, one of them broken, shows the image of the working face
// when broken ones are left out.
QString FontContainer::imageWithoutBrokenFonts(bool withoutBrokenFonts) const
{
    const FontList &faces = withoutBrokenFonts ? _nonBrokenFonts : _fonts;
    if (faces.size() == 1)
        return faces.first()->image();
    if (faces.isEmpty())
        return QStringLiteral("font");
    const bool openType = _format == kFormatOpenTypeCFF || _format == kFormatOpenTypeTT;
    // The system font test comes before the system folder test, so a container with both flags set
    // gets the system icon and not the user one.
    if (_isSystemFont)
        return openType ? QStringLiteral("systemOtfContainer") : QStringLiteral("systemContainer");
    if (_isInSystemFolder)
        return openType ? QStringLiteral("userOtfContainer") : QStringLiteral("userContainer");
    return openType ? QStringLiteral("otfContainer") : QStringLiteral("container");
}

// The problem is worked out on every call from the container's present state and the file on disk,
// so the text cannot lag behind a repaired or vanished file.
QString FontContainer::brokenDescription() const
{
    const QStringList lines = problemOfContainer(*this, fileExistsOnDisk).lines;
    return lines.isEmpty() ? QString() : makeListingForStrings(lines);
}

// Only 1 and 2 have a text. Any other value gives an empty string, while fullInfo decides by the
// number itself whether the line is printed.
QString FontContainer::embeddingRights() const
{
    switch (m_embeddingRights) {
    case 1: return localizedString("Preview & Print Embedding Allowed");
    case 2: return localizedString("Preview & Print Embedding not Allowed");
    default: return QString(QLatin1String(""));
    }
}

// Gives a text for people, not always a usable path: containers on a server or in the cloud get a
// description of their place instead. Code that opens files needs _path.
QString FontContainer::infoPath() const
{
    // The server test comes first, so a container with both flags is described by its server.
    // Without a server item the database identifier stands in for the title.
    if (_isOnServer)
        return fillPlaceholders(localizedString("Located on Server \"%@\""),
                                {_serverItem ? EngineAccess::current().serverItemTitle(_serverItem)
                                             : _databaseIdentifier.toString()});
    if (_isNimbrel)
        return localizedString("Cloud (Nimbrel)");
    return _path.toString();
}

namespace {

// A negative count means that no number is available and shows as "-", so it stays distinct from a
// real 0.
QString activationCountText(qint64 count)
{
    return count < 0 ? QStringLiteral("-") : QString::number(count);
}

QString lastActivatedText(qint64 seconds)
{
    // Negative values must be caught before the cast to quint64 below, which would turn -1 into an
    // enormous time. Zero is a separate case and reads "Never".
    if (seconds < 0)
        return QStringLiteral("-");
    if (seconds == 0)
        return localizedString("Never");
    return descriptionWithDateAndTimeForTimeIntervalSinceReferenceDate(quint64(seconds));
}

} // namespace

// Builds the plain text report: the container's own lines first, then one tab-indented block for
// each face, closed by an empty line. Labels are translated here, so callers of the helpers pass
// the untranslated key.
QString FontContainer::fullInfo() const
{
    QString text;
    // Label and value go into one arg() call, so a "%2" inside a font's own text is printed as it
    // stands and not taken for a marker.
    auto line = [&text](const char *label, const QString &value) {
        text += QStringLiteral("%1: %2\n").arg(localizedString(label), value);
    };
    auto lineIfSet = [&line](const char *label, const QString &value) {
        if (!value.isEmpty())
            line(label, value);
    };
    line("Name", fullName());
    line("Format", formatName());
    if (m_embeddingRights != 0)
        line("Embedding Rights", embeddingRights());
    line("Path", infoPath());
    lineIfSet("Family Name", _family);
    lineIfSet("Version", _version);
    lineIfSet("Description", _description);
    lineIfSet("Designer", _designer);
    lineIfSet("Designer URL", _designerURL);
    lineIfSet("License", license());
    lineIfSet("License Info URL", _licenseURL);
    lineIfSet("Manufacturer", _manufacturer);
    lineIfSet("Trademark", _trademark);
    lineIfSet("Copyright", _copyright);
    if (_vendorID != 0)
        line("Vendor", _vendorName);
    lineIfSet("Vendor URL", _vendorURL);
    lineIfSet("Comment", _comment);
    // A negative label ID stands for faces with differing labels and has no colour name, so it is
    // handled before the lookup. Zero means no label and prints nothing.
    if (_labelColorID < 0)
        line("Label", localizedString("Multiple Labels"));
    else if (_labelColorID != 0)
        line("Label", colorNameForLabelColorID(_labelColorID));
    line("Last Activated", lastActivatedText(lastActivated()));
    line("Activated", activationCountText(activationCount()));
    line(_isOnServer ? "Download Date" : "Import Date", importDateAsString());
    text += QStringLiteral("%1:\n").arg(localizedString("Fonts"));
    for (const FontPtr &font : _fonts) {
        auto faceLine = [&text](const char *label, const QString &value) {
            text += QStringLiteral("\t%1: %2\n").arg(localizedString(label), value);
        };
        auto faceLineIfSet = [&faceLine](const char *label, const QString &value) {
            if (!value.isEmpty())
                faceLine(label, value);
        };
        faceLineIfSet("Style", font->style());
        faceLine("PostScript Name", font->psName());
        faceLineIfSet("Name", font->fullName());
        faceLineIfSet("Unique Name", font->uniqueName());
        faceLineIfSet("Comment", font->comment());
        if (font->labelColorID() != 0)
            faceLine("Label", colorNameForLabelColorID(font->labelColorID()));
        if (font->rating() != 0)
            text += QStringLiteral("\t%1: %2\n").arg(localizedString("Rating"), QString::number(font->rating()));
        faceLineIfSet("Usages", font->taggingUsagesAsString());
        faceLineIfSet("Themes", font->taggingThemesAsString());
        faceLineIfSet("Categories", font->taggingCategoriesAsString());
        // Faces of a multi-file container name their own outline files, so each one is listed. The
        // Windows PostScript pair is excluded, as its second file is the PFM that belongs to the
        // container as a whole.
        if (_isMultifile && _format != kFormatPostScriptWin)
            faceLine("Printer-Font File", font->fileName());
        text += QLatin1Char('\n');
    }
    return text;
}

// Reduces the result of compareNumerically to its sign, so callers get exactly -1, 0 or 1; a 7
// becomes 1.
int FontContainer::compareUsingPath(const FontContainer &other) const
{
    const int result = compareNumerically(_path.toString(), other._path.toString());
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// Orders containers in a conflict by rank before path: system fonts first, then those in a system
// folder, then the rest. A system font at /z/A.ttf thus sorts ahead of a user font at /a/A.ttf.
// The path decides only between containers equal in both flags.
int FontContainer::conflictsCompareUsingPath(const FontContainer &other) const
{
    if (_isSystemFont != other._isSystemFont)
        return _isSystemFont ? -1 : 1;
    if (_isInSystemFolder != other._isInSystemFolder)
        return _isInSystemFolder ? -1 : 1;
    return compareUsingPath(other);
}

// The address is filled in first, as hexadecimal. Title and path then go in together, so a title
// containing "%3" does not swallow the path.
QString FontContainer::description() const
{
    return QStringLiteral("<FontContainer: %1> title: %2 *** path: %3 ")
        .arg(quintptr(this), 0, 16)
        .arg(_title, _path.toString());
}

namespace {

// Keeps the first occurrence of each value in face order; the set makes the test fast and the list
// holds the order. Styles Bold, Regular, Bold give Bold, Regular. The value is read through a
// plain function pointer, so the lambdas passed in must not capture anything.
QStringList uniqueValues(const FontList &fonts, QString (*value)(const Font &))
{
    QStringList values;
    QSet<QString> seen;
    for (const FontPtr &font : fonts) {
        const QString text = value(*font);
        if (!seen.contains(text)) {
            seen.insert(text);
            values.append(text);
        }
    }
    return values;
}

// Returns a new node that the caller owns until it is put into a parent. Booleans and string lists
// keep their type; everything else is written as its text, so a number added to the dictionary
// would arrive as a string.
plist_t plistValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QString &text : value.toStringList())
            plist_array_append_item(array, plist_new_string(text.toUtf8().constData()));
        return array;
    }
    default:
        return plist_new_string(value.toString().toUtf8().constData());
    }
}

} // namespace

// Gathers the values for the search metadata file. The C++ type of each entry matters, because
// plistValue chooses the plist node by it: bool members stay booleans, and lists gathered from the
// faces become arrays.
QVariantMap FontContainer::spotlightDictionary() const
{
    // Equal comments count once; the empty one only when it is all there is.
    QSet<QString> comments{_comment};
    QStringList commentOrder{_comment};
    for (const FontPtr &font : _fonts)
        if (!comments.contains(font->comment())) {
            comments.insert(font->comment());
            commentOrder.append(font->comment());
        }
    if (commentOrder.size() >= 2)
        commentOrder.removeAll(QString(QLatin1String("")));
    commentOrder.removeAll(QString());
    // One remaining comment is used unaltered; two or more are joined into a single listing, as
    // the key holds one string and not an array.
    QString comment;
    if (commentOrder.size() == 1)
        comment = commentOrder.first();
    else if (commentOrder.size() > 1)
        comment = makeListingForStrings(commentOrder);

    const QString prefix = QStringLiteral("com_velmora_Typarium_");
    QVariantMap values{
        {prefix + QLatin1String("copyright"), _copyright.toString()},
        {prefix + QLatin1String("version"), _version.toString()},
        {prefix + QLatin1String("trademark"), _trademark.toString()},
        {prefix + QLatin1String("description"), _description.toString()},
        {prefix + QLatin1String("manufacturer"), _manufacturer.toString()},
        {prefix + QLatin1String("vendorURL"), _vendorURL.toString()},
        {prefix + QLatin1String("designer"), _designer.toString()},
        {prefix + QLatin1String("designerURL"), _designerURL.toString()},
        {prefix + QLatin1String("license"), license()},
        {prefix + QLatin1String("licenseURL"), _licenseURL.toString()},
        {prefix + QLatin1String("embeddingRights"), embeddingRights()},
        {prefix + QLatin1String("comment"), comment},
        {QStringLiteral("kMDItemTitle"), fullName()},
        {QStringLiteral("kMDItemDisplayName"), fullName()},
        {prefix + QLatin1String("PATH"), _path.toString()},
        {prefix + QLatin1String("format"), formatName()},
        {prefix + QLatin1String("vendorName"), _vendorName},
        {prefix + QLatin1String("isBroken"), _isBroken},
        {prefix + QLatin1String("isSystemFont"), _isSystemFont},
        {prefix + QLatin1String("isInSystemFolder"), _isInSystemFolder},
        {prefix + QLatin1String("style"),
         uniqueValues(_fonts, [](const Font &f) { return f.style(); })},
        {prefix + QLatin1String("psName"),
         uniqueValues(_fonts, [](const Font &f) { return f.psName(); })},
        {prefix + QLatin1String("familyName"),
         uniqueValues(_fonts, [](const Font &f) { return f.family(); })},
        {prefix + QLatin1String("fileName"),
         uniqueValues(_fonts, [](const Font &f) { return f.fileName(); })},
        {prefix + QLatin1String("fullName"),
         uniqueValues(_fonts, [](const Font &f) { return f.fullName(); })},
        {prefix + QLatin1String("uniqueName"),
         uniqueValues(_fonts, [](const Font &f) { return f.uniqueName(); })},
    };
    return values;
}

// Writes the container's metadata as an XML property list named after its ID. An empty
// metadataFolder means the engine's cache folder; if that is empty too, nothing is written.
void FontContainer::_createSpotlightFile(const QString &metadataFolder) const
{
    if (_isOnServer)
        return;
    const QString folder = metadataFolder.isEmpty()
                               ? EngineAccess::current().metadataCacheFolder()
                               : metadataFolder;
    if (folder.isEmpty())
        return;
    plist_t dictionary = plist_new_dict();
    const QVariantMap values = spotlightDictionary();
    // The dictionary takes ownership of every node put into it, so the single plist_free below
    // releases the whole tree.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        plist_dict_set_item(dictionary, it.key().toUtf8().constData(), plistValue(it.value()));
    char *xml = nullptr;
    uint32_t length = 0;
    // The XML lives in a buffer of its own, so the tree can be freed straight away. The buffer
    // must be released with plist_to_xml_free on every path that got one, even when the file could
    // not be opened.
    plist_to_xml(dictionary, &xml, &length);
    plist_free(dictionary);
    if (!xml)
        return;
    // Atomic replacement, so the indexer never reads half a file, from a temporary file
    // named after the container and the writing thread, so parallel workers never share
    // one; no sync to disk, as the file is a cache the re-index rebuilds. Plain calls: an
    // import writes thousands. Failures are ignored.
    const QString id = QString::number(_containerID);
    const QString target = QStringLiteral("%1/%2.tpxfont").arg(folder, id);
    // The temporary file sits in the target folder because rename() replaces a file atomically
    // only within one file system. Container 42 written by thread 1234 goes to ".42.tpxfont-1234"
    // and is then renamed to "42.tpxfont".
    const QByteArray temporary = QFile::encodeName(
        QStringLiteral("%1/.%2.tpxfont-%3").arg(folder, id, QString::number(gettid())));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // A short write counts as a failure. In that case, or if close or rename fails, the
        // temporary file is removed and an older target stays untouched.
        const bool written = ::write(fd, xml, length) == ssize_t(length);
        const bool closed = ::close(fd) == 0;
        if (!written || !closed
            || ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0)
            ::unlink(temporary.constData());
    }
    plist_to_xml_free(xml);
}
