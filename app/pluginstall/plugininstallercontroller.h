#pragma once

#include "pluginstall/pluginpackage.h"

#include <QList>
#include <QObject>

#include <memory>

class PluginPackageUpdate;

// What the plug-in manager shows and does: the rows of the package in use, and the action of
// a row (install, update, downgrade or remove). Questions and failures go through the prompt,
// so that the manager runs headless.
class PluginInstaller : public QObject
{
    Q_OBJECT
public:
    static PluginInstaller &sharedInstaller();
    explicit PluginInstaller(const QString &bundlePath, QObject *parent = nullptr);
    ~PluginInstaller() override;

    const QList<PluginRow> &rows() const { return m_rows; }
    QString bundlePath() const;
    bool needToUpdateOrInstallPlugins() const;
    // Binds to the package (read afresh) and reads its rows.
    void usePackage(const QString &bundlePath);
    // Reads the package's rows afresh.
    void reload();

    // The row's button: installs when the package's version differs from the installed one,
    // else removes. True when something changed.
    bool performAction(int row);
    // A folder chosen by the user becomes the row's destination.
    void setDestination(int row, const QString &folder);
    static QString destinationPreferenceKey(const PluginRow &row);

    // A font server forbids client updates: no package checks then.
    static bool clientUpdatesForbidden();
    // Looks for a newer plug-ins package, offers it and installs it into the user's folder,
    // then binds to it. Failures and "no newer package" are told when `notify` is set; a
    // failure of an installation the user chose is always told.
    void checkForUpdatesAndNotify(bool notify);
    // What the feed is asked with: the package's version texts, the application's build and
    // the language.
    QList<QPair<QString, QString>> feedParameters() const;

    // Stops the download of a newer package the user chose to install.
    void cancelPackageDownload();

signals:
    void rowsChanged();
    // The download of a newer package, from its start to its end (whatever the outcome).
    void packageDownloadStarted(const QString &version);
    // An unknown total is the largest qint64.
    void packageDownloadProgress(qint64 received, qint64 total);
    void packageDownloadEnded();

private:
    bool install(PluginRow &row);
    bool remove(PluginRow &row);

    std::unique_ptr<ExternalPlugInsController> m_controller;
    QList<PluginRow> m_rows;
    PluginPackageUpdate *m_download = nullptr;
};
