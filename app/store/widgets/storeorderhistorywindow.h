#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class StoreCheckOutSheet;
class QPushButton;
class QTreeView;
class StoreOrderHistoryController;

// The customer's orders of the chosen period with their fonts; downloads the selected orders or
// fonts and the invoices of the selected orders, and pays an unpaid order again.
class StoreOrderHistoryWindow : public QWidget
{
    Q_OBJECT
public:
    explicit StoreOrderHistoryWindow(StoreOrderHistoryController &controller, QWidget *parent = nullptr);

    QTreeView *orderList() const { return m_list; }
    QPushButton *downloadButton() const { return m_download; }
    QPushButton *invoiceButton() const { return m_invoice; }
    QPushButton *infoButton() const { return m_info; }
    QComboBox *periodButton() const { return m_period; }
    // The checkout of an order paid again, once one was shown.
    StoreCheckOutSheet *checkOutSheet() const;
    // Downloads the selection, or pays the one unpaid order selected again.
    void downloadSelection();

private:
    void updateButtons();

    StoreOrderHistoryController &m_controller;
    QTreeView *m_list;
    QLabel *m_status;
    QPushButton *m_download;
    QPushButton *m_invoice;
    QPushButton *m_reload;
    QPushButton *m_info;
    QComboBox *m_period;
    QPointer<StoreCheckOutSheet> m_sheet;
};
