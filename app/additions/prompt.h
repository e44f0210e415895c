#pragma once

#include <QString>
#include <QStringList>

// How controllers ask the user. The application installs an implementation with dialogs;
// without one, questions are logged and answered with the default button, so that the
// controllers run headless (tests, command-line tools).
class Prompt
{
public:
    enum class Style { Informational, Warning, Critical };

    virtual ~Prompt() = default;

    // Answers the index of the chosen button (0 is the first, the default).
    virtual int alert(const QString &title, const QString &message, const QStringList &buttons,
                      Style style = Style::Warning);
    // The short warning sound for a request that cannot be shown; headless it is logged.
    virtual void beep();

    // The prompt in use; never null.
    static Prompt &current();
    // Installs a prompt (not owned); null restores the headless one.
    static void setCurrent(Prompt *prompt);
};
