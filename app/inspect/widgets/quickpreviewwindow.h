#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;
class QuickPreviewController;
class TextPreviewView;

// The application's own quick preview of font files: the file's first face in a sample text,
// its file name as title, and stepping between the files shown.
class QuickPreviewWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QuickPreviewWindow(QuickPreviewController &controller, QWidget *parent = nullptr);

    int currentIndex() const { return m_index; }
    void showIndex(int index);
    QLabel *messageField() const { return m_message; }
    TextPreviewView *preview() const { return m_preview; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QuickPreviewController &m_controller;
    TextPreviewView *m_preview;
    QLabel *m_message;
    QLabel *m_counter;
    QToolButton *m_prev;
    QToolButton *m_next;
    int m_index = -1;
};
