#pragma once

#include "shell/backupcontroller.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The backup options sheet: back up the database and preferences, optionally with the font
// files; then the destination folder and a status sheet while the worker runs.
class BackupSheet : public QDialog
{
    Q_OBJECT
public:
    explicit BackupSheet(QWidget *parent = nullptr);

    QCheckBox *contentsBox() const { return m_contents; }
    QCheckBox *fontsBox() const { return m_fonts; }
    QPushButton *backupButton() const { return m_backup; }
    // The options the controls give, for a destination.
    BackupController::Options options(const QString &destination) const;

    void selectionChanged();

private:
    void createBackup();

    QCheckBox *m_contents;
    QCheckBox *m_fonts;
    QPushButton *m_backup;
};

// The progress of a backup or restore, with Cancel; follows the controller's signals.
class BackupStatusSheet : public QDialog
{
    Q_OBJECT
public:
    explicit BackupStatusSheet(QWidget *parent = nullptr);
    QLabel *titleLabel() const { return m_title; }
    QLabel *lineLabel() const { return m_line; }
    QProgressBar *progressBar() const { return m_bar; }

private:
    QLabel *m_title;
    QLabel *m_line;
    QProgressBar *m_bar;
};
