#pragma once

#include "inspect/slideshow.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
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
    explicit SlideshowWindow(UserDefaults &defaults, QWidget *parent = nullptr);

    // Beeps and changes nothing for an empty list.
    void startWithFonts(const FontList &fonts);
    Slideshow &slideshow() { return m_slideshow; }
    TextPreviewView *preview() const { return m_preview; }
    QToolButton *playButton() const { return m_play; }
    QLabel *nameField() const { return m_name; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showFont(const FontPtr &font);
    void applyOptions();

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
};
