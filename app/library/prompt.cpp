/*
 * Chooses who answers a question to the user and on which thread. `Prompt::current` hands the main
 * thread the installed prompt, or a headless one when none is installed, while a worker thread
 * gets a forwarder that runs most questions on the main thread and blocks until they return. The
 * base class methods are the headless answers: they log and return a default without waiting for
 * anyone.
 */
#include "library/prompt.h"

#include "additions/localization.h"
#include "library/fontcontainer.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <atomic>
#include <cstring>

namespace {
Prompt headlessPrompt;
// Atomic because workers read it while `setCurrent` may store. The pointer is not owned here, so
// an installed prompt must outlive its use.
std::atomic<Prompt *> installedPrompt{nullptr};

Prompt &installed()
{
    Prompt *p = installedPrompt.load();
    return p ? *p : headlessPrompt;
}

// What a worker thread gets as the prompt: every question is carried to the main thread, where
// the installed prompt asks it (and builds its windows), and the worker waits for the answer.
class MainThreadPrompt final : public Prompt
{
public:
    int alert(const QString &title, const QString &message, const QStringList &buttons, Style style) override
    {
        return onMain([&] { return installed().alert(title, message, buttons, style); });
    }
    void beep() override
    {
        // `onMain` stores the result of what it runs, which void would not allow, hence the dummy
        // 0.
        onMain([] {
            installed().beep();
            return 0;
        });
    }
    // The import question's window opens from a worker without a nested event loop of the
    // main thread, so the prompt is asked on the worker itself.
    ImportAnswer importQuestion(const ImportQuestion &question) override
    {
        return installed().importQuestion(question);
    }
    QString chooseFolder(const QString &title, const QString &message, const QString &prompt,
                         const QString &startFolder) override
    {
        return onMain([&] { return installed().chooseFolder(title, message, prompt, startFolder); });
    }
    void alreadyActiveQuestion(const AlreadyActiveQuestion &question, const std::function<void(int)> &answer) override
    {
        onMain([&] {
            installed().alreadyActiveQuestion(question, answer);
            return 0;
        });
    }

private:
    // Blocks until `ask` has run, which is why the lambdas may capture the caller's arguments by
    // reference. A worker must not hold a lock that the main thread is waiting for, or both stop.
    template<typename Ask> static auto onMain(Ask ask) -> decltype(ask())
    {
        decltype(ask()) answer{};
        QCoreApplication *app = QCoreApplication::instance();
        // A blocking queued call to one's own thread would deadlock, so the main thread asks
        // directly. So does any thread when there is no application object.
        if (!app || QThread::currentThread() == app->thread()) {
            answer = ask();
        } else {
            QMetaObject::invokeMethod(app, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
        }
        return answer;
    }
};

MainThreadPrompt mainThreadPrompt;

bool onWorkerThread()
{
    // False without an application object, so `current` then returns the installed prompt on any
    // thread.
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() != app->thread();
}

} // namespace

int Prompt::alert(const QString &title, const QString &message, const QStringList &buttons,
                  Style style)
{
    const char *kind = style == Style::Critical   ? "critical"
                       : style == Style::Warning  ? "warning"
                       : style == Style::Question || style == Style::Destructive ? "question"
                                                  : "note";
    // The four-argument `arg` substitutes in one pass, so a "%2" inside the title stays as text.
    // The logged button is the first one, matching the returned 0, and is empty when there are no
    // buttons.
    qWarning().noquote() << QStringLiteral("[%1] %2: %3 [%4]")
                                .arg(QString::fromLatin1(kind), title, message,
                                     buttons.value(0));
    return 0;
}

Prompt::ImportAnswer Prompt::importQuestion(const ImportQuestion &question)
{
    ImportAnswer answer;
    // Only the choice is taken from the question; the other fields of the answer keep their
    // defaults.
    answer.choice = question.preselected;
    return answer;
}

QString Prompt::chooseFolder(const QString &title, const QString &message, const QString &,
                             const QString &)
{
    qWarning().noquote() << QStringLiteral("[folder] %1: %2 [none]").arg(title, message);
    // An empty path stands for no folder chosen.
    return QString();
}

void Prompt::alreadyActiveQuestion(const AlreadyActiveQuestion &question,
                                   const std::function<void(int)> &answer)
{
    QStringList names;
    for (const FontContainerPtr &container : question.others)
        names << QStringLiteral("%1 (%2)").arg(container->fullName(), container->path());
    const QString title = localizedString("%@ already activated")
                              .replace(QLatin1String("%@"), question.fullName);
    // `alert` is virtual, so a prompt that overrides only that one still gets this question. The
    // headless `alert` returns 0, which is Skip. `answer` is called before this method returns.
    answer(alert(title, names.join(QLatin1Char('\n')),
                 {localizedString("Skip"), localizedString("Activate"),
                  localizedString("Activate Anyway")},
                 Style::Warning));
}

void Prompt::beep()
{
    qWarning("[beep]");
}

Prompt &Prompt::current()
{
    // No widget is ever built off the main thread, nor any prompt's state touched there.
    if (onWorkerThread())
        return mainThreadPrompt;
    return installed();
}

void Prompt::setCurrent(Prompt *prompt)
{
    // Null brings back the headless prompt.
    installedPrompt.store(prompt);
}

QString Prompt::cannotStartWorkMessage()
{
    const int error = Threads::lastStartError();
    // When no error number was kept, 0 would read as success, so EAGAIN supplies the text instead.
    return localizedString("The system did not let Typarium start this work (%@). Quit other "
                           "programs or allow Typarium more memory, then try again.")
        .replace(QLatin1String("%@"), QString::fromLocal8Bit(std::strerror(error ? error : EAGAIN)));
}

void Prompt::alertCannotStartWork(const QString &title)
{
    // Built before queuing, so the text describes this failure even if another start fails before
    // the alert is shown.
    const QString message = cannotStartWorkMessage();
    // Captures by value, since this method has returned by the time a queued call runs. `current`
    // is looked up inside, so the prompt installed at that moment is the one that asks.
    const auto ask = [title, message] {
        current().alert(title, message, {localizedString("OK")}, Style::Critical);
    };
    QCoreApplication *app = QCoreApplication::instance();
    // Queued on the main thread too: the caller goes on undoing what it began first.
    if (app)
        QMetaObject::invokeMethod(app, ask, Qt::QueuedConnection);
    else
        ask();
}
