/*
 * Reads, checks and stores print templates, which are lists of rows, each a list of components
 * held as key-value maps. Small readers such as intValue turn loosely typed values into numbers,
 * strings and lists without failing. Data from the user defaults or a file passes through
 * sanitized, which copies only known keys within limits, before TemplateStore puts it into its
 * map. TemplateStore works on that map in memory and writes it back whole through store after a
 * change. normalized is a separate step that gives a configuration its header and footer rows.
 */
#include "print/printconfiguration.h"

#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSaveFile>

#include <algorithm>
#include <climits>

namespace PrintConfig {

namespace {

// Limits for values from outside: beyond them a template only hangs or exhausts the printing.
constexpr qint64 kMaxCellsPerRow = 100;
constexpr qint64 kMaxLines = 1000;
constexpr qint64 kMaxTextSize = 500;
constexpr qint64 kMaxBandHeight = 2000;
constexpr qint64 kMaxListEntries = 1000;
constexpr qint64 kMaxRows = 1000;
constexpr qint64 kMaxRowComponents = 20;
constexpr qint64 kLastCodePoint = 0x10FFFF;

// These key lists decide what sanitizedComponent keeps and how it reads each value; a key in none
// of them is dropped. A new integer key also needs a look at clampRange, which limits keys it does
// not name to 0 to 4. The costomtext spelling matches the keys defaultComponent writes, so it has
// to change in both places or not at all.
const QStringList &intKeys()
{
    static const QStringList keys{
        QStringLiteral("height"), QStringLiteral("textSize"),
        QStringLiteral("pageNumbersPosition"), QStringLiteral("customTextPosition"),
        QStringLiteral("backgroundImagePosition"), QStringLiteral("backgroundImageVerticalPosition"),
        QStringLiteral("backgroundImageScaling"), QStringLiteral("maxLines"),
        QStringLiteral("cellsPerRow"), QStringLiteral("showHtml"), QStringLiteral("showUnicode"),
        QStringLiteral("showKeystroke"), QStringLiteral("costomtextSize"),
        QStringLiteral("costomtextLines"), QStringLiteral("costomtextAlignment")};
    return keys;
}

const QStringList &boolKeys()
{
    static const QStringList keys{
        QStringLiteral("enabled"), QStringLiteral("showPageNumbers"),
        QStringLiteral("showTotalPageNumbers"), QStringLiteral("showCustomText"),
        QStringLiteral("showBackgroundImage"), QStringLiteral("readonly")};
    return keys;
}

const QStringList &stringKeys()
{
    static const QStringList keys{QStringLiteral("customTextValue"),
                                  QStringLiteral("backgroundImageValue"),
                                  QStringLiteral("waterfallText"), QStringLiteral("costomtextText")};
    return keys;
}

const QStringList &listKeys()
{
    static const QStringList keys{QStringLiteral("infos"), QStringLiteral("followingInfos"),
                                  QStringLiteral("waterfallSizes"),
                                  QStringLiteral("selectedUnicodeRanges")};
    return keys;
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Takes numbers, booleans and decimal strings; an empty result means unreadable, which is not the
// same as 0. Fractions are cut for numbers, so 2.9 gives 2, but the string "2.9" gives nothing.
std::optional<qint64> integerOf(const QVariant &value)
{
    if (isNumber(value)) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        // Without this clamp, converting a number beyond the range of qint64 would be undefined.
        return qint64(std::clamp(number, -1e15, 1e15));
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

std::pair<qint64, qint64> clampRange(const QString &key)
{
    if (key == QLatin1String("cellsPerRow"))
        return {3, kMaxCellsPerRow};
    if (key == QLatin1String("maxLines") || key == QLatin1String("costomtextLines"))
        return {0, kMaxLines};
    if (key == QLatin1String("textSize") || key == QLatin1String("costomtextSize"))
        return {0, kMaxTextSize};
    if (key == QLatin1String("height"))
        return {0, kMaxBandHeight};
    if (key.startsWith(QLatin1String("show")))
        return {0, 1};
    return {0, 4}; // positions, scaling and alignment codes
}

} // namespace

// A missing key, an unreadable value and a real 0 all read as 0; code that must tell them apart
// has to ask the component itself.
qint64 intValue(const Component &component, const QString &key)
{
    return integerOf(component.value(key)).value_or(0);
}

bool boolValue(const Component &component, const QString &key)
{
    return integerOf(component.value(key)).value_or(0) != 0;
}

QString stringValue(const Component &component, const QString &key)
{
    const QVariant value = component.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Accepts both list types, since sanitizedComponent stores a QVariantList. Entries that are no
// strings are left out, so the number 36 in waterfallSizes is lost while "36" stays.
QStringList stringList(const Component &component, const QString &key)
{
    const QVariant value = component.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    QStringList list;
    if (value.typeId() != QMetaType::QVariantList)
        return list;
    for (const QVariant &entry : value.toList())
        if (entry.typeId() == QMetaType::QString)
            list.append(entry.toString());
    return list;
}

// Without a type key the result is 0. The lower limit INT_MIN + 1 keeps INT_MIN free for rowType,
// which uses it for a row that has no component to ask.
int componentType(const Component &component)
{
    if (!component.contains(kType))
        return 0;
    return int(std::clamp<qint64>(intValue(component, kType), INT_MIN + 1, INT_MAX));
}

int rowType(const QVariant &row)
{
    const QVariantList components = row.toList();
    if (components.isEmpty() || components.first().typeId() != QMetaType::QVariantMap)
        return INT_MIN;
    return componentType(components.first().toMap());
}

// Writes a full set of keys for the known types; another type gets its type key alone. The header
// starts switched off and the footer on. Waterfall sizes are strings because stringList passes
// over numbers. infoTextSize matters only for Information, where 0 or less gives 12.
Component defaultComponent(int type, qint64 infoTextSize)
{
    Component component{{kType, qint64(type)}};
    switch (type) {
    case Header:
    case Footer:
        component.insert({{QStringLiteral("enabled"), type == Footer},
                          {QStringLiteral("height"), qint64(30)},
                          {QStringLiteral("textSize"), qint64(12)},
                          {QStringLiteral("showPageNumbers"), true},
                          {QStringLiteral("showTotalPageNumbers"), true},
                          {QStringLiteral("pageNumbersPosition"), qint64(0)},
                          {QStringLiteral("showCustomText"), true},
                          {QStringLiteral("customTextPosition"), qint64(2)},
                          {QStringLiteral("customTextValue"),
                           QCoreApplication::translate("Print", "Printed with Typarium")},
                          {QStringLiteral("showBackgroundImage"), false},
                          {QStringLiteral("backgroundImagePosition"), qint64(1)},
                          {QStringLiteral("backgroundImageVerticalPosition"), qint64(1)},
                          {QStringLiteral("backgroundImageScaling"), qint64(0)},
                          {QStringLiteral("backgroundImageValue"), QString()}});
        break;
    case Information:
        component.insert(QStringLiteral("maxLines"), qint64(10));
        component.insert(QStringLiteral("textSize"), infoTextSize > 0 ? infoTextSize : 12);
        break;
    case Characters:
        component.insert(QStringLiteral("cellsPerRow"), qint64(20));
        break;
    case Waterfall:
        component.insert(QStringLiteral("waterfallText"),
                         QStringLiteral("The quick brown fox jumps over the lazy dog"));
        component.insert(QStringLiteral("waterfallSizes"),
                         QVariantList{QStringLiteral("36"), QStringLiteral("24"),
                                      QStringLiteral("20"), QStringLiteral("16"),
                                      QStringLiteral("14"), QStringLiteral("12"),
                                      QStringLiteral("10"), QStringLiteral("8"),
                                      QStringLiteral("6")});
        break;
    case CustomText:
        component.insert(
            QStringLiteral("costomtextText"),
            QStringLiteral(
                "Lorem ipsum dolor sit amet, consectetuer adipiscing elit. Integer sodales laoreet "
                "arcu. Sed pede neque, ullamcorper nec, nonummy eget, pharetra sit amet, ipsum. "
                "Duis vestibulum egestas felis. Integer dapibus. Proin vitae lectus sit amet felis "
                "congue hendrerit. Suspendisse potenti. Aenean lectus lectus, lobortis ut, "
                "fringilla non, molestie ut, tellus. Curabitur mi tellus, volutpat non, interdum "
                "id, ullamcorper vel, tortor. Mauris a quam molestie massa volutpat vestibulum. Ut "
                "tincidunt velit."));
        component.insert(QStringLiteral("costomtextSize"), qint64(14));
        component.insert(QStringLiteral("costomtextLines"), qint64(10));
        component.insert(QStringLiteral("costomtextAlignment"), qint64(0));
        break;
    default:
        break;
    }
    return component;
}

// Makes the first row a header and the last a footer, and writes each component's type back as a
// plain integer, 0 if it had none. An empty configuration becomes two rows. The header is added
// first, so rows.last() has a row to look at. A header or footer elsewhere in the list stays where
// it is.
Configuration normalized(const Configuration &configuration)
{
    Configuration rows;
    for (const QVariant &rowValue : configuration) {
        Row row;
        for (const QVariant &componentValue : rowValue.toList()) {
            Component component = componentValue.toMap();
            component.insert(kType, qint64(componentType(component)));
            row.append(component);
        }
        rows.append(QVariant(row));
    }
    if (rows.isEmpty() || rowType(rows.first()) != Header)
        rows.prepend(QVariant(Row{defaultComponent(Header)}));
    if (rowType(rows.last()) != Footer)
        rows.append(QVariant(Row{defaultComponent(Footer)}));
    return rows;
}

// Reads the form {32, 95}, with spaces allowed around the parts. At most 18 digits are taken, so
// neither conversion overflows. The outputs are written only on success.
bool parseRange(const QString &text, qint64 *location, qint64 *length)
{
    static const QRegularExpression form(QStringLiteral("^\\s*\\{\\s*(\\d{1,18})\\s*,\\s*(\\d{1,18})\\s*\\}\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    *location = match.captured(1).toLongLong();
    *length = match.captured(2).toLongLong();
    return true;
}

// Builds a new component from the keys it knows instead of editing the source. A value of the
// wrong type drops its key, so the readers later see it as missing; a number out of range is
// pulled to the nearest limit: cellsPerRow 500 becomes 100.
static Component sanitizedComponent(const QVariantMap &source, bool dropImagePaths)
{
    Component component;
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        if (key == kType) {
            if (const auto type = integerOf(value))
                component.insert(kType, std::clamp<qint64>(*type, INT_MIN + 1, INT_MAX));
        } else if (intKeys().contains(key)) {
            if (const auto number = integerOf(value)) {
                const auto [low, high] = clampRange(key);
                component.insert(key, std::clamp(*number, low, high));
            }
        } else if (boolKeys().contains(key)) {
            if (isNumber(value))
                component.insert(key, value.toDouble() != 0);
        } else if (stringKeys().contains(key)) {
            if (value.typeId() == QMetaType::QString)
                component.insert(key, value.toString().left(100000));
        } else if (listKeys().contains(key)) {
            // A value that is no list loses its key, but a list whose entries are all refused
            // stays as an empty list.
            if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
                continue;
            QVariantList list;
            for (const QString &entry : stringList(source, key)) {
                if (list.size() >= kMaxListEntries)
                    break;
                if (key == QLatin1String("waterfallSizes")) {
                    bool ok = false;
                    const int size = entry.toInt(&ok);
                    if (!ok || size <= 0 || size > kMaxTextSize)
                        continue;
                } else if (key == QLatin1String("selectedUnicodeRanges") && !entry.isEmpty()) {
                    // An empty entry does not come here and is kept as it is, because the
                    // characters module reads it as the glyph variants.
                    qint64 location = 0;
                    qint64 length = 0;
                    if (!parseRange(entry, &location, &length) || location > kLastCodePoint)
                        continue;
                    // The end is held at the last code point: {1114000, 500} becomes {1114000,
                    // 111}. The range is then written in one fixed form that parseRange accepts,
                    // so a second pass changes nothing.
                    length = std::min(length, kLastCodePoint - location);
                    list.append(QStringLiteral("{%1, %2}").arg(location).arg(length));
                    continue;
                }
                list.append(entry);
            }
            component.insert(key, list);
        }
        // Anything else is a working key of the printing or unknown: it has no place in a
        // stored template.
    }
    if (!component.contains(kType))
        component.insert(kType, qint64(INT_MIN + 1)); // an empty component
    // For templates read from a file: the path is emptied and the image switched off with it, so
    // the two keys stay in agreement.
    if (dropImagePaths && component.contains(QStringLiteral("backgroundImageValue"))) {
        component.insert(QStringLiteral("backgroundImageValue"), QString());
        component.insert(QStringLiteral("showBackgroundImage"), false);
    }
    return component;
}

// Turns an arbitrary value into a list of rows with at least one component each; entries of a
// wrong type are passed over, not reported. ok may be null and turns false only when no row is
// left. No header or footer is added here, that is left to normalized.
Configuration sanitized(const QVariant &value, bool dropImagePaths, bool *ok)
{
    Configuration rows;
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &rowValue : value.toList()) {
            if (rows.size() >= kMaxRows)
                break;
            if (rowValue.typeId() != QMetaType::QVariantList)
                continue;
            Row row;
            for (const QVariant &componentValue : rowValue.toList()) {
                if (row.size() >= kMaxRowComponents)
                    break;
                if (componentValue.typeId() == QMetaType::QVariantMap)
                    row.append(sanitizedComponent(componentValue.toMap(), dropImagePaths));
            }
            if (!row.isEmpty())
                rows.append(QVariant(row));
        }
    }
    if (ok)
        *ok = !rows.isEmpty();
    return rows;
}

// A configuration of only a header and a footer, the shape isFontbook looks for. Both are marked
// readonly, and unlike the header of defaultComponent this one is enabled. Page numbers appear in
// the footer alone.
Configuration fontbookDefault()
{
    auto band = [](int type, int position, const QString &text, bool pageNumbers) {
        Component component{{QStringLiteral("readonly"), true},
                            {kType, qint64(type)},
                            {QStringLiteral("enabled"), true},
                            {QStringLiteral("height"), qint64(20)},
                            {QStringLiteral("showCustomText"), true},
                            {QStringLiteral("customTextPosition"), qint64(position)},
                            {QStringLiteral("customTextValue"), text},
                            {QStringLiteral("textSize"), qint64(7)},
                            {QStringLiteral("showPageNumbers"), pageNumbers}};
        if (pageNumbers) {
            component.insert(QStringLiteral("showTotalPageNumbers"), true);
            component.insert(QStringLiteral("pageNumbersPosition"), qint64(4));
        }
        return QVariant(Row{component});
    };
    return Configuration{
        band(Header, 4, QCoreApplication::translate("Print", "Fontbook generated by Typarium"), false),
        band(Footer, 3, QStringLiteral("www.velmora.com  ·  www.typarium.app"), true)};
}

// True if no row begins with another type than header or footer. An empty configuration passes as
// well, while a row without a usable first component gives INT_MIN and fails.
bool isFontbook(const Configuration &configuration)
{
    for (const QVariant &row : configuration) {
        const int type = rowType(row);
        if (type != Header && type != Footer)
            return false;
    }
    return true;
}

// Compares text without regard to case and runs of digits by their number, so "Size 9" comes
// before "Size 10". The answer is -1, 0 or 1, and 0 does not mean equal strings: "A 7" and "a 007"
// give 0.
int compareNumerically(const QString &a, const QString &b)
{
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int ei = i;
            int ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            QStringView da = QStringView(a).mid(i, ei - i);
            QStringView db = QStringView(b).mid(j, ej - j);
            // The last digit stays, so "00" becomes "0" and not an empty run.
            while (da.size() > 1 && da.front() == QLatin1Char('0'))
                da = da.mid(1);
            while (db.size() > 1 && db.front() == QLatin1Char('0'))
                db = db.mid(1);
            // Without leading zeros the longer run is the larger number, and runs of one length
            // can be compared as text. No conversion takes place, so even very long runs cannot
            // overflow.
            if (da.size() != db.size())
                return da.size() < db.size() ? -1 : 1;
            if (const int c = da.compare(db))
                return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const int c = QString::compare(QString(a[i]), QString(b[j]), Qt::CaseInsensitive);
        if (c)
            return c < 0 ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

// With "Plan" and "Plan (1)" taken, the answer for "Plan" is "Plan (2)". Numbers start at 1 and
// gaps are filled; titles that differ only in case count as different.
QString firstFreeTitle(const QString &base, const QStringList &taken)
{
    if (!taken.contains(base))
        return base;
    for (unsigned n = 1;; ++n) {
        const QString title = QCoreApplication::translate("Print", "%1 (%2)").arg(base).arg(n);
        if (!taken.contains(title))
            return title;
    }
}

// --- TemplateStore ---

static const QString kUserTemplates = QStringLiteral("userPrintConfigurations");

// Stored templates pass the same checks as imported ones but keep their image paths. One without a
// usable row or title stays out of the map, and so is not written again by the next store.
TemplateStore::TemplateStore(UserDefaults &defaults)
    : m_defaults(defaults)
{
    const QVariantMap stored = defaults.dictionaryForKey(kUserTemplates);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        bool ok = false;
        const Configuration configuration = sanitized(it.value(), false, &ok);
        if (ok && !it.key().isEmpty())
            m_templates.insert(it.key(), configuration);
    }
}

// Sorted by compareNumerically, so "Plan 2" comes before "Plan 10"; the map's own key order would
// put it after.
QStringList TemplateStore::titles() const
{
    QStringList titles = m_templates.keys();
    std::sort(titles.begin(), titles.end(),
              [](const QString &a, const QString &b) { return compareNumerically(a, b) < 0; });
    return titles;
}

Configuration TemplateStore::configuration(const QString &title) const
{
    return m_templates.value(title).toList();
}

// Replaces a template of the same title without asking. The configuration goes in as given; the
// checks of sanitized apply when it is next loaded.
bool TemplateStore::save(const QString &title, const Configuration &configuration)
{
    if (title.isEmpty())
        return false;
    m_templates.insert(title, configuration);
    store();
    return true;
}

// The order of the checks decides the answer: an equal title is Unchanged even if no such template
// exists. The TitleTaken check keeps the insert below from replacing another template.
TemplateStore::RenameResult TemplateStore::rename(const QString &oldTitle, const QString &newTitle)
{
    if (newTitle.isEmpty())
        return RenameResult::EmptyTitle;
    if (newTitle == oldTitle)
        return RenameResult::Unchanged;
    if (!m_templates.contains(oldTitle))
        return RenameResult::Missing;
    if (m_templates.contains(newTitle))
        return RenameResult::TitleTaken;
    m_templates.insert(newTitle, m_templates.take(oldTitle));
    store();
    return RenameResult::Renamed;
}

void TemplateStore::remove(const QString &title)
{
    if (m_templates.remove(title))
        store();
}

QString TemplateStore::proposedNewTitle() const
{
    return firstFreeTitle(QCoreApplication::translate("Print", "New Print Template"),
                          m_templates.keys());
}

// Titles that are not in the store are passed over; the export fails only if none is left or the
// file cannot be written. error may be null and is set only on failure.
bool TemplateStore::exportTemplates(const QStringList &titles, const QString &path,
                                    QString *error) const
{
    QVariantMap chosen;
    for (const QString &title : titles)
        if (m_templates.contains(title))
            chosen.insert(title, m_templates.value(title));
    if (chosen.isEmpty()) {
        if (error)
            *error = QCoreApplication::translate("Print", "No print template is chosen.");
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(UserDefaults::binaryDataFromPropertyList(chosen)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Works without the store, so identical is still false in each entry until entriesOfFile fills it
// in. Image paths are dropped. A file with some unusable templates gives the rest without an
// error; one with none left sets error.
QList<TemplateStore::FileEntry> TemplateStore::readTemplateFile(const QString &path, QString *error)
{
    QList<FileEntry> entries;
    QFile file(path);
    constexpr qint64 kMaxFileSize = 64 << 20;
    // The size is checked before reading, so a file above 64 MiB is not loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize) {
        if (error)
            *error = QCoreApplication::translate("Print", "The print template file cannot be read.");
        return entries;
    }
    const QVariant root = UserDefaults::propertyListFromData(file.readAll());
    if (root.typeId() != QMetaType::QVariantMap) {
        if (error)
            *error = QCoreApplication::translate("Print", "The file is no print template file.");
        return entries;
    }
    const QVariantMap templates = root.toMap();
    for (auto it = templates.cbegin(); it != templates.cend(); ++it) {
        bool ok = false;
        const Configuration configuration = sanitized(it.value(), true, &ok);
        if (ok && !it.key().isEmpty())
            entries.append(FileEntry{it.key(), configuration, false});
    }
    std::sort(entries.begin(), entries.end(), [](const FileEntry &a, const FileEntry &b) {
        return compareNumerically(a.title, b.title) < 0;
    });
    if (entries.isEmpty() && error)
        *error = QCoreApplication::translate("Print", "The file holds no usable print template.");
    return entries;
}

// identical means that the store holds the same title with the same content. The file's side has
// lost its image paths by now, so a stored template with such a path does not count as identical.
QList<TemplateStore::FileEntry> TemplateStore::entriesOfFile(const QString &path, QString *error) const
{
    QList<FileEntry> entries = readTemplateFile(path, error);
    for (FileEntry &entry : entries)
        entry.identical = m_templates.contains(entry.title)
                          && m_templates.value(entry.title).toList() == entry.configuration;
    return entries;
}

// Adds the chosen templates without replacing any, and answers the titles they were stored under,
// which can differ from those in chosen. Templates identical to the stored one of their title are
// left out.
QStringList TemplateStore::importTemplates(const QString &path, const QStringList &chosen,
                                           QString *error)
{
    // Looked up in sets and the map itself, so that a file of many templates imports in
    // time proportional to its size.
    const QSet<QString> wanted(chosen.cbegin(), chosen.cend());
    QStringList stored;
    for (const FileEntry &entry : entriesOfFile(path, error)) {
        if (!wanted.contains(entry.title) || entry.identical)
            continue;
        QString title = entry.title;
        // The number is added to the title from the file, not to the last try, so "Plan" becomes
        // "Plan (1)", then "Plan (2)", not "Plan (1) (1)".
        for (unsigned n = 1; m_templates.contains(title); ++n)
            title = QCoreApplication::translate("Print", "%1 (%2)").arg(entry.title).arg(n);
        m_templates.insert(title, entry.configuration);
        stored.append(title);
    }
    if (!stored.isEmpty())
        store();
    return stored;
}

// Writes the whole map, not one entry. A method that changes m_templates has to call this
// afterwards, or the change lasts only as long as the object.
void TemplateStore::store()
{
    m_defaults.setObject(m_templates, kUserTemplates);
}

} // namespace PrintConfig
