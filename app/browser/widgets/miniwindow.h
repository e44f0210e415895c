/*
 * Declares a window that shows a MiniController's state and sends the user's choices back to it.
 * It holds widgets and a little view state; mode, source and set are read from the controller
 * whenever a signal asks for a refresh. The accessors hand out widgets that the window goes on
 * owning.
 */
#pragma once

#include <QSet>
#include <QWidget>

class SourceItem;

class LibraryController;
class MainListSelection;
class MiniController;
class MiniFontListModel;
class MiniOutlineView;
class MiniSetModel;
class QActionGroup;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QRadioButton;
class QSlider;
class QToolButton;

// The frameless mini window: its view menu, the source chooser and WYSIWYG size of Font
// View, the local/server switch of Set View, the list and the progress sheet.
class MiniWindow : public QWidget
{
    Q_OBJECT

public:
    // The controller must not be null, as the constructor already calls it. Both controllers are
    // kept as plain pointers and have to stay valid while the window is in use.
    MiniWindow(MiniController *controller, LibraryController *fontList, QWidget *parent = nullptr);

    QMenu *modeMenu() const { return m_modeMenu; }
    QMenu *sourceMenu() const { return m_sourceMenu; }
    QToolButton *sourceButton() const { return m_sourceButton; }
    MiniOutlineView *outlineView() const { return m_list; }
    QWidget *sourceBar() const { return m_sourceBar; }
    QWidget *radioBar() const { return m_radioBar; }
    QFrame *actionPanel() const { return m_actionPanel; }
    QLabel *modeLabel() const { return m_modeLabel; }
    // Font View's selection goes there (else straight to the library list).
    void setMainListSelection(MainListSelection *selection) { m_mainSelection = selection; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyMode();
    void rebuildSourceMenu();
    void updateWysiwyg();
    void reportState();
    // A pair around each reset of m_setModel, connected only while the list shows that model.
    void saveExpansion();
    void restoreExpansion();

    void fontSelectionChanged();

    MiniController *m_controller;
    // Read at each selection change, so it can be set or cleared at any time.
    MainListSelection *m_mainSelection = nullptr;
    LibraryController *m_fontList;
    MiniFontListModel *m_fontModel;
    MiniSetModel *m_setModel;
    QWidget *m_titleBar;
    QLabel *m_modeLabel;
    QToolButton *m_mainButton;
    QToolButton *m_viewButton;
    QMenu *m_modeMenu;
    QAction *m_fontViewAction;
    QAction *m_setViewAction;
    QAction *m_detailedAction;
    QAction *m_wysiwygAction;
    QWidget *m_sourceBar;
    QToolButton *m_sourceButton;
    QMenu *m_sourceMenu;
    QSlider *m_sizeSlider;
    QLabel *m_sizeLabel;
    QWidget *m_radioBar;
    QRadioButton *m_localRadio;
    QRadioButton *m_serverRadio;
    MiniOutlineView *m_list;
    QFrame *m_actionPanel;
    QLabel *m_actionLabel;
    // Filled by saveExpansion and read by restoreExpansion. The pointers serve as keys and do not
    // keep the items alive.
    QSet<const SourceItem *> m_expandedSets;
};
