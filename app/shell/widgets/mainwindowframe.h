#pragma once

#include "shell/menucommands.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>

class LibraryController;
class QLabel;
class QSplitter;
class QToolBar;
class QTreeView;
class SourcesController;
class FrameImportTarget;

// The main window's frame: the full menu bar from the command table, the toolbar, the
// status bar and the source list beside the font list. Items are enabled by the one
// validation; commands without a handler here stay present and disabled.
class MainWindowFrame : public QMainWindow
{
    Q_OBJECT
public:
    MainWindowFrame(SourcesController *sources, LibraryController *library,
                    QWidget *parent = nullptr);
    ~MainWindowFrame() override;

    // Handlers of commands by action name ("terminate:"); the frame adds its own.
    void setHandler(const QString &action, std::function<void()> handler);
    QAction *actionWithTag(int tag) const;
    QAction *actionNamed(const QString &action) const;
    QTreeView *sourceView() const { return m_sourceView; }
    QTreeView *fontView() const { return m_fontView; }
    QToolBar *toolBar() const { return m_toolBar; }

    // The snapshot the validation reads.
    MenuState currentState(bool toolbarItem = false) const;
    // Validates every item (state changes, before a menu opens).
    void validateAll();

    // The saved source-list row is selected again, or the first selectable item.
    void restoreSourceSelection();
    void saveSourceListState();
    void showProgress(const QString &message);
    void stopProgress();

signals:
    // The window's close button: the application decides whether to quit.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildViews();
    void installOwnHandlers();
    void syncSourceSelection();
    void applyExpansion(const QModelIndex &parent);
    void flipPreference(const char *key);
    QList<QModelIndex> visibleSourceRows() const;

    SourcesController *m_sources;
    LibraryController *m_library;
    std::unique_ptr<FrameImportTarget> m_importTarget;
    QTreeView *m_sourceView = nullptr;
    QTreeView *m_fontView = nullptr;
    QSplitter *m_splitter = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_status = nullptr;
    QHash<int, QAction *> m_actionsByTag;
    QHash<QString, QAction *> m_actionsByName;
    QHash<QString, std::function<void()>> m_handlers;
    QList<QAction *> m_toolbarActions;
    bool m_syncing = false;
    bool m_otGroupingActive = false;
};
