// The configuration store and its XML, INI and command-line readers.
#include "configuration.h"
#include "configurationreaders.h"
#include "korvel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace configuration_test {

using Korvel::Configuration;
using Strings = std::vector<std::string>;

TEST(CoreConfiguration, CategoriesInheritAndWritesCreateWhatTheyMay)
{
    Configuration store;
    // The last argument says whether missing categories may be created. With false a write into
    // the empty store fails; with true the next one makes the root and "print".
    EXPECT_FALSE(store.setValue("a.b", "x", false)); // no root yet
    ASSERT_TRUE(store.setValues("print.size", {"12", "14"}, true));
    EXPECT_EQ(store.getInteger("print.size", -1), 12);
    EXPECT_EQ(store.getIntegerAt("print.size", 1, -1), 14);
    EXPECT_EQ(store.getIntegerAt("print.size", 2, -1), -1);
    // A second "size" at the root shows which level answers: "print" has its own 12, and 9 would
    // appear only through inheritance from the root.
    ASSERT_TRUE(store.setValue("size", "9", false));
    // "print" was made inheriting by the write, "strict" below it not.
    ASSERT_TRUE(store.addCategory("print.strict.deep", false, true));
    EXPECT_EQ(store.getString("print.size", "none"), "12");
    // Neither the 12 of "print" nor the 9 of the root gets through a category that does not
    // inherit, so the default comes back.
    EXPECT_EQ(store.getInteger("print.strict.size", -1), -1);
    ASSERT_TRUE(store.addCategory("print.open", true, false));
    EXPECT_EQ(store.getInteger("print.open.size", -1), 12);
    EXPECT_FALSE(store.addCategory("print.size", false, false)); // a property holds the name
    EXPECT_FALSE(store.setValue("print.open", "x", false));     // a category holds it

    ASSERT_TRUE(store.setValues("print.flags", {"yes", "x", "2.5"}, false));
    EXPECT_TRUE(store.getBoolean("print.flags", false));
    // "x" cannot be read as a Boolean, so the caller's default, true, is returned.
    EXPECT_TRUE(store.getBooleanAt("print.flags", 1, true));
    EXPECT_DOUBLE_EQ(store.getRealAt("print.flags", 2, 0.0), 2.5);
    EXPECT_EQ(store.getLargeInteger("print.size", 0), 12);

    // An empty list creates a property without values where none exists. Written to an existing
    // property, as further down, it removes it, whether that held values ("flags") or not
    // ("empty").
    ASSERT_TRUE(store.setValues("print.empty", {}, false));
    EXPECT_EQ(store.getValueCount("print.empty"), 0u);
    auto properties = store.getSubProperties("print");
    // Sorted first so that the check does not depend on the order in which the store lists names.
    std::sort(properties.begin(), properties.end());
    EXPECT_EQ(properties, (Strings{"empty", "flags", "size"}));
    ASSERT_TRUE(store.setValues("print.empty", {}, false));
    ASSERT_TRUE(store.setValues("print.flags", {}, false));
    properties = store.getSubProperties("print");
    EXPECT_EQ(properties, Strings{"size"});
    auto categories = store.getSubCategories("print");
    std::sort(categories.begin(), categories.end());
    EXPECT_EQ(categories, (Strings{"open", "strict"}));

    // With true the result is a separate copy, with false a view of the same nodes. Paths in both
    // are relative to "print", so "size" written through the view changes print.size to 20 while
    // the copy keeps 12.
    const std::unique_ptr<Configuration> copy = store.getCategory("print", true);
    const std::unique_ptr<Configuration> view = store.getCategory("print", false);
    ASSERT_TRUE(view->setValue("size", "20", false));
    EXPECT_EQ(store.getInteger("print.size", 0), 20);
    EXPECT_EQ(copy->getInteger("size", 0), 12);

    store.removeNode("size"); // directly below the root: stays
    EXPECT_EQ(store.getInteger("size", 0), 9);
    store.removeNode("print.strict");
    EXPECT_EQ(store.getSubCategories("print"), Strings{"open"});
}

TEST(CoreConfiguration, ReadersApplyInOrder)
{
    Configuration store;
    Korvel::XMLConfigurationReader::createStringInstance(
        "<configuration><list index=\"0\">a</list><list index=\"1\">b</list>"
        "<page inherit=\"true\"><list index=\"1\">c</list><margin>5<!-- lost -->x</margin></page>"
        "<bad.name><x>1</x></bad.name><late index=\"3\">z</late></configuration>")
        .read(store);
    EXPECT_EQ(store.getValueList("list"), (Strings{"a", "b"}));
    // The inheriting category starts from the list it inherits.
    EXPECT_EQ(store.getValueList("page.list"), (Strings{"a", "c"}));
    // Text broken up by a comment gives no value: "margin" ends up as an empty category instead of
    // a property.
    EXPECT_EQ(store.getValueCount("page.margin"), 0u);
    EXPECT_EQ(store.getSubCategories("page"), Strings{"margin"});
    // The dot separates path levels, so an element with a dot in its name cannot be reached as a
    // category.
    EXPECT_EQ(store.getValueCount("bad.name.x"), 0u);
    // Writing at index 3 fills the places 0 to 2 with empty strings.
    EXPECT_EQ(store.getValueList("late"), (Strings{"", "", "", "z"}));
    // A document whose root element is not "configuration" changes nothing, so "a" is not replaced
    // by "q".
    Korvel::XMLConfigurationReader::createStringInstance("<other><list>q</list></other>").read(store);
    EXPECT_EQ(store.getString("list", ""), "a");

    std::istringstream ini("; settings\n[fonts+]\nsize = 10\nsize[2] = 14 ; big\nname=\"Sans; Bold\"\n"
                           "[ broken\n  style  Bold\nempty =\n");
    Korvel::INIConfigurationReader(ini).read(store);
    // size[2] sets the third value and leaves an empty second one. The plus in [fonts+] makes the
    // category inherit, which the check of fonts.list below relies on.
    EXPECT_EQ(store.getValueList("fonts.size"), (Strings{"10", "", "14"}));
    // The ";" inside the quotes starts the comment; the last character left is taken for the
    // closing quote.
    EXPECT_EQ(store.getString("fonts.name", ""), "San");
    // The unclosed section line is skipped without leaving "fonts", and white space alone can part
    // a name from its value.
    EXPECT_EQ(store.getString("fonts.style", ""), "Bold");
    EXPECT_EQ(store.getValueCount("fonts.empty"), 0u);
    EXPECT_EQ(store.getValueList("fonts.list"), (Strings{"a", "b"})); // inherited

    const std::string iniFile = std::string(std::getenv("HOME")) + "/settings.ini";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // reader opens it.
    std::ofstream(iniFile) << "[fonts]\nsize = 11\n";
    Korvel::CommandlineConfigurationReader("fonts.size=1 -readIniFile=" + iniFile + " fonts.size[1]=2 plain -x=1")
        .read(store);
    // Arguments apply from left to right: 1 is written at index 0, the file replaces it with 11,
    // then index 1 becomes 2. The 14 from the earlier INI text stays because each write touches
    // only its own index.
    EXPECT_EQ(store.getValueList("fonts.size"), (Strings{"11", "2", "14"}));
    const char *argv[] = {"program", "a.b=1=2", "a.c[x]=3"};
    Korvel::CommandlineConfigurationReader(3, argv).read(store);
    // The first equals sign ends the name; later ones belong to the value.
    EXPECT_EQ(store.getString("a.b", ""), "1=2");
    // An index that is not a number stores nothing.
    EXPECT_EQ(store.getValueCount("a.c"), 0u);
    // Wide arguments arrive narrowed; a character without a narrow form becomes "?".
    const wchar_t *wideArgv[] = {L"program", L"w.name=Caf\u00e9\u4e2d", L"w.size=12"};
    Korvel::CommandlineConfigurationReader(3, wideArgv).read(store);
    EXPECT_EQ(store.getString("w.size", ""), "12");
    EXPECT_EQ(store.getString("w.name", ""), "Caf??");
    // The string is five characters long, but conversion stops at the embedded null.
    EXPECT_EQ(Korvel::makeASCII(std::wstring(L"ab\0cd", 5), std::locale::classic()), "ab");
    EXPECT_EQ(Korvel::makeASCII(static_cast<const wchar_t *>(nullptr), std::locale::classic()), "");
}

} // namespace configuration_test
