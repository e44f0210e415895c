/*
 * Shows the progress of font activation and closes itself when the status asks for it. Showing the
 * dialog attaches the listener, whose notices run onNotice(); that reads waitingStatus() and
 * either ends the dialog or refreshes label and bar. Cancel and the automatic close both leave
 * through done(), which detaches the listener.
 */
#include "waitingdialog.h"

#include "dialogcontrollers.h"
#include "dialogsupport.h"
#include "fonttreeviews.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace TPX {

WaitingDialog::WaitingDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TypariumWaitingDialog"));
    setWindowTitle(tr("Activating Fonts"));
    auto *layout = new QVBoxLayout(this);
    m_status = new QLabel(tr("Please wait while Typarium activates the document's fonts."), this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    m_progress = new LabelledProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setAccessibleName(tr("Fonts activated"));
    // A range of 0 to 0 makes the bar a busy indicator, and the bar draws no label then. The first
    // status sets the real total.
    m_progress->setRange(0, 0);
    m_progress->setAlignment(Qt::AlignCenter);
    // With 3 of 8 fonts activated the label reads "3 of 8".
    m_progress->setFormat(tr("%v of %m"));
    m_progress->setMinimumWidth(320);
    layout->addWidget(m_progress);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_listener = new DialogListener(this, [this] { onNotice(); });
}

// Covers a dialog that is destroyed without having passed through done().
WaitingDialog::~WaitingDialog() { m_listener->AutoDetach(); }

void WaitingDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_listener->AutoAttach();
    // Fonts that came before the dialog opened sent their notice to no one: look once now.
    QTimer::singleShot(0, this, [this] { onNotice(); });
}

void WaitingDialog::done(int result)
{
    m_listener->AutoDetach();
    QDialog::done(result);
}

void WaitingDialog::onNotice()
{
    // A notice may still come after closing has begun, such as the single shot from showEvent();
    // it must not call done() again.
    if (m_closing)
        return;
    const WaitingStatus status = waitingStatus();
    if (status.close) {
        // Set before done(), so that a notice arriving during the close already finds it.
        m_closing = true;
        done(QDialog::Accepted);
        return;
    }
    m_status->setText(QString::fromStdString(status.text));
    m_progress->setRange(0, status.total);
    m_progress->setValue(status.activated);
    m_progress->update();
}

} // namespace TPX
