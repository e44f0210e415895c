#include "shell/keyboardviewer.h"

#include "platform/keyboardlayout.h"

#include <gtest/gtest.h>

namespace keyboardviewer_test {

namespace {

KeyboardLayoutNames layoutNamed(const char *layout, const char *variant = "")
{
    KeyboardLayoutNames names;
    names.rules = QStringLiteral("evdev");
    names.model = QStringLiteral("pc105");
    names.layout = QString::fromLatin1(layout);
    names.variant = QString::fromLatin1(variant);
    return names;
}

} // namespace

// Each key shows what the layout types on it, with Shift or AltGr held; keys that type no
// character (Tab, the modifiers) show nothing of their own.
TEST(KeyboardViewer, KeysShowWhatTheLayoutTypes)
{
    using KeyboardViewer::label;
    KeyboardLayoutController german([] { return layoutNamed("de", "nodeadkeys"); });
    const uint16_t q = 24, z = 29, two = 11, less = 94, tab = 23;
    EXPECT_EQ(label(german, q, 0), QStringLiteral("q"));
    EXPECT_EQ(label(german, z, 0), QStringLiteral("z")) << "the German layout swaps Y and Z";
    EXPECT_EQ(label(german, z, KeyboardLayoutController::Shift), QStringLiteral("Z"));
    EXPECT_EQ(label(german, two, KeyboardLayoutController::Shift), QStringLiteral("\""));
    EXPECT_EQ(label(german, q, KeyboardLayoutController::AltGr), QStringLiteral("@"));
    EXPECT_EQ(label(german, less, 0), QStringLiteral("<"));
    EXPECT_TRUE(label(german, tab, 0).isEmpty());

    KeyboardLayoutController us([] { return layoutNamed("us"); });
    EXPECT_EQ(label(us, z, 0), QStringLiteral("y"));

    // Every row has its keys, and the character keys are told apart from the others.
    int characterKeys = 0;
    for (const auto &row : KeyboardViewer::rows())
        for (const KeyboardViewer::Key &key : row)
            characterKeys += key.role == KeyboardViewer::Key::Character;
    EXPECT_EQ(characterKeys, 48);
}

} // namespace keyboardviewer_test
