/*
 * Turns the page engine's JSON report into the values the restyling controls show. A report
 * without elements ends early with only the summary set; otherwise the class name, the reset flags
 * and the element summary are read first, then the five properties. A property counts as known
 * only when the report holds exactly one value for it, and otherwise its field keeps the default
 * that stands for a mixed selection. The text methods later turn the stored numbers back into what
 * a field displays.
 */
#include "webpreview/webpreviewselection.h"

#include "additions/coloradditions.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/font.h"

#include <QJsonArray>
#include <QMap>

#include <algorithm>

namespace {

// Indexed by Property, so the keys must stay in the order of that enum.
const char *const kPropertyKeys[WebPreviewSelection::PropertyCount] = {
    "font", "size", "color", "bgColor", "lineHeight"};

// The one value of a property, when the elements agree.
std::optional<QString> singleValue(const QJsonObject &property)
{
    const QJsonArray values = property.value(QLatin1String("values")).toArray();
    // An absent property reads as an empty array and so gives no value, just like one with
    // several.
    if (values.size() != 1)
        return std::nullopt;
    // Going through QVariant lets a JSON number 16 and a string "16" both come out as "16".
    return values.first().toVariant().toString();
}

} // namespace

WebPreviewSelection WebPreviewSelection::fromReport(const QJsonObject &report,
                                                    const std::function<FontPtr(int)> &fontForId)
{
    WebPreviewSelection selection;
    const QJsonArray elements = report.value(QLatin1String("elements")).toArray();
    selection.isValid = !elements.isEmpty();
    if (!selection.isValid) {
        selection.summary = localizedString("Nothing selected");
        return selection;
    }
    selection.className = report.value(QLatin1String("className")).toString();
    QJsonObject properties[PropertyCount];
    for (int i = 0; i < PropertyCount; ++i) {
        properties[i] = report.value(QLatin1String(kPropertyKeys[i])).toObject();
        selection.canReset[i] = properties[i].value(QLatin1String("changed")).toBool();
    }

    QStringList names;
    for (const QJsonValue &element : elements) {
        const QJsonObject object = element.toObject();
        const QString tag = object.value(QLatin1String("tag")).toString();
        const QString cls = object.value(QLatin1String("cls")).toString();
        // The two-argument arg() fills both places in one pass, so a "%2" inside a tag would stay
        // as it is.
        names.append(cls.isEmpty() ? tag : QStringLiteral("%1 (%2)").arg(tag, cls));
    }
    selection.summary = summaryOfElements(names);

    if (const auto font = singleValue(properties[Font])) {
        selection.fontText = localizedString("Original font");
        // A value without a leading number gives 0 and keeps "Original font". An id that fontForId
        // does not know keeps that text too, though fontId stays set.
        selection.fontId = leadingNumber(*font);
        if (selection.fontId != 0 && fontForId) {
            selection.font = fontForId(selection.fontId);
            if (selection.font)
                selection.fontText = selection.font->psName();
        }
    } else {
        selection.fontText = localizedString("Different fonts");
    }
    if (const auto size = singleValue(properties[Size]))
        selection.size = leadingNumber(*size);
    // "normal" has no number and needs its own mark, as leadingNumber would turn it into 0, the
    // value for a mixed selection.
    if (const auto lineHeight = singleValue(properties[LineHeight]))
        selection.lineHeight = lineHeight->compare(QLatin1String("normal"), Qt::CaseInsensitive) == 0
                                   ? -1
                                   : leadingNumber(*lineHeight);
    if (const auto color = singleValue(properties[TextColor]))
        selection.textColor = colorWithJavascriptColor(*color);
    if (const auto color = singleValue(properties[BackgroundColor]))
        selection.backgroundColor = colorWithJavascriptColor(*color);
    return selection;
}

QString WebPreviewSelection::summaryOfElements(const QStringList &names)
{
    QMap<QString, int> counts;
    for (const QString &name : names)
        ++counts[name];
    QStringList sorted = counts.keys();
    // The map's keys come in plain string order, which puts "h10" before "h2"; this sort puts "h2"
    // first.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return compareNumerically(a, b) < 0; });
    QStringList parts;
    for (const QString &name : sorted)
        parts.append(QStringLiteral("%1 %2").arg(counts.value(name)).arg(name));
    return parts.join(QLatin1String(", "));
}

int WebPreviewSelection::leadingNumber(const QString &text)
{
    qsizetype end = 0;
    // A minus sign counts only as the first character: "-5px" gives -5, while "5-3" stops at 5. A
    // lone "-", an empty text or a number too large for int gives 0.
    while (end < text.size() && (text.at(end).isDigit() || (end == 0 && text.at(end) == u'-')))
        ++end;
    return text.left(end).toInt();
}

QString WebPreviewSelection::sizeText() const
{
    return size > 0 ? QStringLiteral("%1 px").arg(size) : QString();
}

QString WebPreviewSelection::lineHeightText() const
{
    if (lineHeight == -1)
        return QStringLiteral("normal");
    return lineHeight > 0 ? QStringLiteral("%1 %").arg(lineHeight) : QString();
}
