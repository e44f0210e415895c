// The store's own reading of XML property lists beside the property-list library's
// (UserDefaults::propertyListFromData): the same tree for every document, the same refusals.
#include "additions/userdefaults.h"
#include "store/storereplyreader.h"
#include "store/storerequest.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace storereplyreader_test {

namespace {

// A readable, complete picture of a value: type and content, maps in key order.
QString dump(const QVariant &value)
{
    // The switch goes by the stored type, not by what the value converts to, so an integer 1, a
    // real 1, true and the text "1" come out as int:1, real:1, true and "1" in quotes. A reader
    // that gives the right content in the wrong type is therefore caught.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        // An invalid value stands for a refused document. Two refusals give the same text, so
        // comparing dumps also compares whether both readers refused.
        return QStringLiteral("<refused>");
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::LongLong:
        return QStringLiteral("int:%1").arg(value.toLongLong());
    case QMetaType::Double:
        // Seventeen significant digits are enough to tell any two finite doubles apart; 0.1 prints
        // as 0.10000000000000001. Fewer digits could hide a difference in the last bits.
        return QString::asprintf("real:%.17g", value.toDouble());
    case QMetaType::QString:
        return QStringLiteral("\"%1\"").arg(value.toString());
    case QMetaType::QByteArray:
        return QStringLiteral("data:") + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QDateTime:
        // Converted to UTC first, so dates compare by the moment they name and not by the zone
        // they are kept in.
        return QStringLiteral("date:") + value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &item : value.toList())
            items << dump(item);
        return QStringLiteral("[") + items.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    case QMetaType::QVariantMap: {
        QStringList items;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            items << QStringLiteral("\"%1\": %2").arg(it.key(), dump(it.value()));
        return QStringLiteral("{") + items.join(QStringLiteral(", ")) + QStringLiteral("}");
    }
    // A type without a case above is written with its name, so a failed comparison shows which
    // type turned up.
    default:
        return QStringLiteral("?") + QString::fromLatin1(value.typeName());
    }
}

// Puts the declaration, the document type and the plist element around the body. The body goes in
// as it is, without escaping, because many cases need broken or unusual markup to reach the
// readers untouched.
QByteArray plist(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">"
           + body + "</plist>\n";
}

// Runs both readers on the same bytes and compares their dumps. As text, a failure shows both
// trees in full, with the document under them. The printed document ends at a zero byte if it has
// one; the comparison is not affected, since both readers get the whole array.
void expectSameAsLibrary(const QByteArray &bytes, const char *what)
{
    const QString ours = dump(StoreReplyReader::read(bytes));
    const QString library = dump(UserDefaults::propertyListFromData(bytes));
    EXPECT_EQ(ours.toStdString(), library.toStdString()) << what << ":\n" << bytes.constData();
}

// The document is a byte array and not a plain character pointer, since one of the refusals holds
// a zero byte that would end a C string early.
struct Case
{
    const char *what;
    QByteArray bytes;
};

// Documents the store and hand-written replies produce, and the odd corners of the format.
const std::vector<Case> &documents()
{
    // Built at the first call and shared by the tests that walk it. An entry here has to be a
    // document the library accepts; one it refuses belongs in refusals(). An entry of at most 400
    // bytes is also cut at each length by the truncation test, so adding one adds two parses for
    // each of its bytes.
    static const std::vector<Case> cases = {
        {"every value type",
         plist("<dict><key>s</key><string>text</string><key>i</key><integer>42</integer>"
               "<key>r</key><real>39.5</real><key>t</key><true/><key>f</key><false/>"
               "<key>d</key><data>AQID</data><key>date</key><date>2020-05-01T12:00:00Z</date>"
               "<key>a</key><array><string>x</string><integer>-7</integer></array></dict>")},
        {"integers as the library reads them",
         plist("<array><integer>0x1F</integer><integer>010</integer><integer>+5</integer><integer> 7 </integer>"
               "<integer>-0</integer><integer>18446744073709551615</integer><integer>9223372036854775808"
               "</integer><integer>abc</integer><integer></integer><integer/><integer>1<!-- c -->2</integer>"
               "<integer>--3</integer></array>")},
        {"reals", plist("<array><real>-2e3</real><real>  3.25</real><real>x</real><real/><real>1e400</real>"
                        "<real>0.1</real></array>")},
        {"booleans written long", plist("<array><true></true><false>  </false><true><!-- x --></true></array>")},
        {"data", plist("<array><data>AQIDBA==</data><data>\n\tAQID\n\tBAUG\n</data><data>AQ</data><data/>"
                       "<data></data><data>A*CD</data><data>AQI=AQI=</data><data>=AAA</data><data>A=AA</data>"
                       "<data>AQ\xc3\xa9ID</data><data>AQ<!-- c -->ID</data><data><!-- c -->AQID</data></array>")},
        {"dates", plist("<array><date>2001-01-01T00:00:00Z</date><date>1969-12-31T23:59:59Z</date><date/>"
                        "<date>2020-05-01</date><date>2020-05-01T12:00</date><date>1154-05-01T12:00:00Z</date>"
                        "<date>2099-05-01T12:00:00Z</date></array>")},
        {"nesting and empty containers",
         plist("<array><dict/><array/><dict></dict><array></array><dict><key>a</key><array><dict><key>b</key>"
               "<array><array/></array></dict></array></dict></array>")},
        {"entities and character references",
         plist("<dict><key>a&amp;b</key><string>&lt;&gt;&quot;&apos;&amp;&#65;&#x42;&#X43;&#233;&#x20AC;"
               "&#x1F600;</string><key>prefix</key><string>&ampx;&ltfoo;&gtbar;</string>"
               "<key>last</key><string>a&amp;&</string><key>spaced</key><string>&# 65;&#x+41;</string></dict>")},
        {"CDATA",
         plist("<dict><key><![CDATA[k<]]></key><string>a<![CDATA[<b>&amp;</b>]]>b&amp;c</string>"
               "<key>only</key><string><![CDATA[]]></string></dict>")},
        {"comments everywhere",
         "<!-- before --><?xml version=\"1.0\"?><!-- after --><plist><!-- in plist --><dict><!-- in dict -->"
         "<key>a</key><!-- between --><string>x<!-- in text -->y</string><key>b</key><string><!-- c --></string>"
         "</dict><!-- end --></plist>"},
        {"whitespace and line ends kept in texts",
         plist("<dict>\n  <key> k </key>\n  <string>\r\n two\tlines \n</string>\n</dict>")},
        {"unicode", plist("<dict><key>Größe</key><string>字体 ✓ 😀</string><key>bad</key><string>\xff\xfe x</string>"
                          "</dict>")},
        {"attributes and quoted '>'",
         "<?xml version=\"1.0\" note=\"?>\"?><plist version=\"1.0\"><dict a=\"x>y\"><key>k</key>"
         "<string b='1'>v</string></dict></plist>"},
        {"document type with an internal subset",
         "<!DOCTYPE plist [ <!ENTITY x \"]>\"> ]><plist><dict><key>k</key><string>v</string></dict></plist>"},
        {"repeated keys: the last wins",
         plist("<dict><key>k</key><string>1</string><key>k</key><dict><key>x</key><true/></dict></dict>")},
        {"a key where a value stands is a string",
         plist("<dict><key>k</key><key>v</key></dict>") + plist("<array><key>v</key></array>")},
        {"a key before the end is dropped", plist("<dict><key>k</key><string>v</string><key>lost</key></dict>")},
        {"no plist element", "<dict><key>k</key><string>v</string></dict>"},
        {"what follows the root is not read", plist("<dict><key>k</key><true/></dict>") + "garbage <<<"},
        {"an empty root is still filled", "<plist><dict/><key>k</key><string>v</string></plist>"},
        {"a reference dictionary stays a dictionary", plist("<dict><key>CF$UID</key><integer>3</integer></dict>")},
        {"a scalar root", plist("<string>alone</string>")},
        {"a nested plist element", "<plist><dict><plist><key>k</key><string>v</string></plist></dict></plist>"},
    };
    return cases;
}

const std::vector<Case> &refusals()
{
    // Each entry has to be refused by both readers. Some stand close to an accepted document:
    // garbage after a filled root is left unread in documents(), while garbage after an empty root
    // is refused here, because an empty root is still filled by what follows it.
    static const std::vector<Case> cases = {
        {"empty", ""},
        {"a root shorter than eight bytes", "<dict/>"},
        {"only space", " \n "},
        {"only a declaration", "<?xml version=\"1.0\"?>"},
        {"an error page", "<html><body>Error</body></html>"},
        {"text outside tags", "hello"},
        {"empty plist", "<plist></plist>"},
        {"empty plist tag", "<plist/>"},
        {"value without key", plist("<dict><string>v</string></dict>")},
        {"mismatched end", plist("<dict><key>k</key><string>v</string></array>")},
        {"mismatched text end", plist("<dict><key>k</key><string>v</strong></dict>")},
        {"unknown element", plist("<dict><key>k</key><set/></dict>")},
        {"element inside a string", plist("<dict><key>k</key><string>a<b>c</b></string></dict>")},
        {"empty entity", plist("<array><string>&;</string></array>")},
        {"unknown entity", plist("<array><string>&nbsp;</string></array>")},
        {"unterminated entity", plist("<array><string>&amp x</string></array>")},
        {"zero reference", plist("<array><string>&#0;</string></array>")},
        {"reference beyond unicode", plist("<array><string>&#x110000;</string></array>")},
        {"reference too long", plist("<array><string>&#0000000065;</string></array>")},
        {"reference with junk", plist("<array><string>&#6x5;</string></array>")},
        {"entity split by a comment", plist("<array><string>&am<!---->p;</string></array>")},
        {"unterminated comment", plist("<array><!-- x </array>")},
        {"unterminated CDATA", plist("<array><string><![CDATA[x</string></array>")},
        {"bad special tag", plist("<array><string><!x></string></array>")},
        {"unterminated tag", "<plist><dict"},
        {"zero byte", QByteArray("<plist><dict><key>a</key><string>a\0b</string></dict></plist>", 58)},
        {"unclosed", "<plist><dict><key>k</key><string>v</string>"},
        {"text after an empty root", plist("<dict/>") + "garbage"},
    };
    return cases;
}

} // namespace

TEST(StoreReplyReader, ReadsEveryDocumentAsTheLibraryDoes)
{
    for (const Case &c : documents()) {
        // Checked before the comparison, because two refusals would compare as equal and a
        // mistyped document would pass without being read by either.
        ASSERT_TRUE(UserDefaults::propertyListFromData(c.bytes).isValid()) << c.what;
        expectSameAsLibrary(c.bytes, c.what);
    }
}

TEST(StoreReplyReader, RefusesWhatTheLibraryRefuses)
{
    for (const Case &c : refusals()) {
        QString error;
        // The reader's own refusal is checked by itself, and the comparison below then shows that
        // the library refuses too: its dump has to read "<refused>" as well.
        EXPECT_FALSE(StoreReplyReader::read(c.bytes, &error).isValid()) << c.what;
        // A refusal has to come with a reason. The text is not compared with the library's, only
        // that there is one.
        EXPECT_FALSE(error.isEmpty()) << c.what;
        expectSameAsLibrary(c.bytes, c.what);
    }
}

// Every cut of a reply (a transfer that broke off) is read or refused alike.
TEST(StoreReplyReader, TruncatedRepliesAsTheLibrary)
{
    for (const Case &c : documents()) {
        // Each cut is parsed again from its first byte by both readers, so the work grows with the
        // square of the size. The cap keeps out the long documents.
        if (c.bytes.size() > 400)
            continue;
        // Starts at one byte, as the empty document is among the refusals, and stops one short of
        // the full size, which the first test reads. Cuts can fall inside a tag, an entity or a
        // multi-byte character.
        for (qsizetype length = 1; length < c.bytes.size(); ++length)
            expectSameAsLibrary(c.bytes.left(length), c.what);
    }
}

TEST(StoreReplyReader, NestingLimit)
{
    // Puts the given number of arrays around one string, inside a root dictionary. A depth of 2
    // gives dictionary, array, array, string: with the root at 0, the string stands at 3.
    const auto nested = [](int depth) {
        QByteArray body = "<dict><key>a</key>";
        for (int i = 0; i < depth; ++i)
            body += "<array>";
        body += "<string>x</string>";
        for (int i = 0; i < depth; ++i)
            body += "</array>";
        return plist(body + "</dict>");
    };
    // The string stands at depth n + 1 below the root.
    for (int depth : {254, 255, 256, 300})
        expectSameAsLibrary(nested(depth), "nesting");
    // The library comparison alone would still hold if both limits moved together, so the edge is
    // also fixed here: 255 arrays put the string at depth 256, which is read, and one array more
    // puts it at 257, which is refused.
    EXPECT_TRUE(StoreReplyReader::read(nested(255)).isValid());
    EXPECT_FALSE(StoreReplyReader::read(nested(256)).isValid());
    // A deep document is refused without following it down.
    QByteArray deep = "<plist><array>";
    // Two million opening tags, 14 million bytes, none of them closed. A reader that calls itself
    // for each tag would run out of stack long before the end. The library is not asked about this
    // document.
    deep += QByteArray("<array>").repeated(2'000'000);
    EXPECT_FALSE(StoreReplyReader::read(deep).isValid());
}

// A text of a million references is read in one pass to its million characters.
TEST(StoreReplyReader, TextsOfManyReferences)
{
    // Large enough to make the cost visible: handling that copied the rest of the text at each
    // reference would take time growing with the square of this count.
    const int count = 1'000'000;
    // The tail checks that other forms still work after the long run: the character reference
    // becomes B, while the CDATA part keeps its five characters "&amp;" undecoded. The result is
    // 1,000,006 characters long.
    const QByteArray text = QByteArray("&amp;").repeated(count) + "&#x42;<![CDATA[&amp;]]>";
    const QVariantMap read =
        StoreReplyReader::read(plist("<dict><key>k</key><string>" + text + "</string></dict>")).toMap();
    EXPECT_EQ(read.value("k").toString(), QString(count, u'&') + QStringLiteral("B&amp;"));
}

// The reply reading keeps the binary form working through the general reader.
TEST(StoreReplyReader, RepliesInBothForms)
{
    // The identifier is a 64-bit integer because that is the type integers are read back as. The
    // code inside the status is text and has to stay text.
    const QVariantMap reply{{"status", QVariantMap{{"code", "0"}}},
                            {"families", QVariantList{QVariantMap{{"name", "A"}, {"id", qint64(3)}}}}};
    for (const QByteArray &bytes :
         {UserDefaults::xmlDataFromPropertyList(reply), UserDefaults::binaryDataFromPropertyList(reply)}) {
        // The same call takes both forms; the caller does not say which one the bytes are in.
        const auto parsed = StoreReply::parse(bytes);
        // Ends the test when there is no reply, so the optional is not dereferenced empty.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, reply);
    }
    // An array at the root is not a reply, since the callers look values up by key.
    EXPECT_FALSE(StoreReply::parse(plist("<array/>")).has_value());
}

} // namespace storereplyreader_test
