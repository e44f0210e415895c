/*
 * Turns the desktop's keyboard settings into an XKB keymap and reads that into lookup tables from
 * key to character and back. Layout names come from the first source that has one, and checkLayout
 * compiles a new keymap when there is none yet or the joined names have changed. rebuildTables
 * then walks the keys in 32 modifier states, and after that the dead-key sequences. Both
 * questions, keyComboForUnichar and characterForKeyCode, take the lock and call checkLayout before
 * touching the tables or the XKB state they share.
 */
#include "platform/keyboardlayout.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <clocale>
#include <vector>

namespace {

// States 0 to 31 are the low five bits of Modifier, so 10 is Shift with AltGr (2 + 8). The number
// also ranks the answers, because the tables keep the lowest state that types a character.
constexpr int kModifierStates = 32; // the five modifiers; the right-hand ones are not asked

// The spacing form of a dead key, as it shows on its own.
char32_t spacingCharacterForDeadKey(xkb_keysym_t sym)
{
    // A dead key not listed here gives 0, which keeps it out of the tables, along with the
    // sequences that begin with it.
    switch (sym) {
    case XKB_KEY_dead_grave: return U'`';
    case XKB_KEY_dead_acute: return U'\u00B4';
    case XKB_KEY_dead_circumflex: return U'^';
    case XKB_KEY_dead_tilde: return U'~';
    case XKB_KEY_dead_macron: return U'\u00AF';
    case XKB_KEY_dead_breve: return U'\u02D8';
    case XKB_KEY_dead_abovedot: return U'\u02D9';
    case XKB_KEY_dead_diaeresis: return U'\u00A8';
    case XKB_KEY_dead_abovering: return U'\u02DA';
    case XKB_KEY_dead_doubleacute: return U'\u02DD';
    case XKB_KEY_dead_caron: return U'\u02C7';
    case XKB_KEY_dead_cedilla: return U'\u00B8';
    case XKB_KEY_dead_ogonek: return U'\u02DB';
    case XKB_KEY_dead_iota: return U'\u037A';
    case XKB_KEY_dead_belowdot: return U'.';
    case XKB_KEY_dead_hook: return U'\u02C0';
    case XKB_KEY_dead_horn: return U'\u031B';
    case XKB_KEY_dead_stroke: return U'/';
    case XKB_KEY_dead_currency: return U'\u00A4';
    case XKB_KEY_dead_greek: return U'\u00B5';
    default: return 0;
    }
}

bool isDeadKey(xkb_keysym_t sym)
{
    return sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_greek;
}

bool isControl(char32_t c)
{
    // Return gives 13 and Delete gives 127, so such keys never count as typing a character.
    return c < 32 || c == 127;
}

QString fieldOf(const QString &text, const QString &key)
{
    // Reads one line of a shell-style file, with or without quotes: XKBLAYOUT="de,us" gives de,us.
    // Only blanks may come before the key, so a line commented out with # does not match. With no
    // match the result is empty.
    const QRegularExpression line(QStringLiteral("^\\s*%1\\s*=\\s*\"?([^\"\\n]*)\"?\\s*$")
                                      .arg(QRegularExpression::escape(key)),
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1).trimmed();
}

QString firstOf(const QString &list)
{
    // Layouts and variants pair up by position, so taking the first of each list keeps them
    // together: "fr,us" with ",intl" gives fr without a variant.
    return list.section(QLatin1Char(','), 0, 0).trimmed();
}

// QSettings reads "fr,us" as a list.
QString settingText(const QSettings &settings, const QString &key)
{
    // A single value becomes a list of one, so both forms come out as the same text.
    return settings.value(key).toStringList().join(QLatin1Char(','));
}

std::optional<KeyboardLayoutNames> kdeLayout()
{
    const QString path = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                QStringLiteral("kxkbrc"));
    if (path.isEmpty())
        return std::nullopt;
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Layout"));
    // With this switch off or absent, the lists in the file are ignored and the next source is
    // asked.
    if (!settings.value(QStringLiteral("Use")).toBool())
        return std::nullopt;
    KeyboardLayoutNames names;
    names.layout = firstOf(settingText(settings, QStringLiteral("LayoutList")));
    names.variant = firstOf(settingText(settings, QStringLiteral("VariantList")));
    names.model = settingText(settings, QStringLiteral("Model"));
    names.options = settingText(settings, QStringLiteral("Options"));
    // A variant or model alone selects no layout, so the next source gets its turn.
    if (names.layout.isEmpty())
        return std::nullopt;
    return names;
}

std::optional<KeyboardLayoutNames> gnomeLayout()
{
    // The variable can hold several names, as in "ubuntu:GNOME", so it is searched rather than
    // compared.
    if (!qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME"),
                                                              Qt::CaseInsensitive))
        return std::nullopt;
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.input-sources"),
                     QStringLiteral("sources")});
    // This blocks the caller for up to a second, and when it runs as the controller's layout
    // source the controller's lock is held meanwhile. A program that cannot be started also ends
    // here.
    if (!gsettings.waitForFinished(1000) || gsettings.exitCode() != 0)
        return std::nullopt;
    // [('xkb', 'de+nodeadkeys'), ('ibus', 'anthy')]: the first keyboard layout.
    const QString sources = QString::fromUtf8(gsettings.readAllStandardOutput());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("\\('xkb',\\s*'([^']+)'\\)")).match(sources);
    if (!match.hasMatch())
        return std::nullopt;
    KeyboardLayoutNames names;
    // "de+nodeadkeys" splits into layout de and variant nodeadkeys; a plain "us" leaves the
    // variant empty.
    names.layout = match.captured(1).section(QLatin1Char('+'), 0, 0);
    names.variant = match.captured(1).section(QLatin1Char('+'), 1, 1);
    return names;
}

std::optional<KeyboardLayoutNames> systemLayout()
{
    QFile file(QStringLiteral("/etc/default/keyboard"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll());
    KeyboardLayoutNames names;
    names.layout = firstOf(fieldOf(text, QStringLiteral("XKBLAYOUT")));
    names.variant = firstOf(fieldOf(text, QStringLiteral("XKBVARIANT")));
    names.model = fieldOf(text, QStringLiteral("XKBMODEL"));
    names.options = fieldOf(text, QStringLiteral("XKBOPTIONS"));
    if (names.layout.isEmpty())
        return std::nullopt;
    return names;
}

} // namespace

QString KeyboardLayoutNames::identifier() const
{
    // Empty fields keep their slash, so the same name in another field gives another text: layout
    // de with variant neo becomes "//de/neo/".
    return QStringList{rules, model, layout, variant, options}.join(QLatin1Char('/'));
}

// Owns the XKB objects of one layout. All but the Compose table are present in a Keymap that make
// returns; without that table only direct keys can be found.
struct KeyboardLayoutController::Keymap
{
    xkb_context *context = nullptr;
    xkb_keymap *keymap = nullptr;
    xkb_state *state = nullptr;
    xkb_compose_table *composeTable = nullptr;
    std::array<xkb_mod_index_t, 5> modIndex{}; // Super, Shift, Lock, AltGr, Control

    // The unref calls accept null, so a Keymap that make abandoned half way is released here too.
    ~Keymap()
    {
        xkb_compose_table_unref(composeTable);
        xkb_state_unref(state);
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }

    static std::unique_ptr<Keymap> make(const KeyboardLayoutNames &names,
                                        const QString &composeLocale)
    {
        auto made = std::make_unique<Keymap>();
        made->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!made->context)
            return nullptr;
        // ruleNames only points into these byte arrays, so they must live until the keymap has
        // been compiled.
        const QByteArray rules = names.rules.toUtf8(), model = names.model.toUtf8(),
                         layout = names.layout.toUtf8(), variant = names.variant.toUtf8(),
                         options = names.options.toUtf8();
        auto orNull = [](const QByteArray &value) {
            // Null tells XKB that the field is not set, so that it can use its default.
            return value.isEmpty() ? nullptr : value.constData();
        };
        const xkb_rule_names ruleNames{orNull(rules), orNull(model), orNull(layout),
                                       orNull(variant), orNull(options)};
        made->keymap = xkb_keymap_new_from_names(made->context, &ruleNames,
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!made->keymap)
            return nullptr;
        made->state = xkb_state_new(made->keymap);
        if (!made->state)
            return nullptr;
        QByteArray locale = composeLocale.toUtf8();
        if (locale.isEmpty()) {
            // A null second argument only asks for the current locale and changes nothing.
            const char *current = std::setlocale(LC_CTYPE, nullptr);
            locale = current ? QByteArray(current) : QByteArray("C");
        }
        made->composeTable = xkb_compose_table_new_from_locale(made->context, locale.constData(),
                                                               XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (!made->composeTable) // a locale without Compose file still has dead keys
            made->composeTable = xkb_compose_table_new_from_locale(
                made->context, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
        // Same order as the low five bits of Modifier, because setModifiers uses the bit number as
        // the index into modIndex. Mod5 is the modifier XKB layouts usually bind to AltGr.
        const char *modNames[] = {XKB_MOD_NAME_LOGO, XKB_MOD_NAME_SHIFT, XKB_MOD_NAME_CAPS,
                                  "Mod5", XKB_MOD_NAME_CTRL};
        for (size_t i = 0; i < made->modIndex.size(); ++i)
            made->modIndex[i] = xkb_keymap_mod_get_index(made->keymap, modNames[i]);
        return made;
    }

    // Replaces the whole modifier state, so nothing is left from an earlier call. Left and right
    // bits fold into one XKB modifier, and one the keymap lacks adds nothing. With Shift at index
    // 0 and Mod5 at index 7, modifiers 10 gives a depressed mask of 0x81.
    void setModifiers(uint8_t modifiers)
    {
        xkb_mod_mask_t depressed = 0, locked = 0;
        auto bit = [&](int i) -> xkb_mod_mask_t {
            return modIndex[size_t(i)] == XKB_MOD_INVALID ? 0 : 1u << modIndex[size_t(i)];
        };
        if (modifiers & (Super)) depressed |= bit(0);
        if (modifiers & (Shift | RightShift)) depressed |= bit(1);
        // Caps Lock acts by being locked, not held, so it goes into the other mask.
        if (modifiers & CapsLock) locked |= bit(2);
        if (modifiers & (AltGr | RightAltGr)) depressed |= bit(3);
        if (modifiers & (Control | RightControl)) depressed |= bit(4);
        // The zero layout arguments select the keymap's first layout, the same one whose name is
        // displayed.
        xkb_state_update_mask(state, depressed, 0, locked, 0, 0, 0);
    }

    xkb_keysym_t symFor(uint16_t keyCode)
    {
        // XKB answers XKB_KEY_NoSymbol when the key yields no symbol or more than one.
        return xkb_state_key_get_one_sym(state, keyCode);
    }

    // What the key shows on its own: its character, or a dead key's spacing form.
    static char32_t displayCharacter(xkb_keysym_t sym)
    {
        if (isDeadKey(sym))
            return spacingCharacterForDeadKey(sym);
        return xkb_keysym_to_utf32(sym);
    }

    // The one character the dead key followed by the second key composes; 0 when none.
    char32_t compose(xkb_compose_state *compose, xkb_keysym_t dead, xkb_keysym_t second)
    {
        // One compose state serves all the pairs, so what the last pair left must be cleared
        // first.
        xkb_compose_state_reset(compose);
        xkb_compose_state_feed(compose, dead);
        xkb_compose_state_feed(compose, second);
        // A sequence that needs a third key is still composing at this point and counts as none.
        if (xkb_compose_state_get_status(compose) != XKB_COMPOSE_COMPOSED)
            return 0;
        char buffer[16];
        const int length = xkb_compose_state_get_utf8(compose, buffer, sizeof buffer);
        // The returned length is the one needed, so 16 or more means the text was cut short.
        if (length <= 0 || size_t(length) >= sizeof buffer)
            return 0;
        const QString text = QString::fromUtf8(buffer, length);
        const QList<uint> units = text.toUcs4();
        // Counted in code points, so a character outside the 16-bit range is still one. Longer
        // results are dropped because the tables are keyed by a single character.
        return units.size() == 1 ? char32_t(units.front()) : 0;
    }
};

KeyboardLayoutNames KeyboardLayoutController::currentLayoutNames()
{
    if (auto names = kdeLayout())
        return *names;
    if (auto names = gnomeLayout())
        return *names;
    if (auto names = systemLayout())
        return *names;
    return {};
}

KeyboardLayoutController &KeyboardLayoutController::sharedController()
{
    static KeyboardLayoutController controller;
    return controller;
}

KeyboardLayoutController::KeyboardLayoutController(LayoutSource source, QString composeLocale)
    : m_source(std::move(source)), m_composeLocale(std::move(composeLocale))
{
}

KeyboardLayoutController::~KeyboardLayoutController() = default;

// Call with m_lock held. The result says whether there are tables to ask, not whether the layout
// changed; force reads the names again even when nothing was reported.
bool KeyboardLayoutController::checkLayout(bool force)
{
    if (m_checked && !force && !m_shouldRefreshLayout)
        return bool(m_keymap);
    // Both flags are settled before the attempt, so a layout that fails is not compiled again for
    // each question, only after a forced check or a reported change.
    m_checked = true;
    m_shouldRefreshLayout = false;
    const KeyboardLayoutNames names = m_source ? m_source() : KeyboardLayoutNames{};
    const QString identifier = names.identifier();
    // Reading the names is the cheap part; the same names keep the keymap and its tables.
    if (m_keymap && identifier == m_keyboardLayoutName)
        return true;
    std::unique_ptr<Keymap> keymap = Keymap::make(names, m_composeLocale);
    if (!keymap) {
        // An unreadable layout keeps the tables of the last one.
        qWarning("Keyboard layout %s cannot be read", qPrintable(identifier));
        // m_keyboardLayoutName still holds the last good layout here, so the next check compares
        // against that one.
        return bool(m_keymap);
    }
    m_keyboardLayoutName = identifier;
    // The identifier joins the names XKB was given, most of them empty by default: what people
    // read is the name the keymap's layout carries.
    const char *own = xkb_keymap_num_layouts(keymap->keymap) > 0 ? xkb_keymap_layout_get_name(keymap->keymap, 0)
                                                                 : nullptr;
    m_displayName = own && *own ? QString::fromUtf8(own) : names.layout;
    // Must come before rebuildTables, which reads m_keymap.
    m_keymap = std::move(keymap);
    rebuildTables();
    return true;
}

void KeyboardLayoutController::rebuildTables()
{
    _virtualToUnicode.clear();
    _unicodeToVirtual.clear();
    _modifiersForUnicode.clear();
    _terminatorForUnicode.clear();
    _terminatorModifiersForUnicode.clear();

    Keymap &keymap = *m_keymap;
    // Key codes are stored in 16 bits, so the range is cut to 1 to 0xFFFF.
    const xkb_keycode_t minKey = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap.keymap), 1);
    const xkb_keycode_t maxKey = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap.keymap),
                                                         0xFFFF);
    const size_t keyCount = maxKey >= minKey ? maxKey - minKey + 1 : 0;
    // Keysyms by state, then key: with minKey 8 and 248 keys, key 38 in state 2 is at 2 * 248 + 30
    // = 526. The sequence pass reads them from here instead of asking XKB again.
    std::vector<xkb_keysym_t> syms(size_t(kModifierStates) * keyCount, XKB_KEY_NoSymbol);

    // Direct keys: the lowest modifier state wins, within it the lowest key code.
    struct DeadKey
    {
        xkb_keysym_t sym;
        uint16_t key;
        uint8_t modifiers;
    };
    std::vector<DeadKey> deadKeys;
    for (int m = 0; m < kModifierStates; ++m) {
        keymap.setModifiers(uint8_t(m));
        for (size_t i = 0; i < keyCount; ++i) {
            const uint16_t key = uint16_t(minKey + i);
            const xkb_keysym_t sym = keymap.symFor(key);
            syms[size_t(m) * keyCount + i] = sym;
            const char32_t c = Keymap::displayCharacter(sym);
            if (!c || isControl(c))
                continue;
            // Only the unmodified character is kept, since it is what names the key in a
            // combination text.
            if (m == 0)
                _virtualToUnicode.emplace(key, c);
            // emplace leaves an existing entry alone: "A" found with Shift (2) is not replaced
            // when Caps Lock (4) types it too. The modifiers are written only with a new key, so
            // the two maps always agree.
            if (_unicodeToVirtual.emplace(c, key).second)
                _modifiersForUnicode[c] = uint8_t(m);
            // One key per dead keysym is enough, and the first one found has the lowest state.
            if (isDeadKey(sym)
                && std::none_of(deadKeys.begin(), deadKeys.end(),
                                [&](const DeadKey &d) { return d.sym == sym; }))
                deadKeys.push_back({sym, key, uint8_t(m)});
        }
    }
    keymap.setModifiers(0);
    if (!keymap.composeTable)
        return;

    // Dead-key sequences: characters typed directly keep their key; the first sequence wins.
    xkb_compose_state *compose =
        xkb_compose_state_new(keymap.composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
    if (!compose)
        return;
    for (const DeadKey &dead : deadKeys) {
        for (int m = 0; m < kModifierStates; ++m) {
            for (size_t i = 0; i < keyCount; ++i) {
                const xkb_keysym_t second = syms[size_t(m) * keyCount + i];
                if (second == XKB_KEY_NoSymbol || isDeadKey(second))
                    continue;
                const char32_t c = keymap.compose(compose, dead.sym, second);
                // Sequences enter the same map as direct keys, so this one test protects both the
                // direct keys and earlier sequences.
                if (!c || isControl(c) || _unicodeToVirtual.count(c))
                    continue;
                // The character is filed under its dead key, and the second key goes into the
                // terminator maps. An entry there is what marks a character as needing two
                // strokes.
                _unicodeToVirtual[c] = dead.key;
                _modifiersForUnicode[c] = dead.modifiers;
                _terminatorForUnicode[c] = uint16_t(minKey + i);
                _terminatorModifiersForUnicode[c] = uint8_t(m);
            }
        }
    }
    xkb_compose_state_unref(compose);
}

QString KeyboardLayoutController::keyComboForUnichar(char32_t character,
                                                     bool checkForCurrentKeyboard)
{
    std::lock_guard guard(m_lock);
    if (!checkLayout(checkForCurrentKeyboard))
        return {};
    const auto key = _unicodeToVirtual.find(character);
    if (key == _unicodeToVirtual.end())
        return {};
    // A key without an unmodified character has no name to show, so the answer is empty.
    const auto plain = _virtualToUnicode.find(key->second);
    if (plain == _virtualToUnicode.end())
        return {};
    // Shows the key's own character, not the one asked for: "A" on the key that types "a" reads "⇧
    // + a".
    QString text = _stringForCharacter(plain->second, _modifiersForUnicode[character]);
    const auto terminator = _terminatorForUnicode.find(character);
    // With a dead circumflex and e both unmodified, "ê" gets "^" from the lines above and ", e"
    // from here, giving "^, e".
    if (terminator != _terminatorForUnicode.end()) {
        const auto second = _virtualToUnicode.find(terminator->second);
        if (second != _virtualToUnicode.end())
            _stringForCharacter(second->second, _terminatorModifiersForUnicode[character], &text);
    }
    return text;
}

char32_t KeyboardLayoutController::characterForKeyCode(uint16_t keyCode, uint8_t modifierFlags)
{
    std::lock_guard guard(m_lock);
    if (!checkLayout(false))
        return 0;
    // Asks XKB rather than the table, which covers only unmodified keys. All eight bits are
    // understood, so right Shift (32) gives the same as Shift (2).
    m_keymap->setModifiers(modifierFlags);
    const char32_t c = Keymap::displayCharacter(m_keymap->symFor(keyCode));
    m_keymap->setModifiers(0);
    return c;
}

QString KeyboardLayoutController::_stringForCharacter(char32_t character, uint8_t modifiers,
                                                      QString *appendToString)
{
    // Indexed by bit number in Modifier, so the order here must follow the enum. Modifiers 10 sets
    // bits 1 and 3 and gives "⇧ + AltGr + ".
    static const char *const prefixes[8] = {"Super + ", "\u21E7 + ", "\u21EA + ", "AltGr + ",
                                            "Ctrl + ",  "\u21E7 + ", "AltGr + ", "Ctrl + "};
    QString stroke;
    for (int bit = 0; bit < 8; ++bit) {
        if (modifiers & (1 << bit))
            stroke += QString::fromUtf8(prefixes[bit]);
    }
    stroke += QString::fromUcs4(&character, 1);
    if (!appendToString)
        return stroke;
    if (!appendToString->isEmpty())
        *appendToString += QStringLiteral(", ");
    *appendToString += stroke;
    // Returns the whole text so far, not just the stroke that was added.
    return *appendToString;
}
