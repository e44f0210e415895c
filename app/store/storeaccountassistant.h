#pragma once

#include "store/storeconnection.h"

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

#include <functional>

// The store account assistant's pages and rules: a registration (introduction, name and
// address, phone and VAT number, e-mail and password, registering, confirmation) or the update
// of the signed-in customer's data (from the name and address page on). It checks each page,
// sends the account request, reads the store's answer and, on success, keeps the e-mail
// address in the preferences and the password in the keychain.
class StoreAccountAssistant : public QObject
{
    Q_OBJECT
public:
    enum Page { Introduction, AccountInfo, AccountInfo2, AccountInfo3, Registering, Confirmation };

    struct Form
    {
        QString firstName, lastName, company, street, street2, city, zip;
        QString state;  // the title of the chosen state entry
        int country = 0;
        QString phone, mobilePhone, fax, vat, email, password, password2;
    };

    // "countrylist" (code → name) and, for an update, "userinfo".
    explicit StoreAccountAssistant(const QVariantMap &userInfo, QObject *parent = nullptr);

    // What the assistant opens with: the country list and, for an update, the customer's
    // data first. `done` gets nothing when a request failed.
    static void fetchUserInfo(bool update, QObject *context, std::function<void(std::optional<QVariantMap>)> done);

    bool updateMode() const { return m_update; }
    QString windowTitle() const;
    Page page() const { return m_page; }
    QString pageTitle() const;
    QString continueLabel() const;
    bool continueEnabled() const;
    bool backEnabled() const;
    bool cancelEnabled() const;

    // Country names sorted by name, each with its numeric code.
    const QList<QPair<QString, int>> &countries() const { return m_countries; }
    static const QStringList &states(); // first entry "US residents only"
    static bool isVatCountry(int code);
    bool stateEnabled() const { return m_form.country == 840; }
    bool vatEnabled() const;

    const Form &form() const { return m_form; }
    // Takes the fields as typed; a country other than 840 resets the state, and a company or
    // country without VAT numbers empties the VAT number.
    void setForm(const Form &form);

    // Field names with their error mark shown.
    const QSet<QString> &marks() const { return m_marks; }
    // Checks the page and goes on; a failing page beeps, marks its fields and tells why.
    bool goNext();
    void goBack();
    // The window's close button: whether it may close now (asks on a data page).
    bool shouldClose();

    // The registering page's state and the confirmation's text.
    bool failed() const { return m_failed; }
    QString statusText() const { return m_status; }
    QString confirmationMessage() const;
    // The confirmation's "Review data": back to the first data page.
    void reviewData();
    // The body of the account request (tests and the log see it masked).
    StoreRequest::Form requestForm() const;

signals:
    void pageChanged();
    void formChanged();
    void marksChanged();
    void statusChanged();
    void closeRequested();

private:
    void switchTo(Page page);
    bool validate(Page page);
    void missingInput();
    void startRegistering();
    void analyse(const std::optional<QVariantMap> &reply);
    void finished();

    bool m_update = false;
    Page m_page = Introduction;
    QList<QPair<QString, int>> m_countries;
    Form m_form;
    QSet<QString> m_marks;
    bool m_failed = false;
    bool m_done = false;
    QString m_status;
    QString m_vatNote;
    QPointer<StoreConnection> m_connection;
};
