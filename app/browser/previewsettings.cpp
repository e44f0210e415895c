/*
 * Keeps the preview area's settings in step between three places: the controller's own members,
 * the preview configuration that drawing reads, and the stored preferences. A setter passes its
 * value to the configuration and then signals, with reloadNeeded() when rows must be measured
 * again and redrawNeeded() when painting is enough. loadFromPreferences() runs the stored values
 * through the same configuration. Typed text takes a detour through a timer while server previews
 * are shown.
 */
#include "browser/previewsettings.h"

#include "additions/stringadditions.h"
#include "inspect/previewconfiguration.h"
#include "additions/userdefaults.h"

#include <algorithm>
#include <cmath>

PreviewSettingsController::PreviewSettingsController(PreviewCellConfig &config,
                                                     UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_config(config), m_defaults(defaults)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(1000);
    // The timer reads m_pendingText only when it fires, so of several texts typed in a row just
    // the last one is applied.
    connect(&m_debounce, &QTimer::timeout, this, [this] { applySampleText(m_pendingText); });
}

void PreviewSettingsController::loadFromPreferences()
{
    const QColor foreground(m_defaults.stringForKey(QStringLiteral("previewForegroundColor")));
    const QColor background(m_defaults.stringForKey(QStringLiteral("previewBackgroundColor")));
    // An empty or unreadable colour string makes an invalid QColor, which falls back to black on
    // white.
    m_config.setForegroundColor(foreground.isValid() ? foreground : QColor(Qt::black));
    m_config.setBackgroundColor(background.isValid() ? background : QColor(Qt::white));
    const qint64 size = m_defaults.integerForKey(QStringLiteral("previewSize"));
    // A missing or non-positive size becomes 24. The clamp works on the 64-bit value, so a huge
    // stored number cannot wrap when it is narrowed to int.
    m_size = int(std::clamp<qint64>(size > 0 ? size : 24, 1, PreviewCellConfig::kMaximumFontSize));
    m_config.setFontSize(m_size);
    m_sampleText = m_defaults.stringForKey(QStringLiteral("infoPreviewText"));
    // Must follow the loading of m_sampleText, which display type 0 hands to the configuration.
    setDisplayType(m_displayType);
    setOpacityValue(std::nullopt);
    setTracking(m_config.trackingEnabled(),
                int(m_defaults.integerForKey(QStringLiteral("previewTracking"))));
}

void PreviewSettingsController::setDisplayType(int type)
{
    switch (type) {
    case 2:
        m_config.setPreviewString(m_defaults.stringForKey(QStringLiteral("waterfallPreviewString")));
        break;
    case 1:
        m_config.setPreviewString(m_defaults.stringForKey(QStringLiteral("multilinePreviewString")));
        break;
    case 0:
        m_config.setPreviewString(m_sampleText);
        break;
    default:
        break;
    }
    m_displayType = type;
    m_config.setDisplayType(type);
    emit reloadNeeded();
}

int PreviewSettingsController::changePreviewSizeTo(double size)
{
    // NaN and infinity count as 0, so they end as size 1 with a beep, like 0.5 does; 12.9 becomes
    // 12. The clamp comes before the conversion to int, which must not see an out-of-range number.
    const double whole = std::isfinite(size) ? std::floor(size) : 0;
    const bool tooSmall = whole < 1;
    m_size = int(std::clamp(whole, 1.0, double(PreviewCellConfig::kMaximumFontSize)));
    m_config.setFontSize(m_size);
    m_defaults.setInteger(m_size, QStringLiteral("previewSize"));
    emit reloadNeeded();
    if (tooSmall)
        emit beep();
    return m_size;
}

int PreviewSettingsController::stepSize(int value, bool shift)
{
    // The stepper has already moved by one, so nine more make ten: from 24, a value of 25 becomes
    // 34 and 23 becomes 14. From 5, a value of 4 becomes -5, which is applied as 1.
    if (shift && value < m_size)
        value -= 9;
    else if (shift && value > m_size)
        value += 9;
    return changePreviewSizeTo(value);
}

QString PreviewSettingsController::sizeText() const
{
    return QStringLiteral("%1 pt").arg(m_size);
}

void PreviewSettingsController::setOpacityValue(std::optional<int> percent)
{
    if (percent) {
        m_opacity = std::clamp(*percent, 0, 100);
        m_defaults.setInteger(m_opacity, QStringLiteral("previewOpacityValue"));
    } else {
        // Read as a variant so that a stored 0 (fully transparent) differs from no entry at all,
        // which means 100.
        const QVariant stored = m_defaults.objectForKey(QStringLiteral("previewOpacityValue"));
        m_opacity = stored.isValid() ? int(std::clamp<qint64>(stored.toLongLong(), 0, 100)) : 100;
    }
    m_config.setAlpha(m_opacityEnabled ? m_opacity / 100.0 : 1.0);
    emit redrawNeeded();
}

void PreviewSettingsController::setOpacityEnabled(bool enabled)
{
    m_opacityEnabled = enabled;
    setOpacityValue(std::nullopt);
}

void PreviewSettingsController::setForegroundColor(const QColor &color)
{
    m_config.setForegroundColor(color);
    m_defaults.setString(color.name(QColor::HexArgb), QStringLiteral("previewForegroundColor"));
    emit redrawNeeded();
}

void PreviewSettingsController::setBackgroundColor(const QColor &color)
{
    m_config.setBackgroundColor(color);
    m_defaults.setString(color.name(QColor::HexArgb), QStringLiteral("previewBackgroundColor"));
    emit redrawNeeded();
}

void PreviewSettingsController::sampleTextTyped(const QString &text, bool serverPreviewsShown)
{
    if (!serverPreviewsShown) {
        applySampleText(text);
        return;
    }
    m_pendingText = text;
    m_debounce.start();
}

QString PreviewSettingsController::applySampleText(const QString &text)
{
    // Stops a waiting older text from replacing this one a moment later.
    m_debounce.stop();
    QString cleaned = stringByResolvingUnicodes(text);
    // Line breaks are removed after the references are resolved, so one written as a numeric
    // reference goes too.
    cleaned.remove(QLatin1Char('\n'));
    cleaned.remove(QLatin1Char('\r'));
    m_sampleText = cleaned;
    if (m_displayType == 0)
        m_config.setPreviewString(cleaned);
    m_defaults.setString(cleaned, QStringLiteral("infoPreviewText"));
    emit sampleTextChanged(cleaned);
    emit reloadNeeded();
    return cleaned;
}

void PreviewSettingsController::setKerningEnabled(bool enabled)
{
    m_kerning = enabled;
    m_config.setKerningEnabled(enabled);
    emit redrawNeeded();
}

void PreviewSettingsController::setTracking(bool enabled, int value)
{
    m_defaults.setInteger(value, QStringLiteral("previewTracking"));
    m_config.setTrackingEnabled(enabled);
    m_config.setTracking(value);
    // Tracking that is on with value 0 locks nothing. Kerning switched on by the lock stays on
    // when the lock ends.
    m_kerningLocked = enabled && value != 0;
    if (m_kerningLocked && !m_kerning)
        setKerningEnabled(true);
    emit reloadNeeded();
}
