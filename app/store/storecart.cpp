/*
 * Turns the store's maps and item trees into cart lines, sums, request fields and display text,
 * keeping no state between calls. linesOf() flattens the cart tree and parses each price; totals()
 * and licenceTree() then work on those lines. Amounts stay whole cents throughout, and the VAT
 * factor enters as an integer from vatFactorMillionths(), so the one rounding of a total happens
 * in mulDivRounded().
 */
#include "store/storecart.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>

namespace StoreCart {

namespace {

// A missing key and an empty value both come back as an empty string, so callers test only for
// emptiness.
QString text(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key)).toString();
}

// a * b / d, rounded half away from zero, for the sizes money and factors reach.
qint64 mulDivRounded(qint64 a, qint64 b, qint64 d)
{
    // The product can exceed 64 bits before the division brings it back. Division truncates toward
    // zero, so half is added or subtracted by sign: 1050 * 1190000 / 1000000 is 1249.5 and becomes
    // 1250, while -1050 becomes -1250.
    const __int128 product = __int128(a) * b;
    const __int128 half = d / 2;
    const __int128 q = product >= 0 ? (product + half) / d : (product - half) / d;
    return qint64(q);
}

// Accepts ASCII digits only, and also an empty text; callers that need content check the length
// themselves.
bool allDigits(const QString &text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

std::optional<Cents> parsePrice(const QString &input)
{
    QString s = input.trimmed();
    bool negative = false;
    if (s.startsWith(u'-')) {
        negative = true;
        s.remove(0, 1);
    }
    // Only the first separator splits the text. A second one stays in the fraction and fails the
    // digit check, so "1.234,50" is refused.
    const qsizetype point = s.indexOf(QRegularExpression(QStringLiteral("[.,]")));
    const QString whole = point < 0 ? s : s.left(point);
    const QString fraction = point < 0 ? QString() : s.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // Eighteen digits would overflow the cents; no store price comes near.
    if (!allDigits(whole) || !allDigits(fraction) || whole.size() > 15 || fraction.size() > 18)
        return std::nullopt;
    Cents cents = whole.isEmpty() ? 0 : whole.toLongLong() * 100;
    // Padding makes ".5" count as 50 cents and "5." as no cents.
    const QString two = (fraction + QStringLiteral("00")).left(2);
    cents += two.toLongLong();
    // The third decimal alone decides the rounding, and the cent may carry: "0.995" gives 99 + 1 =
    // 100. The sign comes last, so "-1.005" gives -101.
    if (fraction.size() > 2 && fraction.at(2) >= u'5')
        cents += 1;
    return negative ? -cents : cents;
}

QString formatAmount(Cents amount, const QString &currency)
{
    // The sign is written separately because -5 / 100 is 0 and would lose it; -5 cents reads
    // "-0.05".
    const Cents magnitude = amount < 0 ? -amount : amount;
    QString number = QStringLiteral("%1%2.%3")
                         .arg(amount < 0 ? QStringLiteral("-") : QString())
                         .arg(magnitude / 100)
                         .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return currency.isEmpty() ? number : number + u' ' + currency;
}

qint64 vatFactorMillionths(double factor)
{
    // Written as a negation so that NaN is caught too; an unusable factor becomes one, which means
    // no VAT.
    if (!(factor >= 0) || factor > 1000)
        return 1000000;
    return qRound64(factor * 1000000.0);
}

QList<Line> linesOf(const StoreItem &root)
{
    QList<Line> lines;
    for (const auto &family : root.families())
        for (const auto &weight : family->weights()) {
            const QVariantMap &infos = weight->infos();
            Line line;
            line.materialNumber = text(infos, "materialnr");
            line.name = text(infos, "name");
            line.format = text(infos, "format");
            line.licenseId = text(infos, "license");
            line.licenseCount = text(infos, "licensecount");
            line.priceText = text(infos, "price");
            line.price = parsePrice(line.priceText);
            lines.append(line);
        }
    return lines;
}

// Rounds once on the sum, not per line: two lines of 1050 at 1190000 give 2499, where rounding
// each would give 2500. Deriving VAT by subtraction keeps net + vat equal to total. After an
// unreadable price the sums cover only the other lines, so check valid before using them.
Totals totals(const QList<Line> &lines, qint64 vatMillionths)
{
    Totals out;
    for (const Line &line : lines) {
        if (!line.price) {
            out.valid = false;
            continue;
        }
        out.net += *line.price;
    }
    out.total = mulDivRounded(out.net, vatMillionths, 1000000);
    out.vat = out.total - out.net;
    return out;
}

// If a target has several pointers set, family wins over weight and weight over pack member; a
// target with none adds nothing.
QStringList materialNumbers(const QList<Target> &targets)
{
    QStringList numbers;
    const auto add = [&numbers](const QVariantMap &infos) {
        const QString number = text(infos, "materialnr");
        if (!number.isEmpty() && !numbers.contains(number))
            numbers.append(number);
    };
    for (const Target &target : targets) {
        if (target.family) {
            for (const auto &weight : target.family->weights())
                add(weight->infos());
        } else if (target.weight) {
            add(target.weight->infos());
        } else if (target.packMember && target.packMember->parent()) {
            add(target.packMember->parent()->infos());
        }
    }
    return numbers;
}

// Failures are collected as CardField bits, so one call reports every bad field. Names are trimmed
// before measuring, but the number and code are not: a space in them fails the digit check.
int cardFailures(const CardData &card, const QDateTime &now)
{
    int failures = 0;
    if (card.firstName.trimmed().size() < 2)
        failures |= FirstNameField;
    if (card.lastName.trimmed().size() < 2)
        failures |= LastNameField;
    if (card.number.size() < 8 || card.number.size() > 16 || !allDigits(card.number))
        failures |= NumberField;
    if (card.securityCode.size() < 3 || card.securityCode.size() > 4 || !allDigits(card.securityCode))
        failures |= CodeField;
    // An invalid month or year stops the condition below before the date arithmetic. December
    // rolls over: 12/2015 is compared with midnight of 1 January 2016.
    const QDate first(card.year, card.month, 1);
    // Valid through the last moment of its month: the first moment of the next month must
    // not have come yet.
    if (card.month < 1 || card.month > 12 || !first.isValid()
        || QDateTime(first.addMonths(1), QTime(0, 0)) < now)
        failures |= ExpiryField;
    return failures;
}

QString digitsOnly(const QString &text, int length)
{
    QString out;
    // Keeps the first digits and drops the rest: "12 34-56" with length 4 gives "1234".
    for (QChar c : text)
        if (c >= u'0' && c <= u'9' && out.size() < length)
            out += c;
    return out;
}

QString maskedNumber(const QString &number)
{
    QString out = number;
    // Texts of four characters or fewer stay unmasked; "12345678" becomes "••••5678".
    for (qsizetype i = 0; i + 4 < out.size(); ++i)
        out[i] = u'•';
    return out;
}

QString maskedCode(const QString &code)
{
    return QString(code.size(), u'•');
}

QString expiryField(int month, int year)
{
    return QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year % 2000, 2, 10, QLatin1Char('0'));
}

// Company, second street and state appear only when filled, so they leave no blank line or stray
// comma. A nation code absent from countries leaves the country empty.
QString billingAddress(const QVariantMap &userInfo, const QVariantMap &countries)
{
    const QVariantMap address = userInfo.value(QStringLiteral("adresse")).toMap();
    QString out;
    if (!text(userInfo, "company").isEmpty())
        out += text(userInfo, "company") + u'\n';
    out += text(userInfo, "vorname") + u' ' + text(userInfo, "name") + u'\n';
    out += text(address, "strasse1") + u'\n';
    if (!text(address, "strasse2").isEmpty())
        out += text(address, "strasse2") + u'\n';
    out += text(address, "zip") + u' ' + text(address, "ort");
    out += text(address, "state").isEmpty() ? QStringLiteral("\n") : QStringLiteral(", %1\n").arg(text(address, "state"));
    out += countries.value(text(address, "nationcode")).toString();
    return out;
}

QString licenceText(const QVariant &content)
{
    if (content.typeId() != QMetaType::QByteArray)
        return content.toString();
    const QByteArray data = content.toByteArray();
    // UTF-16 takes two bytes per unit, so an odd length cannot be whole text and gives an empty
    // result.
    if (data.isEmpty() || data.size() % 2)
        return QString();
    QStringDecoder decoder = (data.startsWith("\xff\xfe") || data.startsWith("\xfe\xff"))
                                 ? QStringDecoder(QStringDecoder::Utf16)
                                 : QStringDecoder(QStringDecoder::Utf16BE);
    // Decoding runs when the result is converted to QString, so hasError() tells something only
    // after this line.
    QString out = decoder.decode(data);
    return decoder.hasError() ? QString() : out;
}

LicenseItem::Ptr licenceTree(const QVariantList &licences, const QList<Line> &lines)
{
    auto root = std::make_shared<LicenseItem>();
    root->initItems();
    // Shared by all licences, so a material number is placed once in the whole tree. A licence
    // without matching weights still gets its item, while a weight whose licence has no record
    // does not appear.
    QStringList placed;
    for (const QVariant &record : licences) {
        const QVariantMap licence = record.toMap();
        auto item = std::make_shared<LicenseItem>(text(licence, "name"),
                                                  licenceText(licence.value(QStringLiteral("content"))), 1);
        const QString id = text(licence, "id");
        for (const Line &line : lines)
            // Each weight under the first licence that names it.
            if (!id.isEmpty() && line.licenseId == id && !placed.contains(line.materialNumber)) {
                placed.append(line.materialNumber);
                item->addItem(std::make_shared<LicenseItem>(line.name, QVariant(), 2));
            }
        root->addItem(item);
    }
    return root;
}

} // namespace StoreCart
