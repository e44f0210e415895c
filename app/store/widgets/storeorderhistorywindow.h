#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeView;
class StoreOrderHistoryController;

// The customer's orders with their fonts; downloads the selected orders or fonts and the
// invoices of the selected orders.
class StoreOrderHistoryWindow : public QWidget
{
    Q_OBJECT
public:
    explicit StoreOrderHistoryWindow(StoreOrderHistoryController &controller, QWidget *parent = nullptr);

    QTreeView *orderList() const { return m_list; }
    QPushButton *downloadButton() const { return m_download; }
    QPushButton *invoiceButton() const { return m_invoice; }
    QPushButton *infoButton() const { return m_info; }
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
};
