#pragma once

#include <QWidget>

class QToolButton;
class VLDoubleclickTextField;

// The print preview's page selector: first and previous page, the page counter, next and
// last page. It only shows the state it is given and reports what the user asks for.
class PageSelectView : public QWidget
{
    Q_OBJECT
public:
    explicit PageSelectView(QWidget *parent = nullptr);

    // Shows the page (from 0) of the count and which buttons can act; ends editing.
    void setState(int index, int count);
    VLDoubleclickTextField *counter() const { return m_counter; }
    QToolButton *firstButton() const { return m_first; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *lastButton() const { return m_last; }

signals:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void pageTyped(const QString &text);

private:
    QToolButton *m_first;
    QToolButton *m_previous;
    VLDoubleclickTextField *m_counter;
    QToolButton *m_next;
    QToolButton *m_last;
    int m_index = 0;
};
