/*
 * Checks how a character is turned into the keys that type it, and a key back into its character,
 * against the system's own XKB and Compose data. The controller asks a callback for the layout
 * names and builds its tables from them, so each test can choose a layout without touching the
 * desktop's. The tables stay until a change is reported. The last test covers the other end, where
 * the layout names are read from the desktop's settings file.
 */
#include "platform/keyboardlayout.h"

#include "testenv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace keyboardlayout_test {

namespace {

// Only layout and variant differ between the tests. Rules and model are fixed, so results don't
// depend on the attached keyboard.
KeyboardLayoutNames layout(const char *name, const char *variant = "")
{
    KeyboardLayoutNames names;
    names.rules = QStringLiteral("evdev");
    names.model = QStringLiteral("pc105");
    names.layout = QString::fromLatin1(name);
    names.variant = QString::fromLatin1(variant);
    return names;
}

// evdev key codes as XKB numbers them.
constexpr uint16_t kKeyA = 30 + 8, kKeyQ = 16 + 8;

} // namespace

// Key combinations from xkbcommon's own layout data, dead keys through the Compose table.
TEST(KeyboardLayout, CombinationsOnUsDeAndFr)
{
    // The expected strings come from these system files, so without them the test is skipped and
    // does not fail.
    SKIP_WITHOUT_FILE("/usr/share/X11/xkb/symbols/us", "xkb-data");
    SKIP_WITHOUT_FILE("/usr/share/X11/locale/en_US.UTF-8/Compose", "libx11-data");
    struct Case
    {
        const char *layout;
        char32_t character;
        QString expected;
    };
    // A key is named by what it types without modifiers: "AltGr + à" is the French key that gives
    // à. A comma separates a dead key from the letter after it, and an empty string means that the
    // layout can't type the character.
    const Case cases[] = {
        {"us", U'a', "a"},
        {"us", U'A', "\u21E7 + a"},
        {"us", U'@', "\u21E7 + 2"},
        {"us", U'ä', ""}, // no dead keys, no third level
        {"us", U'\u4E00', ""},
        {"de", U'ä', "ä"},
        {"de", U'Ä', "\u21E7 + ä"},
        {"de", U'@', "AltGr + q"},
        {"de", U'â', "^, a"},
        {"de", U'é', "\u00B4, e"},
        {"fr", U'@', "AltGr + à"},
        {"fr", U'ä', "\u21E7 + ^, a"},
        {"fr", U'â', "^, a"},
        {"fr", U'a', "a"},
    };
    for (const Case &c : cases) {
        KeyboardLayoutController controller([&] { return layout(c.layout); },
                                            QStringLiteral("en_US.UTF-8"));
        EXPECT_EQ(controller.keyComboForUnichar(c.character, true), c.expected)
            << c.layout << " U+" << std::hex << uint32_t(c.character);
    }
}

TEST(KeyboardLayout, CharacterForKeyAndLayoutChange)
{
    SKIP_WITHOUT_FILE("/usr/share/X11/xkb/symbols/us", "xkb-data");
    const char *current = "us";
    // The callback captures current by reference, so assigning to it later changes what the
    // controller reads next.
    KeyboardLayoutController controller([&] { return layout(current); },
                                        QStringLiteral("en_US.UTF-8"));
    EXPECT_EQ(controller.characterForKeyCode(kKeyA, 0), U'a');
    EXPECT_EQ(controller.characterForKeyCode(kKeyA, KeyboardLayoutController::Shift), U'A');
    EXPECT_EQ(controller.characterForKeyCode(kKeyA, KeyboardLayoutController::CapsLock), U'A');
    // The US layout has no third level, so AltGr changes nothing here. On the German layout below
    // the same key gives @.
    EXPECT_EQ(controller.characterForKeyCode(kKeyQ, KeyboardLayoutController::AltGr), U'q');
    // No key has the code 2000, and the answer is the null character.
    EXPECT_EQ(controller.characterForKeyCode(2000, 0), U'\0');
    EXPECT_EQ(controller.keyComboForUnichar(U'@'), "\u21E7 + 2");

    // Without a reported change the tables stay; after one the new layout answers.
    current = "de";
    EXPECT_EQ(controller.keyComboForUnichar(U'@'), "\u21E7 + 2");
    controller.keyboardLayoutChanged();
    EXPECT_EQ(controller.keyComboForUnichar(U'@'), "AltGr + q");
    EXPECT_EQ(controller.characterForKeyCode(kKeyQ, KeyboardLayoutController::AltGr), U'@');

    // A layout that cannot be read keeps the last tables.
    current = "no-such-layout-here";
    // The failed load must not clear the tables, so the German answer remains.
    controller.keyboardLayoutChanged();
    EXPECT_EQ(controller.keyComboForUnichar(U'@'), "AltGr + q");
}

TEST(KeyboardLayout, StrokeText)
{
    using K = KeyboardLayoutController;
    // Modifiers appear in a fixed order, whatever order the flags are combined in.
    EXPECT_EQ(K::_stringForCharacter(U'e', K::Super | K::Shift | K::CapsLock | K::AltGr
                                               | K::Control),
              "Super + \u21E7 + \u21EA + AltGr + Ctrl + e");
    QString text = K::_stringForCharacter(U'^', K::Shift);
    // The stroke of the dead key is passed in and put before the letter, separated by a comma.
    EXPECT_EQ(K::_stringForCharacter(U'a', 0, &text), "\u21E7 + ^, a");
}

// The desktop's layout: KDE's first layout when its settings use layouts.
TEST(KeyboardLayout, DesktopSettings)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME",
                                                qEnvironmentVariable("HOME") + "/.config");
    QDir().mkpath(config);
    QFile file(config + "/kxkbrc");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The two lists belong together by position: fr has the variant azerty and us has none.
    file.write("[Layout]\nLayoutList=fr,us\nVariantList=azerty,\nUse=true\n");
    // Closing writes out the buffered text, which must be in the file before the settings are
    // read.
    file.close();
    const KeyboardLayoutNames names = KeyboardLayoutController::currentLayoutNames();
    EXPECT_EQ(names.layout, "fr");
    EXPECT_EQ(names.variant, "azerty");
    EXPECT_NE(names.identifier(), KeyboardLayoutNames{}.identifier());
}

} // namespace keyboardlayout_test
