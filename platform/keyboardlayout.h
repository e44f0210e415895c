#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// The names that select an XKB keymap; empty fields take XKB's defaults.
struct KeyboardLayoutNames
{
    QString rules;
    QString model;
    QString layout;
    QString variant;
    QString options;

    // Names the layout, so that a change of any part is noticed.
    QString identifier() const;
};

// Which keys type a character on a keyboard layout, and which character a key types: a
// small set of tables built from the XKB keymap (and the Compose table for dead keys) once
// per layout, so that a question per character is a table lookup.
class KeyboardLayoutController
{
public:
    // Modifier states: 8 bits, as the key combination texts read them.
    enum Modifier : uint8_t {
        Super = 1 << 0,
        Shift = 1 << 1,
        CapsLock = 1 << 2,
        AltGr = 1 << 3,
        Control = 1 << 4,
        RightShift = 1 << 5,
        RightAltGr = 1 << 6,
        RightControl = 1 << 7,
    };

    // The desktop's layout: KDE's or GNOME's settings, then the system's keyboard
    // configuration, else XKB's defaults.
    static KeyboardLayoutNames currentLayoutNames();
    static KeyboardLayoutController &sharedController();

    using LayoutSource = std::function<KeyboardLayoutNames()>;
    explicit KeyboardLayoutController(LayoutSource source = currentLayoutNames,
                                      QString composeLocale = {});
    ~KeyboardLayoutController();
    KeyboardLayoutController(const KeyboardLayoutController &) = delete;
    KeyboardLayoutController &operator=(const KeyboardLayoutController &) = delete;

    // "a", "⇧ + a", "AltGr + q" or a dead-key sequence such as "⇧ + ^, a"; empty when the
    // layout cannot type the character or cannot be read.
    QString keyComboForUnichar(char32_t character, bool checkForCurrentKeyboard = false);
    // The character the layout types for an XKB key code with the modifiers; 0 when none.
    char32_t characterForKeyCode(uint16_t keyCode, uint8_t modifierFlags);
    // The desktop reported a new layout: the next question reads it again.
    void keyboardLayoutChanged() { m_shouldRefreshLayout = true; }
    QString keyboardLayoutName() const { return m_keyboardLayoutName; }
    // The layout as people read it, the name XKB's layout data give it ("English (US)"); its
    // code when it has none, empty until the first question.
    QString keyboardLayoutDisplayName() const { return m_displayName; }

    // One stroke: the modifier prefixes, then the character; appended after ", " when a text
    // is given.
    static QString _stringForCharacter(char32_t character, uint8_t modifiers,
                                       QString *appendToString = nullptr);

private:
    struct Keymap;
    bool checkLayout(bool force);
    void rebuildTables();

    LayoutSource m_source;
    QString m_composeLocale;
    std::mutex m_lock;
    QString m_keyboardLayoutName;
    QString m_displayName;
    bool m_shouldRefreshLayout = false;
    bool m_checked = false;
    std::unique_ptr<Keymap> m_keymap;

    std::map<uint16_t, char32_t> _virtualToUnicode;
    std::map<char32_t, uint16_t> _unicodeToVirtual;
    std::map<char32_t, uint8_t> _modifiersForUnicode;
    std::map<char32_t, uint16_t> _terminatorForUnicode;
    std::map<char32_t, uint8_t> _terminatorModifiersForUnicode;
};
