/*
 * Holds together a font sequence, the stored options for showing it and the widgets that change
 * both. A caller passes a font list to startWithFonts and reaches single controls through the
 * accessors. Changing a control's value from code runs the same handlers as a change by the user,
 * except for the line pitch radio buttons, which answer to clicks only.
 */
#pragma once

#include "inspect/detailedpreviewsettings.h"
#include "inspect/slideshow.h"

#include <QWidget>

class AlignmentSegments;
class ColorWell;
class QCheckBox;
class QRadioButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;
class TextPreviewView;
class UserDefaults;

// The slideshow: the face on show in a large text, with its controls (previous, play or
// pause, next, interval, loop, text and size) below. Space plays or pauses, the arrow keys
// step.
class SlideshowWindow : public QWidget
{
    Q_OBJECT
public:
    // The defaults are kept by reference, also by the handlers of the controls, and must outlive
    // the window.
    explicit SlideshowWindow(UserDefaults &defaults, QWidget *parent = nullptr);

    // Beeps and changes nothing for an empty list.
    void startWithFonts(const FontList &fonts);
    // The window stays connected to this object: a font change made through it reaches the name
    // and the preview, but does not show the window.
    Slideshow &slideshow() { return m_slideshow; }
    TextPreviewView *preview() const { return m_preview; }
    QToolButton *playButton() const { return m_play; }
    QLabel *nameField() const { return m_name; }
    QCheckBox *transparentModeBox() const { return m_transparent; }
    QCheckBox *opacityBox() const { return m_opacityOn; }
    QSlider *opacitySlider() const { return m_opacity; }
    QCheckBox *kerningBox() const { return m_kerning; }
    QCheckBox *trackingBox() const { return m_trackingOn; }
    QSpinBox *trackingField() const { return m_tracking; }
    QWidget *controls() const { return m_controls; }
    // Not the same as the state of the transparent mode box, which may be on while the pointer is
    // inside and the frame is shown.
    bool isFrameless() const { return m_transparency.isFrameless(); }
    ColorWell *textColorWell() const { return m_textColor; }
    ColorWell *backgroundColorWell() const { return m_backgroundColor; }
    AlignmentSegments *alignmentControl() const { return m_alignment; }
    QRadioButton *leadingPointsButton() const { return m_leadingPointsOn; }
    QSpinBox *leadingPointsField() const { return m_leadingPoints; }
    QSpinBox *leadingPercentField() const { return m_leadingPercent; }
    QToolButton *miniControllerButton() const { return m_mini; }
    // Only the navigation stays in sight.
    void setMiniControllerEnabled(bool on);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showFont(const FontPtr &font);
    void applyOptions();
    void applyTransparency();

    UserDefaults &m_defaults;
    Slideshow m_slideshow;
    TextPreviewView *m_preview;
    QLabel *m_name;
    QToolButton *m_prev;
    QToolButton *m_play;
    QToolButton *m_next;
    QSpinBox *m_interval;
    QSpinBox *m_size;
    QCheckBox *m_loop;
    QPlainTextEdit *m_text;
    // Parent of the name and of the control rows. Transparent mode hides it as a whole, the mini
    // controller only the widgets in m_options.
    QWidget *m_controls;
    QCheckBox *m_transparent;
    QCheckBox *m_opacityOn;
    QSlider *m_opacity;
    QLabel *m_opacityLabel;
    QCheckBox *m_kerning;
    QCheckBox *m_trackingOn;
    QSpinBox *m_tracking;
    // Combines the request from the box with the pointer's place. Its answers decide when
    // applyTransparency runs.
    SlideshowTransparency m_transparency;
    // Works on the same defaults as m_defaults, using the slideshow's set of values.
    DetailedPreviewSettings m_settings;
    ColorWell *m_textColor;
    ColorWell *m_backgroundColor;
    AlignmentSegments *m_alignment;
    QRadioButton *m_leadingPercentOn;
    QSpinBox *m_leadingPercent;
    QRadioButton *m_leadingPointsOn;
    QSpinBox *m_leadingPoints;
    QToolButton *m_mini;
    QList<QWidget *> m_options; // hidden by the mini controller
};
