#pragma once

#include "eventloop.h"

#include "library/prompt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <deque>
#include <functional>

// Answers prompts from a script: each alert takes the next answer (a button index), or the
// default button when the script is empty, and is recorded with the thread it ran on. Like
// a modal panel it can keep the event loop turning until a condition holds before answering. Import
// questions take the next scripted import answer, folder choices the scripted folder.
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
        alertAnswers.insert(alertAnswers.end(), answers);
    }

    int alert(const QString &title, const QString &message, const QStringList &buttons,
              Style style) override
    {
        const bool main = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (main && modalUntil)
            modalEndedByCondition = turnEventLoopUntil(modalUntil);
        QMutexLocker locker(&m_mutex);
        asked.push_back({title, message, buttons, style, main});
        alerts.append(title);
        styles.append(style);
        if (alertAnswers.empty())
            return 0;
        const int a = alertAnswers.front();
        alertAnswers.pop_front();
        return a;
    }

    ImportAnswer importQuestion(const ImportQuestion &question) override
    {
        QMutexLocker locker(&m_mutex);
        questions.append(question);
        if (importAnswers.empty())
            return Prompt::importQuestion(question);
        const ImportAnswer answer = importAnswers.front();
        importAnswers.pop_front();
        return answer;
    }

    QString chooseFolder(const QString &, const QString &, const QString &, const QString &) override
    {
        return folder;
    }

    void beep() override { ++beeps; }

    QList<Asked> askedAlerts() const
    {
        QMutexLocker locker(&m_mutex);
        return asked;
    }

    // Like a panel waiting for the user, stays open until this holds (bounded); whether it
    // held is recorded.
    std::function<bool()> modalUntil;
    bool modalEndedByCondition = false;
    int beeps = 0;
    // The script and the record; set the script before the work starts.
    std::deque<int> alertAnswers;
    std::deque<ImportAnswer> importAnswers;
    QString folder;
    QStringList alerts;
    QList<Style> styles;
    QList<ImportQuestion> questions;

private:
    mutable QMutex m_mutex;
    QList<Asked> asked;
};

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
