/*
 * Draws a keyboard of tool buttons and labels them with what the current layout types under the
 * active modifiers. The constructor builds the buttons from KeyboardViewer::rows() and leaves each
 * one's code and role on it as properties, from which relabel() works. Modifiers come from two
 * sources that modifiers() joins: the checked buttons on the drawing and m_held, which follows the
 * real keys. A change in either relabels the character keys, while refresh() also has the layout
 * read anew and sets the title.
 */
#include "shell/widgets/keyboardviewerwindow.h"

#include "additions/localization.h"
#include "platform/keyboardlayout.h"
#include "shell/keyboardviewer.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Key = KeyboardViewer::Key;

// The width of one key, in the font's units: a character of the body text fits with room.
int keyUnit(const QWidget *widget)
{
    // With a font 16 pixels high, for example, a key is 48 pixels wide and as high.
    return widget->fontMetrics().height() * 3;
}

} // namespace

KeyboardViewerWindow::KeyboardViewerWindow(KeyboardLayoutController &layout, QWidget *parent)
    : QWidget(parent, Qt::Window), m_layout(layout)
{
    setObjectName(QStringLiteral("keyboardViewer"));
    auto *rowsLayout = new QVBoxLayout(this);
    rowsLayout->setSpacing(4);
    const int unit = keyUnit(this);
    QFont keyFont = font();
    keyFont.setPointSizeF(keyFont.pointSizeF() * 1.4);
    for (const QList<Key> &row : KeyboardViewer::rows()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        for (const Key &key : row) {
            auto *button = new QToolButton(this);
            // A wide key also covers the gaps it bridges, so that rows line up: with a unit of 48,
            // a key of width 2 gets 96 + 4 = 100 pixels, as much as two single keys and the space
            // between them. The 4 must stay equal to the line's spacing.
            button->setFixedSize(int(key.width * unit + (key.width - 1) * 4), unit);
            // The buttons take no focus, so a click on one does not draw the key events away from
            // the window, which follows Shift and AltGr.
            button->setFocusPolicy(Qt::NoFocus);
            switch (key.role) {
            case Key::Character:
            case Key::Space:
                button->setFont(keyFont);
                connect(button, &QToolButton::clicked, this, [this, code = key.code] { copyCharacter(code); });
                break;
            case Key::Shift:
            case Key::CapsLock:
            case Key::AltGr:
                button->setCheckable(true);
                button->setText(localizedString(key.name));
                button->setAccessibleName(localizedString(key.name));
                // setChecked() on the other Shift key runs this handler again for that key; by
                // then both agree, so it goes no further. Caps Lock and AltGr are not in
                // m_shiftKeys and only relabel.
                connect(button, &QToolButton::toggled, this, [this, button](bool on) {
                    // Both Shift keys go down together.
                    for (QToolButton *shift : std::as_const(m_shiftKeys))
                        if (m_shiftKeys.contains(button) && shift != button && shift->isChecked() != on)
                            shift->setChecked(on);
                    relabel();
                });
                break;
            case Key::Other:
                button->setText(localizedString(key.name));
                // The lower half of a tall key has no label: it speaks as the key it belongs to.
                if (*key.name == '\0' && m_keys.contains(key.code))
                    button->setAccessibleName(m_keys.value(key.code)->accessibleName());
                else
                    button->setAccessibleName(localizedString(key.name));
                button->setEnabled(false);
                break;
            }
            if (key.role == Key::Shift)
                m_shiftKeys.append(button);
            if (key.role == Key::CapsLock)
                m_capsLock = button;
            if (key.role == Key::AltGr)
                m_altGr = button;
            // The first button of a code is kept, so the second part of a tall key finds the first
            // one here for its accessible name, and keyButton() answers with that first part.
            if (!m_keys.contains(key.code))
                m_keys.insert(key.code, button);
            button->setProperty("keyCode", key.code);
            button->setProperty("keyRole", int(key.role));
            line->addWidget(button);
        }
        line->addStretch();
        rowsLayout->addLayout(line);
    }
    m_status = new QLabel(localizedString("Click a key to copy its character."));
    m_status->setObjectName(QStringLiteral("keyboardViewerStatus"));
    rowsLayout->addWidget(m_status);
    refresh();
}

uint8_t KeyboardViewerWindow::modifiers() const
{
    uint8_t flags = m_held;
    // One Shift key is enough to ask, as the toggled handler keeps them equal. The flags are
    // joined by OR: with Shift both clicked and held, releasing the real key leaves it on.
    if (!m_shiftKeys.isEmpty() && m_shiftKeys.first()->isChecked())
        flags |= KeyboardLayoutController::Shift;
    if (m_capsLock && m_capsLock->isChecked())
        flags |= KeyboardLayoutController::CapsLock;
    if (m_altGr && m_altGr->isChecked())
        flags |= KeyboardLayoutController::AltGr;
    return flags;
}

void KeyboardViewerWindow::refresh()
{
    // This comes before the labels and the name are asked for, so that both belong to the layout
    // in use now.
    m_layout.keyboardLayoutChanged();
    // The name only: the check above reads the layout at the first key.
    relabel();
    const QString name = m_layout.keyboardLayoutDisplayName();
    setWindowTitle(name.isEmpty() ? localizedString("Keyboard Viewer")
                                  : localizedString("Keyboard Viewer \u2013 %1").arg(name));
}

void KeyboardViewerWindow::relabel()
{
    const uint8_t flags = modifiers();
    // This finds every tool button in the window. One without the keyRole property would read as
    // role 0, so a button added for another purpose needs a role of its own.
    for (QToolButton *button : findChildren<QToolButton *>()) {
        const int role = button->property("keyRole").toInt();
        if (role != Key::Character)
            continue;
        const auto code = uint16_t(button->property("keyCode").toUInt());
        const QString text = KeyboardViewer::label(m_layout, code, flags);
        // A button reads "&" as the mark of its shortcut letter.
        button->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // A key that types nothing under these modifiers cannot be clicked; the next relabelling
        // enables it again if it then has a character.
        button->setEnabled(!text.isEmpty());
        button->setAccessibleName(text.isEmpty() ? localizedString("No character")
                                                 : localizedString("Key %1").arg(text));
    }
    // The loop skips the space bar, which has no text to be read out, so its name is given here.
    if (QToolButton *space = m_keys.value(65))
        space->setAccessibleName(localizedString("Space"));
}

void KeyboardViewerWindow::copyCharacter(uint16_t code)
{
    // The character is asked from the layout again, not taken from the button, whose text has "&"
    // doubled. Space is copied as it is, whatever the modifiers.
    const QString text = code == 65 ? QStringLiteral(" ") : KeyboardViewer::label(m_layout, code, modifiers());
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
    m_status->setText(code == 65 ? localizedString("A space was copied.")
                                 : localizedString("\u201C%1\u201D was copied.").arg(text));
}

void KeyboardViewerWindow::keyPressEvent(QKeyEvent *event)
{
    holdModifier(event->key(), true);
    QWidget::keyPressEvent(event);
}

void KeyboardViewerWindow::keyReleaseEvent(QKeyEvent *event)
{
    holdModifier(event->key(), false);
    QWidget::keyReleaseEvent(event);
}

// Follows the real Shift and AltGr keys in m_held. Other keys, Caps Lock among them, leave it
// unchanged.
void KeyboardViewerWindow::holdModifier(int key, bool down)
{
    uint8_t flag = 0;
    if (key == Qt::Key_Shift)
        flag = KeyboardLayoutController::Shift;
    else if (key == Qt::Key_AltGr)
        flag = KeyboardLayoutController::AltGr;
    if (!flag)
        return;
    // Only the one bit changes: with Shift and AltGr held, releasing Shift leaves AltGr on. A
    // repeated press gives the same flags and returns before the relabelling.
    const uint8_t held = down ? uint8_t(m_held | flag) : uint8_t(m_held & ~flag);
    if (held == m_held)
        return;
    m_held = held;
    relabel();
}

void KeyboardViewerWindow::showEvent(QShowEvent *event)
{
    // The desktop's layout may have changed while the window was closed.
    refresh();
    QWidget::showEvent(event);
}
