#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>

#include <functional>

// A page counter ("3 / 12") that becomes editable on a double click, starting from the
// owner's current page number; Return hands the typed text on, Escape or leaving the field
// gives up. Return or F2 on the counter starts editing from the keyboard as well.
class VLDoubleclickTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit VLDoubleclickTextField(QWidget *parent = nullptr);
    void setCurrentPageString(std::function<QString()> provider) { m_pageString = std::move(provider); }
    // Editing ends and the counter shows this text.
    void showState(const QString &text);
    bool isEditing() const { return !isReadOnly(); }

signals:
    void pageTyped(const QString &text);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void startEditing();
    void endEditing();

    std::function<QString()> m_pageString;
    QString m_state;
};

// A scroll view that shares the row of its horizontal scroll bar with a page selector at its
// left, on a light grey ground with a darker line above the selector and a white square where
// the scroll bars meet.
class VLPageControllerScrollView : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kGrey = 224;         // white 0.88
    static constexpr int kSelectorLine = 195; // 0.765, the line over the page selector

    explicit VLPageControllerScrollView(QWidget *parent = nullptr);
    void setPageSelectView(QWidget *view);
    QWidget *pageSelectView() const { return m_pageSelect; }

private:
    QPointer<QWidget> m_pageSelect;
    QWidget *m_holder = nullptr;
};
