#pragma once

#include "library/prompt.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The window for a file that is already in the library: under its own path (three choices)
// or as a byte-identical file of the same name elsewhere (four choices). The choice can be
// kept for the rest of this import or always.
class ImportQuestionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImportQuestionDialog(const Prompt::ImportQuestion &question, QWidget *parent = nullptr);

    Prompt::ImportAnswer answer() const;
    // Runs the window modally on the main thread; a worker waits for the answer.
    static Prompt::ImportAnswer ask(const Prompt::ImportQuestion &question);

    QPushButton *continueButton() const { return m_continue; }
    QCheckBox *forThisImportBox() const { return m_forThisImport; }
    QCheckBox *alwaysBox() const { return m_always; }
    QButtonGroup *choices() const { return m_choices; }
    QTreeWidget *containerView() const { return m_containerView; }

private:
    void revealInFileManager();

    Prompt::ImportQuestion m_question;
    int m_preselected = 0; // the choice the window opened with, where it can be taken
    QButtonGroup *m_choices = nullptr;
    QCheckBox *m_forThisImport = nullptr;
    QCheckBox *m_always = nullptr;
    QPushButton *m_continue = nullptr;
    QTreeWidget *m_containerView = nullptr;
};
