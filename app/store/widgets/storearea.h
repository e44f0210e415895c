#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

// The line under the store's area that tells who is signed in: the customer's e-mail address,
// a link that signs in or out and, while signed in, one that opens the account assistant to
// change the customer's data.
class StoreAccountBar : public QWidget
{
    Q_OBJECT
public:
    explicit StoreAccountBar(QWidget *parent = nullptr);

    QLabel *emailLabel() const { return m_email; }
    QPushButton *signInLink() const { return m_signIn; }
    QPushButton *accountLink() const { return m_account; }
    // Signing out while the cart, the favourites or the order history shows: the store's own
    // item is wanted, since those belong to the customer.
    void setSignedOut(std::function<void()> signedOut) { m_signedOut = std::move(signedOut); }

private:
    void accountStateChanged();

    QLabel *m_email;
    QPushButton *m_signIn;
    QPushButton *m_account;
    std::function<void()> m_signedOut;
};

// The store's area of the main window: the store window, or the shopping cart or the order
// history while their items are selected, over the account line.
class StoreArea : public QWidget
{
    Q_OBJECT
public:
    enum class Page { Store, Cart, OrderHistory };

    explicit StoreArea(QWidget *parent = nullptr);
    void showPage(Page page);
    StoreAccountBar *accountBar() const { return m_bar; }

private:
    QStackedWidget *m_pages;
    StoreAccountBar *m_bar;
};
