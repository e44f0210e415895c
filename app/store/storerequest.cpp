#include "store/storerequest.h"
#include "store/storereplyreader.h"

#include "additions/configuration.h"
#include "additions/corecontroller.h"
#include "additions/localization.h"
#include "additions/userdefaults.h"

#include <QUrl>

#include <cmath>

namespace StoreRequest {

const QList<Shape> &shapes()
{
    using K = Kind;
    const QStringList none;
    static const QList<Shape> table = {
        {K::StatusProbe, 0, none, none},
        {K::RegisterAccount, 1,
         {"FIRSTNAME", "SURNAME", "COMPANY", "STREET", "STREET2", "CITY", "ZIP", "STATE", "COUNTRY",
          "PHONE", "HANDY", "FAX", "ustid", "EMAIL", "PASSWD1", "PASSWD2"},
         none, true, true},
        {K::SignIn, 2, {"username", "password"}, none, false, true},
        {K::OrderList, 4, {"method"}, none},
        {K::NewPassword, 5, {"email"}, none},
        {K::CustomerData, 6, none, none, false, true},
        {K::CountryList, 7, none, none, false, true},
        {K::CartContents, 10, none, none, false, true},
        {K::AddToCart, 11, {"materialnr"}, none, false, true},
        {K::RemoveFromCart, 12, {"materialnr"}, none, false, true},
        {K::TermsOfBusiness, 13, none, none, false, true},
        {K::RedeemVoucher, 14, {"code"}, none, false, true},
        {K::RepeatPayment, 15, {"orderid", "renr"}, none},
        // The service spells this field so.
        {K::LicenceText, 16, {"licenseid", "orderid", "materialr"}, none},
        {K::ChangeLicenceCount, 17, {"materialnr"}, {"licensecount"}, false, true},
        {K::Favourites, 20, none, none},
        {K::AddToFavourites, 21, {"materialnr"}, none},
        {K::RemoveFromFavourites, 22, {"materialnr"}, none},
        {K::Search, 100, {"search", "name", "keywords", "description", "designer", "family"}, none},
        {K::SearchMaterial, 100, {"materialnr", "search"}, none},
        {K::LibraryContents, 201, {"libraryid"}, none},
        {K::FamiliesContents, 202, {"familyid"}, none},
        {K::FamilyContents, 203, {"familyid"}, none},
        {K::CharacterMapIndex, 210, {"materialnr"}, none},
        {K::WeightInformation, 211, {"weightid"}, none},
        {K::BrowserRoot, 312, none, none},
        {K::BrowserChildren, -1, {"params"}, none},
        {K::PostScriptLookup, 400, {"name"}, none},
        {K::CreateOrder, 500, none, none, true, true},
        {K::PayByCard, 501,
         {"orderid", "renr", "cc_owner_firstname", "cc_owner_lastname", "cc_date_to",
          "cc_securitycode", "cc_type", "cc_nr"},
         none, false, true},
        {K::PaymentState, 502, {"orderid", "renr"}, none, false, true},
        {K::DownloadFont, 600, {"orderid", "materialnr"}, none},
        {K::DownloadOrder, 601, {"orderid"}, none},
        {K::FontDownloaded, 610, {"orderid", "materialnr"}, none},
        {K::OrderDownloaded, 611, {"orderid"}, none},
    };
    return table;
}

const Shape &shapeOf(Kind kind)
{
    for (const Shape &shape : shapes())
        if (shape.kind == kind)
            return shape;
    return shapes().first();
}

QByteArray formValue(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

namespace {

// The pieces of the form: (name, encoded value), the name readable.
QList<QPair<QString, QByteArray>> pieces(const Form &form)
{
    const Shape &shape = shapeOf(form.kind);
    QList<QPair<QString, QByteArray>> out;
    const int code = shape.code >= 0 ? shape.code : form.code;
    out.append({QStringLiteral("request"), QByteArray::number(code)});
    qsizetype next = 0;
    for (const QString &field : shape.fields)
        out.append({QStringLiteral("data[%1]").arg(field), formValue(form.values.value(next++))});
    if (shape.fragment) {
        // The configured fragment is a ready form text ("&NAME=value...").
        const QString fragment = Configuration::stringForKey(QStringLiteral("StoreRequestFragment"));
        for (const QString &field : fragment.split(u'&', Qt::SkipEmptyParts)) {
            const qsizetype eq = field.indexOf(u'=');
            out.append({field.left(eq), formValue(eq < 0 ? QString() : field.mid(eq + 1))});
        }
    }
    for (const auto &[name, value] : form.extra)
        out.append({name, formValue(value)});
    // The suffix is already a form text with escaped values.
    const QString suffix = CoreController::sharedController().storeAdditionalURL();
    for (const QString &field : suffix.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = field.indexOf(u'=');
        out.append({field.left(eq), eq < 0 ? QByteArray() : field.mid(eq + 1).toLatin1()});
    }
    for (const QString &field : shape.trailing)
        out.append({QStringLiteral("data[%1]").arg(field), formValue(form.values.value(next++))});
    return out;
}

} // namespace

QByteArray body(const Form &form)
{
    QByteArray out;
    for (const auto &[name, value] : pieces(form)) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + value;
    }
    return out;
}

QString logText(const Form &form)
{
    QString out;
    for (const auto &[name, value] : pieces(form)) {
        if (!out.isEmpty())
            out += u'&';
        out += name + u'=' + QString::fromLatin1(value);
    }
    return out;
}

bool isSecure(Kind kind)
{
    if (shapeOf(kind).secure)
        return true;
    switch (kind) {
    case Kind::DownloadFont:
    case Kind::DownloadOrder:
    case Kind::FontDownloaded:
    case Kind::OrderDownloaded:
        return true;
    default:
        return !CoreController::sharedController().storeSignInKey().isEmpty();
    }
}

bool carriesSecret(const Form &form)
{
    switch (form.kind) {
    case Kind::SignIn:
    case Kind::RegisterAccount:
    case Kind::PayByCard:
        return true;
    default:
        return shapeOf(form.kind).fragment || !CoreController::sharedController().storeSignInKey().isEmpty();
    }
}

} // namespace StoreRequest

namespace StoreReply {

std::optional<QVariantMap> parse(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    // Replies are XML; the binary form, which the store does not send, takes the general path.
    const QVariant root = StoreReplyReader::isBinary(bytes) ? UserDefaults::propertyListFromData(bytes)
                                                            : StoreReplyReader::read(bytes);
    if (root.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return root.toMap();
}

qint64 integer(const QVariant &value, qint64 fallback)
{
    bool ok = false;
    qint64 result = 0;
    switch (value.typeId()) {
    case QMetaType::QString:
        result = value.toString().trimmed().toLongLong(&ok);
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        result = value.toLongLong(&ok);
        break;
    case QMetaType::Double: {
        // A real from a reply may be far beyond a 64-bit count, or not a number at all.
        const double real = value.toDouble();
        ok = std::isfinite(real) && real > -9.2e18 && real < 9.2e18;
        if (ok)
            result = qint64(real);
        break;
    }
    default:
        break;
    }
    return ok ? result : fallback;
}

} // namespace StoreReply

StoreStatus StoreStatus::fromDictionary(const QVariantMap &status)
{
    StoreStatus s;
    s.code = int(StoreReply::integer(status.value(QStringLiteral("code")), -1));
    s.outdated = StoreReply::integer(status.value(QStringLiteral("outdated"))) == 1;
    s.similar = status.value(QStringLiteral("similar")).toBool();
    s.currency = status.value(QStringLiteral("currency")).toString();
    s.imageURL = status.value(QStringLiteral("imageurl")).toString();
    const auto vat = status.constFind(QStringLiteral("vatfactor"));
    if (vat != status.constEnd()) {
        const QString text = vat->toString().trimmed();
        s.showsVAT = !text.isEmpty();
        bool ok = false;
        const double factor = text.toDouble(&ok);
        // A factor that is no sane number ("nan", "inf", negative) adds no VAT of its own.
        if (ok && std::isfinite(factor) && factor >= 0 && factor <= 100) {
            s.vatFactor = factor;
        } else {
            s.showsVAT = false;
            s.vatFactor = text.isEmpty() ? 0.0 : 1.0;
        }
    }
    s.stage = status.value(QStringLiteral("stage")).toString();
    const auto count = [&](const char *key) {
        return quint64(qMax<qint64>(0, StoreReply::integer(status.value(QLatin1String(key)))));
    };
    s.favouritesCount = count("favcount");
    s.cartCount = count("cartcount");
    s.orderCount = count("ordercount");
    return s;
}

QString StoreStatus::countText(quint64 count, bool orders)
{
    const char *word = orders ? (count == 1 ? "Order" : "Orders") : (count == 1 ? "Font" : "Fonts");
    return QStringLiteral("%1 %2").arg(count).arg(localizedString(word));
}
