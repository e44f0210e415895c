#pragma once

#include <QWidget>

class PreviewSettingsController;
class QCheckBox;
class QGridLayout;
class QComboBox;
class QPushButton;
class QSpinBox;

// The bar above the preview table: display type, sample text, size, colours, opacity,
// kerning and tracking. It only forwards to the settings controller and shows its answers.
class PreviewSettingsBar : public QWidget
{
    Q_OBJECT

public:
    PreviewSettingsBar(PreviewSettingsController *controller, const QStringList &samples,
                       QWidget *parent = nullptr);

    QComboBox *displayTypeSelector() const { return m_displayType; }
    QComboBox *sampleField() const { return m_sample; }
    QSpinBox *sizeField() const { return m_size; }
    QCheckBox *kerningBox() const { return m_kerning; }
    QSpinBox *opacityField() const { return m_opacity; }
    QPushButton *configureButton() const { return m_configure; }

    // As narrow as its wider row of two: the bar wraps rather than holding a window wide.
    QSize minimumSizeHint() const override;

    // Faces a server must render are shown: typing is applied after a pause.
    void setServerPreviewsShown(bool shown) { m_serverPreviewsShown = shown; }

signals:
    // The user asks for the preferences of the sample texts of the display type.
    void configureRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // One row when the bar is wide enough for all of its controls, else the colours, kerning
    // and tracking on a second row (a narrow window, a large scale), never cut.
    void arrangeRows();
    void chooseColor(bool foreground);

    PreviewSettingsController *m_controller;
    QGridLayout *m_rows;
    QWidget *m_first;
    QWidget *m_second;
    bool m_oneRow = true;
    QComboBox *m_displayType;
    QComboBox *m_sample;
    QPushButton *m_configure;
    QSpinBox *m_size;
    QPushButton *m_foreground;
    QPushButton *m_background;
    QCheckBox *m_opacityEnabled;
    QSpinBox *m_opacity;
    QCheckBox *m_kerning;
    QCheckBox *m_trackingEnabled;
    QSpinBox *m_tracking;
    bool m_serverPreviewsShown = false;
};
