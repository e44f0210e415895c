#pragma once

#include <QWidget>

class PreviewSettingsController;
class QCheckBox;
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

    // Faces a server must render are shown: typing is applied after a pause.
    void setServerPreviewsShown(bool shown) { m_serverPreviewsShown = shown; }

private:
    void refresh();
    void chooseColor(bool foreground);

    PreviewSettingsController *m_controller;
    QComboBox *m_displayType;
    QComboBox *m_sample;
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
