#include "inspect/slideshow.h"

#include "inspect/detailedpreviewsettings.h"

#include "additions/userdefaults.h"

#include <algorithm>
#include <cmath>

Slideshow::Slideshow(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Slideshow::nextFont);
}

bool Slideshow::start(const FontList &fonts)
{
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
    if (!std::isfinite(seconds) || seconds <= 0)
        seconds = 5;
    return int(std::clamp(seconds, kMinimumInterval, kMaximumInterval) * 1000);
}

void Slideshow::setupFont()
{
    emit fontChanged(currentFont());
    refreshTimer();
}

void Slideshow::refreshTimer()
{
    m_timer.stop();
    if (m_running && !m_fonts.isEmpty())
        m_timer.start(intervalMs());
}

void Slideshow::nextFont()
{
    if (m_fonts.isEmpty())
        return;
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
    if (m_fonts.isEmpty() || m_position == 0)
        return;
    --m_position;
    setupFont();
}

void Slideshow::pauseOrContinue()
{
    m_timer.stop();
    if (m_fonts.isEmpty())
        return;
    m_running = !m_running;
    emit runningChanged(m_running);
    refreshTimer();
}

namespace SlideshowOptions {

QColor backgroundColor(UserDefaults &defaults)
{
    QColor color = DetailedPreviewSettings(defaults, DetailedPreviewSettings::Slideshow).backgroundColor();
    if (defaults.boolForKey(QStringLiteral("slideshowOpacityEnabled")))
        color.setAlphaF(float(opacity(defaults)) / 100.0f);
    return color;
}

int tracking(UserDefaults &defaults)
{
    if (!defaults.boolForKey(QStringLiteral("slideshowTrackingEnabled")))
        return 0;
    return int(std::clamp<qint64>(defaults.integerForKey(QStringLiteral("slideshowTrackingValue")),
                                  -1000, 1000));
}

int opacity(UserDefaults &defaults)
{
    const QString key = QStringLiteral("slideshowOpacityValue");
    const qint64 stored = defaults.integerForKey(key);
    const int value = int(std::clamp<qint64>(stored, 0, 100));
    if (value != stored)
        defaults.setInteger(value, key);
    return value;
}

int fontSize(UserDefaults &defaults)
{
    const QString key = QStringLiteral("slideshowFontSize");
    const qint64 stored = defaults.integerForKey(key);
    const int value = int(stored > 0 ? std::min<qint64>(stored, 1000) : 1);
    if (value != stored)
        defaults.setInteger(value, key);
    return value;
}

Leading leading(UserDefaults &defaults)
{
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
    const qint64 value = stored < 1 ? 100 : std::min<qint64>(stored, 1000);
    if (value != stored)
        defaults.setInteger(value, key);
    return {false, value / 100.0};
}

} // namespace SlideshowOptions
