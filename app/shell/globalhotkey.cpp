/*
 * Grabs one key combination on the X11 root window, so that it reaches this program whichever
 * window has the focus. Registering translates the Qt key and modifiers into an X key code and
 * mask and asks the server for the grab. The application-wide event filter then compares incoming
 * key presses with the stored pair and emits a signal on a match. A key code of 0 means that
 * nothing is registered. Without an X11 connection registering fails and the filter stays idle.
 */
#include "shell/globalhotkey.h"

#include <QDebug>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {

Display *x11Display()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The lock keys must not keep the combination from firing: grab it with each of them.
const unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned kModifierMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// An Xlib error handler is a plain function without a context pointer, so the result travels
// through this file-level flag.
bool s_grabFailed = false;
int recordGrabError(Display *, XErrorEvent *error)
{
    if (error->error_code == BadAccess)
        s_grabFailed = true;
    return 0;
}

// The ranges rely on both Qt and X numbering letters, digits and function keys consecutively:
// Key_C is Key_A + 2 and gives XK_c. Other keys are looked up by Qt's portable name, as with
// "Home"; a name X does not know gives NoSymbol.
KeySym keySymFor(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + (key - Qt::Key_F1);
    if (key == Qt::Key_Space)
        return XK_space;
    return XStringToKeysym(QKeySequence(key).toString(QKeySequence::PortableText).toLatin1().constData());
}

} // namespace

// The application object must exist already, otherwise no filter is installed and activated() is
// never emitted.
GlobalHotKey::GlobalHotKey(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
}

GlobalHotKey::~GlobalHotKey()
{
    unregisterKey();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

// The old combination is released first, so after a failure none is active. Only the first chord
// of a multi-chord sequence is used.
bool GlobalHotKey::registerKey(const QKeySequence &sequence)
{
    unregisterKey();
    Display *display = x11Display();
    if (!display || sequence.isEmpty())
        return false;
    const QKeyCombination combination = sequence[0];
    const KeySym sym = keySymFor(combination.key());
    const unsigned keyCode = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (keyCode == 0)
        return false;
    const Qt::KeyboardModifiers qtModifiers = combination.keyboardModifiers();
    unsigned modifiers = 0;
    if (qtModifiers & Qt::ShiftModifier)
        modifiers |= ShiftMask;
    if (qtModifiers & Qt::ControlModifier)
        modifiers |= ControlMask;
    if (qtModifiers & Qt::AltModifier)
        modifiers |= Mod1Mask;
    if (qtModifiers & Qt::MetaModifier)
        modifiers |= Mod4Mask;

    // X reports errors asynchronously. This first sync delivers those of earlier requests to the
    // previous handler, so that they are not taken for a failed grab.
    XSync(display, False);
    s_grabFailed = false;
    const auto previous = XSetErrorHandler(recordGrabError);
    for (unsigned lock : kLockVariants)
        XGrabKey(display, int(keyCode), modifiers | lock, DefaultRootWindow(display), True, GrabModeAsync,
                 GrabModeAsync);
    // Waits until the server has answered all four grabs; without it the flag could be read, and
    // the old handler restored, before an error arrives.
    XSync(display, False);
    XSetErrorHandler(previous);
    // Stored before the check because some lock variants may have been granted while others were
    // refused; unregisterKey() needs both values to release them.
    m_keyCode = keyCode;
    m_modifiers = modifiers;
    if (s_grabFailed) {
        qWarning() << "The global shortcut" << sequence.toString() << "is taken by another program";
        unregisterKey();
        return false;
    }
    return true;
}

void GlobalHotKey::unregisterKey()
{
    Display *display = x11Display();
    if (display && m_keyCode != 0) {
        for (unsigned lock : kLockVariants)
            XUngrabKey(display, int(m_keyCode), m_modifiers | lock, DefaultRootWindow(display));
        XSync(display, False);
    }
    m_keyCode = 0;
    m_modifiers = 0;
}

// Returning true consumes the key press, so Qt does not process it further; every other event is
// passed on.
bool GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_keyCode == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client with SendEvent and is masked out to leave
    // the type.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    // Lock and button bits are ignored. Ctrl+Shift with Num Lock arrives as 0x15 (1 + 4 + 0x10),
    // and the mask reduces it to the stored 0x05.
    if (press->detail != m_keyCode || (press->state & kModifierMask) != m_modifiers)
        return false;
    emit activated();
    return true;
}
