#pragma once

#include "sets/fontset.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class SourcesController;

// The editor of an application set: the programs whose start activates the set's fonts and
// the set's title. A program is kept by its desktop-entry file when it has one (the launch
// watcher matches it by desktop-entry id) and by its program file otherwise.
class ApplicationSetEditor : public QObject
{
    Q_OBJECT

public:
    // One chosen program.
    struct Application
    {
        QString path{};
        QString location{};  // the folder that holds it
        QString name{};
        QString icon{}; // the desktop entry's Icon (theme name or file); empty: the generic icon
    };
    // One item of the chooser: index 0 opens a file dialog, tags 1 to 6 are program types,
    // running programs (tag 0 with a path) follow a separator.
    struct ChooserItem
    {
        QString title;
        int tag = 0;
        QString path;
        bool enabled = true;
        bool separator = false;
    };

    explicit ApplicationSetEditor(SourcesController *sources, QObject *parent = nullptr);
    ~ApplicationSetEditor() override;

    // --- Opening ---
    // Edits the application set, or makes a new one with a null set.
    void runWithSourceItem(const FontSet::Ptr &set);
    bool isCreating() const { return !m_currentSet; }
    FontSet::Ptr currentSet() const { return m_currentSet; }
    QString saveButtonTitle() const;
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    const QList<Application> &applications() const { return m_applications; }

    // --- Choosing programs ---
    // The programs of a type (the tags of the chooser); empty for another tag.
    static QStringList applicationPathsForApplicationType(int tag);
    // A desktop entry of a program, or a program file; never one of ours.
    static bool isApplicationPath(const QString &path);
    // The icon a program is shown with: its desktop entry's Icon key (a theme name or an
    // absolute file), empty for a program file or an entry without one.
    static QString iconNameForApplicationPath(const QString &path);
    // Adds the programs among the paths that are not chosen yet; true when any was added.
    bool addApplicationPaths(const QStringList &paths);
    QList<ChooserItem> chooserItems() const;
    // The programs running now, from /proc; called when the chooser opens.
    void refreshRunningApplications();
    // A program started while the editor lives: offered in the chooser from then on.
    void applicationWillLaunch(const QString &path, const QString &desktopId);
    // The chooser item at the index was chosen (not index 0: the dialog's paths come
    // through addFromDialog). A beep when a type adds nothing.
    void addApplication(int index);
    void addFromDialog(const QStringList &paths);
    // Dropped files: whether any was added.
    bool acceptDrop(const QStringList &paths);
    void removeApplications(QList<int> rows);
    void generateSetName();

    // --- Ending ---
    // Stores the set; false with a warning when a check fails, the editor staying open.
    bool save();
    void cancel();
    bool isOpen() const { return m_open; }

signals:
    void beep();
    void warning(const QString &message);
    void applicationsChanged();
    void chooserChanged();
    void opened();
    void closed();

private:
    QStringList distinctPaths() const;
    bool addRunning(const QString &path, const QString &title);

    SourcesController *m_sources;
    FontSet::Ptr m_currentSet;
    QList<Application> m_applications;
    QString m_title;
    QList<ChooserItem> m_running;
    QSet<QString> m_runningPaths;
    bool m_open = false;
};
