#include "additions/widgets/windowgeometry.h"

#include "additions/windowplacement.h"

#include <QApplication>
#include <QtGlobal>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace WindowGeometry {

QScreen *screenFor(const QRect &frame, const QWidget *near)
{
    if (frame.isValid())
        if (QScreen *screen = QGuiApplication::screenAt(frame.center()))
            return screen;
    if (near && near->screen())
        return near->screen();
    return QGuiApplication::primaryScreen();
}

QMargins frameMargins(const QWidget *window)
{
    if (!window || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    if (window->isVisible() && window->windowHandle()) {
        const QMargins shown = window->windowHandle()->frameMargins();
        if (!shown.isNull())
            return shown;
    }
    // Not shown yet: a title bar and thin borders, as window managers draw them.
    const int border = 4;
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, std::max(title, 24) + border, border, border};
}

QRect usableArea(const QWidget *window, const QRect &frame, const QWidget *near)
{
    QScreen *screen = screenFor(frame, near ? near : window);
    if (!screen)
        return {};
    const QRect inside = screen->availableGeometry().marginsRemoved(frameMargins(window));
    return inside.isValid() ? inside : screen->availableGeometry();
}

void boundMinimumSize(QWidget *window, const QRect &area)
{
    if (!window || !area.isValid())
        return;
    const QSize minimum = window->minimumSize();
    const QSize bounded = minimum.boundedTo(area.size());
    if (bounded != minimum)
        window->setMinimumSize(bounded);
}

void place(QWidget *window, const QRect &frame, const QSize &size, const QWidget *near)
{
    if (!window)
        return;
    QScreen *screen = screenFor(frame, near ? near : window);
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QMargins margins = frameMargins(window);
    boundMinimumSize(window, available.marginsRemoved(margins));
    if (!frame.isEmpty()) {
        window->setGeometry(WindowPlacement::fitted(QRect(frame.topLeft(), frame.size().expandedTo(window->minimumSize())),
                                                    available, margins));
        return;
    }
    QRect centred(QPoint(), (size.isEmpty() ? window->size() : size).expandedTo(window->minimumSize()));
    if (available.isValid())
        centred.moveCenter(available.center());
    window->setGeometry(WindowPlacement::fitted(centred, available, margins));
}

namespace {

// A window of its own that a frame or a place on the screen applies to (not a menu, a tip or
// a window the user made fill the screen).
bool isPlaceable(const QWidget *window)
{
    if (!window || !window->isWindow() || window->isFullScreen() || window->isMaximized())
        return false;
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

} // namespace

void fitToScreen(QWidget *window)
{
    if (!isPlaceable(window))
        return;
    const QRect area = usableArea(window, window->testAttribute(Qt::WA_Moved) ? window->geometry() : QRect(),
                                  window->parentWidget());
    if (!area.isValid())
        return;
    boundMinimumSize(window, area);
    const QRect now = window->geometry();
    if (!window->testAttribute(Qt::WA_Moved)) {
        // The window manager chooses the place; only the size is ours to bound.
        const QSize bounded = now.size().boundedTo(area.size());
        if (bounded != now.size())
            window->resize(bounded);
        return;
    }
    const QRect fitted = WindowPlacement::fitted(now, area);
    if (fitted != now)
        window->setGeometry(fitted);
}

void keepOnScreen(QWidget *dialog)
{
    if (!isPlaceable(dialog) || !dialog->isVisible() || !dialog->parentWidget())
        return;
    const QWidget *owner = dialog->parentWidget()->window();
    QScreen *screen = QGuiApplication::screenAt(owner->frameGeometry().center());
    if (!screen)
        screen = owner->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry().marginsRemoved(frameMargins(dialog));
    const QRect now = dialog->geometry();
    const QRect fitted = WindowPlacement::fitted(now, area.isValid() ? area : screen->availableGeometry());
    if (fitted == now)
        return;
    // Moved onto the screen, it is still the window manager's (or Qt's) to place next time.
    const bool placedByUs = dialog->testAttribute(Qt::WA_Moved);
    dialog->setGeometry(fitted);
    if (!placedByUs)
        dialog->setAttribute(Qt::WA_Moved, false);
}

namespace {

class ScreenFitting : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Resize) || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow())
            return false;
        if (type == QEvent::Show)
            fitToScreen(window);
        // A dialog is placed after it is told it shows, and it may grow once shown (an error
        // text appears): it is looked at once that is done.
        if (window->parentWidget() && (type == QEvent::Show || window->isVisible()))
            QMetaObject::invokeMethod(window, [window] { keepOnScreen(window); }, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

void installScreenFitting()
{
    static ScreenFitting *fitting = nullptr;
    if (fitting || !qApp)
        return;
    fitting = new ScreenFitting(qApp);
    qApp->installEventFilter(fitting);
}

double applicationScale()
{
    // Qt's own setting, read as Qt reads it: the factor is not asked of Qt by any public call.
    bool ok = false;
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && scale > 0.0 ? scale : 1.0;
}

namespace {
QRect scaled(const QRect &frame, double by)
{
    return QRect(int(std::lround(frame.x() * by)), int(std::lround(frame.y() * by)),
                 int(std::lround(frame.width() * by)), int(std::lround(frame.height() * by)));
}
} // namespace

QRect savedFromShown(const QRect &frame) { return scaled(frame, applicationScale()); }

QRect shownFromSaved(const QRect &frame) { return scaled(frame, 1.0 / applicationScale()); }

} // namespace WindowGeometry
