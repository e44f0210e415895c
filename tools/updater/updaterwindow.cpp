/*
 * Builds the updater's dialog and keeps its widgets in step with the run, which the caller drives
 * through the setters. The window starts busy, then shows download progress against a known or
 * unknown total, then the installation. A failure is final: once it is shown, later status texts
 * are dropped and the button changes its meaning. The button, Escape and closing the window all
 * end in one override, which either hands the wish to the caller's callback or releases the wait
 * for a failure to be read.
 */
#include "updaterwindow.h"

#include "platform/paths.h"

#include <QApplication>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <limits>

namespace {

QIcon applicationIcon()
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("com.velmora.Typarium"));
    if (!themed.isNull())
        return themed;
    // The sizes the desktop files carry, so that a ratio of 2 gets its own picture.
    QIcon icon;
    // Each file is registered under its own pixel size, so a 64 pixel icon on a screen with ratio
    // 2 can be drawn from the 128 file rather than scaled up.
    for (int size : {32, 64, 128, 256})
        icon.addFile(Paths::resourcePath(QStringLiteral("desktop/icons/com.velmora.Typarium-%1.png").arg(size)),
                     QSize(size, size));
    return icon.isNull() ? QApplication::windowIcon() : icon;
}

} // namespace

UpdaterWindow::UpdaterWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdaterWindow"));
    setWindowTitle(tr("Typarium Updater"));
    const QIcon icon = applicationIcon();
    setWindowIcon(icon);

    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(icon.pixmap(QSize(64, 64), devicePixelRatioF()));
    iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    iconLabel->setAccessibleName(tr("Typarium"));

    auto *heading = new QLabel(tr("Updating Typarium"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    heading->setFont(bold);

    m_installed = new QLabel(this);
    m_available = new QLabel(this);
    m_installed->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_available->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *versions = new QFormLayout;
    versions->setLabelAlignment(Qt::AlignLeft);
    versions->setContentsMargins(0, 4, 0, 0);
    versions->setVerticalSpacing(2);
    versions->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto *installedTitle = new QLabel(tr("Installed version:"), this);
    m_availableTitle = new QLabel(tr("New version:"), this);
    installedTitle->setBuddy(m_installed);
    m_availableTitle->setBuddy(m_available);
    versions->addRow(installedTitle, m_installed);
    versions->addRow(m_availableTitle, m_available);
    // Title and value are hidden together, or the form would show a label with nothing beside it.
    m_availableTitle->hide();
    m_available->hide();

    m_failureIcon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    m_failureIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this)
                                 .pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    m_failureIcon->setAlignment(Qt::AlignTop);
    m_failureIcon->hide();
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusField"));
    m_status->setWordWrap(true);
    m_status->setAccessibleName(tr("Status"));
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_failureIcon);
    statusRow->addWidget(m_status, 1);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progress"));
    m_bar->setAccessibleName(tr("Progress"));
    m_bar->setTextVisible(false);

    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // Buttons in a QDialog are auto-default, so without this Enter could press Cancel during the
    // update.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &UpdaterWindow::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);

    auto *text = new QVBoxLayout;
    text->addWidget(heading);
    text->addLayout(versions);
    text->addSpacing(6);
    text->addLayout(statusRow);
    text->addWidget(m_bar);
    text->addStretch();
    text->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);
    layout->addWidget(iconLabel, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
    setMinimumWidth(460);
    setBusy();
}

void UpdaterWindow::setInstalledVersion(const QString &text)
{
    m_installed->setText(text);
}

void UpdaterWindow::setAvailableVersion(const QString &text)
{
    m_available->setText(text);
    // An empty text hides the row again.
    m_availableTitle->setVisible(!text.isEmpty());
    m_available->setVisible(!text.isEmpty());
}

void UpdaterWindow::setStatus(const QString &text)
{
    if (!m_failed)
        m_status->setText(text);
}

void UpdaterWindow::setBusy()
{
    // An empty range of 0 to 0 makes QProgressBar show its moving busy display.
    m_bar->setRange(0, 0);
}

void UpdaterWindow::setDownloadProgress(qint64 received, qint64 total)
{
    const bool known = total != std::numeric_limits<qint64>::max();
    m_bar->setRange(0, known ? 1000 : 0);
    // The bar takes int, so byte counts are scaled to thousandths: 3,000,000 of 12,000,000 gives
    // 250. A total of 0 skips the division, and the bound holds the bar at 1000 if more arrives
    // than announced.
    if (known && total > 0)
        m_bar->setValue(int(qBound(qint64(0), received * 1000 / total, qint64(1000))));
    const QLocale locale;
    setStatus(tr("Downloading (%1 of %2)")
                  .arg(locale.formattedDataSize(received),
                       locale.formattedDataSize(known ? total : std::numeric_limits<qint64>::max())));
}

void UpdaterWindow::setInstalling(bool installing)
{
    // Only the button is disabled; Escape and closing still reach onCancel, which has to refuse by
    // itself.
    m_cancel->setEnabled(!installing);
    if (installing) {
        m_bar->setRange(0, 2);
        m_bar->setValue(0);
    }
}

void UpdaterWindow::showFailure(const QString &message)
{
    // Set directly, because setStatus ignores texts once m_failed is true and a second failure
    // would keep the first one's message.
    m_status->setText(message);
    m_status->setAccessibleName(tr("Error"));
    m_failed = true;
    m_failureIcon->show();
    m_bar->hide();
    m_cancel->setText(tr("Continue"));
    m_cancel->setEnabled(true);
    m_cancel->setDefault(true);
    m_cancel->setFocus();
    QApplication::beep();
    // With no window on screen nobody could press Continue, and the loop below would never end.
    if (!isVisible())
        return;
    QEventLoop loop;
    connect(this, &UpdaterWindow::failureRead, &loop, &QEventLoop::quit);
    loop.exec();
}

void UpdaterWindow::reject()
{
    // After a failure the button only says it was read.
    if (m_failed) {
        emit failureRead();
        // QDialog::reject is not called, so the window stays open and the caller decides when it
        // goes.
        return;
    }
    // Without a callback, the request has no effect.
    if (onCancel)
        onCancel();
}
