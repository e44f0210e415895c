#pragma once

#include "print/textengine.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class Font;

// One chosen feature: an AAT type and selector (the OpenType tag comes from the feature table).
struct FeatureSelection
{
    int type = 0;
    int selector = 0;
    bool operator==(const FeatureSelection &) const = default;
};

// The one set of settings with which the library list previews every face: text and lines,
// display type, colours, size, kerning, tracking, opacity, waterfall sizes, features, the
// size labels' metrics and the height of a face's preview row. Readers on worker threads
// take a `snapshot()`; the setters run on the main thread.
class PreviewCellConfig
{
public:
    enum DisplayType { OneLine = 0, MultipleLines = 1, Waterfall = 2 };
    static constexpr int kMinimumWaterfallSize = 3;
    static constexpr int kMaximumWaterfallSize = 500;
    static constexpr int kMinimumFontSize = 1;
    static constexpr int kMaximumFontSize = 1000;

    static PreviewCellConfig &sharedConfig();
    PreviewCellConfig();

    // Stores the text: line ends unified to "\n", date placeholders filled in, split into lines
    // (empty lines kept, an empty last line after a final line end).
    void setPreviewString(const QString &text);
    QString previewString() const;
    // Every line for display type 1, else the first line alone.
    QStringList lines() const;
    bool containsFontNamePlaceholder() const;
    // The lines with the font-name placeholder replaced by the name.
    QStringList linesForFontName(const QString &fullName) const;

    // Sizes outside 3–500 are dropped; true when the stored sizes changed.
    bool setWaterfallLineSizes(const QList<int> &sizes);
    QList<int> waterfallLineSizes() const; // ascending; tests read them

    double labelAscender() const { return m_labelAscender; }
    double labelDescender() const { return m_labelDescender; }
    double labelLineHeight() const { return m_labelAscender + m_labelDescender - 2; }
    // Width of the widest size label at 10 pt; 0 without sizes.
    double labelMaxWidth() const;

    // False when equal to the stored features.
    bool setOpentypeFeatures(const QList<FeatureSelection> &features);
    QList<FeatureSelection> opentypeFeatures() const;
    // The features as the engine's settings.
    QList<TextEngine::FeatureSetting> featureSettings() const;

    int displayType() const;
    void setDisplayType(int type);
    QColor foregroundColor() const;
    void setForegroundColor(const QColor &color);
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    int fontSize() const;
    // Clamped to 1–1000 points so a typed size cannot exhaust memory when rasterised.
    void setFontSize(double size);
    bool kerningEnabled() const;
    void setKerningEnabled(bool enabled);
    bool trackingEnabled() const;
    int tracking() const;
    void setTrackingEnabled(bool enabled);
    void setTracking(int tracking);
    double alpha() const;
    void setAlpha(double alpha); // clamped to 0–1

    // Row height of a face's preview (null: no face, every face metric 0).
    double previewCellHeightForFont(const std::shared_ptr<Font> &font) const;
    // The same from metrics per point: ascender + descender of the face (or of the system face
    // for a broken or not downloaded one).
    double previewCellHeight(double faceLineHeightPerPoint, double systemLineHeightPerPoint,
                             bool broken, bool notDownloaded) const;

    // Ascender + descender of the system face at one point.
    static double systemLineHeightPerPoint();

    // Everything the drawing needs, copied for a worker thread.
    struct Snapshot
    {
        int displayType = OneLine;
        QStringList lines;
        bool containsFontNamePlaceholder = false;
        QList<int> waterfallSizes;
        QColor foreground;
        QColor background;
        int fontSize = 12;
        bool kerning = true;
        bool trackingEnabled = false;
        int tracking = 0;
        double alpha = 1;
        QList<TextEngine::FeatureSetting> features;
        double labelAscender = 0;
        double labelDescender = 0;
        double labelWidth = 0;
        quint64 generation = 0;
        QStringList linesForFontName(const QString &fullName) const;
    };
    Snapshot snapshot() const;
    // Grows with every change, so cached renderings can tell they are stale.
    quint64 generation() const;

    // The placeholder of the font name.
    static QString fontNamePlaceholder();

private:
    void changed() { ++m_generation; }
    template <typename T>
    T locked(const T &member) const;
    template <typename T>
    void store(T &member, const T &value);
    mutable std::mutex m_lock;
    QString m_previewString;
    QStringList m_lines;
    bool m_containsFontNamePlaceholder = false;
    QList<int> m_waterfallSizes;
    mutable double m_labelMaxWidth = -1;
    double m_labelAscender = 0;
    double m_labelDescender = 0;
    QList<FeatureSelection> m_features;
    int m_displayType = OneLine;
    QColor m_foreground = Qt::black;
    QColor m_background = Qt::white;
    int m_fontSize = 24;
    bool m_kerning = true;
    bool m_trackingEnabled = false;
    int m_tracking = 0;
    double m_alpha = 1;
    quint64 m_generation = 1;
};
