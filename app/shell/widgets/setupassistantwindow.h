#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QTreeView;
class SetupAssistant;
class SetupAssistantFolderModel;
class SetupAssistantPage;

// The setup assistant's window: the page's title, the page in a framed white area, and
// Cancel, Go Back and Continue. The pages' logic is SetupAssistant's.
class SetupAssistantWindow : public QWidget
{
    Q_OBJECT
public:
    // Builds the standard pages; the import page's system folders default to the engine's.
    explicit SetupAssistantWindow(const QStringList &systemFolders = QStringList(),
                                  QWidget *parent = nullptr);
    ~SetupAssistantWindow() override;

    SetupAssistant &assistant() const { return *m_assistant; }
    // Centres the window, shows it and switches to the first page.
    void startAssistant();

    QLabel *titleField() const { return m_title; }
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *goBackButton() const { return m_goBack; }
    QPushButton *cancelButton() const { return m_cancel; }
    QWidget *pageWidget(const SetupAssistantPage *page) const;
    // The import page's controls.
    QTreeView *folderTable() const { return m_folders; }
    QPushButton *addFolderButton() const { return m_add; }
    QPushButton *removeFolderButton() const { return m_remove; }
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *progressText() const { return m_progressText; }
    QCheckBox *agreeBox() const { return m_agree; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildPage(SetupAssistantPage *page);
    QWidget *introPage();
    QWidget *licensePage(SetupAssistantPage *page);
    QWidget *managePage(SetupAssistantPage *page);
    QWidget *cleanPage(SetupAssistantPage *page);
    QWidget *importPage(SetupAssistantPage *page);
    QWidget *pluginsPage();
    QWidget *updatePage();
    QWidget *conclusionPage(SetupAssistantPage *page);
    void switched(SetupAssistantPage *page);
    void readButtons();
    void readImportProgress();
    void readRemoveButton();

    std::unique_ptr<SetupAssistant> m_assistant;
    QLabel *m_title;
    QStackedWidget *m_stack;
    QPushButton *m_continue;
    QPushButton *m_goBack;
    QPushButton *m_cancel;
    QTreeView *m_folders = nullptr;
    SetupAssistantFolderModel *m_folderModel = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_progressText = nullptr;
    QCheckBox *m_agree = nullptr;
    QLineEdit *m_managedFolder = nullptr;
    QList<QPair<const SetupAssistantPage *, QWidget *>> m_pageWidgets;
};
