#pragma once

#include "library/prompt.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeView;
class ConflictModel;

// The window that asks what to do with a container whose PostScript names are already
// active elsewhere: the container above, the active ones below, three choices.
class ActivationAlertDialog : public QDialog
{
    Q_OBJECT
public:
    ActivationAlertDialog(const Prompt::AlreadyActiveQuestion &question, QWidget *parent = nullptr);
    ~ActivationAlertDialog() override;

    int choice() const;
    void setChoice(int choice);
    bool handleRemainingSameWay() const;

    QPushButton *continueButton() const { return m_continue; }
    QLabel *warningLabel() const { return m_warning; }
    QSplitter *splitter() const { return m_splitter; }
    QTreeView *newContainerView() const { return m_newView; }
    QTreeView *otherContainersView() const { return m_otherView; }

    // The chosen answer once the window closed; Skip when it was closed without Continue.
    int answer() const { return m_answer; }

public slots:
    void revealInFileManager();

private:
    void optionChanged();

    ConflictModel *m_newModel = nullptr;
    ConflictModel *m_otherModel = nullptr;
    QTreeView *m_newView = nullptr;
    QTreeView *m_otherView = nullptr;
    QSplitter *m_splitter = nullptr;
    QButtonGroup *m_choices = nullptr;
    QLabel *m_warning = nullptr;
    QCheckBox *m_sameWay = nullptr;
    QPushButton *m_continue = nullptr;
    int m_answer = 0;
};

// Answers the already-active question with the window, opened without a nested event loop
// so that nothing on the main thread waits; every other question goes to the prompt that
// was current when this one was installed.
class ActivationAlertPrompt : public Prompt
{
public:
    ActivationAlertPrompt();
    ~ActivationAlertPrompt() override;

    int alert(const QString &title, const QString &message, const QStringList &buttons,
              Style style) override;
    void beep() override;
    ImportAnswer importQuestion(const ImportQuestion &question) override;
    QString chooseFolder(const QString &title, const QString &message, const QString &prompt,
                         const QString &startFolder) override;
    void alreadyActiveQuestion(const AlreadyActiveQuestion &question,
                               const std::function<void(int)> &answer) override;

private:
    Prompt *m_previous;
};
