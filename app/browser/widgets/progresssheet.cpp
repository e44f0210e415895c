/*
 * Builds a window-modal dialog that follows an import in a fixed order: showCounting() while the
 * total is unknown, startCounting() once it is known, then advance() for each file. A wish to
 * cancel leaves only as a signal and the dialog stays open, so ending the work and taking the
 * dialog down are up to its owner.
 */
#include "browser/widgets/progresssheet.h"

#include "additions/localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ProgressSheet::ProgressSheet(const QString &message, QWidget *parent)
    : QDialog(parent),
      m_title(new QLabel(message, this)),
      m_subInfo(new QLabel(this)),
      m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(localizedString("Cancel"), this))
{
    setObjectName(QStringLiteral("actionPanel"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(message);
    m_title->setObjectName(QStringLiteral("actionLabel"));
    m_subInfo->setObjectName(QStringLiteral("importSubInfo"));
    m_subInfo->setTextFormat(Qt::PlainText);
    m_subInfo->setVisible(false);
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a share done.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_cancel->setVisible(false);
    // Buttons in a QDialog are auto-default, so Return could otherwise press Cancel.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressSheet::cancelRequested);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_bar);
    layout->addWidget(m_subInfo);
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

void ProgressSheet::showCounting()
{
    setObjectName(QStringLiteral("importPanel"));
    m_title->setText(localizedString("Preparing..."));
    m_subInfo->clear();
    m_subInfo->setVisible(true);
    m_bar->setRange(0, 0);
    m_cancel->setVisible(true);
    m_cancel->setEnabled(false);
}

void ProgressSheet::startCounting(int count)
{
    m_title->setText(localizedString("Importing..."));
    m_subInfo->setText(localizedString("Starting..."));
    // With a count of 0 the range is 0 to 0: the bar stays busy and advance() changes only the
    // file name.
    m_bar->setRange(0, qMax(0, count));
    m_bar->setValue(0);
    m_cancel->setEnabled(true);
}

void ProgressSheet::advance(const QString &fileName)
{
    m_subInfo->setText(fileName);
    if (m_bar->maximum() > 0)
        m_bar->setValue(qMin(m_bar->maximum(), m_bar->value() + 1));
}

void ProgressSheet::reject()
{
    if (m_cancel->isVisible() && m_cancel->isEnabled())
        emit cancelRequested();
}
