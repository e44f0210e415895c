/*
 * Builds the about dialog and rolls its credits with two timers that take turns: m_pause waits,
 * then starts m_roll, whose ticks advance m_scroller until a step reports that it is time to rest.
 * The position lives in m_scroller, and applyPosition() copies it to the text view. Showing the
 * window starts the roll from a fresh state, and hiding it stops both timers. Clicks reach the
 * dialog either directly or through the event filter on the credits' viewport.
 */
#include "shell/widgets/aboutwindow.h"

#include "additions/localization.h"
#include "additions/systeminfo.h"
#include "platform/paths.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Fades the credits out at their top and bottom edges.
class Fader : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor base = palette().color(QPalette::Base);
        // The same colour with zero alpha, so the fade changes only in opacity and does not pass
        // through a darker tint.
        QColor clear = base;
        clear.setAlpha(0);
        // A quarter of the height at most, so the two bands cannot overlap: 200 pixels give 24, 60
        // pixels give 15.
        const int band = std::min(24, height() / 4);
        QLinearGradient top(0, 0, 0, band);
        top.setColorAt(0, base);
        top.setColorAt(1, clear);
        painter.fillRect(0, 0, width(), band, top);
        QLinearGradient bottom(0, height() - band, 0, height());
        bottom.setColorAt(0, clear);
        bottom.setColorAt(1, base);
        painter.fillRect(0, height() - band, width(), band, bottom);
    }
};

} // namespace

AboutWindow::AboutWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(localizedString("About Typarium"));
    setObjectName(QStringLiteral("About"));
    auto *name = new QLabel(QStringLiteral("Typarium"), this);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    QString version = localizedString("Version %@ (Build %@)");
    // Each replacement takes the first placeholder left, so the version must go in before the
    // build: "Version 2.0 (Build %@)", then "Version 2.0 (Build 75)". Translations need both
    // placeholders in this order.
    version.replace(version.indexOf(QLatin1String("%@")), 2, appShortVersion());
    version.replace(version.indexOf(QLatin1String("%@")), 2, appBundleVersion());
    m_version = new QLabel(version, this);
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_credits = new QTextBrowser(this);
    m_credits->setOpenExternalLinks(true);
    // Hidden only: applyPosition() still moves the text through the vertical bar.
    m_credits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_credits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without focus here, key presses go to the dialog, whose keyPressEvent() closes it.
    m_credits->setFocusPolicy(Qt::NoFocus);
    m_credits->setAccessibleName(localizedString("Credits"));
    QFile credits(Paths::resourcePath(QStringLiteral("Credits.html")));
    if (credits.open(QIODevice::ReadOnly))
        m_credits->setHtml(QString::fromUtf8(credits.readAll()));
    // Presses over the credits are delivered to the viewport, not to the dialog, so they have to
    // be caught there.
    m_credits->viewport()->installEventFilter(this);
    m_fader = new Fader(m_credits->viewport());
    // The fader covers the whole viewport and would otherwise take the clicks meant for it.
    m_fader->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(m_version);
    layout->addWidget(m_credits, 1);
    setFixedSize(380, 340);

    m_pause.setSingleShot(true);
    m_pause.setInterval(1000);
    // With justEnded set, the first time-out only clears the flag and waits again, making the rest
    // 2000 ms instead of 1000.
    connect(&m_pause, &QTimer::timeout, this, [this] {
        // After the end the roll rests through a second pause before it starts again.
        if (m_scroller.justEnded) {
            m_scroller.justEnded = false;
            m_pause.start();
            return;
        }
        m_roll.start();
    });
    m_roll.setInterval(10);
    connect(&m_roll, &QTimer::timeout, this, &AboutWindow::scrollStep);
}

void AboutWindow::startScrolling()
{
    m_roll.stop();
    m_scroller = AboutScroller();
    applyPosition();
    // Starting a running timer restarts its interval, so calling this again simply begins anew
    // with a full pause.
    m_pause.start();
}

void AboutWindow::stopScrolling()
{
    m_roll.stop();
    m_pause.stop();
    m_scroller = AboutScroller();
    applyPosition();
}

void AboutWindow::scrollStep()
{
    // Measured at each tick, so a new layout counts at once: a document 900 high in a viewport of
    // 250 leaves 650 to roll.
    const double distance = m_credits->document()->size().height() - m_credits->viewport()->height();
    // The modifiers are queried from the system because a timer tick brings no key event. When the
    // step asks for a rest, its position is not applied, and the text stays where the last tick
    // left it.
    if (m_scroller.step(distance, QGuiApplication::queryKeyboardModifiers())) {
        m_roll.stop();
        m_pause.start();
        return;
    }
    applyPosition();
}

void AboutWindow::applyPosition()
{
    // The bar takes whole pixels, so 12.7 shows as 12; the fraction stays in m_scroller and is not
    // lost between ticks.
    m_credits->verticalScrollBar()->setValue(int(m_scroller.position));
    // Scrolling a viewport moves its child widgets along with the text, so the fader is put back
    // over the visible area each time.
    m_fader->setGeometry(m_credits->viewport()->rect());
    m_fader->update();
}

void AboutWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    startScrolling();
}

void AboutWindow::hideEvent(QHideEvent *event)
{
    stopScrolling();
    QDialog::hideEvent(event);
}

void AboutWindow::mousePressEvent(QMouseEvent *)
{
    close();
}

void AboutWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        close();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void AboutWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // This event comes for gaining and losing activation alike; only the loss closes the window.
    // The offscreen platform is left out, so a window there stays open whatever its activation.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()
        && QGuiApplication::platformName() != QLatin1String("offscreen"))
        close();
}

bool AboutWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_credits->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            close();
            // Consumed, so the text browser does not handle a press on a window that is closing.
            return true;
        }
        if (event->type() == QEvent::Resize)
            m_fader->setGeometry(m_credits->viewport()->rect());
    }
    return QDialog::eventFilter(watched, event);
}
