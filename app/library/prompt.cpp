#include "library/prompt.h"

#include "additions/localization.h"
#include "library/fontcontainer.h"

#include <QDebug>

#include <atomic>

namespace {
Prompt headlessPrompt;
std::atomic<Prompt *> installedPrompt{nullptr};
}

int Prompt::alert(const QString &title, const QString &message, const QStringList &buttons,
                  Style style)
{
    const char *kind = style == Style::Critical   ? "critical"
                       : style == Style::Warning  ? "warning"
                       : style == Style::Question ? "question"
                                                  : "note";
    qWarning().noquote() << QStringLiteral("[%1] %2: %3 [%4]")
                                .arg(QString::fromLatin1(kind), title, message,
                                     buttons.value(0));
    return 0;
}

Prompt::ImportAnswer Prompt::importQuestion(const ImportQuestion &question)
{
    ImportAnswer answer;
    answer.choice = question.preselected;
    return answer;
}

QString Prompt::chooseFolder(const QString &title, const QString &message, const QString &,
                             const QString &)
{
    qWarning().noquote() << QStringLiteral("[folder] %1: %2 [none]").arg(title, message);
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
    Prompt *p = installedPrompt.load();
    return p ? *p : headlessPrompt;
}

void Prompt::setCurrent(Prompt *prompt)
{
    installedPrompt.store(prompt);
}
