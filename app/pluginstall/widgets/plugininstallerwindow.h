#pragma once

#include <QDialog>
#include <QWidget>

class PluginInstaller;
class QProgressDialog;
class QPushButton;
class QTreeWidget;

// The list of host plug-ins with the action of the selected row and the choice of its
// folder: shown in the plug-in manager and on the setup assistant's plug-ins page.
class PluginInstallerView : public QWidget
{
    Q_OBJECT
public:
    explicit PluginInstallerView(PluginInstaller &installer, QWidget *parent = nullptr);

    QTreeWidget *outline() const { return m_outline; }
    QPushButton *actionButton() const { return m_action; }
    QPushButton *chooseFolderButton() const { return m_chooseFolder; }
    QPushButton *checkForUpdatesButton() const { return m_checkForUpdates; }
    // Shown while a newer package downloads.
    QProgressDialog *downloadProgress() const { return m_progress; }

private:
    void showDownloadProgress(qint64 received, qint64 total);
    void refresh();
    void updateButtons();
    void chooseFolder();

    PluginInstaller &m_installer;
    QTreeWidget *m_outline;
    QPushButton *m_action;
    QPushButton *m_chooseFolder;
    QPushButton *m_checkForUpdates;
    QProgressDialog *m_progress = nullptr;
};

class PluginInstallerWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PluginInstallerWindow(PluginInstaller &installer, QWidget *parent = nullptr);
    PluginInstallerView *configView() const { return m_view; }

private:
    PluginInstallerView *m_view;
};
