#pragma once

#include "shell/preferencescontroller.h"

#include <QHash>
#include <QMainWindow>

class QAction;
class QStackedWidget;
class QWidget;
class PreviewPreferencesPane;

// The preferences window: a toolbar of panes over the shown pane. Every control stores its
// user-defaults key as it changes and follows the key when someone else changes it.
class PreferencesWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit PreferencesWindow(PreferencesController &controller, QWidget *parent = nullptr);

    QAction *paneAction(Preferences::Pane pane) const { return m_actions.value(int(pane)); }
    QWidget *paneWidget(Preferences::Pane pane) const { return m_panes.value(int(pane)); }
    PreviewPreferencesPane *previewPane() const { return m_previewPane; }
    // Selects the waterfall or multi-line tab of the preview pane and shows the pane.
    void showPreviewConfigForDisplayType(int displayType);

protected:
    void closeEvent(class QCloseEvent *event) override;

private:
    QWidget *makePane(Preferences::Pane pane);
    void makeGeneralSection(class QFormLayout *form);
    void makeAdminFreeRow(class QFormLayout *form);
    QWidget *makeLabelsSection();
    QWidget *makeManagedFolderSection();
    QWidget *makeStoreSection();
    void showSelectedPane(Preferences::Pane pane);
    void updateEnabling();

    PreferencesController &m_controller;
    class QToolBar *m_toolbar;
    QStackedWidget *m_stack;
    QHash<int, QAction *> m_actions;
    QHash<int, QWidget *> m_panes;
    PreviewPreferencesPane *m_previewPane = nullptr;
};
