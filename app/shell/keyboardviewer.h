#pragma once

#include <QList>
#include <QString>

#include <cstdint>

class KeyboardLayoutController;

// The keyboard viewer: the keys of a PC keyboard (the 105-key form, which has the extra key
// beside the left Shift) by their XKB key codes, and what the desktop's layout types on each
// with the modifiers held.
namespace KeyboardViewer {

struct Key
{
    enum Role { Character, Shift, CapsLock, AltGr, Space, Other };
    uint16_t code = 0;
    double width = 1.0; // in key widths
    Role role = Character;
    const char *name = ""; // what a key that types no character shows
};

// The rows from the number row down to the space bar.
const QList<QList<Key>> &rows();
// The character the key types with the modifiers (KeyboardLayoutController's flags), as text;
// empty when it types none or only a control character.
QString label(KeyboardLayoutController &layout, uint16_t code, uint8_t modifiers);

} // namespace KeyboardViewer
