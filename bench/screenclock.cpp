/*
 * Measures how long a window takes to answer real input. One part runs inside the measured
 * program: input is injected through a separate X connection while an event filter, the
 * dispatcher's about-to-block signal and a repeating timer decide when the result was painted and
 * when the main thread fell quiet. Another part starts a private X server and window manager, and
 * should be set up before the application object, which reads the environment it changes. The last
 * part watches another program's windows from outside through Damage events. All of them report
 * times on the same steady clock, so their figures can be compared.
 */
#include "screenclock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPaintEvent>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ScreenClock {

// Turns seconds and nanoseconds into one number: 2 s and 500000000 ns give 2.5. The result means
// something only as a difference between two readings of the same clock, which is how time() uses
// it.
double cpuSeconds(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

Display *display(void *handle) { return static_cast<Display *>(handle); }

// Letters map to the lower-case keysym, so Shift comes only from the modifiers the caller asks
// for. Key_C is Key_A + 2 and becomes XK_a + 2, which is XK_c. A key outside the ranges and the
// table gives NoSymbol, which key() reports and drops.
KeySym keySymFor(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_PageDown: return XK_Page_Down;
    case Qt::Key_PageUp: return XK_Page_Up;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Minus: return XK_minus;
    case Qt::Key_Period: return XK_period;
    default: return NoSymbol;
    }
}

} // namespace

// The open can fail, which leaves m_display null. The public senders then return without sending,
// and isOpen() tells the caller.
Input::Input() : m_display(XOpenDisplay(nullptr)) {}

Input::~Input()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

void Input::flush()
{
    // Sent and taken by the server before the caller goes on.
    XSync(display(m_display), False);
}

// Called twice around a key or click, first with press true, then false. Both calls must get the
// same set, or a modifier stays down on the server and changes the input that follows.
void Input::modifiers(Qt::KeyboardModifiers held, bool press)
{
    Display *d = display(m_display);
    const std::pair<Qt::KeyboardModifier, KeySym> keys[] = {
        {Qt::ControlModifier, XK_Control_L}, {Qt::ShiftModifier, XK_Shift_L}, {Qt::AltModifier, XK_Alt_L},
        {Qt::MetaModifier, XK_Super_L}};
    for (const auto &[modifier, sym] : keys)
        if (held & modifier)
            XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), press, CurrentTime);
}

// Ctrl+C goes out as Control down, c down, c up, Control up, and the flush at the end makes the
// server take the whole group before the call returns.
void Input::key(int qtKey, Qt::KeyboardModifiers held)
{
    if (!m_display)
        return;
    Display *d = display(m_display);
    const KeySym sym = keySymFor(qtKey);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    // Code 0 means that the table has no such key or that the server's keymap has no key for the
    // symbol. Returning here, before modifiers(), leaves no modifier pressed.
    if (code == 0) {
        std::fprintf(stderr, "screen clock: no key code for Qt key %#x\n", qtKey);
        return;
    }
    modifiers(held, true);
    // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the
    // event is carried out at once.
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    modifiers(held, false);
    flush();
}

void Input::shortcut(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return;
    const QKeyCombination combination = sequence[0];
    key(int(combination.key()), combination.keyboardModifiers());
}

// The distance from 'a' or '0' is added to the matching Qt key: 'c' is 2 past 'a' and gives Key_C.
// Upper case is typed as lower case, and punctuation is skipped without a message.
void Input::type(const QString &text)
{
    for (const QChar c : text) {
        if (c.isLetter())
            key(Qt::Key_A + (c.toLower().unicode() - u'a'));
        else if (c.isDigit())
            key(Qt::Key_0 + (c.unicode() - u'0'));
        else if (c == u' ')
            key(Qt::Key_Space);
    }
}

void Input::moveTo(const QPoint &global)
{
    if (!m_display)
        return;
    // Screen -1 stands for the screen the pointer is on now.
    XTestFakeMotionEvent(display(m_display), -1, global.x(), global.y(), CurrentTime);
    flush();
}

void Input::click(Qt::KeyboardModifiers held, int button)
{
    if (!m_display)
        return;
    Display *d = display(m_display);
    modifiers(held, true);
    XTestFakeButtonEvent(d, unsigned(button), True, CurrentTime);
    XTestFakeButtonEvent(d, unsigned(button), False, CurrentTime);
    modifiers(held, false);
    flush();
}

void Input::wheel(int steps)
{
    if (!m_display)
        return;
    Display *d = display(m_display);
    // X has no wheel event of its own: button 4 is a step up and button 5 a step down. With steps
    // = -3, button 4 is pressed and released three times; with 0 nothing is sent.
    const unsigned button = steps > 0 ? 5 : 4;
    for (int i = 0; i < std::abs(steps); ++i) {
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
    }
    flush();
}

// The application object and the thread's event dispatcher must exist already, because both are
// hooked here. The filter sees the events delivered to objects of the main thread, so the clock
// belongs on that thread.
FrameClock::FrameClock(int quietMs) : m_quietMs(quietMs)
{
    m_probe.setTimerType(Qt::PreciseTimer);
    // Five checks per quiet span: 20 ms gives a check every 4 ms. The lower bound of 1 keeps a
    // span under 5 ms from becoming a timer of 0 ms, which would keep the loop from sleeping.
    m_probe.setInterval(std::max(1, quietMs / 5));
    QCoreApplication::instance()->installEventFilter(this);
    // A direct connection runs the slot inside the dispatcher, just before it sleeps. A queued one
    // would post an event and so wake the thread it is meant to observe.
    connect(QThread::currentThread()->eventDispatcher(), &QAbstractEventDispatcher::aboutToBlock, this,
            &FrameClock::aboutToBlock, Qt::DirectConnection);
}

FrameClock::~FrameClock()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

// Runs before the receiver handles the event and returns false throughout, so nothing is
// swallowed. It marks activity, keeps the optional log, and notes the first paint that shows the
// result.
bool FrameClock::eventFilter(QObject *watched, QEvent *event)
{
    // The clock's own timer must not count as activity, or its ticks would put off the quiet span
    // for ever.
    if (watched == &m_probe)
        return false;
    m_activity = true;
    // The log stops growing at about 200000 characters, so a long wait cannot fill the memory.
    if (m_noteWakers && m_wakers.size() < 200000) {
        // When, what and to whom: a second frame or a late layout shows up as a second run of
        // paints after the first.
        QString name = watched->objectName();
        // An unnamed label or button by the start of its text.
        if (name.isEmpty() && watched->isWidgetType())
            name = watched->property("text").toString().left(24).simplified();
        // A paint says how much it draws: the region's bounds and rectangles.
        QString painted;
        if (event->type() == QEvent::Paint) {
            const QRegion &region = static_cast<QPaintEvent *>(event)->region();
            const QRect bounds = region.boundingRect();
            painted = QStringLiteral(" %1x%2+%3+%4 in %5")
                          .arg(bounds.width()).arg(bounds.height()).arg(bounds.x()).arg(bounds.y())
                          .arg(region.rectCount());
        }
        m_wakers += QStringLiteral("%1 %2%3%4 %5%6\n")
                        .arg((now() - m_start) * 1e3, 7, 'f', 2)
                        .arg(QString::fromLatin1(watched->metaObject()->className()))
                        .arg(name.isEmpty() ? QString() : QStringLiteral("/"), name)
                        .arg(int(event->type()))
                        .arg(painted);
    }
    // The predicate is asked only until it has held once: later paints of the same result do not
    // move the frame time.
    if (m_timing && !m_painted && event->type() == QEvent::Paint && watched->isWidgetType() && m_shows
        && m_shows(static_cast<QWidget *>(watched)))
        m_painted = true;
    return false;
}

void FrameClock::roundTrip()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    xcb_connection_t *connection = x11->connection();
    // Waiting for the reply is the point, not its content. The server handles a connection's
    // requests in order, so an answer means the drawing sent before it has been processed. The
    // reply is allocated by xcb and freed here.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Going to sleep is where both times are fixed. The quiet start moves only if an event came since
// the last sleep, so wake-ups by the probe alone leave it where it was.
void FrameClock::aboutToBlock()
{
    // Taken before the round trip, so the wait for the server counts towards the frame and not the
    // idle time. If the thread blocks at 12 ms and the reply comes at 13 ms, idle is 12 and frame
    // is 13.
    const double t = now();
    // The update that painted the result has returned, its flush with it.
    if (m_timing && m_painted && m_frame < 0) {
        roundTrip();
        m_frame = now() - m_start;
    }
    if (m_activity) {
        m_quietSince = t;
        m_activity = false;
    }
}

// Under `perf record --control=fifo:CTL -D -1`, with BENCH_PERF_CONTROL=CTL, only the timed
// part of each action is recorded.
void profiler(bool on)
{
    // Opened on the first call and kept open for the life of the process. Without the variable the
    // descriptor is -1 and each call does nothing.
    static const int fd = [] {
        const QByteArray path = qgetenv("BENCH_PERF_CONTROL");
        return path.isEmpty() ? -1 : ::open(path.constData(), O_WRONLY);
    }();
    if (fd >= 0) {
        const char *command = on ? "enable\n" : "disable\n";
        if (::write(fd, command, std::strlen(command)) < 0)
            std::fprintf(stderr, "screen clock: the profiler's control does not answer\n");
    }
}

bool FrameClock::settle(double timeoutSeconds)
{
    const double start = now();
    QEventLoop loop;
    bool settled = false;
    // Assume activity, so that a quiet start left from an earlier wait cannot count: the loop has
    // to go to sleep once after this point before the span begins.
    m_activity = true;
    m_wakers.clear();
    m_noteWakers = false;
    const QMetaObject::Connection probe = connect(&m_probe, &QTimer::timeout, &loop, [&] {
        const double t = now();
        // With a span of 20 ms and a last busy sleep at 100 ms, the first probe tick at or after
        // 120 ms ends the wait as settled.
        if (!m_activity && t - m_quietSince >= m_quietMs * 1e-3) {
            settled = true;
            loop.quit();
        } else if (t - start > timeoutSeconds) {
            loop.quit();
        }
    });
    m_probe.start();
    loop.exec();
    m_probe.stop();
    disconnect(probe);
    return settled;
}

Timing FrameClock::time(const std::function<void()> &input, const std::function<bool(QWidget *)> &shows,
                        double timeoutSeconds, const std::function<bool()> &done)
{
    Timing timing;
    // Work left from before would be charged to the input. If the window does not settle, the
    // input is never sent, and frame and idle stay at -1.
    if (!settle()) {
        timing.failure = QStringLiteral("the window was never idle before the input");
        return timing;
    }
    QEventLoop loop;
    // The state is reset after settle(), which turns the event loop itself; paints during that
    // wait are not counted, as m_timing is still false.
    m_shows = shows;
    m_painted = false;
    m_frame = -1;
    m_wakers.clear();
    m_noteWakers = qEnvironmentVariableIsSet("BENCH_SCREEN_WAKERS");
    m_start = now();
    m_quietSince = m_start;
    m_timing = true;
    profiler(true);
    const double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    input();
    // An input that works directly for 30 ms without any event would otherwise look quiet since
    // m_start. Now the span begins at the first sleep after the input returned.
    m_activity = true;
    const QMetaObject::Connection probe = connect(&m_probe, &QTimer::timeout, &loop, [&] {
        const double t = now();
        const bool quiet = !m_activity && t - m_quietSince >= m_quietMs * 1e-3;
        // Being quiet is not enough: either a frame must have been recorded or `done` must hold.
        // Otherwise the wait goes on, since the X event for the input may not have arrived yet.
        if (quiet && (m_frame >= 0 || (done && done()))) {
            // A frame may have shown the result while `done` no longer holds at the end, for
            // instance when a later update replaced it. That run counts as failed.
            timing.ok = !done || done();
            if (!timing.ok)
                timing.failure = QStringLiteral("the result did not hold once the window was idle");
            loop.quit();
        } else if (t - m_start > timeoutSeconds) {
            timing.failure = QStringLiteral("no frame showed the result within %1 s").arg(timeoutSeconds);
            loop.quit();
        }
    });
    m_probe.start();
    loop.exec();
    m_probe.stop();
    // The probe timer outlives this call, while the lambda refers to its local variables, so the
    // connection is cut before they go.
    disconnect(probe);
    timing.threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
    timing.processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    profiler(false);
    m_timing = false;
    if (m_noteWakers)
        std::fprintf(stderr, "screen clock: events from the input on (ms, receiver, type); frame at %.2f ms, "
                             "idle at %.2f ms\n%s\n",
                     m_frame * 1e3, (m_quietSince - m_start) * 1e3, qPrintable(m_wakers));
    m_noteWakers = false;
    m_shows = {};
    // Filled in after a timeout as well, so a caller looks at ok before using the times.
    timing.frame = m_frame;
    timing.idle = m_quietSince - m_start;
    return timing;
}

} // namespace ScreenClock

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace ScreenClock {

namespace {

// Returns the child's pid in the parent, or -1 when fork fails, which end() accepts. The child
// keeps the standard streams and keepFd, and closes the other descriptors below 1024, so it does
// not hold on to the parent's X connections or pipe ends.
pid_t spawn(const std::vector<std::string> &arguments, int keepFd = -1)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Its own process group: a terminal's Ctrl+C for the benchmark ends it through the
    // destructor, never by a stray signal in the middle of a run.
    setpgid(0, 0);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            close(fd);
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when the program could not be started. _exit skips the exit handlers and stream
    // buffers copied from the parent.
    _exit(127);
}

void end(long pid)
{
    // For kill, 0 means the caller's own process group and -1 every process it may signal, so a
    // server or manager that never started must stop here.
    if (pid <= 0)
        return;
    kill(pid_t(pid), SIGTERM);
    // Asks politely for up to 100 × 20 ms, about 2 seconds, before SIGKILL. waitpid also reaps the
    // child, so no zombie is left.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_t(pid), nullptr, WNOHANG) == pid_t(pid))
            return;
        usleep(20000);
    }
    kill(pid_t(pid), SIGKILL);
    waitpid(pid_t(pid), nullptr, 0);
}

bool managerRuns(Display *d)
{
    // The last argument asks for the atom only if it exists already. On a fresh server it is None
    // until some client has created it, and then no manager can have set the property.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                                          &format, &items, &after, &data) == Success && items > 0;
    if (data)
        XFree(data);
    return found;
}

} // namespace

PrivateDisplay::PrivateDisplay()
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    // The server picks a free display number itself and writes it to the pipe, so parallel runs do
    // not collide.
    m_server = spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten",
                      "tcp", "-noreset"},
                     pipeFds[1]);
    // The parent must close its copy of the write end. Otherwise, if the server dies before
    // writing a number, the read below would never see the end of the pipe and would hang.
    close(pipeFds[1]);
    std::string number;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeFds[0]);
    if (number.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return;
    }
    m_name = QStringLiteral(":") + QString::fromStdString(number);
    // Qt reads these when the application object is created, so this object has to be built before
    // it. Children started later inherit them too.
    qputenv("DISPLAY", m_name.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // No desktop's settings daemon: Qt's own defaults, as on a plain X session.
    qunsetenv("WAYLAND_DISPLAY");
    m_manager = spawn({"openbox", "--sm-disable"});
    Display *d = XOpenDisplay(m_name.toLatin1().constData());
    // Polls for up to 500 × 20 ms, about 10 seconds. Windows opened before the manager is ready
    // would be placed and focused differently.
    for (int i = 0; d && i < 500 && !managerRuns(d); ++i)
        usleep(20000);
    m_ok = d && managerRuns(d);
    if (d)
        XCloseDisplay(d);
    if (!m_ok)
        std::fprintf(stderr, "the window manager (openbox) did not start on %s\n", qPrintable(m_name));
}

PrivateDisplay::~PrivateDisplay()
{
    // The manager goes first, while its server is still there.
    end(m_manager);
    end(m_server);
}

} // namespace ScreenClock

#include <X11/Xatom.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

namespace ScreenClock {

// One top-level window under observation. The damage handle ties an incoming notice to its window,
// and area adds up the pixels drawn so far.
struct FirstFrameWatch::Watched {
    Window window = 0;
    Damage damage = 0;
    double area = 0;
};

namespace {

// Xlib's default handler ends the process on a protocol error. Windows of another program can
// vanish between two requests, so this one is installed around such calls.
int ignoreErrors(Display *, XErrorEvent *) { return 0; }

} // namespace

FirstFrameWatch::FirstFrameWatch() : m_windows(new std::vector<Watched>)
{
    Display *d = XOpenDisplay(nullptr);
    int error = 0;
    // Extension event numbers are assigned by the server; m_damageEvent receives the base to which
    // XDamageNotify is added. Without the extension m_display stays null, arm() does nothing and
    // waitForFrame() returns -1.
    if (!d || !XDamageQueryExtension(d, &m_damageEvent, &error)) {
        if (d)
            XCloseDisplay(d);
        return;
    }
    m_display = d;
    // Reports windows created directly under the root, by any client.
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
}

FirstFrameWatch::~FirstFrameWatch()
{
    // Closing the connection also makes the server free the damage objects made on it.
    if (m_display)
        XCloseDisplay(display(m_display));
    delete m_windows;
}

void FirstFrameWatch::arm()
{
    Display *d = display(m_display);
    if (!d)
        return;
    XSync(d, False);
    // Creation notices already queued belong to windows from before this call, and would otherwise
    // be taken for the new program's.
    while (XPending(d)) {
        XEvent event;
        XNextEvent(d, &event);
    }
    // The damage of a window that has gone went with it: destroying it again is no error.
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    for (const Watched &watched : *m_windows)
        XDamageDestroy(d, watched.damage);
    m_windows->clear();
    // The round trip brings in errors from the destroy requests while they are still ignored, and
    // True discards events that came meanwhile. The old handler may return only after it.
    XSync(d, True);
    XSetErrorHandler(previous);
}

namespace {

// The window's type, when it has one: 0 none, 1 normal, 2 another kind.
int windowKind(Display *d, Window window)
{
    const Atom typeAtom = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom normal = XInternAtom(d, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, window, typeAtom, 0, 16, False, XA_ATOM, &type, &format, &items, &after, &data)
            != Success
        || !data)
        return 0;
    // The first type the window manager knows decides; Qt puts the normal type last, for
    // managers that know none of the others, and a vendor's own types first.
    int kind = 1;
    const auto *atoms = reinterpret_cast<const Atom *>(data);
    for (unsigned long i = 0; i < items; ++i) {
        char *name = XGetAtomName(d, atoms[i]);
        const bool standard = name && std::strncmp(name, "_NET_WM_WINDOW_TYPE_", 20) == 0;
        if (name)
            XFree(name);
        // A list of a vendor's type, splash and normal stops at splash and gives 2. A list with no
        // standard type keeps 1.
        if (standard) {
            kind = atoms[i] == normal ? 1 : 2;
            break;
        }
    }
    XFree(data);
    return kind;
}

// A window of the normal kind: no window type, or the normal one. A window manager's frame
// has no type of its own: the program's window inside it decides (a splash in its frame is
// still a splash).
bool isNormalWindow(Display *d, Window window, int depth = 0)
{
    const int kind = windowKind(d, window);
    // A type on the window itself settles it. The depth limit ends the search through nested
    // untyped windows, which then count as normal.
    if (kind != 0 || depth >= 3)
        return kind != 2;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, window, &root, &parent, &children, &count))
        return true;
    int found = 0;
    // The first child that yields an answer decides: a frame holding an untyped child and then a
    // splash gives 2, so the frame is not normal.
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        found = windowKind(d, children[i]);
        if (found == 0 && !isNormalWindow(d, children[i], depth + 1))
            found = 2;
    }
    if (children)
        XFree(children);
    return found != 2;
}

} // namespace

double FirstFrameWatch::waitForFrame(const std::function<bool()> &running, double timeoutSeconds)
{
    Display *d = display(m_display);
    if (!d)
        return -1;
    // Windows that went away before they were looked at are no error of the run's.
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    const double start = now();
    double painted = -1;
    while (painted < 0 && now() - start < timeoutSeconds) {
        // `running` is asked only when the queue is empty, about every 10 ms, so events that a
        // program sent just before it ended are still looked at.
        if (!XPending(d)) {
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            poll(&fd, 1, 10);
            if (!XPending(d)) {
                if (!running())
                    break;
                continue;
            }
        }
        XEvent event;
        XNextEvent(d, &event);
        // Windows with override_redirect bypass the window manager, as menus and tooltips do, and
        // are not watched.
        if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(d)
            && !event.xcreatewindow.override_redirect) {
            Watched watched;
            watched.window = event.xcreatewindow.window;
            // Raw rectangles report each drawing operation, without waiting for earlier damage to
            // be cleared.
            watched.damage = XDamageCreate(d, watched.window, XDamageReportRawRectangles);
            m_windows->push_back(watched);
        } else if (event.type == m_damageEvent + XDamageNotify) {
            // Noted before isNormalWindow(), whose requests to the server take time that is not
            // part of the frame.
            const double at = now();
            const auto *damage = reinterpret_cast<const XDamageNotifyEvent *>(&event);
            for (Watched &watched : *m_windows) {
                if (watched.damage != damage->damage)
                    continue;
                // For a window of 1000 × 600 the mark is 300000 pixels: two draws of 1000 × 150
                // reach it. Areas are summed, so a region drawn twice counts twice.
                watched.area += double(damage->area.width) * damage->area.height;
                const double whole = double(damage->geometry.width) * damage->geometry.height;
                if (whole > 0 && watched.area >= whole / 2 && isNormalWindow(d, watched.window))
                    painted = at;
            }
        }
    }
    XSetErrorHandler(previous);
    return painted;
}

} // namespace ScreenClock
