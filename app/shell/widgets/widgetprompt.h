#pragma once

#include "library/prompt.h"

// The prompt of the running application: alerts as message boxes over the active window.
class WidgetPrompt : public Prompt
{
public:
    int alert(const QString &title, const QString &message, const QStringList &buttons,
              Style style = Style::Warning) override;
    void beep() override;
    // Asked from an import worker; the window runs on the main thread while the worker waits.
    ImportAnswer importQuestion(const ImportQuestion &question) override;
    QString chooseFolder(const QString &title, const QString &message, const QString &prompt,
                         const QString &startFolder) override;
};
