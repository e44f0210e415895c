#pragma once

#include "store/storeitems.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The arithmetic and checks of the shopping cart and its checkout, without a window or a
// request: amounts in whole cents, the totals with VAT, the card data rules, the billing
// address and the licence tree.
namespace StoreCart {

// An amount of money in cents of the store's currency. Prices travel as decimal text; they
// are never held as binary fractions, so 0.10 + 0.20 is exactly 0.30.
using Cents = qint64;

// "10.50", "10.5", "10", "-3.25" (a dot or a comma before at most two decimals; more
// decimals are rounded half up). Nothing for any other text (empty, "abc", "1e3").
std::optional<Cents> parsePrice(const QString &text);
// "%.2f %@": "17.85 EUR"; no currency gives the number alone.
QString formatAmount(Cents amount, const QString &currency);
// The store's VAT factor (1.19) in millionths (1190000), so that it multiplies exactly.
qint64 vatFactorMillionths(double factor);

// One weight of the cart as the checkout lists it.
struct Line
{
    QString materialNumber;
    QString name;
    QString format;       // "OpenType", "TrueType", "PostScript"
    QString licenseId;
    QString licenseCount;
    QString priceText;    // as the store sent it
    std::optional<Cents> price;
};

// The weights of every family of a cart (or order) tree, in family order.
QList<Line> linesOf(const StoreItem &root);

struct Totals
{
    Cents net = 0;
    Cents vat = 0;
    Cents total = 0;
    // Every price could be read. A cart with an unreadable price has no total: it is never
    // taken for a free one.
    bool valid = true;
    bool isFree() const { return valid && total == 0; }
};
// Net = sum of the prices; total = net times the VAT factor, rounded half up to the cent;
// VAT = total - net.
Totals totals(const QList<Line> &lines, qint64 vatMillionths);

// The material numbers an add, remove or licence-count request names: a family gives those of
// all its weights, a weight its own, a value-pack member its parent weight's; each once, in
// the order met.
struct Target
{
    const StoreLibraryFamily *family = nullptr;
    const StoreLibraryFamilyWeight *weight = nullptr;
    const StoreLibraryValuePack *packMember = nullptr;
};
QStringList materialNumbers(const QList<Target> &targets);

// The card data the checkout asks for. Tags: month 1-12, the four-digit year, the card type.
struct CardData
{
    QString firstName;
    QString lastName;
    QString number;
    QString securityCode;
    int typeTag = 1;
    int month = 1;
    int year = 2000;

    void clear() { *this = CardData{}; }
};

enum CardField {
    FirstNameField = 1,
    LastNameField = 2,
    NumberField = 4,
    CodeField = 8,
    ExpiryField = 16,
};
// The fields that break their rule (0 when the card passes): names at least 2 characters;
// number 8 to 16 digits; security code 3 or 4 digits; the card valid through the last day of
// its expiry month, in local time.
int cardFailures(const CardData &card, const QDateTime &now);
// Only digits, at most `length` of them: what the number and code fields accept.
QString digitsOnly(const QString &text, int length);
// "**** **** 1234"-style: every digit but the last four masked.
QString maskedNumber(const QString &number);
QString maskedCode(const QString &code);
// "MM/YY" as the card request sends it: March 2015 is "03/15".
QString expiryField(int month, int year);

// The billing address text of the summary, each line ending in "\n".
QString billingAddress(const QVariantMap &userInfo, const QVariantMap &countries);

// A licence record's "content" as text: UTF-16 data (with or without a byte-order mark, big
// endian when it has none) or a plain text.
QString licenceText(const QVariant &content);
// The licence tree: one item per licence record with the weights that name it beneath.
LicenseItem::Ptr licenceTree(const QVariantList &licences, const QList<Line> &lines);

} // namespace StoreCart
