#pragma once

#include <QStringList>
#include <QWidget>

class DocumentPagePreview;
class QLabel;
class QScrollArea;
class QToolButton;
class QuickPreviewController;
class TextPreviewView;

// The application's own quick preview of files: a font file's first face in a sample text, a
// PDF document's first page, its file name as title, and stepping between the files shown.
class QuickPreviewWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QuickPreviewWindow(QuickPreviewController &controller, QWidget *parent = nullptr);

    int currentIndex() const { return m_index; }
    void showIndex(int index);
    QLabel *messageField() const { return m_message; }
    TextPreviewView *preview() const { return m_preview; }
    // The first page of a document, once rendered.
    QLabel *pageView() const { return m_page; }
    QScrollArea *pageArea() const { return m_pageScroll; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QuickPreviewController &m_controller;
    TextPreviewView *m_preview;
    QLabel *m_message;
    QScrollArea *m_pageScroll;
    QLabel *m_page;
    DocumentPagePreview *m_pages;
    QLabel *m_counter;
    QToolButton *m_prev;
    QToolButton *m_next;
    int m_index = -1;
};
