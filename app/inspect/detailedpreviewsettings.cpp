/*
 * Keeps no copy of any setting: getters read the preferences store and setters write to it, so
 * objects with the same store and owner see the same values. The owner selects the key prefix and,
 * for the colours, the defaults. Stored values are treated as unreliable, so several getters
 * replace missing or out-of-range ones when reading. Alignment and justification are two keys used
 * as one choice, where -1 in alignment hands over to justification.
 */
#include "inspect/detailedpreviewsettings.h"

#include "additions/stringadditions.h"
#include "inspect/infowindowstate.h"
#include "inspect/previewconfiguration.h"
#include "additions/corecontroller.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// These names are part of the stored preferences: renaming one makes the saved value read as
// missing.
const QString kTextColor = QStringLiteral("ForegroundColor");
const QString kBackgroundColor = QStringLiteral("BackgroundColor");
const QString kOpacityEnabled = QStringLiteral("OpacityEnabled");
const QString kOpacityValue = QStringLiteral("OpacityValue");
const QString kAlignment = QStringLiteral("Alignment");
const QString kJustification = QStringLiteral("Justification");
const QString kTrackingEnabled = QStringLiteral("TrackingEnabled");
const QString kTrackingValue = QStringLiteral("TrackingValue");
const QString kLeadingType = QStringLiteral("LeadingType");
const QString kLeadingPercent = QStringLiteral("LeadingPercentValue");
const QString kLeadingPoints = QStringLiteral("LeadingPointsValue");
const QString kFontSize = QStringLiteral("FontSize");

} // namespace

PreviewPlaceholderValues PreviewPlaceholderValues::current()
{
    const CoreController &core = CoreController::sharedController();
    return {core.previewDay(), core.previewDate(), core.previewMonth(), core.previewTimeZone()};
}

DetailedPreviewSettings::DetailedPreviewSettings(UserDefaults &defaults, Owner owner)
    : m_defaults(defaults), m_owner(owner)
{
}

// Puts the owner's prefix before the name, so "FontSize" is stored as "slideshowFontSize" or
// "infoFontSize".
QString DetailedPreviewSettings::key(const QString &name) const
{
    return (m_owner == Slideshow ? QStringLiteral("slideshow") : QStringLiteral("info")) + name;
}

// Kept apart from key() because the two names differ in more than the prefix: only the slideshow's
// ends in "Enabled".
QString DetailedPreviewSettings::kerningKey() const
{
    return m_owner == Slideshow ? QStringLiteral("slideshowKerningEnabled") : QStringLiteral("infoKerning");
}

QString DetailedPreviewSettings::expandedPreviewString(const QString &text, const QString &fullName,
                                                       const PreviewPlaceholderValues &values)
{
    // References are resolved first, so a placeholder written with them is still found. Each
    // replacement also searches the text inserted before it: a font name holding "<timezone>"
    // would be expanded, one holding "<day>" would not.
    QString work = stringByResolvingUnicodes(text);
    work.replace(QLatin1String("<day>"), values.day, Qt::CaseInsensitive);
    work.replace(QLatin1String("<date>"), values.date, Qt::CaseInsensitive);
    work.replace(QLatin1String("<month>"), values.month, Qt::CaseInsensitive);
    work.replace(PreviewCellConfig::fontNamePlaceholder(), fullName, Qt::CaseInsensitive);
    work.replace(QLatin1String("<timezone>"), values.timeZone, Qt::CaseInsensitive);
    return work;
}

QColor DetailedPreviewSettings::textColor() const
{
    const QColor stored = UserDefaults::unarchivedColor(m_defaults.objectForKey(key(kTextColor)));
    // A missing or unreadable colour comes back invalid and gives the default: fixed for the
    // slideshow, taken from the shared preview configuration for the information windows.
    if (stored.isValid())
        return stored;
    return m_owner == Slideshow ? QColor(Qt::black) : PreviewCellConfig::sharedConfig().foregroundColor();
}

void DetailedPreviewSettings::setTextColor(const QColor &color)
{
    m_defaults.setObject(UserDefaults::archivedColor(color), key(kTextColor));
}

QColor DetailedPreviewSettings::backgroundColor() const
{
    const QColor stored = UserDefaults::unarchivedColor(m_defaults.objectForKey(key(kBackgroundColor)));
    if (stored.isValid())
        return stored;
    return m_owner == Slideshow ? QColor(Qt::white) : PreviewCellConfig::sharedConfig().backgroundColor();
}

void DetailedPreviewSettings::setBackgroundColor(const QColor &color)
{
    m_defaults.setObject(UserDefaults::archivedColor(color), key(kBackgroundColor));
}

QColor DetailedPreviewSettings::effectiveBackgroundColor() const
{
    QColor color = backgroundColor();
    // Opacity replaces the alpha of the stored colour, so 40 gives an alpha of 0.4. With opacity
    // off the colour keeps the alpha it was stored with.
    if (opacityEnabled())
        color.setAlphaF(float(opacity()) / 100.f);
    return color;
}

bool DetailedPreviewSettings::opacityEnabled() const { return m_defaults.boolForKey(key(kOpacityEnabled)); }
void DetailedPreviewSettings::setOpacityEnabled(bool enabled) { m_defaults.setBool(enabled, key(kOpacityEnabled)); }

int DetailedPreviewSettings::opacity() const
{
    // Tests for presence first, because a stored 0 is a valid, fully transparent setting while a
    // missing value means 100.
    if (!m_defaults.objectForKey(key(kOpacityValue)).isValid())
        return 100;
    // Clamped as 64 bits before narrowing, so a huge stored number becomes 100 instead of
    // wrapping.
    return int(std::clamp<qint64>(m_defaults.integerForKey(key(kOpacityValue)), 0, 100));
}

int DetailedPreviewSettings::setOpacity(int percent)
{
    const int clamped = std::clamp(percent, 0, 100);
    m_defaults.setInteger(clamped, key(kOpacityValue));
    return clamped;
}

int DetailedPreviewSettings::alignment() const
{
    const QVariant stored = m_defaults.objectForKey(key(kAlignment));
    // With nothing stored alignment is 0, so it is in force until a justification is set.
    return stored.isValid() ? int(stored.toLongLong()) : 0;
}

int DetailedPreviewSettings::justification() const
{
    // Alignment decides: unless it reads -1, a stored justification is ignored.
    if (alignment() != -1)
        return -1;
    const int stored = int(m_defaults.integerForKey(key(kJustification)));
    return stored == 3 ? 0 : stored;
}

void DetailedPreviewSettings::setAlignment(int tag)
{
    m_defaults.setInteger(tag, key(kAlignment));
    m_defaults.setInteger(-1, key(kJustification));
}

void DetailedPreviewSettings::setJustification(int tag)
{
    // Both keys must be written. After setJustification(1) alignment reads -1 and justification 1;
    // without the -1 the old alignment would still win.
    m_defaults.setInteger(-1, key(kAlignment));
    m_defaults.setInteger(tag, key(kJustification));
}

bool DetailedPreviewSettings::kerning() const
{
    const QVariant stored = m_defaults.objectForKey(kerningKey());
    // Kerning is on until it is switched off, so a missing value must be told from a stored false.
    return stored.isValid() ? stored.toBool() : true;
}

void DetailedPreviewSettings::setKerning(bool on) { m_defaults.setBool(on, kerningKey()); }
bool DetailedPreviewSettings::trackingEnabled() const { return m_defaults.boolForKey(key(kTrackingEnabled)); }
void DetailedPreviewSettings::setTrackingEnabled(bool on) { m_defaults.setBool(on, key(kTrackingEnabled)); }
int DetailedPreviewSettings::trackingValue() const { return int(m_defaults.integerForKey(key(kTrackingValue))); }
void DetailedPreviewSettings::setTrackingValue(int value) { m_defaults.setInteger(value, key(kTrackingValue)); }
// Switching tracking off leaves its value stored, ready for when it is switched on again.
int DetailedPreviewSettings::effectiveTracking() const { return trackingEnabled() ? trackingValue() : 0; }

// Only reports the lock and writes nothing. A tracking value of 20 that is switched off locks
// nothing.
bool DetailedPreviewSettings::kerningLocked(bool faceHasKerning) const
{
    return faceHasKerning && effectiveTracking() != 0;
}

int DetailedPreviewSettings::leadingType() const { return int(m_defaults.integerForKey(key(kLeadingType))); }

void DetailedPreviewSettings::setLeadingType(int type)
{
    m_defaults.setInteger(type, key(kLeadingType));
}

int DetailedPreviewSettings::setLeadingPercent(int percent)
{
    const int stored = percent >= 1 ? percent : 100;
    m_defaults.setInteger(stored, key(kLeadingPercent));
    return stored;
}

int DetailedPreviewSettings::leadingPercent() const
{
    const qint64 stored = m_defaults.integerForKey(key(kLeadingPercent));
    // Missing, zero and negative values read as 100. The limit of 10000 is applied before
    // narrowing to int.
    return stored >= 1 ? int(std::min<qint64>(stored, 10000)) : 100;
}

double DetailedPreviewSettings::setLeadingPoints(const QString &typed)
{
    bool ok = false;
    // The user's locale goes first, then the plain notation with a decimal point. Under a German
    // locale "12,5" gives 12.5 by the first, and "1.234" gives 1234 because the point groups
    // thousands there.
    double value = QLocale().toDouble(typed.trimmed(), &ok);
    if (!ok)
        value = typed.trimmed().toDouble(&ok);
    // The plain notation also accepts "inf" and "nan", which become 0 here.
    return setLeadingPoints(ok && std::isfinite(value) ? value : 0.0);
}

double DetailedPreviewSettings::setLeadingPoints(double points)
{
    // The sign is dropped and the size limited: -14 is stored as 14, and 20000 as 10000.
    const double stored = std::isfinite(points) ? std::min(std::fabs(points), 10000.0) : 0.0;
    m_defaults.setDouble(stored, key(kLeadingPoints));
    return stored;
}

double DetailedPreviewSettings::leadingPoints() const
{
    const double stored = m_defaults.doubleForKey(key(kLeadingPoints));
    // Applies the setter's limits again, since the store may hold a value that did not pass
    // through it.
    return std::isfinite(stored) ? std::min(std::fabs(stored), 10000.0) : 0.0;
}

QString DetailedPreviewSettings::leadingPointsText(double points)
{
    // Six significant digits are shown, so 12.34567 reads 12.3457.
    const QString text = QLocale().toString(points, 'g', 6);
    return text == QLatin1String("0") ? QCoreApplication::translate("DetailedPreviewSettings", "Auto")
                                      : text;
}

int DetailedPreviewSettings::fontSize() const
{
    const double stored = m_defaults.doubleForKey(key(kFontSize));
    // Missing, zero and negative sizes become 36 before clamping; the cast drops any fraction.
    return int(InfoWindowState::clampedPreviewSize(stored > 0 ? stored : 36));
}

void DetailedPreviewSettings::setFontSize(int size)
{
    m_defaults.setDouble(InfoWindowState::clampedPreviewSize(size), key(kFontSize));
}
