#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class PreviewCellConfig;
class UserDefaults;

// The settings bar of the library's preview area without its widgets: display type, sample
// text, size, colours, opacity, kerning and tracking, applied to the preview configuration
// and kept in the preferences. The bar's widgets only forward their values and show what
// this answers.
class PreviewSettingsController : public QObject
{
    Q_OBJECT

public:
    PreviewSettingsController(PreviewCellConfig &config, UserDefaults &defaults,
                              QObject *parent = nullptr);

    // Applies the stored preferences once at start-up.
    void loadFromPreferences();

    // 0 one line (the typed text), 1 several lines, 2 a waterfall (both from the preferences).
    void setDisplayType(int type);
    int displayType() const { return m_displayType; }
    PreviewCellConfig &config() const { return m_config; }
    bool sampleFieldVisible() const { return m_displayType == 0; }
    bool sizeControlsVisible() const { return m_displayType != 2; }

    // Whole points, at least 1 (a beep below), at most 1000; answers the size applied.
    int changePreviewSizeTo(double size);
    // A stepper step to `value`; with Shift the step is 10.
    int stepSize(int value, bool shift);
    int previewSize() const { return m_size; }
    QString sizeText() const;

    // Clamped to 0–100 and stored; with no value the stored one is applied again.
    void setOpacityValue(std::optional<int> percent);
    void setOpacityEnabled(bool enabled);
    int opacityValue() const { return m_opacity; }

    void setForegroundColor(const QColor &color);
    void setBackgroundColor(const QColor &color);

    // Typing in the sample field: applied at once, or 1 s after the last keystroke while
    // faces that a server must render are shown.
    void sampleTextTyped(const QString &text, bool serverPreviewsShown);
    // Applies the text: numeric character references resolved, line breaks removed. Answers
    // the cleaned text the field shows.
    QString applySampleText(const QString &text);
    QString sampleText() const { return m_sampleText; }

    void setKerningEnabled(bool enabled);
    bool kerningEnabled() const { return m_kerning; }
    // Tracking on with a value other than 0 forces kerning on and locks it.
    void setTracking(bool enabled, int value);
    bool kerningLocked() const { return m_kerningLocked; }

signals:
    // The rows must be measured again (size, display type, text).
    void reloadNeeded();
    // The rows must be drawn again (colours, opacity, kerning).
    void redrawNeeded();
    void beep();
    void sampleTextChanged(const QString &text);

private:
    PreviewCellConfig &m_config;
    UserDefaults &m_defaults;
    int m_displayType = 0;
    int m_size = 24;
    int m_opacity = 100;
    bool m_opacityEnabled = false;
    bool m_kerning = true;
    bool m_kerningLocked = false;
    QString m_sampleText;
    QString m_pendingText;
    QTimer m_debounce;
};
