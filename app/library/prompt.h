#pragma once

#include "library/librarytypes.h"

#include <QString>
#include <QStringList>

#include <functional>

// How controllers ask the user. The application installs an implementation with dialogs;
// without one, questions are logged and answered with the default button, so that the
// controllers run headless (tests, command-line tools).
class Prompt
{
public:
    // Question: a choice that loses nothing either way (no warning sign). Destructive: a
    // question whose first button destroys for good (files deleted): the last button, the
    // one that keeps everything, is the default of its window.
    enum class Style { Informational, Warning, Critical, Question, Destructive };

    virtual ~Prompt() = default;

    // Answers the index of the chosen button (0 is the first, the default).
    virtual int alert(const QString &title, const QString &message, const QStringList &buttons,
                      Style style = Style::Warning);
    // The short warning sound for a request that cannot be shown; headless it is logged.
    virtual void beep();

    // --- Import questions ---
    // The windows for a file that is already in the library: under its own path
    // (SamePath: 0 use the imported container, 1 re-import, 2 skip) or as a byte-identical
    // file of the same name elsewhere (SameFont: 0 use, 1 replace, 2 skip, 3 import as a
    // second container). The window starts at `preselected`; the answer is the chosen
    // choice and whether to keep it for the rest of this import or always.
    enum class ImportQuestionKind { SamePath, SameFont };
    struct ImportQuestion
    {
        ImportQuestionKind kind = ImportQuestionKind::SamePath;
        QString libraryPath; // the library container's file
        QString newPath;     // the file being imported (same font only)
        QString title;       // the container's title, as the window's list shows it
        int preselected = 0;
        bool replaceAllowed = true; // same font: the replace choice can be taken
    };
    struct ImportAnswer
    {
        int choice = 0;
        bool forThisImport = false;
        bool always = false;
    };
    // Headless: the preselected choice, remembered for nothing. Asked on the import's own
    // thread: a prompt with a window opens it on the main thread itself.
    virtual ImportAnswer importQuestion(const ImportQuestion &question);
    // A folder chooser (folders only, one, may create folders); empty when closed without
    // a choice. Headless: empty.
    virtual QString chooseFolder(const QString &title, const QString &message,
                                 const QString &prompt, const QString &startFolder);

    // --- Activation question ---
    // A container is about to be activated while some of its PostScript names are active
    // in `others`. Asked on the main thread; `answer` is called once, possibly later from
    // the event loop, with 0 skip, 1 activate (deactivating the others), 2 activate anyway.
    // Headless: an alert with the three choices.
    struct AlreadyActiveQuestion
    {
        FontContainerPtr container;
        QString fullName; // of the font or container being activated
        FontContainerList others;
    };
    virtual void alreadyActiveQuestion(const AlreadyActiveQuestion &question,
                                       const std::function<void(int)> &answer);

    // Work that needs a thread of its own could not get one (Threads::start answered false):
    // the reason in the user's words, and the alert with it under `title`, asked on the main
    // thread without waiting for the answer, from any thread.
    static QString cannotStartWorkMessage();
    static void alertCannotStartWork(const QString &title);

    // The prompt in use; never null. Asked from a worker thread, it carries each question to
    // the main thread and waits there for the answer, so any thread may ask.
    static Prompt &current();
    // Installs a prompt (not owned); null restores the headless one.
    static void setCurrent(Prompt *prompt);
};
