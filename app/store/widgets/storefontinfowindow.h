#pragma once

#include "store/storefontinfo.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStandardItemModel;
class QTabWidget;
class QToolButton;
class QTreeView;
class QVBoxLayout;
class StoreCharacterSetFeaturesView;
class StoreCharacterSetInfoWindow;


// One store font information window: a weight chooser with previous and next, the tabs
// Summary, Licence and Characters, and the character maps' list beside the Characters tab.
class StoreFontInfoWindow : public QWidget
{
    Q_OBJECT
public:
    explicit StoreFontInfoWindow(StoreFontInfoWindowController &controller, QWidget *parent = nullptr);

    // Opens a window for each information window the store asks for (parented to `parent`).
    static void install(QWidget *parent);
    // The open windows, most recent last.
    static QList<StoreFontInfoWindow *> openWindows();

    StoreFontInfoWindowController *controller() const { return m_controller; }
    QComboBox *weightChooser() const { return m_chooser; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QTabWidget *tabs() const { return m_tabs; }
    QWidget *characterMapsPanel() const { return m_mapsPanel; }
    QTreeView *characterMapList() const { return m_maps; }
    QLabel *characterMapImage() const { return m_image; }
    QPlainTextEdit *licenceView() const { return m_licence; }
    // The weight's character-set and feature codes in the summary, when it has any.
    StoreCharacterSetFeaturesView *featuresView() const { return m_features; }
    // The explanation of a code, once one was asked for.
    StoreCharacterSetInfoWindow *characterSetInfoWindow() const { return m_characterSetInfo; }
    // The summary's rows as shown: title and content.
    QList<QPair<QString, QString>> summaryRows() const;

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showWeight();
    void showSummary();
    void showCharacterMaps();
    void showImage();
    void saveFrame();

    QPointer<StoreFontInfoWindowController> m_controller;
    QToolButton *m_previous;
    QToolButton *m_next;
    QComboBox *m_chooser;
    QProgressBar *m_progress;
    QTabWidget *m_tabs;
    QWidget *m_summary;
    QVBoxLayout *m_summaryLayout;
    QWidget *m_rows = nullptr;
    StoreCharacterSetFeaturesView *m_features = nullptr;
    StoreCharacterSetInfoWindow *m_characterSetInfo = nullptr;
    QPlainTextEdit *m_licence;
    QScrollArea *m_imageArea;
    QLabel *m_image;
    QWidget *m_mapsPanel;
    QSplitter *m_split;
    QTreeView *m_maps;
    QStandardItemModel *m_mapModel;
    QPushButton *m_close;
};
