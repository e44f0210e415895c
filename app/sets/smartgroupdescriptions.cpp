/*
 * Turns the rule dictionaries of a smart group into readable, localized sentences.
 * descriptionForCriterias() walks the rules and asks descriptionForCriteria() for one sentence per
 * rule; that method switches on the BaseCriteria number and hands the longer cases to the helpers
 * in the anonymous namespace. A case that yields no text ends in a generic sentence of field,
 * operator and quoted value. Apart from constant tables nothing is kept between calls. The
 * criteria numbers must stay in step with those that SmartGroupRule compiles, or a group would be
 * described differently from how it matches.
 */
#include "sets/smartgroupcontroller.h"

#include "library/engineaccess.h"
#include "additions/dateadditions.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/fontlanguagecontroller.h"
#include "sets/classificationcontroller.h"
#include "sets/setserialcontroller.h"

namespace {

QString tr(const char *english)
{
    return localizedString(english);
}

// Upper case serves text that opens a line, lower case text inside a joined sentence. Each
// spelling is translated as a string of its own.
QString pick(bool upperCase, const char *upper, const char *lower)
{
    return tr(upperCase ? upper : lower);
}

// The table is one-based: format 1 reads names[0] and format 12 reads names[11]. Nothing is
// checked here, so the caller must have limited format to 1 to 12; for 0 the unsigned subtraction
// would wrap to a huge index.
QString formatName(quint64 format)
{
    static const char *const names[] = {
        "Format is TrueType (Mac)", "Format is Mac PostScript (Type 1)",
        "Format is OpenType (PostScript flavored)", "Format is OpenType (TrueType flavored)",
        "Format is TrueType (PC)", "Format is Data-Fork Suitcase (TrueType)",
        "Format is Apple Advanced Typography (TrueType)", "Format is TrueType Collection",
        "Format is Windows PostScript (Type 1)", "Format is WOFF (Web Open Font Format)",
        "Format is EOT (Embedded OpenType)", "Format is SVG (Scalable Vector Graphics)"};
    return tr(names[format - 1]);
}

// sub holds the operator: 0 equal, 1 not equal, 2 greater, 3 less, the same codes that
// SmartGroupRule::_cComperatorCompare() uses. Another code gives an empty string, which makes the
// caller fall back to its generic sentence.
QString ratingText(quint64 n, int sub, bool upperCase)
{
    if (n == 0) {
        if (sub == 0)
            return pick(upperCase, "Not Rated", "not Rated");
        // "Not 0" and "greater than 0" are worded alike, as having some rating.
        if (sub == 1 || sub == 2)
            return pick(upperCase, "Any Rating", "any Rating");
        if (sub == 3)
            return pick(upperCase, "Rating is less than %d Stars", "Rating is less than %d stars")
                .replace(QLatin1String("%d"), QString::number(n));
        return QString();
    }
    // One star needs the singular. These texts exist in one spelling only, so upperCase has no
    // effect here.
    if (n == 1) {
        static const char *const texts[] = {"Rating is 1 Star", "Rating is not 1 Star",
                                            "Rating is greater than 1 Star",
                                            "Rating is less than 1 Star"};
        return sub >= 0 && sub <= 3 ? tr(texts[sub]) : QString();
    }
    static const char *const upper[] = {"Rating is %d Stars", "Rating is not %d Stars",
                                        "Rating is greater than %d Stars",
                                        "Rating is less than %d Stars"};
    static const char *const lower[] = {"Rating is %d stars", "Rating is not %d stars",
                                        "Rating is greater than %d stars",
                                        "Rating is less than %d stars"};
    if (sub < 0 || sub > 3)
        return QString();
    return tr(upperCase ? upper[sub] : lower[sub]).replace(QLatin1String("%d"), QString::number(n));
}

// Codes 0 to 3 compare with a given date, 4 to 9 name a period relative to today. The order of the
// tables must follow the cases of SmartGroupRule::dateRangeFor(). Base 800 has a single spelling,
// so upperCase matters only for 701.
QString dateText(int base, int sub, bool upperCase, quint64 value)
{
    static const char *const upper701[] = {
        "Last Activated on %@", "Last Activated not on %@", "Last Activated after %@",
        "Last Activated before %@", "Last Activated Today", "Last Activated Yesterday",
        "Last Activated this Week", "Last Activated this Month", "Last Activated last Week",
        "Last Activated last Month"};
    static const char *const lower701[] = {
        "last Activated on %@", "last Activated not on %@", "last Activated after %@",
        "last Activated before %@", "last Activated Today", "last Activated Yesterday",
        "last Activated this Week", "last activated this Month", "last Activated last Week",
        "last Activated last Month"};
    static const char *const texts800[] = {
        "Imported on %@", "Imported not on %@", "Imported after %@", "Imported before %@",
        "Imported Today", "Imported Yesterday", "Imported this Week", "Imported this Month",
        "Imported last Week", "Imported last Month"};
    if (sub < 0 || sub > 9)
        return QString();
    QString text = tr(base == 800 ? texts800[sub] : (upperCase ? upper701[sub] : lower701[sub]));
    // Only the first four texts contain %@. For the relative periods value is ignored.
    if (sub <= 3)
        text.replace(QLatin1String("%@"),
                     descriptionWithShortDateNoTimeForTimeIntervalSinceReferenceDate(value));
    return text;
}

QString classificationText(int base, int sub, const QString &value)
{
    const QSet<int> ids = numbersWithoutZeroSeparatedBySpace(value);
    static const char *const empty[] = {"Usage is empty", "Theme is empty", "Category is empty"};
    static const char *const contains[] = {"Usage contains %@", "Theme contains %@",
                                           "Category contains %@"};
    static const char *const lacks[] = {"Usage does not contain %@", "Theme does not contain %@",
                                        "Category does not contain %@"};
    static const char *const only[] = {"Usage contains only %@", "Theme contains only %@",
                                       "Category contains only %@"};
    // Bases 1000, 1001 and 1002 become table rows 0, 1 and 2. The controller is asked with k + 1,
    // so base 1001 gives k = 1, the Theme texts and number 2.
    const int k = base - 1000;
    // Without a usable number, equality reads as "is empty", matching the rule's comparison with
    // an empty set. Other operators have no wording for this and read "Undefined".
    if (ids.isEmpty())
        return sub == 0 ? tr(empty[k]) : tr("Undefined");
    const QString names = ClassificationController::sharedController()
                              .namesForNumbers(k + 1, ids)
                              .join(QStringLiteral(", "));
    // Anything other than 6 and 7 reads "contains only". For code 0 this fits the exact set
    // comparison in isClassifiedWithBaseCriteria().
    const char *format = sub == 6 ? contains[k] : sub == 7 ? lacks[k] : only[k];
    return tr(format).replace(QLatin1String("%@"), names);
}

// Expects comma-separated type=selector pairs. "1=2, 3=12" gives "OpenType features: Common
// Ligatures, Small Capitals" in the English wording; pairs without a known name are dropped from
// the list.
QString featuresText(const QString &value)
{
    QStringList names;
    for (const QString &piece : value.split(QLatin1Char(','))) {
        const QStringList parts = piece.split(QLatin1Char('='));
        // Skips a piece without exactly one equals sign, such as the single empty piece that
        // splitting an empty value gives.
        if (parts.size() != 2)
            continue;
        const QString name = SmartGroupController::featureNameForPair(parts.at(0).trimmed().toInt(),
                                                                      parts.at(1).trimmed().toInt());
        if (!name.isEmpty())
            names.append(name);
    }
    return tr("OpenType features: %@").replace(QLatin1String("%@"), names.join(QStringLiteral(", ")));
}

} // namespace

// Looks the pair up under a text key, so type 3 and selector 12 are searched as "3=12". The result
// is the English name, not passed through tr().
QString SmartGroupController::featureNameForPair(int type, int selector)
{
    static const QHash<QString, const char *> names = {
        {QStringLiteral("1=2"), "Common Ligatures"},
        {QStringLiteral("1=4"), "Rare Ligatures"},
        {QStringLiteral("1=18"), "Contextual Ligatures"},
        {QStringLiteral("1=20"), "Historical Forms & Ligatures"},
        {QStringLiteral("3=8"), "Small Capitals From Capitals"},
        {QStringLiteral("3=12"), "Small Capitals"},
        {QStringLiteral("6=0"), "Number Spacing: Monospaced Numbers"},
        {QStringLiteral("6=1"), "Number Spacing: Proportional Numbers"},
        {QStringLiteral("10=1"), "Vertical Position: Superiors/Superscripts"},
        {QStringLiteral("10=2"), "Vertical Position: Inferiors/Subscripts"},
        {QStringLiteral("10=3"), "Vertical Position: Ordinals"},
        {QStringLiteral("10=4"), "Vertical Position: Scientific Inferiors"},
        {QStringLiteral("11=2"), "Contextual Fractional Forms"},
        {QStringLiteral("14=4"), "Typographic Extra: Slashed Zero"},
        {QStringLiteral("21=0"), "Number Case: Old-Style Figures"},
        {QStringLiteral("21=1"), "Number Case: Lining Figures"},
        {QStringLiteral("33=0"), "Case-Sensitive Layout: Capital Forms"},
        {QStringLiteral("33=2"), "Case-Sensitive Layout: Capital Spacing"},
        {QStringLiteral("36=0"), "Contextual Alternates"},
        {QStringLiteral("36=2"), "Swash Alternates"},
        {QStringLiteral("36=4"), "Contextual Swash Alternates"},
        {QStringLiteral("37=1"), "Lower Case: Small Capitals"},
        {QStringLiteral("38=1"), "Upper Case: Small Capitals"},
    };
    // value() returns a null pointer for an absent key. It becomes an empty string, which
    // featuresText() uses to leave the pair out.
    const char *name = names.value(QStringLiteral("%1=%2").arg(type).arg(selector));
    return name ? QString::fromLatin1(name) : QString();
}

// Serves the generic sentence, so it mainly covers the text fields. Numbers without an entry, 2
// among them, give the literal "(null)", which is not translated.
QString SmartGroupController::_stringForBaseCriteriaType(int type, bool upperCase)
{
    static const QHash<int, std::pair<const char *, const char *>> names = {
        {0, {"Name", "name"}}, {1, {"PostScript Name", "PostScript name"}},
        {3, {"Path", "path"}}, {4, {"Family", "family"}}, {5, {"Style", "style"}},
        {6, {"Copyright", "copyright"}}, {7, {"Version", "version"}},
        {8, {"Trademark", "trademark"}}, {9, {"Manufacturer", "manufacturer"}},
        {10, {"Comment", "comment"}}, {11, {"Designer", "designer"}},
        {12, {"Description", "description"}}, {600, {"Label", "label"}},
        {700, {"Activation Count", "activation count"}},
        {701, {"Last Activated", "last activated"}}, {800, {"Import Date", "import date"}}};
    const auto it = names.constFind(type);
    if (it == names.cend())
        return QStringLiteral("(null)");
    return tr(upperCase ? it->first : it->second);
}

// The codes come in pairs, an even one and its negation right after it. SmartGroupRule::compile()
// relies on the same parity, so the order of this table must not change.
QString SmartGroupController::_stringForSubCriteriaType(int type)
{
    static const char *const names[] = {"is equal to", "is not equal to", "ends with",
                                        "does not end with", "begins with", "does not begin with",
                                        "contains", "does not contain"};
    return type >= 0 && type <= 7 ? tr(names[type]) : QStringLiteral("NULL");
}

// Each case fills text or leaves it empty, and an empty text means that the generic sentence is
// used. A key missing from the dictionary reads as 0, so a dictionary without BaseCriteria is
// described as a Name rule.
QString SmartGroupController::descriptionForCriteria(const SmartGroupRuleDict &criteria,
                                                     bool upperCase) const
{
    const int base = criteria.value(QStringLiteral("BaseCriteria")).toInt();
    const int sub = criteria.value(QStringLiteral("SubCriteria")).toInt();
    const QVariant rawValue = criteria.value(QStringLiteral("Value"));
    const QString value = rawValue.typeId() == QMetaType::QString ? rawValue.toString()
                                                                  : rawValue.toString();
    // Text that is no unsigned number gives 0 here, and the yes/no cases below then use their
    // negative wording.
    const quint64 n = value.trimmed().toULongLong();
    const bool on = n != 0;
    QString text;
    switch (base) {
    case 100: text = on ? pick(upperCase, "Is Activated", "is Activated")
                        : pick(upperCase, "Is not Activated", "is not Activated"); break;
    case 101: text = on ? pick(upperCase, "Is in Conflict", "is in Conflict")
                        : pick(upperCase, "Is not Conflict", "is not Conflict"); break;
    case 102: text = on ? pick(upperCase, "Is in System Folder", "is in System Folder")
                        : pick(upperCase, "Is not in System Folder", "is not in System Folder"); break;
    case 105: text = on ? pick(upperCase, "Is System Font", "is System Font")
                        : pick(upperCase, "Is not System Font", "is not System Font"); break;
    case 1400: text = on ? pick(upperCase, "Is Downloaded", "is Downloaded")
                         : pick(upperCase, "Is not Downloaded", "is not Downloaded"); break;
    case 1300: {
        static const char *const upper[] = {"Non-Nimbrel", "Nimbrel", "Available Nimbrel", "Expired Nimbrel"};
        static const char *const lower[] = {"non-Nimbrel", "Nimbrel", "available Nimbrel", "expired Nimbrel"};
        // Guards the four-entry tables. A larger n leaves text empty and ends in the generic
        // sentence.
        if (n <= 3)
            text = tr(upperCase ? upper[n] : lower[n]);
        break;
    }
    case 200:
        if (n >= 1 && n <= 12) {
            text = formatName(n);
            // "Format is " has 10 characters, so for English text mid(10) keeps "TrueType (Mac)"
            // of format 1 and the lower-case sentence is built around it. The temporary UTF-8
            // buffer lives until tr() has returned.
            if (!upperCase)
                text = tr(QStringLiteral("format is %1").arg(text.mid(10)).toUtf8().constData());
        } else {
            text = pick(upperCase, "Format is unknown", "format is unknown");
        }
        break;
    case 300:
        text = pick(upperCase, "Vendor is %@", "vendor is %@")
                   .replace(QLatin1String("%@"), fontController()._vendorNameForID(quint32(n)));
        break;
    case 400:
        text = ratingText(n, sub, upperCase);
        break;
    case 500:
    case 501: {
        // A serial may be stored as a signed or an unsigned 64-bit number. "-1" parses as signed
        // and converts to 18446744073709551615; a text above the signed maximum fails that parse
        // and uses the unsigned n. compile() resolves serials the same way, so both find the same
        // set.
        bool ok = false;
        const qint64 signedSerial = value.trimmed().toLongLong(&ok);
        const auto item = SetSerialController::sharedController().fontSetForSerialID(
            ok ? quint64(signedSerial) : n);
        // The serial may belong to no set, for instance a deleted one, so the title needs a
        // substitute.
        const QString title = item ? item->title() : tr("(Error - Not Found)");
        text = (base == 500 ? tr("Contained in \"%@\"")
                            : pick(upperCase, "Not Contained in \"%@\"", "not Contained in \"%@\""))
                   .replace(QLatin1String("%@"), title);
        break;
    }
    case 600:
        // Label 0 means no label; each operator other than equality then reads "Any Label". For a
        // real label the text has two %@ placeholders. The first replacement searches for %@
        // followed by a space and a quote, which fits only the operator's place. That leaves the
        // second %@ for the colour name, giving Label is "...".
        if (n == 0)
            text = sub == 0 ? pick(upperCase, "No Label", "no Label") : pick(upperCase, "Any Label", "any Label");
        else
            text = tr("Label %@ \"%@\"")
                       .replace(QLatin1String("%@ \""),
                                (sub == 0 ? tr("is") : tr("is not")) + QStringLiteral(" \""))
                       .replace(QLatin1String("%@"), colorNameForLabelColorID(int(n)));
        break;
    case 700: {
        static const char *const texts[] = {
            "Number of Activations is %d", "Number of Activations is not %d",
            "Number of Activations is greater than %d", "Number of Activations is less than %d"};
        // An operator outside the table leaves text empty for the generic sentence.
        if (sub >= 0 && sub <= 3)
            text = tr(texts[sub]).replace(QLatin1String("%d"), QString::number(n));
        break;
    }
    case 701:
    case 800:
        text = dateText(base, sub, upperCase, n);
        break;
    case 702:
        text = tr("Last %d Activated Fonts").replace(QLatin1String("%d"), QString::number(n));
        break;
    case 801:
        text = tr("Last %d Imported Fonts").replace(QLatin1String("%d"), QString::number(n));
        break;
    case 900: {
        static const char *const texts[] = {"Embedding Rights are Undefined",
                                            "Preview & Print Embedding is Allowed",
                                            "Preview & Print Embedding is not Allowed"};
        // Only 0 to 2 have a text. A value of 5 with SubCriteria 0 ends as (null) is equal to "5",
        // since base 900 has no field name.
        if (n <= 2)
            text = tr(texts[n]);
        break;
    }
    case 1000:
    case 1001:
    case 1002:
        text = classificationText(base, sub, value);
        break;
    case 1100: {
        QStringList names;
        for (int id : numbersWithoutZeroSeparatedBySpace(value)) {
            const QString name = FontLanguageController::sharedController().nameForLanguageId(id);
            if (!name.isEmpty())
                names.append(name);
        }
        // The ids come from a QSet, whose order is unspecified and can differ between runs.
        // Sorting keeps the sentence stable.
        names.sort(Qt::CaseInsensitive);
        text = tr("Language supports %@").replace(QLatin1String("%@"), names.join(QStringLiteral(", ")));
        break;
    }
    case 1200:
        text = featuresText(value);
        break;
    default:
        break;
    }
    // Reached by the text fields and by cases without wording. Base 0, SubCriteria 6 and value
    // Bold give Name contains "Bold" in upper case. Passing the three strings in one arg() call
    // keeps a "%1" typed into the value from being replaced.
    if (text.isEmpty())
        text = QStringLiteral("%1 %2 \"%3\"")
                   .arg(_stringForBaseCriteriaType(base, upperCase), _stringForSubCriteriaType(sub), value);
    return text;
}

// Multi-line output puts a bullet before each rule; single-line output joins the rules into one
// sentence. An empty list returns early, which also makes lines[0] below valid.
QString SmartGroupController::descriptionForCriterias(const SmartGroupRuleDicts &criterias,
                                                      bool mustMatchAllRules,
                                                      bool allowMultiLines) const
{
    if (criterias.isEmpty())
        return QStringLiteral(""); // the caller's beep is the view's business
    QStringList lines;
    // allowMultiLines doubles as the upperCase argument: each bulleted line starts with a capital,
    // while rules inside a running sentence stay in lower case.
    for (const QVariantMap &criteria : criterias)
        lines.append(descriptionForCriteria(criteria, allowMultiLines));
    // Only the start of the whole sentence is capitalized, as in: Is Activated and name contains
    // "Bold".
    if (!allowMultiLines) {
        lines[0] = uppercaseFirstCharacter(lines[0]);
        return lines.join(mustMatchAllRules ? tr(" and ") : tr(" or "));
    }
    const QString bullet(QChar(0x2022));
    // %C marks where the bullet goes in the translated joiner. The joiner only stands between
    // lines, so the first bullet is added separately below.
    const QString joiner = (mustMatchAllRules ? tr(" and\n%C ") : tr(" or\n%C "))
                               .replace(QLatin1String("%C"), bullet);
    return bullet + QLatin1Char(' ') + lines.join(joiner);
}
