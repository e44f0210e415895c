#pragma once

#include "browser/previewimages.h"
#include "shell/exportcontroller.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;

namespace FileManager { class ExportJob; }

// The export sheet: fonts as files (zip archive or folder), preview images, or the fonts'
// information as text, for the selection of the list that has the focus.
class ExportSheet : public QDialog
{
    Q_OBJECT
public:
    explicit ExportSheet(QWidget *parent = nullptr);
    ~ExportSheet() override;

    // Prepares the tabs for the selection and opens the sheet.
    void startExport(const ExportController::ExportSelection &selection);
    // Sets the tabs and the keep-structure choice for the selection.
    void resetUI(const ExportController::ExportSelection &selection);

    QTabWidget *tabs() const { return m_tabs; }
    // The identifiers (ExportController::Tab) of the tabs shown, in order.
    QList<int> tabIdentifiers() const;
    void selectTab(int identifier);
    QCheckBox *maintainStructureBox() const { return m_maintainStructure; }
    QComboBox *fileTypeButton() const { return m_fileType; }
    QComboBox *imageAsButton() const { return m_imageAs; }
    QComboBox *imageFormatButton() const { return m_imageFormat; }

    // What the chosen tab's panel suggests: a file name, or empty for a folder.
    QString suggestedFileName() const;
    // Carries out the chosen tab's export to a destination chosen already (a folder, or a
    // file for an archive, one image or the information); answers false when it stops.
    bool exportTo(const QString &destination);
    // Waits for the file or image export to end; its result or failure. Tests wait on this.
    void waitForExport();
    QString lastResult() const { return m_lastResult; }
    QString lastFailure() const { return m_lastFailure; }

    // Stops a running file or image export.
    void stopExport();

signals:
    // A file, image or information export went to its worker; the message says which.
    void exportStarted(const QString &message);
    void exportFinished();

protected:
    void accept() override;

private:
    int currentIdentifier() const;
    bool exportFiles(const QString &destination);
    bool exportImages(const QString &destination);
    bool exportInformation(const QString &destination);
    void finishJob(const QString &result, const QString &failure);
    void finishImages(const PreviewImages::ExportResult &result, bool oneFilePerFont, const QString &destination);

    ExportController::ExportSelection m_selection;
    QTabWidget *m_tabs;
    QWidget *m_filesTab;
    QWidget *m_imagesTab;
    QWidget *m_infoTab;
    QLabel *m_maintainStructureLabel;
    QCheckBox *m_maintainStructure;
    QComboBox *m_fileType;
    QComboBox *m_imageAs;
    QComboBox *m_imageFormat;
    std::shared_ptr<FileManager::ExportJob> m_job;
    std::thread m_imageWorker;
    std::thread m_jobWatcher;
    std::thread m_infoWorker;
    std::atomic_bool m_stopImages{false};
    QString m_lastResult;
    QString m_lastFailure;
};
