#pragma once

// The clock of the benchmarks of windows, on a real X display: input goes through the X server
// (XTest), as a person's keys and clicks do, and the clock stops once the frame that shows the
// result has reached the server and the main thread has nothing left to do.
//
// "On the screen" is taken as: a paint of a widget that shows the result (the caller's
// predicate holds while it paints) happened inside the window's update, which flushes the
// window's backing store to the X server in the same call; then a round trip to the server on
// Qt's own connection (GetInputFocus, as XSync) returns, so the server has drawn it.
// "Idle again" is the moment the main thread went to sleep in its event loop for good: from
// there on no event reached any of its objects for the quiet span (20 ms; timers of 0 ms, such
// as the freeing of old lists between events, posted follow-ups and the deferred layout of a
// view keep it awake). The figure is from the input to the later of the two.
#include <QElapsedTimer>
#include <QKeySequence>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ScreenClock {

// Seconds on a steady clock.
double now();

// Keys, clicks and the wheel sent to the X server (XTest) on a connection of its own, as a
// person's input: they reach the window the server and the window manager give them to.
class Input
{
public:
    Input();
    ~Input();
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // A key with its modifiers pressed around it; Qt's key codes (letters, digits, arrows,
    // Backspace, Return, Escape, Space, Home, End, Page Up and Down).
    void key(int qtKey, Qt::KeyboardModifiers modifiers = {});
    // The first key of a shortcut.
    void shortcut(const QKeySequence &sequence);
    // Lower-case letters, digits and blanks, one key each.
    void type(const QString &text);
    // The pointer to a point of the screen (no button).
    void moveTo(const QPoint &global);
    // Pressed and released where the pointer is, modifiers held.
    void click(Qt::KeyboardModifiers modifiers = {}, int button = 1);
    // Wheel steps where the pointer is: positive scrolls down.
    void wheel(int steps);

private:
    void modifiers(Qt::KeyboardModifiers modifiers, bool press);
    void flush();
    void *m_display = nullptr;
};

// One timed action: from the input to the result on the screen and the thread idle.
struct Timing
{
    bool ok = false;
    QString failure;
    // Seconds from the input to the round trip after the first paint that showed the result;
    // negative when no paint was needed (the predicate held and nothing was painted).
    double frame = -1;
    // Seconds from the input to the moment the main thread went idle for good.
    double idle = -1;
    // CPU seconds of the main thread and of the whole process from the input to the end of
    // the wait (of which the quiet span adds little): how much of the time was work here.
    double threadCpu = 0;
    double processCpu = 0;
    double total() const { return frame > idle ? frame : idle; }
};

class FrameClock : public QObject
{
public:
    explicit FrameClock(int quietMs = 20);
    ~FrameClock() override;

    // Turns the event loop until the main thread has been idle for the quiet span.
    bool settle(double timeoutSeconds = 120);
    // Starts the clock, calls `input`, and turns the event loop until a paint of a widget for
    // which `shows` holds has been flushed and round-tripped, and the thread is idle again.
    // `done`, when given, must hold at the end too (a result that needs no repaint: then the
    // idle moment alone ends the timing).
    Timing time(const std::function<void()> &input, const std::function<bool(QWidget *painted)> &shows,
                double timeoutSeconds = 60, const std::function<bool()> &done = {});
    // What kept the thread awake during the last quiet wait, for a benchmark's diagnostics.
    QString lastWakers() const { return m_wakers; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void aboutToBlock();
    void roundTrip();

    QTimer m_probe;
    int m_quietMs;
    bool m_activity = false;
    double m_quietSince = 0;
    // While timing:
    bool m_timing = false;
    std::function<bool(QWidget *)> m_shows;
    bool m_painted = false;
    double m_start = 0;
    double m_frame = -1;
    bool m_noteWakers = false;
    QString m_wakers;
};

} // namespace ScreenClock

namespace ScreenClock {

// An X server of the run's own (Xvfb, wide enough for two windows side by side) with a window
// manager (openbox), named in DISPLAY for this process and the programs it starts; both end
// with the object. The user's own display is never used.
class PrivateDisplay
{
public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;
    bool isRunning() const { return m_ok; }
    QString name() const { return m_name; }
    static constexpr int kWidth = 3840;
    static constexpr int kHeight = 1440;

private:
    long m_server = 0;
    long m_manager = 0;
    bool m_ok = false;
    QString m_name;
};

} // namespace ScreenClock

namespace ScreenClock {

// Watches the display from the outside for the first frame of a program's main window: the
// first window of the normal kind (not a splash, menu or dialog) created after `arm`, drawn
// over at least half of its area, as the X server reports it (Damage extension).
class FirstFrameWatch
{
public:
    FirstFrameWatch();
    ~FirstFrameWatch();
    FirstFrameWatch(const FirstFrameWatch &) = delete;
    FirstFrameWatch &operator=(const FirstFrameWatch &) = delete;
    bool isOpen() const { return m_display != nullptr; }
    // Forgets the windows seen so far; call before starting the program.
    void arm();
    // Seconds on the steady clock when the frame was drawn; negative when `running` turned
    // false or the timeout passed first.
    double waitForFrame(const std::function<bool()> &running, double timeoutSeconds);

private:
    void *m_display = nullptr;
    int m_damageEvent = 0;
    struct Watched;
    std::vector<Watched> *m_windows = nullptr;
};

} // namespace ScreenClock
