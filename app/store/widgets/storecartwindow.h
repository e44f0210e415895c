#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QStandardItemModel;
class QTabBar;
class QTextBrowser;
class QTreeView;
class StoreCartController;
class StoreCheckOutSheet;
class StoreVoucherWindow;

// The shopping cart: its fonts with format, licences and price, the totals, and the commands
// to add a font by its material number, remove the selection, change the licence count,
// apply a voucher and check out.
class StoreCartWindow : public QWidget
{
    Q_OBJECT
public:
    explicit StoreCartWindow(StoreCartController &controller, QWidget *parent = nullptr);

    QTreeView *cartList() const { return m_list; }
    QLineEdit *materialField() const { return m_material; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }
    QSpinBox *licenceCountBox() const { return m_count; }
    QPushButton *voucherButton() const { return m_voucher; }
    QPushButton *checkOutButton() const { return m_checkOut; }
    // The material numbers of the selected fonts.
    QStringList selectedNumbers() const;
    QLabel *totalLabel() const { return m_total; }
    StoreCheckOutSheet *checkOutSheet() const { return m_sheet; }
    StoreVoucherWindow *voucherWindow() const { return m_voucherWindow; }

private:
    void reload();
    void updateButtons();

    StoreCartController &m_controller;
    QStandardItemModel *m_model;
    QTreeView *m_list;
    QLabel *m_status;
    QLabel *m_total;
    QLineEdit *m_material;
    QPushButton *m_add;
    QPushButton *m_remove;
    QSpinBox *m_count;
    QPushButton *m_voucher;
    QPushButton *m_checkOut;
    QPointer<StoreCheckOutSheet> m_sheet;
    QPointer<StoreVoucherWindow> m_voucherWindow;
};

// The checkout sheet: the order overview, the card data and the summary with the terms of
// business and the licence agreements. Card data live only in its fields and in the
// controller while it is open.
class StoreCheckOutSheet : public QDialog
{
    Q_OBJECT
public:
    explicit StoreCheckOutSheet(StoreCartController &controller, QWidget *parent = nullptr);

    QTabBar *segments() const { return m_segments; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLineEdit *firstNameField() const { return m_first; }
    QLineEdit *lastNameField() const { return m_last; }
    QComboBox *cardTypeBox() const { return m_type; }
    QLineEdit *numberField() const { return m_number; }
    QLineEdit *codeField() const { return m_code; }
    QComboBox *monthBox() const { return m_month; }
    QComboBox *yearBox() const { return m_year; }
    QCheckBox *termsBox() const { return m_terms; }
    QCheckBox *licencesBox() const { return m_eula; }
    // The mark beside a field the store refused (tests read it).
    QLabel *errorMark(int field) const;

    void reject() override;

private:
    void showState();
    void cardEdited();
    void loadContents();
    void showTerms();
    void showLicences();

    StoreCartController &m_controller;
    QTabBar *m_segments;
    QStackedWidget *m_pages;
    QPushButton *m_back;
    QPushButton *m_continue;
    QPushButton *m_cancel;
    QProgressBar *m_progress;
    QLabel *m_paymentStatus;
    QTreeView *m_overviewList;
    QTreeView *m_summaryList;
    QStandardItemModel *m_items;
    QLabel *m_totals[2];
    QLabel *m_billing;
    QLabel *m_cardSummary;
    QLineEdit *m_first;
    QLineEdit *m_last;
    QComboBox *m_type;
    QLineEdit *m_number;
    QLineEdit *m_code;
    QComboBox *m_month;
    QComboBox *m_year;
    QLabel *m_marks[5];
    QCheckBox *m_terms;
    QCheckBox *m_eula;
    bool m_loading = false;
};

// Redeems a voucher code, or shows the applied voucher to remove or change it.
class StoreVoucherWindow : public QDialog
{
    Q_OBJECT
public:
    explicit StoreVoucherWindow(StoreCartController &controller, QWidget *parent = nullptr);

    QLineEdit *codeField() const { return m_code; }
    QPushButton *redeemButton() const { return m_redeem; }
    QPushButton *deleteButton() const { return m_delete; }
    int currentTab() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showTab(int tab);

    StoreCartController &m_controller;
    QStackedWidget *m_tabs;
    QLineEdit *m_code;
    QPushButton *m_redeem;
    QPushButton *m_cancel;
    QLabel *m_name;
    QLabel *m_details;
    QPushButton *m_delete;
    QPushButton *m_change;
    QPushButton *m_ok;
};
