/*
 * Steps through a list of faces on a timer, offers font commands for the face on show, and reads
 * the display options from the preferences. A change of face goes through setupFont(), which
 * announces the face and then arms the next wait; the timer's end leads back to nextFont(). The
 * commands hold no face of their own but ask a callback for it each time. Most option readers
 * write a corrected value back when the stored one is out of bounds.
 */
#include "inspect/slideshow.h"

#include "activation/fontcontroller.h"
#include "inspect/detailedpreviewsettings.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "sets/specialset.h"

#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

Slideshow::Slideshow(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    // One wait per face: setupFont() arms the next one, so the interval is read afresh each time.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Slideshow::nextFont);
}

bool Slideshow::start(const FontList &fonts)
{
    // An empty list is refused before any member changes, so a show in progress keeps its faces
    // and position.
    if (fonts.isEmpty())
        return false;
    m_fonts = fonts;
    m_position = 0;
    setupFont();
    return true;
}

int Slideshow::intervalMs() const
{
    double seconds = m_defaults.doubleForKey(intervalKey());
    // Zero, negative and non-finite values become 5 seconds before the clamp, since clamping NaN
    // would give no usable number. A stored 0.2 gives 500 ms, and the upper bound gives 3600000
    // ms, well within int.
    if (!std::isfinite(seconds) || seconds <= 0)
        seconds = 5;
    return int(std::clamp(seconds, kMinimumInterval, kMaximumInterval) * 1000);
}

void Slideshow::setupFont()
{
    // The signal goes first, so the time that directly connected slots take to show the face does
    // not shorten its wait.
    emit fontChanged(currentFont());
    refreshTimer();
}

void Slideshow::refreshTimer()
{
    // Stopping first leaves no old wait behind when the show is paused or has no faces.
    m_timer.stop();
    if (m_running && !m_fonts.isEmpty())
        m_timer.start(intervalMs());
}

void Slideshow::nextFont()
{
    if (m_fonts.isEmpty())
        return;
    // With three faces, position 2 is the last: looping goes to 0, otherwise the position stays at
    // 2 and no signal is sent. m_running is left as it is, so stepping back from there arms the
    // timer again.
    if (m_position + 1 >= m_fonts.size()) {
        if (!m_defaults.boolForKey(loopKey())) {
            m_position = int(m_fonts.size()) - 1;
            m_timer.stop();
            return;
        }
        m_position = 0;
    } else {
        ++m_position;
    }
    setupFont();
}

void Slideshow::previousFont()
{
    // Going back does not wrap round, even with looping on; at the first face a pending wait
    // simply runs on.
    if (m_fonts.isEmpty() || m_position == 0)
        return;
    --m_position;
    setupFont();
}

void Slideshow::pauseOrContinue()
{
    // Continuing waits a full interval, not the rest of the interrupted one.
    m_timer.stop();
    if (m_fonts.isEmpty())
        return;
    m_running = !m_running;
    emit runningChanged(m_running);
    refreshTimer();
}

SlideshowFontCommands::SlideshowFontCommands(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

FontPtr SlideshowFontCommands::font() const
{
    // The callback may return another face on the next call, so methods that test a face and then
    // act on it mostly keep it in a local first. An unset callback counts as no face.
    return m_services.currentFont ? m_services.currentFont() : nullptr;
}

bool SlideshowFontCommands::hasKeyWindow() const
{
    return m_services.hasKeyWindow && m_services.hasKeyWindow() && font();
}

bool SlideshowFontCommands::someFontsAreSelected() const
{
    return font() != nullptr;
}

bool SlideshowFontCommands::someNonServerFontsAreSelected() const
{
    const FontPtr face = font();
    return face && !face->isOnServer();
}

bool SlideshowFontCommands::canActivateFonts() const
{
    const FontPtr face = font();
    if (!face || face->isActive())
        return false;
    if (!face->isBroken())
        return true;
    // Broken only for want of its file: a server face that its logged-in server can send.
    if (face->_isBroken() || !face->isNotDownloadedFromServer())
        return false;
    // Each link may be absent: the container, its server item or the connection. A gap anywhere
    // answers false.
    const FontContainerPtr container = face->container();
    const SpecialSet *server = container ? container->serverItem() : nullptr;
    const auto connection = server ? server->serverController() : nullptr;
    return connection && connection->isLoggedIn();
}

bool SlideshowFontCommands::canDeactivateFonts() const
{
    const FontPtr face = font();
    return face && !face->isBroken() && !face->isSystemFont() && face->isActive();
}

bool SlideshowFontCommands::canRevealFilesInFinder() const
{
    const FontPtr face = font();
    return face && !face->isNimbrel() && !face->isOnServer() && QFileInfo::exists(face->path());
}

void SlideshowFontCommands::activateSelectedFonts()
{
    const FontPtr face = font();
    if (!face || face->isActive())
        return;
    // Tested before isBroken(), because a face that is not downloaded can also count as broken, as
    // canActivateFonts() shows; the other order would keep it from being downloaded.
    if (face->isNotDownloadedFromServer()) {
        if (m_services.activateNotDownloaded)
            m_services.activateNotDownloaded({face});
        return;
    }
    if (!face->isBroken())
        FontController::sharedController().activateContainers({ActivationObject(face)});
}

void SlideshowFontCommands::deactivateSelectedFonts()
{
    const FontPtr face = font();
    if (face && face->isActive() && !face->isBroken())
        FontController::sharedController().deactivateContainers({ActivationObject(face)}, true);
}

void SlideshowFontCommands::revealInFinder()
{
    // The check also rules out a null face, which the next line relies on.
    if (canRevealFilesInFinder() && m_services.reveal)
        m_services.reveal({font()->path()});
}

void SlideshowFontCommands::showInfoWindow()
{
    if (const FontPtr face = font(); face && m_services.showInfo)
        m_services.showInfo({face});
}

void SlideshowFontCommands::addToTemporarySet()
{
    const FontPtr face = font();
    if (!face || face->isOnServer() || !m_services.addToTemporarySet)
        return;
    // The set receives the face's container, not the single face.
    if (const FontContainerPtr container = face->container())
        m_services.addToTemporarySet({container});
}

namespace SlideshowOptions {

QString customText(UserDefaults &defaults)
{
    const QString stored = defaults.stringForKey(QStringLiteral("slideshowText"));
    // The instructions are returned without being stored, so they follow the current translation
    // until the user enters a text.
    if (!stored.isEmpty())
        return stored;
    return QCoreApplication::translate("Slideshow",
                                       "Enter your custom text here\u2026\n\n"
                                       "Turn on Transparent Mode to hide the slideshow window frame\n\n"
                                       "Shrink the slideshow's controls to the navigation by clicking on the "
                                       "Mini Controller button at the right of the navigation bar");
}

QColor backgroundColor(UserDefaults &defaults)
{
    QColor color = DetailedPreviewSettings(defaults, DetailedPreviewSettings::Slideshow).backgroundColor();
    // An opacity of 40 gives an alpha of 0.4; with the option off, the colour keeps the alpha it
    // came with.
    if (defaults.boolForKey(QStringLiteral("slideshowOpacityEnabled")))
        color.setAlphaF(float(opacity(defaults)) / 100.0f);
    return color;
}

int tracking(UserDefaults &defaults)
{
    if (!defaults.boolForKey(QStringLiteral("slideshowTrackingEnabled")))
        return 0;
    // Clamped as 64-bit before narrowing, so a huge stored number cannot wrap. Unlike the other
    // numeric options, the result is not written back.
    return int(std::clamp<qint64>(defaults.integerForKey(QStringLiteral("slideshowTrackingValue")),
                                  -1000, 1000));
}

int opacity(UserDefaults &defaults)
{
    const QString key = QStringLiteral("slideshowOpacityValue");
    const qint64 stored = defaults.integerForKey(key);
    const int value = int(std::clamp<qint64>(stored, 0, 100));
    // Writing only on a difference keeps ordinary reads from touching the preferences: 130 is
    // replaced by 100 once, and later reads find it in range.
    if (value != stored)
        defaults.setInteger(value, key);
    return value;
}

int fontSize(UserDefaults &defaults)
{
    const QString key = QStringLiteral("slideshowFontSize");
    const qint64 stored = defaults.integerForKey(key);
    // Zero and negative sizes become 1, and 5000 becomes 1000.
    const int value = int(stored > 0 ? std::min<qint64>(stored, 1000) : 1);
    if (value != stored)
        defaults.setInteger(value, key);
    return value;
}

Leading leading(UserDefaults &defaults)
{
    // Type 1 selects points; any other value selects percent. Each kind has its own key, so
    // switching between them keeps both numbers.
    if (defaults.integerForKey(QStringLiteral("slideshowLeadingType")) == 1) {
        const QString key = QStringLiteral("slideshowLeadingPointsValue");
        const qint64 stored = defaults.integerForKey(key);
        const qint64 value = std::clamp<qint64>(stored, 0, 2000);
        if (value != stored)
            defaults.setInteger(value, key);
        return {true, double(value)};
    }
    const QString key = QStringLiteral("slideshowLeadingPercentValue");
    const qint64 stored = defaults.integerForKey(key);
    // Values below 1 return to 100 percent rather than to the lower bound, which would pile the
    // lines on each other. A stored 120 gives the factor 1.2, and 5000 is cut to 1000, a factor of
    // 10.
    const qint64 value = stored < 1 ? 100 : std::min<qint64>(stored, 1000);
    if (value != stored)
        defaults.setInteger(value, key);
    return {false, value / 100.0};
}

} // namespace SlideshowOptions
