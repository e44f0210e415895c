#pragma once
// The font licences of a server, a tab of its server view: a search by font, machine or user
// and licence state, page by page, with the rows' details below them and the actions that
// reclaim licences and remove machines that left the network.

#include "server/admin/vllicensesearch.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class VLServerSession;

class LicenseView : public QWidget
{
    Q_OBJECT
public:
    explicit LicenseView(VLServerSession *session, QWidget *parent = nullptr);

    // Back to no data: no rows, no page known. The search controls keep their values.
    void reloadData();
    // The fonts with fewer licences than machines using them, searched on the next turn of
    // the event loop.
    void showOverLicensedFonts();

    VLLicenseSearch &search() { return m_search; }
    QComboBox *groupByMenu() const { return m_groupBy; }
    QComboBox *filterMenu() const { return m_filter; }
    QPushButton *searchButton() const { return m_searchButton; }
    QTreeWidget *list() const { return m_list; }
    QLabel *pageField() const { return m_pageField; }
    QLineEdit *textFilterField() const { return m_text; }
    QComboBox *textFilterMenu() const { return m_textFilter; }
    QLabel *statusField() const { return m_status; }
    // The licence-info field indexes of the columns after the fixed ones.
    const QList<int> &licenseInfoColumns() const { return m_infoColumns; }
    QPushButton *reportButton() const { return m_report; }

private:
    void startSearch();
    void showPage();
    void addItem(VLLicenseItem *item, QTreeWidgetItem *parent);
    void showLicenseInfo(QTreeWidgetItem *row, const VLLicenseItem &item);
    void showChangedLicenseInfo();
    void showSelection();
    VLLicenseSelection selection() const;
    void showMenu(const QPoint &at);
    void groupingChanged();
    void askForReport();
    void modifyLicenseInformation(const QSet<qint64> &containerIds);
    void refreshLicenseInfoColumns();

    QPointer<VLServerSession> m_session;
    VLLicenseSearch m_search;
    QComboBox *m_groupBy;
    QComboBox *m_filter;
    QComboBox *m_textFilter;
    QLineEdit *m_text;
    QSpinBox *m_pageSize;
    QPushButton *m_searchButton;
    QPushButton *m_report;
    QPushButton *m_first;
    QPushButton *m_previous;
    QPushButton *m_next;
    QPushButton *m_last;
    QLabel *m_pageField;
    QTreeWidget *m_list;
    QLabel *m_status;
    // The licence-info fields shown after the fixed columns, by field index.
    QList<int> m_infoColumns;
    bool m_loading = false;
    bool m_searchPending = false;
};
