// What the plug-ins package's update check reads from its feed and asks it with.
#include "pluginstall/pluginpackageupdate.h"

#include <gtest/gtest.h>

namespace packageupdate_test {

namespace {

// The query and the file name at the end matter: a relative archive name replaces both, so
// "p-7.tar.gz" lands beside the feed in plugins-4.
const QUrl kFeed(QStringLiteral("https://updates.example/update/client/mac/pro/plugins-4/appcast-small.xml?a=1"));

TEST(PluginPackageFeed, TheHighestUsableRevisionIsOffered)
{
    // In the first feed revision 7 stands between 4 and 5, with spaces around it that must be
    // trimmed. In the second "9beta" must not be read as 9, or it would win over the usable 2. A
    // feed without items is fine and offers nothing, while broken XML is reported as damaged.
    const struct
    {
        const char *name;
        QByteArray xml;
        int revision;  // 0: nothing offered
        const char *archive;
        bool damaged;
    } cases[] = {
        {"highest of several, in any order",
         "<rss><channel><item><enclosure url='p-4.tar.gz' version='4' shortVersionString='2.1'/></item>"
         "<item><enclosure url='p-7.tar.gz' version=' 7 '/></item>"
         "<item><enclosure url='p-5.tar.gz' version='5'/></item></channel></rss>",
         7, "https://updates.example/update/client/mac/pro/plugins-4/p-7.tar.gz", false},
        {"versions that are no revision are passed over",
         "<rss><channel><item><enclosure url='a.tar.gz' version='9beta'/></item>"
         "<item><enclosure url='b.tar.gz' version='-3'/></item>"
         "<item><enclosure url='https://cdn.example/c.tar.gz' version='2'/></item></channel></rss>",
         2, "https://cdn.example/c.tar.gz", false},
        {"no items", "<rss><channel><title>none</title></channel></rss>", 0, "", false},
        {"not well-formed", "<rss><channel><item><enclosure url='x' version='3'>", 0, "", true},
        {"not XML at all", "\x89PNG\r\n", 0, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of what is expected, so the check passes only if the call sets
        // the flag, for good feeds as well as bad ones.
        bool damaged = !c.damaged;
        const auto offer = PluginPackageUpdate::newestInFeed(c.xml, kFeed, &damaged);
        EXPECT_EQ(damaged, c.damaged);
        ASSERT_EQ(offer.has_value(), c.revision > 0);
        if (offer) {
            EXPECT_EQ(offer->revision, c.revision);
            EXPECT_EQ(offer->archive.toString(), QString::fromLatin1(c.archive));
            // The winning entries carry no shortVersionString, so the version shown has to be
            // filled from something else.
            EXPECT_FALSE(offer->version.isEmpty());
        }
    }
}

TEST(PluginPackageFeed, ParametersGoIntoTheQueryEscapedAndEmptyOnesAreLeftOut)
{
    // The feed's own path is appended to the base address, and the parameters keep their order.
    // The value "a&b=c d" would split into two parameters if its characters were not escaped, and
    // a value without a name is dropped.
    const QUrl url = PluginPackageUpdate::feedURL(
        QUrl(QStringLiteral("https://updates.example/update/client/mac/pro")),
        {{QStringLiteral("PLUGIN_REVISION"), QStringLiteral("2")},
         {QStringLiteral("note"), QStringLiteral("a&b=c d")},
         {QString(), QStringLiteral("lost")},
         {QStringLiteral("empty"), QString()},
         {QStringLiteral("language"), QStringLiteral("de")}});
    // Compared fully encoded, since the default form of toString() may show escaped characters
    // such as the space decoded.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://updates.example/update/client/mac/pro/plugins-4/appcast-small.xml"
                             "?PLUGIN_REVISION=2&note=a%26b%3Dc%20d&language=de"));
}

} // namespace

} // namespace packageupdate_test
