/*
 * Maps label ids to colours, and reads, writes, compares and blends web colours. A label id
 * indexes a fixed table that supplies both the preference key and the default colour;
 * colorForLabelColorID() asks the preferences first and falls back to that table. The web
 * functions read texts through two lenient number readers. Writing and comparing share one
 * rounding, so two colours count as equal exactly when their "#RRGGBB" texts agree.
 */
#include "additions/coloradditions.h"

#include "additions/userdefaults.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct LabelEntry
{
    const char *key;
    int red, green, blue;
};

// The order is the id order: id n uses entry n - 1. Moving an entry would give existing ids
// another colour and another preference key.
constexpr std::array<LabelEntry, 7> kLabels = {{
    {"labelColorRed", 252, 99, 89},
    {"labelColorOrange", 246, 170, 62},
    {"labelColorYellow", 235, 219, 65},
    {"labelColorGreen", 174, 216, 65},
    {"labelColorBlue", 92, 160, 255},
    {"labelColorPurple", 194, 138, 217},
    {"labelColorGray", 168, 168, 168},
}};

// Rounds to the nearest step, so 0.5 becomes 127.5 and then 128. Truncating could turn a component
// set as 99 into 98 after its trip through floating point.
int rounded255(qreal component)
{
    return int(std::lround(component * 255.0));
}

// CSS alpha: a number from 0 to 1 or a percentage, clamped.
qreal cssAlpha(QString text, bool *ok)
{
    text = text.trimmed();
    // The bracket has to go before the percent sign is looked for at the end: "50%)" becomes
    // "50%", then 50 with scale 100, which gives 0.5.
    if (text.endsWith(QLatin1Char(')')))
        text.chop(1);
    text = text.trimmed();
    qreal scale = 1.0;
    if (text.endsWith(QLatin1Char('%'))) {
        text.chop(1);
        scale = 100.0;
    }
    // Text that is no number converts to 0 and so reads as fully transparent; "150%" is clamped to
    // 1.
    const qreal value = text.toDouble(ok);
    return std::clamp(value / scale, 0.0, 1.0);
}

// The integer reading of "10" or "30)" alike.
int leadingInteger(const QString &text, bool *ok)
{
    // Takes an optional sign and the digits after it, so "12.7" reads as 12. Without a digit there
    // is nothing to convert and the result is 0.
    qsizetype end = 0;
    const QString trimmed = text.trimmed();
    if (end < trimmed.size() && (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+')))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit())
        ++end;
    return trimmed.left(end).toInt(ok);
}

} // namespace

const LabelColor &LabelColor::mixedLabelMarker()
{
    // Built once, at the first call. The lambda may set the private flag because it stands inside
    // a member function; neither public constructor can make a mixed colour.
    static const LabelColor marker = [] {
        LabelColor c;
        c.m_mixed = true;
        return c;
    }();
    return marker;
}

QString labelColorDefaultsKey(int labelColorID)
{
    if (labelColorID < 1 || labelColorID > 7)
        return QString();
    return QString::fromLatin1(kLabels[size_t(labelColorID - 1)].key);
}

LabelColor defaultColorForLabelColorID(int labelColorID)
{
    if (labelColorID == -1)
        return LabelColor::mixedLabelMarker();
    if (labelColorID < 1 || labelColorID > 7)
        return LabelColor();
    const LabelEntry &e = kLabels[size_t(labelColorID - 1)];
    return LabelColor(QColor(e.red, e.green, e.blue));
}

LabelColor colorForLabelColorID(int labelColorID)
{
    if (labelColorID == -1)
        return LabelColor::mixedLabelMarker();
    // The ids without a colour are settled here, so the key looked up below is never empty.
    if (labelColorID < 1 || labelColorID > 7)
        return LabelColor();
    const QColor stored = UserDefaults::unarchivedColor(
        UserDefaults::standardUserDefaults().objectForKey(labelColorDefaultsKey(labelColorID)));
    if (stored.isValid())
        return LabelColor(stored);
    return defaultColorForLabelColorID(labelColorID);
}

QColor colorWithJavascriptColor(const QString &text)
{
    const QString lower = text.toLower();
    const QString separator = QStringLiteral(", ");
    // "rgb(10, 20, 30)" splits into "10", "20" and "30)"; the number reader drops the last
    // bracket. "rgb(10,20,30)" has no ", " to split at, stays one part and ends as red.
    if (lower.startsWith(QLatin1String("rgb("))) {
        const QStringList parts = lower.mid(4).split(separator);
        if (parts.size() == 3) {
            bool okR = false, okG = false, okB = false;
            const int r = leadingInteger(parts[0], &okR);
            const int g = leadingInteger(parts[1], &okG);
            const int b = leadingInteger(parts[2], &okB);
            // Like the integer reading of the original, text that is no number reads as 0.
            Q_UNUSED(okR) Q_UNUSED(okG) Q_UNUSED(okB)
            return QColor::fromRgbF(std::clamp(r, 0, 255) / 255.0f,
                                        std::clamp(g, 0, 255) / 255.0f,
                                        std::clamp(b, 0, 255) / 255.0f, 1.0f);
        }
    } else if (lower == QLatin1String("rgba(0, 0, 0, 0)")) {
        // Tested before the general "rgba(" branch, which would turn this text into a fully
        // transparent black.
        return QColor(Qt::white);
    } else if (lower.startsWith(QLatin1String("rgba("))) {
        const QStringList parts = lower.mid(5).split(separator);
        if (parts.size() == 4) {
            bool okR = false, okG = false, okB = false, okA = false;
            const int r = leadingInteger(parts[0], &okR);
            const int g = leadingInteger(parts[1], &okG);
            const int b = leadingInteger(parts[2], &okB);
            const qreal a = cssAlpha(parts[3], &okA);
            Q_UNUSED(okR) Q_UNUSED(okG) Q_UNUSED(okB) Q_UNUSED(okA)
            return QColor::fromRgbF(std::clamp(r, 0, 255) / 255.0f,
                                        std::clamp(g, 0, 255) / 255.0f,
                                        std::clamp(b, 0, 255) / 255.0f, float(a));
        }
    }
    // Also reached when the prefix fits but the number of parts does not.
    return QColor(Qt::red);
}

QString htmlColorString(const QColor &color)
{
    // Converted first so that a colour held as HSV, for example, yields its red, green and blue.
    // 252, 99, 89 is written as "#FC6359".
    const QColor rgb = color.toRgb();
    return QString::asprintf("#%02X%02X%02X", rounded255(rgb.redF()), rounded255(rgb.greenF()),
                             rounded255(rgb.blueF()));
}

bool isEqualToHtmlColor(const QColor &color, const QColor &other)
{
    // Only a shortcut: QColor's own comparison tells an HSV colour from an RGB one even where both
    // show the same, so a mismatch here is not final.
    if (color == other)
        return true;
    const QColor a = color.toRgb();
    const QColor b = other.toRgb();
    return rounded255(a.redF()) == rounded255(b.redF())
           && rounded255(a.greenF()) == rounded255(b.greenF())
           && rounded255(a.blueF()) == rounded255(b.blueF());
}

QColor blendedColor(const QColor &color, qreal fraction, const QColor &other)
{
    const QColor a = color.toRgb();
    const QColor b = other.toRgb();
    const auto mix = [fraction](float x, float y) { return float(x * (1 - fraction) + y * fraction); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
}
