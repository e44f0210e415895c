// Request bodies, status dictionaries and reply parsing.
#include "storetestsupport.h"

#include "store/storerequest.h"

#include <QDateTime>

namespace storerequest_test {

using StoreRequest::Form;
using StoreRequest::Kind;

namespace {

// Read from the controller at run time, because it holds the version. The expected bodies
// therefore give only what stands before and after it, and they do not change with a release.
QByteArray suffix()
{
    return CoreController::sharedController().storeAdditionalURL().toLatin1();
}

// "data[x]" as it travels.
QByteArray d(const char *name)
{
    // %5B and %5D are the brackets in percent form, so d("email") gives data%5Bemail%5D.
    return "data%5B" + QByteArray(name) + "%5D";
}

} // namespace

// Compares the whole body of each kind byte for byte, so a change in field order, spelling or
// encoding shows up here. The values and the secure flags hold for a session without a sign-in
// key; with a key set, Favourites turns secure, as a test further down shows.
TEST_F(StoreTest, EveryRequestKindHasItsGoldenBody)
{
    const QByteArray s = suffix();
    // The suffix is compared with itself below, so an empty or broken one would go unnoticed
    // there. Its beginning is therefore checked once against fixed text.
    ASSERT_TRUE(s.startsWith("&platform=linux&version=")) << s.constData();
    // Stands in two of the rows, the account registration and the order creation, after the fields
    // and before the suffix. It is not wrapped in data[...] as the other fields are.
    const QByteArray fragment = "&PRODUCT=TPX_LNX";
    const struct
    {
        Kind kind;
        // Values go to fields by position, not by name, so their order has to match the shape of
        // the kind. An empty value is still sent: the fifth value of the registration gives a
        // STREET2 field with nothing after the equals sign.
        QStringList values;
        QByteArray beforeSuffix;
        // Filled in one row, the change of a licence count, where the count follows the suffix
        // while the material number stands before it.
        QByteArray afterSuffix;
        bool secure;
    } cases[] = {
        {Kind::StatusProbe, {}, "request=0", "", false},
        {Kind::RegisterAccount,
         {"Ann", "Lee", "Co", "Main St 1", "", "Brno", "60200", "", "56", "+420 1", "", "", "", "a@b.cz", "p", "p"},
         "request=1&" + d("FIRSTNAME") + "=Ann&" + d("SURNAME") + "=Lee&" + d("COMPANY") + "=Co&" + d("STREET")
             + "=Main%20St%201&" + d("STREET2") + "=&" + d("CITY") + "=Brno&" + d("ZIP") + "=60200&" + d("STATE")
             + "=&" + d("COUNTRY") + "=56&" + d("PHONE") + "=%2B420%201&" + d("HANDY") + "=&" + d("FAX") + "=&"
             + d("ustid") + "=&" + d("EMAIL") + "=a%40b.cz&" + d("PASSWD1") + "=p&" + d("PASSWD2") + "=p" + fragment,
         "", true},
        {Kind::SignIn, {"ann", "pw"}, "request=2&" + d("username") + "=ann&" + d("password") + "=pw", "", true},
        {Kind::OrderList, {"3"}, "request=4&" + d("method") + "=3", "", false},
        {Kind::NewPassword, {"a@b.cz"}, "request=5&" + d("email") + "=a%40b.cz", "", false},
        {Kind::CustomerData, {}, "request=6", "", true},
        {Kind::CountryList, {}, "request=7", "", true},
        {Kind::CartContents, {}, "request=10", "", true},
        {Kind::AddToCart, {"11,12"}, "request=11&" + d("materialnr") + "=11%2C12", "", true},
        {Kind::RemoveFromCart, {"11"}, "request=12&" + d("materialnr") + "=11", "", true},
        {Kind::TermsOfBusiness, {}, "request=13", "", true},
        {Kind::RedeemVoucher, {"-1"}, "request=14&" + d("code") + "=-1", "", true},
        {Kind::RepeatPayment, {"77", "R9"}, "request=15&" + d("orderid") + "=77&" + d("renr") + "=R9", "", false},
        {Kind::LicenceText, {"4", "77", "11"},
         "request=16&" + d("licenseid") + "=4&" + d("orderid") + "=77&" + d("materialr") + "=11", "", false},
        {Kind::ChangeLicenceCount, {"11", "5"}, "request=17&" + d("materialnr") + "=11",
         "&" + d("licensecount") + "=5", true},
        {Kind::Favourites, {}, "request=20", "", false},
        {Kind::AddToFavourites, {"11"}, "request=21&" + d("materialnr") + "=11", "", false},
        {Kind::RemoveFromFavourites, {"11"}, "request=22&" + d("materialnr") + "=11", "", false},
        {Kind::Search, {"Sans Serif", "1", "0", "1", "0", "1"},
         "request=100&" + d("search") + "=Sans%20Serif&" + d("name") + "=1&" + d("keywords") + "=0&"
             + d("description") + "=1&" + d("designer") + "=0&" + d("family") + "=1",
         "", false},
        {Kind::SearchMaterial, {"1", "123"}, "request=100&" + d("materialnr") + "=1&" + d("search") + "=123", "", false},
        {Kind::LibraryContents, {"9"}, "request=201&" + d("libraryid") + "=9", "", false},
        {Kind::FamiliesContents, {"1,2"}, "request=202&" + d("familyid") + "=1%2C2", "", false},
        {Kind::FamilyContents, {"1"}, "request=203&" + d("familyid") + "=1", "", false},
        {Kind::CharacterMapIndex, {"11"}, "request=210&" + d("materialnr") + "=11", "", false},
        {Kind::WeightInformation, {"8"}, "request=211&" + d("weightid") + "=8", "", false},
        {Kind::BrowserRoot, {}, "request=312", "", false},
        {Kind::PostScriptLookup, {"Arvo-Bold"}, "request=400&" + d("name") + "=Arvo-Bold", "", false},
        {Kind::CreateOrder, {}, "request=500" + fragment, "", true},
        {Kind::PayByCard, {"77", "R9", "Ann", "Lee", "09/27", "123", "2", "4111 1111"},
         "request=501&" + d("orderid") + "=77&" + d("renr") + "=R9&" + d("cc_owner_firstname") + "=Ann&"
             + d("cc_owner_lastname") + "=Lee&" + d("cc_date_to") + "=09%2F27&" + d("cc_securitycode") + "=123&"
             + d("cc_type") + "=2&" + d("cc_nr") + "=4111%201111",
         "", true},
        {Kind::PaymentState, {"77", "R9"}, "request=502&" + d("orderid") + "=77&" + d("renr") + "=R9", "", true},
        {Kind::DownloadFont, {"77", "11"}, "request=600&" + d("orderid") + "=77&" + d("materialnr") + "=11", "", true},
        {Kind::DownloadOrder, {"77"}, "request=601&" + d("orderid") + "=77", "", true},
        {Kind::FontDownloaded, {"77", "11"}, "request=610&" + d("orderid") + "=77&" + d("materialnr") + "=11", "", true},
        {Kind::OrderDownloaded, {"77"}, "request=611&" + d("orderid") + "=77", "", true},
    };
    // Collects the kinds that were tried. The size is compared with the table of shapes after the
    // browser request is added, so a kind that gets a shape but no expected body makes the test
    // fail.
    QSet<int> covered;
    for (const auto &c : cases) {
        Form form;
        form.kind = c.kind;
        form.values = c.values;
        // The code comes from the kind here; the table leaves the form's own code unset. Two kinds
        // can share a code: both searches send request=100 and differ in their fields.
        EXPECT_EQ(StoreRequest::body(form), c.beforeSuffix + s + c.afterSuffix) << c.beforeSuffix.constData();
        EXPECT_EQ(StoreRequest::isSecure(c.kind), c.secure) << c.beforeSuffix.constData();
        covered.insert(int(c.kind));
    }
    // The browser's group requests take the group's own code.
    Form group;
    // This kind has no code of its own to expect, so it is tried outside the table with the code
    // given in the form.
    group.kind = Kind::BrowserChildren;
    group.code = 313;
    group.values = {"42"};
    EXPECT_EQ(StoreRequest::body(group), "request=313&" + d("params") + "=42" + s);
    covered.insert(int(Kind::BrowserChildren));
    // A set counts a kind once, so a second row for the same kind cannot make up for a missing
    // one.
    EXPECT_EQ(covered.size(), StoreRequest::shapes().size());
    // The account update marks itself before the suffix.
    Form update;
    update.kind = Kind::NewPassword;
    update.values = {"x"};
    // Extra fields go in by the names given, without the data[...] wrapping, after the fields of
    // the shape: the body has &edit=1 between the address and the suffix.
    update.extra = {{"edit", "1"}};
    EXPECT_EQ(StoreRequest::body(update), "request=5&" + d("email") + "=x&edit=1" + s);
}

TEST_F(StoreTest, ValuesCannotAddFieldsAndArriveAsTyped)
{
    // Each of these would add or change fields, or lose a character, if put in as it is.
    const QStringList values = {"p&data[username]=eve", "a=b", "1+1 2", "100%41", "Žluťoučký kůň ☃", "x?y#z"};
    // Each value is sent as a password, then the body is taken apart the way a receiver would do
    // it: split at &, split at the first equals sign, percent-decoded, read as UTF-8.
    for (const QString &value : values) {
        Form form;
        form.kind = Kind::SignIn;
        form.values = {"ann", value};
        const QByteArray body = StoreRequest::body(form);
        // Two separators belong to the form, before the user name and before the password; the
        // rest come from the suffix. The first value put in raw would add a third, and with it a
        // second user name.
        EXPECT_EQ(body.count('&'), 2 + suffix().count('&')) << body.constData();
        QList<QPair<QString, QString>> fields;
        for (const QByteArray &field : body.split('&')) {
            const qsizetype eq = field.indexOf('=');
            // This decoding leaves a plus sign alone, so a space sent as + would come back as +
            // and fail. A percent sign has to be encoded too: "100%41" travels as 100%2541, while
            // sent raw it would be decoded to "100A".
            fields.append({QString::fromUtf8(QByteArray::fromPercentEncoding(field.left(eq))),
                           QString::fromUtf8(QByteArray::fromPercentEncoding(field.mid(eq + 1)))});
        }
        // value() gives an empty pair for a missing field, so a body that is too short fails the
        // comparison and does not read past the list.
        EXPECT_EQ(fields.value(1), qMakePair(QStringLiteral("data[username]"), QStringLiteral("ann")));
        EXPECT_EQ(fields.value(2), qMakePair(QStringLiteral("data[password]"), value));
    }
}

TEST_F(StoreTest, SignedInRequestsCarryTheKeyFirstAndGoSecure)
{
    // Checked before the key is set, so the later change can be put down to the key alone.
    EXPECT_FALSE(StoreRequest::isSecure(Kind::Favourites));
    CoreController::sharedController().setStoreSignInKey(QStringLiteral("K+1/2"));
    Form form;
    form.kind = Kind::Favourites;
    const QByteArray body = StoreRequest::body(form);
    // The key follows the request code and stands before the suffix. It is encoded like any value:
    // the plus becomes %2B and the slash %2F.
    EXPECT_TRUE(body.startsWith("request=20&key=K%2B1%2F2&platform=linux&version=")) << body.constData();
    // The same kind as above, now secure: the answer depends on the sign-in as well as on the
    // kind, so it must not be kept across a change of the key.
    EXPECT_TRUE(StoreRequest::isSecure(Kind::Favourites));
    // The log shows readable names and hides the key.
    EXPECT_EQ(maskedStoreLogText(StoreRequest::logText(form)).section('&', 0, 1),
              QStringLiteral("request=20&key=********"));
}

TEST(StoreStatusReading, StatusDictionariesBecomeCountsFactorsAndTexts)
{
    // Each row is a status as the store may send it, followed by what it has to be read as.
    // Numbers may arrive as text, integers or reals, and missing or senseless ones must fall back
    // to a fixed value.
    const struct
    {
        QVariantMap status;
        // -1 stands for no usable code, whether the entry is missing, is not a number as in "x",
        // or is a real far too large such as 7.9e97. It stays apart from 0, which is a code of its
        // own.
        int code;
        // True in the one row whose factor is 1.19.
        bool showsVAT;
        // 1.0 leaves a price unchanged when multiplied, so it is the fallback for a missing factor
        // and for "junk", "nan", "inf" and "-0.5".
        double factor;
        QString fonts, cart, orders;
        bool outdated;
    } cases[] = {
        {{}, -1, false, 1.0, "0 Fonts", "0 Fonts", "0 Orders", false},
        {{{"code", "0"}, {"favcount", "1"}, {"cartcount", "2"}, {"ordercount", "1"}, {"vatfactor", "1.19"}},
         0, true, 1.19, "1 Font", "2 Fonts", "1 Order", false},
        {{{"code", qint64(101)}, {"vatfactor", ""}, {"outdated", "1"}}, 101, false, 0.0, "0 Fonts", "0 Fonts",
         "0 Orders", true},
        // A factor that is no sane number adds nothing and shows no VAT column of its own.
        {{{"code", "x"}, {"favcount", "-4"}, {"vatfactor", "junk"}}, -1, false, 1.0, "0 Fonts", "0 Fonts",
         "0 Orders", false},
        {{{"vatfactor", "nan"}}, -1, false, 1.0, "0 Fonts", "0 Fonts", "0 Orders", false},
        {{{"vatfactor", "inf"}}, -1, false, 1.0, "0 Fonts", "0 Fonts", "0 Orders", false},
        {{{"vatfactor", "-0.5"}}, -1, false, 1.0, "0 Fonts", "0 Fonts", "0 Orders", false},
        // Reals beyond any count, or not numbers, are not counts.
        {{{"code", 7.9e97}, {"cartcount", std::numeric_limits<double>::quiet_NaN()}, {"ordercount", 2.0}}, -1,
         false, 1.0, "0 Fonts", "0 Fonts", "2 Orders", false},
    };
    for (const auto &c : cases) {
        const StoreStatus s = StoreStatus::fromDictionary(c.status);
        EXPECT_EQ(s.code, c.code);
        EXPECT_EQ(s.showsVAT, c.showsVAT);
        // 1.19 has no exact binary form, so the comparison allows for the last few bits.
        EXPECT_DOUBLE_EQ(s.vatFactor, c.factor);
        // The flag picks the word, false for fonts and true for orders. A count of 1 takes the
        // singular, 0 and 2 the plural; a count of -4 is shown as 0 Fonts.
        EXPECT_EQ(StoreStatus::countText(s.favouritesCount, false), c.fonts);
        EXPECT_EQ(StoreStatus::countText(s.cartCount, false), c.cart);
        EXPECT_EQ(StoreStatus::countText(s.orderCount, true), c.orders);
        EXPECT_EQ(s.outdated, c.outdated);
    }
}

TEST(StoreReplyReading, OnlyDictionaryPropertyListsAreReplies)
{
    EXPECT_FALSE(StoreReply::parse({}).has_value());
    EXPECT_FALSE(StoreReply::parse("<html><body>Error</body></html>").has_value());
    EXPECT_FALSE(StoreReply::parse(StorePlist::xml(QVariantList{1, 2})).has_value());
    // A document cut after 60 bytes gives no reply at all, not the part that could be read.
    EXPECT_FALSE(StoreReply::parse(StorePlist::xml(QVariantMap{{"a", 1}}).left(60)).has_value());
    const auto reply = StoreReply::parse(StorePlist::xml(QVariantMap{{"status", StoreService::status(3)}}));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(StoreStatus::fromDictionary(reply->value("status").toMap()).code, 3);

    // Every kind of value, keys repeated across dictionaries and spelled beyond ASCII, read
    // from XML and binary alike as the preferences' reader reads them.
    const QVariantMap weight{{"name", "Größe Bold"}, {"price", 39.5}, {"id", qint64(7)}, {"sale", true},
                             {"data", QByteArray("\x01\x02", 2)},
                             {"date", QDateTime(QDate(2020, 5, 1), QTime(12, 0), Qt::UTC)}};
    // The same weight stands three times, once in the first family and twice in the second, so its
    // keys and values repeat. The last family is an empty dictionary, which has to keep its place
    // in the list.
    const QVariantMap full{{"status", QVariantMap{{"code", "0"}}},
                           {"families", QVariantList{QVariantMap{{"name", "A"}, {"weights", QVariantList{weight}}},
                                                     QVariantMap{{"name", "B"}, {"weights", QVariantList{weight, weight}}},
                                                     QVariantMap{}}}};
    for (const QByteArray &bytes : {StorePlist::xml(full), UserDefaults::binaryDataFromPropertyList(full)}) {
        const auto read = StoreReply::parse(bytes);
        ASSERT_TRUE(read.has_value());
        // Compared with the general reader's result for the same bytes, so differences in type
        // count as well as in content.
        EXPECT_EQ(QVariant(*read), UserDefaults::propertyListFromData(bytes));
        // Goes to the second weight of the second family, the last of the repeats, to show that a
        // repeated dictionary is read in full and that its name keeps the letters beyond ASCII.
        EXPECT_EQ(read->value("families").toList().value(1).toMap().value("weights").toList().value(1).toMap().value("name"),
                  QStringLiteral("Größe Bold"));
    }
    // A zero character inside a text would stop the parser: such a reply is refused whole.
    QByteArray zero = StorePlist::xml(QVariantMap{{"name", "ab"}});
    // The length 20 is given because the text holds a zero: 8 bytes for the opening tag, 3 for the
    // text, 9 for the closing tag. Without it the array would end after the "a".
    zero.replace("<string>ab</string>", QByteArray("<string>a\0b</string>", 20));
    EXPECT_FALSE(StoreReply::parse(zero).has_value());
    // Nesting far beyond any reply is refused, not followed.
    QByteArray deep = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>";
    // 300 is past the 255 arrays the reader still accepts. The tags are closed again below, so the
    // document is well formed and its depth is the reason for the refusal.
    for (int i = 0; i < 300; ++i)
        deep += "<array>";
    for (int i = 0; i < 300; ++i)
        deep += "</array>";
    deep += "</dict></plist>";
    EXPECT_FALSE(StoreReply::parse(deep).has_value());
}

} // namespace storerequest_test
