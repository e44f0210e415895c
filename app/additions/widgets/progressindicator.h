#pragma once

#include <QPointer>
#include <QProgressBar>

// A progress bar that worker threads may drive: every call from another thread runs on the
// bar's thread and waits until done, in the order the worker made them.
class ProgressIndicator
{
public:
    explicit ProgressIndicator(QProgressBar *bar) : m_bar(bar) {}

    void incrementByOne();
    void incrementByNumber(double number);
    void setCurrentAsNumber(double number);
    void setToZeroPosition();
    void setMax(double number);
    void setDeterminate();
    void setIndeterminate();

private:
    template<typename F> void perform(F &&work);
    QPointer<QProgressBar> m_bar;
};
