/*
 * Shows the store's downloads as a list of rows in a window of its own. The window takes its list
 * and status from the controller and rebuilds the whole list whenever an item is inserted or
 * removed, while a status change refreshes only the line below the list. Between rebuilds, a row
 * follows its own download through that object's signals and passes Stop straight back to it. Rows
 * hold plain references, so neither the window nor a row owns the downloads it shows.
 */
#include "store/widgets/storedownloadswindow.h"

#include "additions/localization.h"
#include "store/storedownload.h"
#include "store/storedownloadscontroller.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

StoreDownloadRow::StoreDownloadRow(StoreDownloadObject &download, QWidget *parent)
    : QWidget(parent), m_download(download)
{
    const QString name = download.infos().value(QStringLiteral("name")).toString();
    setAccessibleName(name);
    auto *title = new QLabel(name, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setTextFormat(Qt::PlainText);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    QFont small = m_status->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_status->setFont(small);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(10);
    m_progress->setAccessibleName(localizedString("Progress of %@").replace(QStringLiteral("%@"), name));
    m_stop = new QPushButton(localizedString("Stop"), this);
    m_stop->setAccessibleName(localizedString("Stop %@").replace(QStringLiteral("%@"), name));
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(title);
    text->addWidget(m_progress);
    text->addWidget(m_status);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addLayout(text, 1);
    layout->addWidget(m_stop, 0, Qt::AlignVCenter);

    // Stop goes to the download itself; the row changes only when the download signals back.
    connect(m_stop, &QPushButton::clicked, &download, &StoreDownloadObject::stopDownload);
    connect(&download, &StoreDownloadObject::statusChanged, this, &StoreDownloadRow::update);
    connect(&download, &StoreDownloadObject::rowHeightChanged, this, &StoreDownloadRow::update);
    connect(&download, &StoreDownloadObject::finished, this, &StoreDownloadRow::update);
    // An expected size of 0 means unknown, and the range 0 to 0 turns the bar into a busy
    // indicator. The added 1 keeps a known but tiny size out of that case: 500 bytes give a
    // maximum of 1, not 0. For 10485760 bytes the maximum is 10241 and the final value 10240.
    connect(&download, &StoreDownloadObject::progressChanged, this, [this](quint64 received, quint64 expected) {
        // Kilobytes keep large archives within the bar's range.
        m_progress->setRange(0, expected ? int(expected / 1024) + 1 : 0);
        m_progress->setValue(int(received / 1024));
    });
    update();
}

// Hides QWidget::update(), so calling it on a row refreshes the texts and visibility rather than
// only scheduling a repaint. It reads everything anew from the download, which lets several
// signals share it and lets the constructor use it for the first state.
void StoreDownloadRow::update()
{
    QString status = m_download.statusText();
    // The reason is appended only to a failure that has one, as in "status: reason"; otherwise the
    // status stands alone without a dangling colon.
    if (m_download.downloadFailed() && !m_download.errorMessage().isEmpty())
        status += QStringLiteral(": ") + m_download.errorMessage();
    m_status->setText(status);
    m_progress->setVisible(m_download.isInDownloadMode());
    m_stop->setVisible(!m_download.downloadFinished());
}

StoreDownloadsWindow::StoreDownloadsWindow(StoreDownloadsController &controller, QWidget *parent)
    : QWidget(parent, Qt::Window), m_controller(controller)
{
    setObjectName(QStringLiteral("StoreDownloads"));
    setWindowTitle(localizedString("Store Downloads"));
    m_rows = new QWidget;
    m_rows->setAccessibleName(localizedString("Downloads"));
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_empty = new QLabel(localizedString("No Downloads"), m_rows);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setEnabled(false);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(m_rows);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::StyledPanel);
    m_statusField = new QLabel(this);
    m_statusField->setAccessibleName(localizedString("Download status"));
    m_clear = new QPushButton(localizedString("&Clear"), this);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    m_clear->setToolTip(localizedString("Remove the finished downloads from the list"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_statusField);
    bottom->addStretch(1);
    bottom->addWidget(m_clear);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(bottom);
    resize(460, 360);

    auto *close = new QAction(this);
    close->setShortcut(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    // Insertions and removals rebuild the rows. Clear does not touch them itself: it asks the
    // controller, and the list's removal signal brings the window up to date.
    StoreDownloadViewController &list = controller.downloads();
    connect(&list, &StoreDownloadViewController::itemInserted, this, &StoreDownloadsWindow::rebuildRows);
    connect(&list, &StoreDownloadViewController::itemRemoved, this, &StoreDownloadsWindow::rebuildRows);
    connect(&controller, &StoreDownloadsController::statusChanged, this, &StoreDownloadsWindow::updateStatus);
    connect(m_clear, &QPushButton::clicked, &controller, &StoreDownloadsController::clearDownloads);
    // Downloads already in the list before this window was made sent their signals earlier, so
    // they are picked up here.
    rebuildRows();
}


// Empties the layout and fills it again from the controller's list. Pointers taken from rows()
// before a rebuild must not be used after it.
void StoreDownloadsWindow::rebuildRows()
{
    // takeAt() hands over the layout item but not its widget, which stays a child of m_rows and
    // has to be removed separately. The empty label is spared because it is reused.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        if (QWidget *widget = item->widget(); widget && widget != m_empty) {
            // Deletion waits for the event loop, as a rebuild may be running inside a signal that
            // began in one of these rows. Hiding them first keeps the old rows from showing until
            // then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_rowWidgets.clear();
    const QList<StoreDownloadObject *> &items = m_controller.downloads().items();
    for (int i = 0; i < items.size(); ++i) {
        // Lines stand only between rows: three downloads get two lines, one download gets none.
        if (i > 0) {
            auto *line = new QFrame(m_rows);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            m_rowLayout->addWidget(line);
        }
        m_rowWidgets.append(new StoreDownloadRow(*items[i], m_rows));
        m_rowLayout->addWidget(m_rowWidgets.last());
    }
    // With no downloads the label fills the area; otherwise a stretch pushes the rows to the top,
    // and updateStatus() hides the label left outside the layout.
    if (items.isEmpty())
        m_rowLayout->addWidget(m_empty, 1);
    else
        m_rowLayout->addStretch();
    updateStatus();
}

void StoreDownloadsWindow::updateStatus()
{
    const QString text = m_controller.statusText();
    m_statusField->setText(text);
    m_statusField->setVisible(!m_controller.downloads().items().isEmpty());
    m_empty->setVisible(m_controller.downloads().items().isEmpty());
    m_clear->setEnabled(m_controller.clearEnabled());
}
