#pragma once

#include "library/librarytypes.h"

#include <QWidget>

#include <functional>

class ConflictController;
class ConflictModel;
class QCheckBox;
class QDialog;
class QProgressBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressDialog;
class QPushButton;
class QStackedWidget;
class QTreeView;

// The conflicts view: the kind, the scan options, the outline of conflicts, the repair
// controls of the kind and a status line. Everything it does goes through the controller.
class ConflictsView : public QWidget
{
    Q_OBJECT
public:
    explicit ConflictsView(ConflictController *controller, QWidget *parent = nullptr);

    ConflictModel *model() const { return m_model; }
    QTreeView *outline() const { return m_outline; }
    QComboBox *kindSelector() const { return m_kind; }
    QPushButton *scanButton() const { return m_scan; }
    QPushButton *removeDuplicatesButton() const { return m_remove; }
    // The sheet while duplicates are removed; null at other times.
    QDialog *removalSheet() const { return m_removalSheet; }
    QLabel *statusLabel() const { return m_status; }

    // What the main window lends the view: the information window and pane, and the export.
    struct Hooks
    {
        std::function<void(const FontList &fonts)> showInfo;
        std::function<void(const FontList &fonts)> updateInfoArea;
        std::function<void()> exportFonts;
        std::function<void(const FontList &fonts)> changeComment;
        // Seams for the font store and the streaming application; unset they are offered
        // disabled.
        std::function<void(const FontPtr &font)> searchInStore;
        std::function<bool()> streamingApplicationRunning;
        std::function<void()> launchStreamingApplication;
    };
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The faces of the selected rows, in order.
    FontList selectedFonts() const;
    // The context menu of the current selection (built as it is shown).
    QMenu *makeContextMenu(QWidget *parent);
    QPushButton *launchStreamingButton() const { return m_launchStreaming; }

private:
    QWidget *makeTopBar();
    QWidget *makeDuplicateOptions();
    QWidget *makeMultipleOptions();
    QWidget *makeDuplicateFix();
    QWidget *makeFileFix();
    QWidget *makeFontFix();
    QWidget *makeSelectionActions(const QString &title, const std::function<void()> &action);
    void kindChanged();
    void selectionChanged();
    void listChanged();
    void startScan();
    void showContextMenu(const QPoint &position);
    void updateFileFix();

    ConflictController *m_controller;
    Hooks m_hooks;
    ConflictModel *m_model;
    QComboBox *m_kind = nullptr;
    QPushButton *m_scan = nullptr;
    QStackedWidget *m_top = nullptr;
    QStackedWidget *m_bottom = nullptr;
    QTreeView *m_outline = nullptr;
    QLabel *m_status = nullptr;
    QProgressDialog *m_progress = nullptr;
    QDialog *m_removalSheet = nullptr;
    QProgressBar *m_removalBar = nullptr;
    // Duplicates.
    QCheckBox *m_sameFormat = nullptr;
    QCheckBox *m_sameVendor = nullptr;
    QCheckBox *m_sameVersion = nullptr;
    QCheckBox *m_bytewise = nullptr;
    QCheckBox *m_onlyOnePlace = nullptr;
    QCheckBox *m_replaceInSets = nullptr;
    QCheckBox *m_moveToTrash = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_deselectAll = nullptr;
    QPushButton *m_invert = nullptr;
    QPushButton *m_remove = nullptr;
    // Missing files.
    QStackedWidget *m_fileFixPages = nullptr;
    QLabel *m_fileFixHelp = nullptr;
    QLineEdit *m_currentPath = nullptr;
    QLineEdit *m_newPath = nullptr;
    QLineEdit *m_replace = nullptr;
    QLineEdit *m_replaceWith = nullptr;
    QPushButton *m_apply = nullptr;
    // Missing printer files.
    QLabel *m_fontFixHelp = nullptr;
    QPushButton *m_repair = nullptr;
    // Expired streaming fonts.
    QPushButton *m_launchStreaming = nullptr;
};
