#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The store's requests: one form body per request, naming a numeric request and its data
// fields, and a property-list reply with a common "status" dictionary.
namespace StoreRequest {

// Every request the application sends; the code is what travels.
enum class Kind {
    StatusProbe,          // 0
    RegisterAccount,      // 1 (update: extra "edit=1")
    SignIn,               // 2
    OrderList,            // 4
    NewPassword,          // 5
    CustomerData,         // 6
    CountryList,          // 7
    CartContents,         // 10
    AddToCart,            // 11
    RemoveFromCart,       // 12
    TermsOfBusiness,      // 13
    RedeemVoucher,        // 14
    RepeatPayment,        // 15
    LicenceText,          // 16
    ChangeLicenceCount,   // 17
    Favourites,           // 20
    AddToFavourites,      // 21
    RemoveFromFavourites, // 22
    Search,               // 100
    SearchMaterial,       // 100, by material number
    LibraryContents,      // 201
    FamiliesContents,     // 202
    FamilyContents,       // 203
    CharacterMapIndex,    // 210
    WeightInformation,    // 211
    BrowserRoot,          // 312
    BrowserChildren,      // the group's own code
    PostScriptLookup,     // 400
    CreateOrder,          // 500
    PayByCard,            // 501
    PaymentState,         // 502
    DownloadFont,         // 600
    DownloadOrder,        // 601
    FontDownloaded,       // 610
    OrderDownloaded,      // 611
};

struct Shape
{
    Kind kind;
    int code;              // -1: given by the caller (browser groups)
    QStringList fields;    // data field names, in order
    QStringList trailing;  // data fields after the common suffix
    bool fragment = false; // the configured fixed fragment follows the data fields
    bool secure = false;   // always to the secure address
};

const QList<Shape> &shapes();
const Shape &shapeOf(Kind kind);

// A value as a form carries it: UTF-8, everything but letters, digits and "-._~"
// percent-escaped, so "&", "=", "+" and "%" inside a value stay part of it.
QByteArray formValue(const QString &value);

// A whole request. `values` hold the data fields in the order of the shape (trailing ones
// after them); `extra` are plain fields put before the suffix ("edit" = "1"); `code`
// replaces the shape's code for browser groups. The suffix is the store's additional
// address part (sign-in key, platform, version, language). Missing values are empty.
struct Form
{
    Kind kind = Kind::StatusProbe;
    QStringList values;
    QList<QPair<QString, QString>> extra;
    int code = -1;
};

// The body as it travels (ASCII; square brackets of field names escaped).
QByteArray body(const Form &form);
// The same text with readable field names, for the request log (values stay escaped, so
// masking sees every field boundary).
QString logText(const Form &form);
// Whether the request goes to the secure address: the shape says so, it carries the
// sign-in key, or it fetches or confirms bought fonts.
bool isSecure(Kind kind);
// Whether the request carries a secret: a password, card data, the configured fragment or the
// sign-in key. Such a request follows no redirect away from where it was sent.
bool carriesSecret(const Form &form);

} // namespace StoreRequest

// The reply's common "status" dictionary, as read from one reply.
struct StoreStatus
{
    int code = -1;            // -1: missing
    bool outdated = false;
    bool similar = false;
    QString currency;
    QString imageURL;
    bool showsVAT = false;     // "vatfactor" is a non-empty text
    double vatFactor = 1.0;    // 1.0 when absent, 0 when empty
    QString stage;
    quint64 favouritesCount = 0;
    quint64 cartCount = 0;
    quint64 orderCount = 0;

    static StoreStatus fromDictionary(const QVariantMap &status);
    // "%@ Font"/"%@ Fonts", "%@ Order"/"%@ Orders".
    static QString countText(quint64 count, bool orders);
};

namespace StoreReply {
// The reply bytes parsed as a property list whose root is a dictionary; nothing for any
// other bytes (an error page, a damaged or empty reply).
std::optional<QVariantMap> parse(const QByteArray &bytes);
// An integer given as a number or as text; `fallback` for anything else.
qint64 integer(const QVariant &value, qint64 fallback = 0);
} // namespace StoreReply
