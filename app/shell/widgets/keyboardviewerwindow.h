#pragma once

#include <QHash>
#include <QWidget>

#include <cstdint>

class KeyboardLayoutController;
class QLabel;
class QToolButton;

// The keyboard viewer: a keyboard drawn with what the desktop's layout types on each key.
// Shift, Caps Lock and AltGr are switched by clicking them or held on the keyboard; a click on
// a key copies its character.
class KeyboardViewerWindow : public QWidget
{
    Q_OBJECT
public:
    explicit KeyboardViewerWindow(KeyboardLayoutController &layout, QWidget *parent = nullptr);

    // The modifiers the keys are shown with (KeyboardLayoutController's flags).
    uint8_t modifiers() const;
    // The key of that XKB code on the drawing (the first of a key drawn in two parts).
    QToolButton *keyButton(uint16_t code) const { return m_keys.value(code); }
    // Reads the layout again and relabels the keys.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void relabel();
    void holdModifier(int key, bool down);
    void copyCharacter(uint16_t code);

    KeyboardLayoutController &m_layout;
    QHash<uint16_t, QToolButton *> m_keys;
    QList<QToolButton *> m_shiftKeys;
    QToolButton *m_capsLock = nullptr;
    QToolButton *m_altGr = nullptr;
    uint8_t m_held = 0; // modifiers held on the keyboard
    QLabel *m_status;
};
