/*
 * One widget joins a font source, a web page and style controls, and holds the state they share:
 * the source's fonts, the history, the font registry and the page's selection. Fonts come in
 * through the source methods, the filter narrows what is listed, and the restyling methods act on
 * the selected elements. Load events and selection updates have private handlers of their own. The
 * accessors hand out references and pointers into this state, so what a caller holds is good only
 * while the widget lives.
 */
#pragma once

#include "library/librarytypes.h"
#include "sets/sourceitem.h"
#include "webpreview/previewfontregistry.h"
#include "webpreview/webpreviewhistory.h"
#include "webpreview/webpreviewselection.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

// Forward declarations are enough for classes used here only through pointers and references, and
// they keep the web engine headers out of the files that include this one. The history, registry
// and selection are held by value, so their headers must be included.
class ExtendedSplitView;
class FontRequestGuard;
class FontSchemeHandler;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QSlider;
class QToolButton;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class SourcesController;
class UserDefaults;
class VLColorChooser;
class VLPopUpButton;
class WebPreviewFontModel;
class WebPreviewProgressIndicator;
class WebPreviewSiteController;

// The web preview window: a page in a web view whose elements the user restyles with fonts
// of the library, served to the page by the application (never activated), with size,
// line height and colours, undo, history and navigation.
class WebPreviewController : public QWidget
{
    Q_OBJECT
public:
    // The one window of the process, made on first use; null when the page engine cannot
    // be read (each later call tries again).
    static WebPreviewController *sharedController(SourcesController *sources = nullptr);

    // With no source list (tests) the source stays empty until setSourceFonts.
    WebPreviewController(SourcesController *sources, UserDefaults &defaults,
                         const QString &engineText, QWidget *parent = nullptr);
    // A web engine profile has to outlive the pages made on it, so m_page must be gone before
    // m_profile is deleted.
    ~WebPreviewController() override;

    // The page engine's text; none when the resource cannot be read.
    static std::optional<QString> loadEngineText();

    // Has to cope with a window that is already open, since sharedController hands out the same
    // object again.
    void showWindow();
    void showWindowWithURL(const QString &text);
    void updateUserInterfaceForWYSIWYG();

    // --- Font source ---
    void setSelectedSourceItem(const SourceItemPtr &item);
    SourceItemPtr selectedSourceItem() const { return m_sourceItem; }
    // The fonts of the current source, sorted (the list shows them filtered).
    void setSourceFonts(const FontList &fonts);
    // A reference to the member: a caller that needs the list across a change of source must copy
    // it.
    const FontList &fonts() const { return m_fonts; }
    // The default stands for an edit by the user; code that filters again on its own has to pass
    // false.
    void filterFonts(bool fromUser = true);
    void createSet();

    // --- Navigation ---
    void navigateToURL();
    void showIntroductionPage();
    void clearHistory();
    QString currentURLString() const;
    const WebPreviewHistory &history() const { return m_history; }
    bool isLoadingErrorPage() const { return m_isLoadingErrorPage; }
    QString errorPageHtml(const QString &message) const;

    // --- Restyling ---
    // Applies the listed font in the row to the page's selection.
    void applyFontInRow(int row);
    void changeFontSize(int pixels);
    // Takes text where the font size takes a number, so the input may be empty or not numeric. The
    // current value is kept as an int.
    void changeLineHeight(const QString &text);
    void changeTextColor(const QColor &color);
    void changeBackgroundColor(const QColor &color);
    void undo();
    void redo();
    void revertAll();
    const PreviewFontRegistry &fontRegistry() const { return m_registry; }
    const WebPreviewSelection &selection() const { return m_selection; }

    // Widgets that tests and the screenshots drive.
    QWebEnginePage *page() const { return m_page; }
    WebPreviewSiteController *siteController() const { return m_site; }
    FontSchemeHandler *fontSchemeHandler() const { return m_schemeHandler; }
    QComboBox *locationField() const { return m_urlComboField; }
    QListView *fontsView() const { return m_fontsTableView; }
    // The history's buttons (tests press them).
    QAbstractButton *undoButton() const;
    // Defined out of line because turning a QPushButton pointer into a QAbstractButton pointer
    // needs the full class, and here both are only declared.
    QAbstractButton *redoButton() const;
    QAbstractButton *createSetButton() const;
    QLabel *elementInfoField() const { return m_elementInfoField; }
    QLineEdit *fontNameField() const { return m_fontNameField; }
    QComboBox *cssPopUpButton() const { return m_cssPopUpButton; }
    QMenu *optionMenu() const { return m_urlFieldOptionMenu; }
    void validateOptionMenu();

protected:
    // Sees the events of another object only after this widget was installed as its filter.
    // Returning true stops the event there.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    QWidget *buildSourcePane();
    QWidget *buildPagePane();
    QWidget *buildStylePane();
    void rebuildSourceMenu();
    void validateSourceItem();

    // The status in the info tells a started load from a stopped, succeeded or failed one, so one
    // handler can serve both ends of a load.
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void loadStarted(const QUrl &url);
    void loadFinished();
    void showError(const QString &message);
    void updateLocationField(const QUrl &url);
    void updateNavigationControl();
    void showProgressbar(bool show);
    void locationEdited(const QString &text);

    void refreshSelection();
    void applySelection(const WebPreviewSelection &selection);
    void resetControls(bool valid);
    void changeColor(int property, const QColor &color);
    // The step is passed as a pointer to a site controller method without arguments, so one body
    // can serve moves in either direction.
    void moveInHistory(void (WebPreviewSiteController::*move)());
    void refreshUndoButtons();
    void refreshCreateSetButton();
    void fillClassNames();
    // Takes the font itself, while applyFontInRow counts in the filtered list: with ten fonts in
    // fonts() and two left by the filter, only rows 0 and 1 name a font.
    void applyFont(const FontPtr &font);
    void beep();

    SourcesController *m_sources;
    // Held by reference and not owned, so the defaults object must outlive the window.
    UserDefaults &m_defaults;
    QString m_scriptText;
    WebPreviewHistory m_history;
    // Members held by value are destroyed before QWidget deletes its children, so a child must not
    // use the registry in its own destructor unless this class's destructor deletes it first.
    PreviewFontRegistry m_registry;
    WebPreviewSelection m_selection;

    SourceItemPtr m_sourceItem;
    FontList m_backupFonts;
    FontList m_fonts;
    quint64 m_pageGeneration = 0;
    bool m_isLoadingErrorPage = false;
    bool m_progressbarIsVisible = true;
    bool m_isLoading = false;
    bool m_refreshingSelection = false;
    int m_currentFontId = 0;
    int m_currentSize = 0;
    int m_currentLineHeight = 0;
    // Empty is a state of its own, so having no colour stays distinct from black. The numbers
    // above have no such state and start at 0.
    std::optional<QColor> m_currentTextColor;
    std::optional<QColor> m_currentBackgroundColor;

    QWebEngineProfile *m_profile = nullptr;
    FontSchemeHandler *m_schemeHandler = nullptr;
    FontRequestGuard *m_requestGuard = nullptr;
    QWebEnginePage *m_page = nullptr;
    WebPreviewSiteController *m_site = nullptr;

    // Each widget pointer is null until assigned, so a signal or event that arrives while the
    // window is being built can meet one that is not set yet.
    ExtendedSplitView *m_splitView = nullptr;
    QPushButton *m_sourceSelectionPopUpButton = nullptr;
    QMenu *m_sourceMenu = nullptr;
    QCheckBox *m_wysiwygCheckbox = nullptr;
    QSlider *m_wysiwygSlider = nullptr;
    QLabel *m_wysiwygSizeField = nullptr;
    QLineEdit *m_filterSearchField = nullptr;
    QListView *m_fontsTableView = nullptr;
    WebPreviewFontModel *m_fontModel = nullptr;
    QWebEngineView *m_webView = nullptr;
    QLabel *m_elementInfoField = nullptr;
    bool m_engineFailureShown = false;
    VLPopUpButton *m_urlFieldOptionPopUp = nullptr;
    QMenu *m_urlFieldOptionMenu = nullptr;
    QComboBox *m_urlComboField = nullptr;
    QToolButton *m_backButton = nullptr;
    QToolButton *m_reloadButton = nullptr;
    QToolButton *m_forwardButton = nullptr;
    WebPreviewProgressIndicator *m_siteLoadProgressbar = nullptr;
    VLColorChooser *m_textColorChooser = nullptr;
    VLColorChooser *m_backgroundColorChooser = nullptr;
    QLineEdit *m_fontNameField = nullptr;
    QSlider *m_fontSizeSlider = nullptr;
    QComboBox *m_fontSizeComboBox = nullptr;
    QSlider *m_lineHeightSlider = nullptr;
    QComboBox *m_lineHeightComboBox = nullptr;
    // One slot for each property number: valid indexes run from 0 to PropertyCount - 1, and the
    // empty braces make every slot null.
    QPushButton *m_resetButtons[WebPreviewSelection::PropertyCount] = {};
    QPushButton *m_undoButton = nullptr;
    QPushButton *m_redoButton = nullptr;
    QPushButton *m_revertAllButton = nullptr;
    QComboBox *m_cssPopUpButton = nullptr;
    QPushButton *m_createSetButton = nullptr;
};
