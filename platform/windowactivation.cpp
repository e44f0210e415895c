#include "platform/windowactivation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace WindowActivation {

namespace {

// EWMH: a request on behalf of the user (a pager's), which window managers honour without
// their focus-stealing prevention.
constexpr uint32_t kSourceIndicationUser = 2;

struct Display
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;

    Display()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        int screenNumber = 0;
        connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            connection = nullptr;
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (screens.rem)
            root = screens.data->root;
    }
    ~Display()
    {
        if (connection)
            xcb_disconnect(connection);
    }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    xcb_atom_t atom(const char *name) const
    {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, uint16_t(strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr), &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // A property of 32-bit values (windows, cardinals); empty when absent.
    QList<uint32_t> values(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
    {
        QList<uint32_t> result;
        if (property == XCB_ATOM_NONE)
            return result;
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, window, property, type, 0, 1 << 16);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(connection, cookie, nullptr), &free);
        if (!reply || reply->format != 32)
            return result;
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        for (int i = 0; i < count; ++i)
            result.append(data[i]);
        return result;
    }
};

// The time of the user's last action in this program's active window: the request is made on
// behalf of that action (window managers refuse one older than the last use of the active
// window). CurrentTime when another program's window is active.
uint32_t userTimeOfOurWindow(const Display &display)
{
    const QList<uint32_t> active = display.values(display.root, display.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (active.isEmpty() || !active.first())
        return XCB_CURRENT_TIME;
    const QList<uint32_t> owner = display.values(active.first(), display.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (owner.isEmpty() || qint64(owner.first()) != QCoreApplication::applicationPid())
        return XCB_CURRENT_TIME;
    // The time may be kept on a window of its own.
    const QList<uint32_t> timeWindow =
        display.values(active.first(), display.atom("_NET_WM_USER_TIME_WINDOW"), XCB_ATOM_WINDOW);
    const QList<uint32_t> time = display.values(timeWindow.isEmpty() ? active.first() : timeWindow.first(),
                                                display.atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL);
    return time.isEmpty() ? XCB_CURRENT_TIME : time.first();
}

// The running processes of this program.
QList<qint64> processesOfProgram(const QString &programPath)
{
    QList<qint64> found;
    if (programPath.isEmpty())
        return found;
    const QString wanted = QFileInfo(programPath).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == wanted)
            found.append(pid);
    }
    return found;
}

} // namespace

quint64 windowOfProgram(qint64 pid, const QString &programPath)
{
    const Display display;
    if (!display.connection || !display.root)
        return 0;
    const xcb_atom_t wmPid = display.atom("_NET_WM_PID");
    if (wmPid == XCB_ATOM_NONE)
        return 0;
    // Bottom to top: the last window of the process is its front-most.
    QList<uint32_t> windows = display.values(display.root, display.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (windows.isEmpty())
        windows = display.values(display.root, display.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    QList<QPair<uint32_t, qint64>> owners;
    for (const uint32_t window : std::as_const(windows)) {
        const QList<uint32_t> owner = display.values(window, wmPid, XCB_ATOM_CARDINAL);
        if (!owner.isEmpty())
            owners.append({window, qint64(owner.first())});
    }
    const auto topWindowOf = [&](const QList<qint64> &pids) -> uint32_t {
        for (qsizetype i = owners.size() - 1; i >= 0; --i)
            if (pids.contains(owners[i].second))
                return owners[i].first;
        return 0;
    };
    const uint32_t own = pid > 0 ? topWindowOf({pid}) : 0;
    // The process that asked may have ended; another of the same program is as good.
    return own ? own : topWindowOf(processesOfProgram(programPath));
}

bool activateWindow(quint64 window)
{
    const Display display;
    if (!window || !display.connection || !display.root)
        return false;
    const xcb_atom_t active = display.atom("_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = active;
    event.data.data32[0] = kSourceIndicationUser;
    event.data.data32[1] = userTimeOfOurWindow(display);
    event.data.data32[2] = 0;
    xcb_send_event(display.connection, 0, display.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    // A round trip before the connection closes: a request the server has not read yet may be
    // lost with it.
    free(xcb_get_input_focus_reply(display.connection, xcb_get_input_focus(display.connection), nullptr));
    return true;
}

} // namespace WindowActivation
