#pragma once

#include "maintenance/otherfontmanagers.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

// The warning about other font managers: what runs and what starts at login, each with a
// checkbox, and the buttons to act, to close, or to stop warning.
class OtherFontManagersDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OtherFontManagersDialog(const OtherFontManagers::Findings &findings,
                                     QWidget *parent = nullptr);

    QList<QCheckBox *> quitBoxes() const { return m_quitBoxes; }
    QList<QCheckBox *> autostartBoxes() const { return m_autostartBoxes; }
    QPushButton *proceedButton() const { return m_proceed; }
    QPushButton *doNotWarnButton() const { return m_doNotWarn; }
    // The failures of the last proceed.
    const QStringList &failures() const { return m_failures; }

private:
    void proceed();

    OtherFontManagers::Findings m_findings;
    QList<QCheckBox *> m_quitBoxes;
    QList<QCheckBox *> m_autostartBoxes;
    QPushButton *m_proceed = nullptr;
    QPushButton *m_doNotWarn = nullptr;
    QStringList m_failures;
};
