/*
 * Shows the login statistics held by m_statistics in a table, keeps them fresh on a timer and
 * exports them to a file. The table is only a copy: a reload or a click on a column header first
 * changes the controller, then showStatistics() writes all the cells again. buildStatisticsTab()
 * creates the table, the controls and the timer that the other methods use, so it has to run
 * before them.
 */
#include "server/admin/widgets/adminconsolewindow.h"

#include "server/admin/widgets/adminconsoleparts.h"
#include "additions/localization.h"
#include "library/prompt.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace AdminConsoleParts;

// --- Statistics ---

QWidget *AdminConsoleWindow::buildStatisticsTab()
{
    // m_statistics must exist by now, because the saved sort order is restored through it below.
    // The tab is returned without a parent and with an empty table.
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    m_statisticsTable = new QTableWidget(0, 6, tab);
    m_statisticsTable->setObjectName(QStringLiteral("statisticsTable"));
    m_statisticsTable->setAccessibleName(localizedString("Login statistics"));
    m_statisticsTable->setHorizontalHeaderLabels({localizedString("User Name"), localizedString("Full Name"),
                                                  localizedString("Computer"), localizedString("System User"),
                                                  localizedString("Status"), localizedString("Last Login")});
    m_statisticsTable->verticalHeader()->hide();
    m_statisticsTable->horizontalHeader()->setStretchLastSection(true);
    m_statisticsTable->horizontalHeader()->setSectionsClickable(true);
    m_statisticsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_statisticsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *tools = new QHBoxLayout;
    auto *reload = button(tab, "reloadStatisticsButton", localizedString("Re&load"));
    m_autoReload = new QCheckBox(localizedString("Reload &every"), tab);
    m_autoReload->setObjectName(QStringLiteral("reloadAutomaticallyCheckbox"));
    m_autoReloadSeconds = new QSpinBox(tab);
    m_autoReloadSeconds->setRange(1, 3600);
    // Set before valueChanged is connected, so this does not call automaticReloadChanged(), which
    // needs the timer created further down.
    m_autoReloadSeconds->setValue(30);
    m_autoReloadSeconds->setSuffix(localizedString(" seconds"));
    m_autoReloadSeconds->setAccessibleName(localizedString("Reload interval"));
    auto *exportButton = button(tab, "exportStatisticsButton", localizedString("E&xport…"));
    tools->addWidget(reload);
    tools->addWidget(m_autoReload);
    tools->addWidget(m_autoReloadSeconds);
    tools->addStretch();
    tools->addWidget(exportButton);
    layout->addWidget(m_statisticsTable, 1);
    layout->addLayout(tools);
    m_autoReloadTimer = new QTimer(this);
    // The timer keeps running when the window is hidden or another tab is opened, so each tick
    // checks again and skips the reload if nobody would see it.
    connect(m_autoReloadTimer, &QTimer::timeout, this, [this] {
        if (isVisible() && m_tabs->currentIndex() == StatisticsTab)
            reloadStatistics();
    });
    connect(reload, &QPushButton::clicked, this, &AdminConsoleWindow::reloadStatistics);
    connect(exportButton, &QPushButton::clicked, this, &AdminConsoleWindow::exportStatistics);
    connect(m_autoReload, &QCheckBox::toggled, this, &AdminConsoleWindow::automaticReloadChanged);
    connect(m_autoReloadSeconds, &QSpinBox::valueChanged, this, &AdminConsoleWindow::automaticReloadChanged);
    // The clicked section is used as an index, so these keys must stay in the order of the header
    // labels, of columns below and of the keys in showStatistics().
    connect(m_statisticsTable->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        static const char *const keys[] = {"shortName", "realName", "machineName", "OSUsername", "status", "lastLogin"};
        m_statistics->didClickColumn(QLatin1String(keys[section]));
        showStatistics();
    });
    static const QStringList columns = {QStringLiteral("shortName"), QStringLiteral("realName"),
                                        QStringLiteral("machineName"), QStringLiteral("OSUsername"),
                                        QStringLiteral("status"), QStringLiteral("lastLogin")};
    m_statistics->restoreSort(columns);
    return tab;
}

void AdminConsoleWindow::reloadStatistics()
{
    m_statistics->reloadStatistics();
    showStatistics();
}

// Fills the table from the controller without fetching anything. Surplus rows are removed by
// setRowCount(), and setItem() deletes the item it replaces, so repeated calls leave no old cells
// behind.
void AdminConsoleWindow::showStatistics()
{
    static const char *const keys[] = {"shortName", "realName", "machineName", "OSUsername", "status", "lastLogin"};
    const size_t rows = m_statistics->users().size();
    m_statisticsTable->setRowCount(int(rows));
    for (size_t r = 0; r < rows; ++r)
        for (int c = 0; c < 6; ++c) {
            auto *item = new QTableWidgetItem(m_statistics->cellText(r, QLatin1String(keys[c])));
            // Column 4 is the status. A colour other than green or orange keeps the normal text
            // colour.
            if (c == 4) {
                const auto status = VLServerStatisticsController::statusOf(*m_statistics->users()[r]->user());
                if (status.color == VLServerStatisticsController::StatusColor::Green)
                    item->setForeground(QColor(0, 153, 0));
                else if (status.color == VLServerStatisticsController::StatusColor::Orange)
                    item->setForeground(QColor(204, 102, 0));
            }
            m_statisticsTable->setItem(int(r), c, item);
        }
    // The controller can sort by "currentlyLoggedIn", which has no column of its own, so the arrow
    // goes to the status column. For a key that matches no column the arrow stays where it was.
    const QString sortKey = m_statistics->sortIdentifier() == QLatin1String("currentlyLoggedIn")
                                ? QStringLiteral("status")
                                : m_statistics->sortIdentifier();
    for (int c = 0; c < 6; ++c)
        if (sortKey == QLatin1String(keys[c]))
            m_statisticsTable->horizontalHeader()->setSortIndicator(
                c, m_statistics->sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_statisticsTable->horizontalHeader()->setSortIndicatorShown(true);
    m_statisticsTable->resizeColumnsToContents();
    m_bottomInfo->setText(VLServerAccountController::bottomInfo(localizedString("User"), localizedString("Users"),
                                                                unsigned(rows), 0));
}

// Stopping first makes a new interval count from now and also covers the box being unchecked. The
// timer starts only while this tab is current, so after a switch to the tab this has to run again.
// An interval of 30 that clampedInterval() leaves unchanged becomes 30000 milliseconds.
void AdminConsoleWindow::automaticReloadChanged()
{
    m_autoReloadTimer->stop();
    if (m_autoReload->isChecked() && m_tabs->currentIndex() == StatisticsTab)
        m_autoReloadTimer->start(int(VLServerStatisticsController::clampedInterval(m_autoReloadSeconds->value()) * 1000));
}

void AdminConsoleWindow::exportStatistics()
{
    const QString path = QFileDialog::getSaveFileName(this, localizedString("Export"),
                                                      QStringLiteral("ExportedServerStatistics.csv"),
                                                      localizedString("Semicolon-separated text (*.csv)"));
    // The path is empty when the user cancels the dialog, which ends the export without a message.
    if (path.isEmpty())
        return;
    QString error;
    bool lossy = false;
    // A failed export shows the controller's error text and stops here, so the note about replaced
    // characters appears only after a successful one.
    if (!m_statistics->writeExport(path, &error, &lossy)) {
        Prompt::current().alert(localizedString("The statistics could not be exported."), error,
                                {localizedString("OK")}, Prompt::Style::Warning);
        return;
    }
    if (lossy)
        Prompt::current().alert(localizedString("Some names were changed in the export."),
                                localizedString("The export uses the Windows Latin 1 encoding. Characters it does not "
                                                "have were written as \"?\"."),
                                {localizedString("OK")}, Prompt::Style::Informational);
}
