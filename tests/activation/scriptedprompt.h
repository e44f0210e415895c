#pragma once

#include "additions/prompt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <deque>
#include <functional>

// Answers prompts from a script: each alert takes the next answer (a button index), or the
// default button when the script is empty, and is recorded with the thread it ran on. Like
// a modal panel it keeps the event loop turning for a moment before answering.
class ScriptedPrompt : public Prompt
{
public:
    struct Asked
    {
        QString title;
        QString message;
        QStringList buttons;
        Style style;
        bool onMainThread;
    };

    ScriptedPrompt() { Prompt::setCurrent(this); }
    ~ScriptedPrompt() override { Prompt::setCurrent(nullptr); }

    void answer(std::initializer_list<int> answers)
    {
        QMutexLocker locker(&m_mutex);
        m_answers.insert(m_answers.end(), answers);
    }

    int alert(const QString &title, const QString &message, const QStringList &buttons,
              Style style) override
    {
        const bool main = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (main && modalMs > 0) {
            QEventLoop loop;
            QTimer::singleShot(modalMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QMutexLocker locker(&m_mutex);
        asked.push_back({title, message, buttons, style, main});
        if (m_answers.empty())
            return 0;
        const int a = m_answers.front();
        m_answers.pop_front();
        return a;
    }

    void beep() override { ++beeps; }

    QList<Asked> askedAlerts() const
    {
        QMutexLocker locker(&m_mutex);
        return asked;
    }

    int modalMs = 0;
    int beeps = 0;

private:
    mutable QMutex m_mutex;
    std::deque<int> m_answers;
    QList<Asked> asked;
};

// Turns the event loop until the condition holds or the time is up.
inline bool turnEventLoopUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Records the values a signal carries, in the receiver's (main) thread.
template <typename T>
struct SignalLog
{
    template <typename Sender, typename Signal>
    SignalLog(Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, &context, [this](T value) { values.push_back(value); });
    }
    int count() const { return int(values.size()); }
    QObject context;
    QList<T> values;
};
