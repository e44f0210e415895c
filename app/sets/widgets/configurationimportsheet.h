#pragma once

#include "sets/configurationimport.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The sheet that asks what to take from a configuration backup and imports it. The import
// runs on a worker while the sheet shows that it works; Cancel stops it.
class ConfigurationImportSheet : public QDialog
{
    Q_OBJECT
public:
    explicit ConfigurationImportSheet(const QString &folder, QWidget *parent = nullptr);

    QString folder() const { return m_folder; }
    ConfigurationImport::Options options() const;
    QCheckBox *fontRequestsBox() const { return m_fontRequests; }
    QCheckBox *preferencesBox() const { return m_preferences; }
    QCheckBox *setsBox() const { return m_sets; }
    QCheckBox *smartSetsBox() const { return m_smartSets; }
    QCheckBox *applicationSetsBox() const { return m_applicationSets; }
    QRadioButton *addButton() const { return m_add; }
    QRadioButton *replaceButton() const { return m_replace; }
    QPushButton *continueButton() const { return m_continue; }
    QLabel *applicationSetsWarning() const { return m_warning; }
    QProgressBar *progressBar() const { return m_progress; }
    const ConfigurationImport::Result &result() const { return m_result; }
    bool isImporting() const { return m_job->isRunning(); }

    void selectionChanged();
    // While the import runs, it is stopped and the sheet closes once it has ended.
    void reject() override;

private:
    void import();
    void importFinished(const ConfigurationImport::Result &result);
    void setWorking(bool working);

    QString m_folder;
    QLineEdit *m_path;
    QCheckBox *m_fontRequests;
    QCheckBox *m_preferences;
    QCheckBox *m_sets;
    QCheckBox *m_smartSets;
    QCheckBox *m_applicationSets;
    QRadioButton *m_add;
    QRadioButton *m_replace;
    QLabel *m_warning;
    QPushButton *m_continue;
    QProgressBar *m_progress;
    ConfigurationImportJob *m_job;
    bool m_closeWhenDone = false;
    ConfigurationImport::Result m_result;
};
