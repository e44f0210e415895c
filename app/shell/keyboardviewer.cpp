/*
 * Builds a fixed table of keys once, on the first call, and turns a key code with modifiers into
 * text by asking the layout controller passed in. The table holds codes, widths, roles and names
 * but no typed characters, so it stays valid when the layout changes.
 */
#include "shell/keyboardviewer.h"

#include "platform/keyboardlayout.h"

namespace KeyboardViewer {

const QList<QList<Key>> &rows()
{
    using R = Key::Role;
    // XKB key codes are the kernel's plus 8.
    static const QList<QList<Key>> keys = [] {
        // Widths in each row add up to 15 so that the right edges line up: the home row is 1.75 +
        // 11 + 1 + 1.25. A changed width has to be made up within its row.
        QList<QList<Key>> rows;
        QList<Key> numbers{{49}};
        for (uint16_t code = 10; code <= 21; ++code)
            numbers.append(Key{code});
        numbers.append(Key{22, 2.0, R::Other, "Backspace"});
        QList<Key> top{{23, 1.5, R::Other, "Tab"}};
        for (uint16_t code = 24; code <= 35; ++code)
            top.append(Key{code});
        top.append(Key{36, 1.5, R::Other, "Return"});
        QList<Key> home{{66, 1.75, R::CapsLock, "Caps Lock"}};
        for (uint16_t code = 38; code <= 48; ++code)
            home.append(Key{code});
        home.append(Key{51});
        // Code 36 a second time, unnamed: the lower half of a Return key that spans two rows.
        home.append(Key{36, 1.25, R::Other, ""});
        QList<Key> bottom{{50, 1.25, R::Shift, "Shift"}, {94}};
        for (uint16_t code = 52; code <= 61; ++code)
            bottom.append(Key{code});
        bottom.append(Key{62, 2.75, R::Shift, "Shift"});
        const QList<Key> space{{37, 1.25, R::Other, "Ctrl"},  {133, 1.25, R::Other, "Super"},
                               {64, 1.25, R::Other, "Alt"},   {65, 6.25, R::Space, ""},
                               {108, 1.25, R::AltGr, "AltGr"}, {134, 1.25, R::Other, "Super"},
                               {135, 1.25, R::Other, "Menu"}, {105, 1.25, R::Other, "Ctrl"}};
        rows << numbers << top << home << bottom << space;
        return rows;
    }();
    return keys;
}

QString label(KeyboardLayoutController &layout, uint16_t code, uint8_t modifiers)
{
    const char32_t character = layout.characterForKeyCode(code, modifiers);
    if (character == 0 || character < 0x20 || character == 0x7f || (character >= 0x80 && character < 0xa0))
        return {};
    // One code point can become two UTF-16 units, so the result may have a size of 2.
    return QString::fromUcs4(&character, 1);
}

} // namespace KeyboardViewer
