#pragma once

#include <QDialog>
#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class StoreAccountAssistant;

// The store account assistant's window: one page at a time with its title, the fields of the
// page and their error marks, Go Back, Continue and Cancel. The assistant holds the rules.
class StoreAccountAssistantWindow : public QDialog
{
    Q_OBJECT
public:
    StoreAccountAssistantWindow(StoreAccountAssistant *assistant, QWidget *parent = nullptr);

    // Fetches what the assistant needs and opens it; one window at a time.
    static void showAssistant(bool update, QWidget *parent);
    static StoreAccountAssistantWindow *shown();
    // Puts the "Create an Account..." link into the sign-in sheet; it closes the sheet and
    // opens a registration.
    static void addSignUpLink(QDialog *signInSheet);

    StoreAccountAssistant &assistant() const { return *m_assistant; }
    QLineEdit *field(const QString &name) const { return m_fields.value(name); }
    QComboBox *countryBox() const { return m_country; }
    QComboBox *stateBox() const { return m_state; }
    QLabel *mark(const QString &name) const { return m_marks.value(name); }
    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *reviewButton() const { return m_review; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *addField(QWidget *page, class QFormLayout *form, const QString &name, const QString &label,
                        bool required);
    void loadForm();
    void takeForm();
    void showPage();

    StoreAccountAssistant *m_assistant;
    QLabel *m_title;
    QStackedWidget *m_pages;
    QHash<QString, QLineEdit *> m_fields;
    QHash<QString, QLabel *> m_marks;
    QComboBox *m_country;
    QComboBox *m_state;
    QProgressBar *m_progress;
    QLabel *m_status;
    QLabel *m_message;
    QPushButton *m_review;
    QPushButton *m_back;
    QPushButton *m_continue;
    QPushButton *m_cancel;
    bool m_loading = false;
    bool m_closing = false;
};
