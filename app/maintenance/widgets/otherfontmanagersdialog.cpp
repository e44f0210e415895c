/*
 * Shows the font managers that were found as ticked checkboxes and acts on those left ticked when
 * Proceed is pressed. The constructor makes one box per finding and keeps the boxes in lists
 * parallel to the findings; proceed() relies on that to get from a box back to its entry. The
 * outcome is reported in an alert and kept in m_failures before the dialog closes.
 */
#include "maintenance/widgets/otherfontmanagersdialog.h"

#include "additions/localization.h"
#include "library/prompt.h"
#include "maintenance/conflictcontroller.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The findings are copied into the dialog, so the indexes used in proceed() stay valid whatever
// the caller does with its own object.
OtherFontManagersDialog::OtherFontManagersDialog(const OtherFontManagers::Findings &findings,
                                                 QWidget *parent)
    : QDialog(parent), m_findings(findings)
{
    setWindowTitle(localizedString("Other Font Managers"));
    auto *layout = new QVBoxLayout(this);
    auto *headline = new QLabel(localizedString("Other font managers are in use"), this);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    layout->addWidget(headline);
    auto *text = new QLabel(localizedString(
        "Font managers running side by side change which fonts are active behind each "
        "other's back. Typarium can ask them to quit and keep them from starting at login."),
        this);
    text->setWordWrap(true);
    layout->addWidget(text);

    // Each group appears only when it has entries, so the user never sees an empty frame.
    if (!findings.running.isEmpty()) {
        auto *group = new QGroupBox(localizedString("Running"), this);
        auto *box = new QVBoxLayout(group);
        for (const auto &process : findings.running) {
            auto *check = new QCheckBox(localizedString("Quit %1 (process %2)")
                                            .arg(process.product)
                                            .arg(process.pid),
                                        group);
            // Boxes start ticked: pressing Proceed straight away acts on everything listed.
            check->setChecked(true);
            check->setToolTip(process.programPath);
            box->addWidget(check);
            // Every process adds exactly one box, in order, so box i belongs to running[i].
            // Skipping or sorting entries in this loop would make proceed() quit the wrong
            // program.
            m_quitBoxes.append(check);
        }
        layout->addWidget(group);
    }
    if (!findings.autostart.isEmpty()) {
        auto *group = new QGroupBox(localizedString("Started at login"), this);
        auto *box = new QVBoxLayout(group);
        for (const auto &entry : findings.autostart) {
            auto *check = new QCheckBox(
                localizedString("Do not start %1 at login").arg(entry.product), group);
            check->setChecked(true);
            check->setToolTip(entry.path);
            box->addWidget(check);
            // The same pairing holds here between box i and autostart[i].
            m_autostartBoxes.append(check);
        }
        layout->addWidget(group);
    }
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    m_doNotWarn = new QPushButton(localizedString("Do Not Warn Again"), this);
    // Buttons in a QDialog are auto-default and would take over the Enter key when focused;
    // switching this off here and on Cancel leaves Proceed as the default.
    m_doNotWarn->setAutoDefault(false);
    auto *cancel = new QPushButton(localizedString("Cancel"), this);
    cancel->setAutoDefault(false);
    m_proceed = new QPushButton(localizedString("Proceed"), this);
    m_proceed->setDefault(true);
    buttons->addWidget(m_doNotWarn);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_proceed);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Closes with Rejected, just like Cancel, so the ticked boxes are not acted on.
    connect(m_doNotWarn, &QPushButton::clicked, this, [this] {
        OtherFontManagers::doNotWarnAgain();
        reject();
    });
    connect(m_proceed, &QPushButton::clicked, this, &OtherFontManagersDialog::proceed);
    setMinimumWidth(480);
}

void OtherFontManagersDialog::proceed()
{
    QList<OtherFontManagers::RunningManager> quit;
    // Picks the entries whose box is still ticked. With three managers running and the second box
    // unticked, quit receives entries 0 and 2.
    for (qsizetype i = 0; i < m_quitBoxes.size(); ++i)
        if (m_quitBoxes[i]->isChecked())
            quit.append(m_findings.running[i]);
    QList<OtherFontManagers::AutostartEntry> disable;
    for (qsizetype i = 0; i < m_autostartBoxes.size(); ++i)
        if (m_autostartBoxes[i]->isChecked())
            disable.append(m_findings.autostart[i]);
    // Either list may be empty, for instance when its group was not shown or all its boxes were
    // unticked.
    m_failures = OtherFontManagers::proceed(quit, disable);
    // Success only when every chosen step worked.
    if (m_failures.isEmpty())
        Prompt::current().alert(localizedString("Success"),
                                localizedString("The selected options were successfully performed."),
                                {localizedString("Continue")}, Prompt::Style::Informational);
    else
        Prompt::current().alert(
            localizedString("Warning"),
            localizedString("Some of the selected options could not be performed:\n\n%1")
                .arg(ConflictController::makeListingForStrings(m_failures)),
            {localizedString("OK")}, Prompt::Style::Warning);
    // The dialog is accepted after failures too. Accepted therefore means that Proceed was carried
    // out; whether every step worked is told by failures().
    accept();
}
