/*
 * Holds the settings shared by the font preview cells, expands the preview text into lines and
 * computes how tall a cell must be. Setters prepare their value, then store it under m_lock and
 * call changed() with the lock still held; getters return copies made under the same lock. Code
 * that needs many values takes a snapshot(), whose own methods need no lock. Heights follow the
 * same line and waterfall rules as the drawn content, so a change to one must be matched in the
 * other.
 */
#include "inspect/previewconfiguration.h"

#include "library/font.h"

#include <QDate>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

double PreviewCellConfig::systemLineHeightPerPoint()
{
    const TextEngine::FacePtr face = TextEngine::systemFace();
    // Metrics at size 1 give the height per point. Without a system face 1.2 is assumed.
    return face ? face->metrics(1).lineHeight() : 1.2;
}

PreviewCellConfig &PreviewCellConfig::sharedConfig()
{
    static PreviewCellConfig config;
    return config;
}

PreviewCellConfig::PreviewCellConfig()
{
    if (const TextEngine::FacePtr face = TextEngine::systemFace()) {
        // Size 10 matches the size at which labelMaxWidth() measures the labels, so height and
        // width belong together.
        const TextEngine::FaceMetrics metrics = face->metrics(10);
        m_labelAscender = metrics.ascent;
        m_labelDescender = metrics.descent;
    } else {
        m_labelAscender = 8;
        m_labelDescender = 2;
    }
    setWaterfallLineSizes({10, 11, 12, 13, 14, 15});
}

QString PreviewCellConfig::fontNamePlaceholder()
{
    return QStringLiteral("<fontname>");
}

void PreviewCellConfig::setPreviewString(const QString &text)
{
    QString work = text;
    // Pairs of CR and LF must go first; replacing the single CR earlier would turn each pair into
    // two line breaks.
    work.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    work.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Day, date, month and time zone are filled in when the text is set, so they stay the same
    // until it is set again.
    const QDate today = QDate::currentDate();
    const QLocale locale;
    work.replace(QLatin1String("<day>"), locale.dayName(today.dayOfWeek()), Qt::CaseInsensitive);
    work.replace(QLatin1String("<date>"), today.toString(QStringLiteral("yyyy-MM-dd")),
                 Qt::CaseInsensitive);
    work.replace(QLatin1String("<month>"), locale.monthName(today.month()), Qt::CaseInsensitive);
    work.replace(QLatin1String("<timezone>"), QString::fromUtf8(QTimeZone::systemTimeZoneId()),
                 Qt::CaseInsensitive);
    // The font name differs for each face, so its placeholder is left in the lines and only noted
    // here; linesForFontName() fills it in.
    const bool placeholder = work.contains(fontNamePlaceholder(), Qt::CaseInsensitive);
    if (!placeholder && work.compare(QLatin1String("Wer isch do Chef?"), Qt::CaseInsensitive) == 0)
        work = QStringLiteral("Tamberlo isch do Chef!");
    std::lock_guard guard(m_lock);
    // The text is kept as given, so previewString() returns it with its placeholders, while
    // m_lines holds the expanded form.
    m_previewString = text;
    m_containsFontNamePlaceholder = placeholder;
    m_lines = work.split(QLatin1Char('\n'));
    changed();
}

QString PreviewCellConfig::previewString() const
{
    std::lock_guard guard(m_lock);
    return m_previewString;
}

QStringList PreviewCellConfig::lines() const
{
    std::lock_guard guard(m_lock);
    // Types other than MultipleLines show only the first line. The size test also keeps
    // constFirst() from being called on an empty list.
    if (m_displayType == MultipleLines || m_lines.size() < 2)
        return m_lines;
    return {m_lines.constFirst()};
}

bool PreviewCellConfig::containsFontNamePlaceholder() const
{
    std::lock_guard guard(m_lock);
    return m_containsFontNamePlaceholder;
}

namespace {

QStringList replacedFontName(QStringList lines, const QString &fullName)
{
    for (QString &line : lines)
        line.replace(PreviewCellConfig::fontNamePlaceholder(), fullName, Qt::CaseInsensitive);
    return lines;
}

} // namespace

QStringList PreviewCellConfig::linesForFontName(const QString &fullName) const
{
    const QStringList shown = lines();
    return containsFontNamePlaceholder() ? replacedFontName(shown, fullName) : shown;
}

// Works on the snapshot's own copies, so later changes to the configuration do not reach it.
QStringList PreviewCellConfig::Snapshot::linesForFontName(const QString &fullName) const
{
    return containsFontNamePlaceholder ? replacedFontName(lines, fullName) : lines;
}

bool PreviewCellConfig::setWaterfallLineSizes(const QList<int> &sizes)
{
    // Sizes outside the limits and repeats are dropped, then the rest is sorted: {15, 10, 15}
    // becomes {10, 15} if both are within the limits. previewCellHeight() relies on the order when
    // it takes the last size as the largest.
    QList<int> kept;
    for (const int size : sizes)
        if (size >= kMinimumWaterfallSize && size <= kMaximumWaterfallSize && !kept.contains(size))
            kept.append(size);
    std::sort(kept.begin(), kept.end());
    std::lock_guard guard(m_lock);
    if (kept == m_waterfallSizes)
        return false;
    m_waterfallSizes = kept;
    // A negative width marks the cached value as stale; labelMaxWidth() measures again on the next
    // call.
    m_labelMaxWidth = -1;
    changed();
    return true;
}

QList<int> PreviewCellConfig::waterfallLineSizes() const
{
    std::lock_guard guard(m_lock);
    return m_waterfallSizes;
}

double PreviewCellConfig::labelMaxWidth() const
{
    std::lock_guard guard(m_lock);
    if (m_labelMaxWidth >= 0)
        return m_labelMaxWidth;
    // The labels are the sizes written as numbers, all shaped at size 10. The lock is held while
    // measuring, so the sizes can't change before the result is cached. Without a system face the
    // width 0 is cached.
    double widest = 0;
    const TextEngine::FacePtr face = TextEngine::systemFace();
    if (face) {
        for (const int size : std::as_const(m_waterfallSizes))
            widest = std::max(widest, TextEngine::shape(face, QString::number(size)).width(10));
    }
    m_labelMaxWidth = widest;
    return widest;
}

bool PreviewCellConfig::setOpentypeFeatures(const QList<FeatureSelection> &features)
{
    std::lock_guard guard(m_lock);
    if (features == m_features)
        return false;
    m_features = features;
    changed();
    return true;
}

QList<FeatureSelection> PreviewCellConfig::opentypeFeatures() const
{
    std::lock_guard guard(m_lock);
    return m_features;
}

QList<TextEngine::FeatureSetting> PreviewCellConfig::featureSettings() const
{
    QList<TextEngine::FeatureSetting> settings;
    // The loop runs over a copy, so m_lock is not held during the conversion. Selections with no
    // matching setting are left out.
    for (const FeatureSelection &feature : opentypeFeatures())
        if (const auto setting = TextEngine::featureForAATSetting(uint16_t(feature.type),
                                                                  uint16_t(feature.selector)))
            settings.append(*setting);
    return settings;
}


template <typename T>
T PreviewCellConfig::locked(const T &member) const
{
    std::lock_guard guard(m_lock);
    // The member comes in by reference, but the copy returned is made before the guard releases
    // the lock.
    return member;
}

template <typename T>
void PreviewCellConfig::store(T &member, const T &value)
{
    // changed() is called even when the value is the same as before, unlike in
    // setWaterfallLineSizes() and setOpentypeFeatures().
    std::lock_guard guard(m_lock);
    member = value;
    changed();
}

int PreviewCellConfig::displayType() const { return locked(m_displayType); }
void PreviewCellConfig::setDisplayType(int type) { store(m_displayType, type); }
QColor PreviewCellConfig::foregroundColor() const { return locked(m_foreground); }
void PreviewCellConfig::setForegroundColor(const QColor &color) { store(m_foreground, color); }
QColor PreviewCellConfig::backgroundColor() const { return locked(m_background); }
void PreviewCellConfig::setBackgroundColor(const QColor &color) { store(m_background, color); }
int PreviewCellConfig::fontSize() const { return locked(m_fontSize); }
bool PreviewCellConfig::kerningEnabled() const { return locked(m_kerning); }
void PreviewCellConfig::setKerningEnabled(bool enabled) { store(m_kerning, enabled); }
bool PreviewCellConfig::trackingEnabled() const { return locked(m_trackingEnabled); }
void PreviewCellConfig::setTrackingEnabled(bool enabled) { store(m_trackingEnabled, enabled); }
int PreviewCellConfig::tracking() const { return locked(m_tracking); }
void PreviewCellConfig::setTracking(int tracking) { store(m_tracking, tracking); }
double PreviewCellConfig::alpha() const { return locked(m_alpha); }

void PreviewCellConfig::setFontSize(double size)
{
    // Rounds down, so 13.9 becomes 13 if the limits allow it. Clamping comes before the cast
    // because converting a double outside the range of int is undefined. NaN and infinities give
    // the minimum.
    const int whole = std::isfinite(size) ? int(std::clamp(std::floor(size), double(kMinimumFontSize),
                                                            double(kMaximumFontSize)))
                                          : kMinimumFontSize;
    store(m_fontSize, whole);
}

void PreviewCellConfig::setAlpha(double alpha)
{
    // A value that is not finite becomes fully opaque; std::clamp alone would let NaN through.
    store(m_alpha, std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0);
}

quint64 PreviewCellConfig::generation() const
{
    std::lock_guard guard(m_lock);
    return m_generation;
}

double PreviewCellConfig::previewCellHeight(double faceLineHeightPerPoint,
                                            double systemLineHeightPerPoint, bool broken,
                                            bool notDownloaded) const
{
    std::lock_guard guard(m_lock);
    // A broken face ignores the display type and gets a single height based on the system font: at
    // 1.2 per point and size 20 that is 33.6, rounded up to 34, plus 18 makes 52.
    if (broken)
        return std::ceil(systemLineHeightPerPoint * m_fontSize * double(1.4f)) + 18;
    const double perPoint = notDownloaded ? systemLineHeightPerPoint : faceLineHeightPerPoint;
    double height = 0;
    if (m_displayType == Waterfall) {
        // A face that is not downloaded is measured with three fixed sizes and the system line
        // height instead of the chosen ones.
        const QList<int> sizes = notDownloaded ? QList<int>{18, 24, 32} : m_waterfallSizes;
        const double labelHeight = m_labelAscender + m_labelDescender - 2;
        // Each row is at least as high as its label, plus 5. With 1.2 per point and sizes 10 and
        // 15 the rows take 17 and 23, a tenth of the last size adds 1.5, and 41.5 is rounded up to
        // 42; with the 18 below the cell is 60.
        for (const int size : sizes)
            height += std::max(labelHeight, perPoint * size) + 5;
        if (!sizes.isEmpty())
            height += 0.1 * sizes.constLast();
    } else {
        // Repeats the rule of lines() rather than calling it, since lines() takes m_lock itself.
        // Two lines at 1.2 per point and size 20 need 48, plus half the size, 10, and the final
        // 18: 76.
        const qsizetype lineCount = (m_displayType == MultipleLines || m_lines.size() < 2)
                                        ? m_lines.size()
                                        : 1;
        height = lineCount * perPoint * m_fontSize + m_fontSize * 0.5;
    }
    height = std::ceil(height);
    // Applied after rounding, so the height of a face that is not downloaded may be fractional.
    if (notDownloaded)
        height *= 1.2;
    return height + 18;
}

double PreviewCellConfig::previewCellHeightForFont(const std::shared_ptr<Font> &font) const
{
    if (!font)
        return previewCellHeight(0, systemLineHeightPerPoint(), false, false);
    return previewCellHeight(font->lineHeightForPointSize(1), systemLineHeightPerPoint(),
                             font->isBroken(), font->isNotDownloadedFromServer());
}

PreviewCellConfig::Snapshot PreviewCellConfig::snapshot() const
{
    Snapshot copy;
    // These getters each take m_lock themselves, so they run before the guard below. The members
    // after it are copied under one lock and belong to the same state as the generation.
    copy.labelWidth = labelMaxWidth();
    copy.features = featureSettings();
    copy.lines = lines();
    std::lock_guard guard(m_lock);
    copy.displayType = m_displayType;
    copy.containsFontNamePlaceholder = m_containsFontNamePlaceholder;
    copy.waterfallSizes = m_waterfallSizes;
    copy.foreground = m_foreground;
    copy.background = m_background;
    copy.fontSize = m_fontSize;
    copy.kerning = m_kerning;
    copy.trackingEnabled = m_trackingEnabled;
    copy.tracking = m_tracking;
    copy.alpha = m_alpha;
    copy.labelAscender = m_labelAscender;
    copy.labelDescender = m_labelDescender;
    copy.generation = m_generation;
    return copy;
}
