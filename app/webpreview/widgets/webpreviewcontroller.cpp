/*
 * Builds a window that shows a web page beside a font list and lets fonts, sizes, colours and line
 * heights be tried on the selected element. Edits go from a control through a change method to the
 * site controller, which calls script functions in the page; answers come back later in callbacks
 * that compare a page generation number before touching the window. Loading signals drive the
 * rest: a start clears the per-page state, and a finish injects the engine script and fills the
 * class list. The widgets, page and site controller must exist before the first load begins.
 */
#include "webpreview/widgets/webpreviewcontroller.h"

#include "library/prompt.h"

#include <unistd.h>

#include "additions/coloradditions.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/controls.h"
#include "browser/widgets/fontrowcell.h"
#include "additions/widgets/labelcolorpicker.h"
#include "browser/widgets/panels.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "platform/paths.h"
#include "additions/userdefaults.h"
#include "webpreview/webpreviewsource.h"
#include "webpreview/webpreviewundo.h"
#include "webpreview/widgets/fontschemehandler.h"
#include "webpreview/widgets/progressindicator.h"
#include "webpreview/widgets/sitecontroller.h"
#include "webpreview/widgets/webpreviewfontlist.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>

namespace {

// Set by sharedController and cleared by the destructor, so a later call builds a new window
// instead of returning a dangling pointer.
WebPreviewController *g_instance = nullptr;

// With the divider, the panes need at least 250 + 10 + 500 = 760 pixels of width, since collapsing
// is turned off for the splitter.
constexpr int kMinimumLeftWidth = 250;
constexpr int kMinimumRightWidth = 500;
constexpr int kDividerThickness = 10;

// Indexed by the WebPreviewSelection property number, as are m_resetButtons and canReset. The
// entries must stay in the order of that enumeration; a property added there without a name here
// would leave a null pointer at its index.
const char *const kResetFunctions[WebPreviewSelection::PropertyCount] = {
    "TPX_FUNCTION_resetFont", "TPX_FUNCTION_resetSize", "TPX_FUNCTION_resetColor",
    "TPX_FUNCTION_resetBackgroundColor", "TPX_FUNCTION_resetLineHeight"};

// The page logs what the engine and the page report instead of showing panels.
class WebPreviewPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // Overriding this keeps the modal box of the base class away: the script goes on at once and
    // the text ends up in the log.
    void javaScriptAlert(const QUrl &, const QString &message) override
    {
        qInfo("alert: %s", qPrintable(message));
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int line, const QString &source) override
    {
        // Warnings and plain messages are dropped; just the error level is logged. The text after
        // "function=" is the source argument, which Qt fills with the script's origin.
        if (level == ErrorMessageLevel)
            qInfo("JavaScript-Exception: line=%d function=%s\nError-message: %s", line,
                  qPrintable(source), qPrintable(message));
    }
};

QPushButton *smallButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setAutoDefault(false);
    return button;
}

// Gives an empty string when the resource cannot be opened. The constructor then still builds a
// script text, made of a newline and the engine.
QString qtWebChannelScript()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// --- Creation ---

WebPreviewController *WebPreviewController::sharedController(SourcesController *sources)
{
    // The lock covers both the test and the creation, so two callers cannot each build a window.
    // The sources argument counts just for the call that creates the instance; later calls get the
    // existing window whatever they pass.
    static QMutex lock;
    QMutexLocker locker(&lock);
    if (g_instance)
        return g_instance;
    // A failed read is not remembered: g_instance stays null, the caller gets null, and the next
    // call tries the file again.
    const std::optional<QString> engine = loadEngineText();
    if (!engine) {
        qWarning("The web preview's page engine could not be read.");
        return nullptr;
    }
    g_instance = new WebPreviewController(sources, UserDefaults::standardUserDefaults(), *engine);
    // Gone before the web engine shuts down, which wants every page of a profile closed first.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_instance, &QObject::deleteLater);
    return g_instance;
}

bool WebPreviewController::hasInstance()
{
    return g_instance != nullptr;
}

// A static entry point for callers that do not want to create the window: without an instance it
// does nothing.
void WebPreviewController::validateSelectedSourceItem()
{
    if (g_instance)
        g_instance->validateSourceItem();
}

std::optional<QString> WebPreviewController::loadEngineText()
{
    QFile file(Paths::resourcePath(QStringLiteral("webpreview/WebPreviewEngine.js")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QString text = QString::fromUtf8(bytes);
    // Encoding the text again and comparing it detects a damaged file. A stray byte 0xFF, for
    // example, decodes to U+FFFD, which encodes to three bytes (EF BF BD), so the comparison fails
    // and no half-readable script is run. An empty file counts as a failure too.
    if (text.isEmpty() || text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

// The script text is joined once and injected anew after each successful load. The channel library
// comes first so that its definitions exist when the engine text runs, and the newline keeps a
// closing line comment of the first part from swallowing the start of the second.
WebPreviewController::WebPreviewController(SourcesController *sources, UserDefaults &defaults,
                                           const QString &engineText, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_sources(sources),
      m_defaults(defaults),
      m_scriptText(qtWebChannelScript() + QLatin1Char('\n') + engineText),
      m_history(defaults)
{
    setWindowTitle(localizedString("Web Preview"));
    setObjectName(QStringLiteral("WebPreview"));
    // A profile of its own: nothing of the preview's pages is kept on disk, and the font
    // scheme is served to these pages only.
    m_profile = new QWebEngineProfile(this);
    // The handler gets the registry that applyFont fills, so the ids handed out there and the
    // requests coming from the page meet in one object.
    m_schemeHandler = new FontSchemeHandler(m_registry, m_profile);
    m_profile->installUrlSchemeHandler(PreviewFontRegistry::kScheme, m_schemeHandler);
    m_requestGuard = new FontRequestGuard(m_profile);
    m_profile->setUrlRequestInterceptor(m_requestGuard);
    m_page = new WebPreviewPage(m_profile, this);
    m_site = new WebPreviewSiteController(this);
    m_site->setPage(m_page);
    // The handlers carry changes back from the page: a new selection is read by refreshSelection,
    // and a changed undo history updates the buttons. They are called after buildWindow has made
    // the widgets they touch.
    m_site->setSelectionHandler([this] { refreshSelection(); });
    m_site->setUndoStateHandler([this] { refreshUndoButtons(); });
    auto *channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("previewController"), m_site);
    // The channel must live in the same script world that loadFinished runs the engine text in. In
    // a different world the engine would not find the channel's transport, and the page's own
    // scripts run in the main world.
    m_page->setWebChannel(channel, WebPreviewSiteController::kEngineWorld);

    // Needs m_page and m_site already: the view is given the page, and the style pane reads the
    // undo history for its first button states. The signal handlers and resetControls below need
    // the widgets made here.
    buildWindow();
    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebPreviewController::loadingChanged);
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int progress) {
        // Qt reports 0 to 100 and the indicator takes a fraction, so 45 becomes 0.45.
        m_siteLoadProgressbar->setPercent(progress / 100.0);
        updateNavigationControl();
    });
    connect(m_page, &QWebEnginePage::urlChanged, this, &WebPreviewController::updateLocationField);
    // A web engine that cannot run (as root without its sandbox, say) leaves the window empty:
    // it says why once, and the rest of Typarium goes on.
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                // A normal end of the render process is no failure. After the first real one the
                // flag stays set, so a page that keeps crashing its process does not raise a
                // prompt each time.
                if (status == QWebEnginePage::NormalTerminationStatus || m_engineFailureShown)
                    return;
                m_engineFailureShown = true;
                QString message = tr("The web preview cannot show pages: its web engine stopped "
                                     "(exit code %1).").arg(exitCode);
                if (::geteuid() == 0)
                    message += QLatin1Char(' ')
                               + tr("The web engine does not run for the administrator (root) "
                                    "without its sandbox; start Typarium as your own user.");
                m_elementInfoField->setText(message);
                m_elementInfoField->setObjectName(QStringLiteral("webEngineFailure"));
                Prompt::current().alert(tr("Warning"), message, {tr("OK")});
            });
    // The checkbox and the slider just write to the defaults; this connection brings the window up
    // to date. A change of these keys made elsewhere takes the same path.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String("WYSIWYGfontList") || key == QLatin1String("WYSIWYGsize"))
            updateUserInterfaceForWYSIWYG();
    });
    // Faces may arrive after the list was painted, so the visible rows are drawn again when one
    // does.
    connect(&FaceNameCache::sharedCache(), &FaceNameCache::faceLoaded, this,
            [this] { m_fontsTableView->viewport()->update(); });

    if (m_sources) {
        // A deleted set may be the source: the source is checked again.
        connect(m_sources, &QAbstractItemModel::rowsRemoved, this, &WebPreviewController::validateSourceItem);
        connect(m_sources, &QAbstractItemModel::modelReset, this, &WebPreviewController::validateSourceItem);
    }
    // Starts with the edit controls off, as no page has reported a selection yet. A null source
    // item is allowed below and shows "No Fonts" with an empty list.
    resetControls(false);
    setSelectedSourceItem(m_sources ? WebPreviewSource::firstSelectableItem(*m_sources) : nullptr);
    updateUserInterfaceForWYSIWYG();
    // The first history entry may be read just when there is one; constFirst on an empty list is
    // undefined.
    if (m_history.isEmpty()) {
        showIntroductionPage();
    } else {
        m_urlComboField->setEditText(m_history.entries().constFirst());
        navigateToURL();
    }
}

WebPreviewController::~WebPreviewController()
{
    // The test keeps an instance that is not the shared one from clearing the shared pointer.
    if (g_instance == this)
        g_instance = nullptr;
    // The view and the page must go before their profile.
    delete m_webView;
    // Deleted by hand because the profile and the page are both children of this widget and the
    // profile was created first; leaving them to the parent's cleanup would delete the profile
    // first. A deleted child leaves its parent's list, so nothing is deleted twice.
    delete m_page;
}

// --- Window ---

void WebPreviewController::buildWindow()
{
    resize(1180, 760);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitView = new ExtendedSplitView(Qt::Horizontal, this);
    m_splitView->setDrawOwnDivider(true);
    m_splitView->setDividerThickness(kDividerThickness);
    // Keeps the minimum widths binding: a pane cannot be dragged down to nothing.
    m_splitView->setChildrenCollapsible(false);
    QWidget *left = buildSourcePane();
    left->setMinimumWidth(kMinimumLeftWidth);
    auto *right = new QWidget(m_splitView);
    right->setMinimumWidth(kMinimumRightWidth);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 6, 8, 8);
    rightLayout->setSpacing(6);
    rightLayout->addWidget(buildPagePane(), 1);
    rightLayout->addWidget(buildStylePane());
    m_splitView->addWidget(left);
    m_splitView->addWidget(right);
    // Index 1 is the page side, so extra width from enlarging the window goes there and the font
    // list keeps its width. The starting sizes 280 and 900 add up to the 1180 of the window, and
    // Qt fits them to the room left beside the divider.
    m_splitView->setStretchFactor(1, 1);
    m_splitView->setSizes({280, 900});
    layout->addWidget(m_splitView);

    // Each shortcut belongs to this window and calls its slot with this as context, so the
    // connection ends with the controller.
    auto shortcut = [this](const QKeySequence &keys, auto slot) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
    };
    // Focuses the address and selects it whole, so that typing replaces the old one.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        m_urlComboField->setFocus();
        m_urlComboField->lineEdit()->selectAll();
    });
    shortcut(QKeySequence::Refresh, [this] { m_page->triggerAction(QWebEnginePage::Reload); });
    shortcut(QKeySequence::Back, [this] { m_page->triggerAction(QWebEnginePage::Back); });
    shortcut(QKeySequence::Forward, [this] { m_page->triggerAction(QWebEnginePage::Forward); });
    shortcut(QKeySequence::Find, [this] { m_filterSearchField->setFocus(); });
    shortcut(QKeySequence::Undo, [this] { undo(); });
    shortcut(QKeySequence::Redo, [this] { redo(); });
}

QWidget *WebPreviewController::buildSourcePane()
{
    auto *pane = new QWidget(m_splitView);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(8, 6, 0, 8);
    layout->setSpacing(6);

    m_sourceSelectionPopUpButton = smallButton(QString(), pane);
    m_sourceSelectionPopUpButton->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 6px;"));
    m_sourceMenu = new QMenu(m_sourceSelectionPopUpButton);
    m_sourceSelectionPopUpButton->setMenu(m_sourceMenu);
    // The menu is filled each time it opens, so added, renamed or deleted sets need no update of
    // their own here.
    connect(m_sourceMenu, &QMenu::aboutToShow, this, &WebPreviewController::rebuildSourceMenu);
    layout->addWidget(m_sourceSelectionPopUpButton);

    auto *wysiwyg = new QHBoxLayout;
    m_wysiwygCheckbox = new QCheckBox(localizedString("Font names in their own font"), pane);
    // Inverts the stored value rather than reading the box; updateUserInterfaceForWYSIWYG then
    // sets the tick from the defaults, so the stored value decides what is shown.
    connect(m_wysiwygCheckbox, &QCheckBox::clicked, this, [this] {
        m_defaults.setBool(!m_defaults.boolForKey(QStringLiteral("WYSIWYGfontList")),
                           QStringLiteral("WYSIWYGfontList"));
    });
    wysiwyg->addWidget(m_wysiwygCheckbox);
    layout->addLayout(wysiwyg);
    auto *sizeRow = new QHBoxLayout;
    m_wysiwygSlider = new QSlider(Qt::Horizontal, pane);
    m_wysiwygSlider->setRange(12, 72);
    m_wysiwygSlider->setAccessibleName(localizedString("WYSIWYG size"));
    connect(m_wysiwygSlider, &QSlider::valueChanged, this, [this](int value) {
        // The comparison avoids writing a value that is stored already, which keeps the defaults
        // signal and the slider from answering each other.
        if (value != m_defaults.integerForKey(QStringLiteral("WYSIWYGsize")))
            m_defaults.setInteger(value, QStringLiteral("WYSIWYGsize"));
    });
    m_wysiwygSizeField = new QLabel(pane);
    m_wysiwygSizeField->setMinimumWidth(44);
    m_wysiwygSizeField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeRow->addWidget(m_wysiwygSlider, 1);
    sizeRow->addWidget(m_wysiwygSizeField);
    layout->addLayout(sizeRow);

    m_filterSearchField = new QLineEdit(pane);
    m_filterSearchField->setPlaceholderText(localizedString("Filter"));
    m_filterSearchField->setClearButtonEnabled(true);
    connect(m_filterSearchField, &QLineEdit::textChanged, this, [this] { filterFonts(true); });
    layout->addWidget(m_filterSearchField);

    auto *list = new WebPreviewFontListView(pane);
    m_fontsTableView = list;
    m_fontModel = new WebPreviewFontModel(this);
    list->setModel(m_fontModel);
    // The delegate gets functions instead of values, so it reads the current defaults whenever it
    // asks. The size has a floor of 16: a stored 12 gives 16, a stored 40 gives 40.
    auto *cell = new WebPreviewExtendedCell(
        [this] { return m_defaults.boolForKey(QStringLiteral("WYSIWYGfontList")); },
        [this] { return int(std::max<qint64>(16, m_defaults.integerForKey(QStringLiteral("WYSIWYGsize")))); },
        list);
    list->setItemDelegate(cell);
    // All rows share one height, which spares the view from measuring each font. In return a
    // changed size needs the explicit relayout in updateUserInterfaceForWYSIWYG.
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Must come after setModel, which gives the view a new selection model; a connection to the
    // earlier one would not hear of row changes.
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Rows made current by applySelection or cleared by resetControls just mirror the
                // page. Without the flag, showing the selected element's font would apply it to
                // the page as if the user had picked it.
                if (!m_refreshingSelection && current.isValid())
                    applyFontInRow(current.row());
            });
    layout->addWidget(list, 1);
    return pane;
}

QWidget *WebPreviewController::buildPagePane()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(4);
    auto navigationButton = [pane](QStyle::StandardPixmap icon, const QString &tip) {
        auto *button = new QToolButton(pane);
        button->setIcon(pane->style()->standardIcon(icon));
        button->setToolTip(tip);
        // Read by what it does, as its picture shows it.
        button->setAccessibleName(tip);
        button->setAutoRaise(false);
        // Off until updateNavigationControl runs for the first load; before that there is nothing
        // to go back to or reload.
        button->setEnabled(false);
        return button;
    };
    m_backButton = navigationButton(QStyle::SP_ArrowBack, localizedString("Back"));
    m_reloadButton = navigationButton(QStyle::SP_BrowserReload, localizedString("Reload"));
    m_forwardButton = navigationButton(QStyle::SP_ArrowForward, localizedString("Forward"));
    connect(m_backButton, &QToolButton::clicked, m_page, [this] { m_page->triggerAction(QWebEnginePage::Back); });
    connect(m_forwardButton, &QToolButton::clicked, m_page, [this] { m_page->triggerAction(QWebEnginePage::Forward); });
    connect(m_reloadButton, &QToolButton::clicked, this, [this] {
        // One button serves both actions, chosen at the click by m_isLoading;
        // updateNavigationControl keeps its icon and tip in step with that flag.
        m_page->triggerAction(m_isLoading ? QWebEnginePage::Stop : QWebEnginePage::Reload);
    });
    bar->addWidget(m_backButton);
    bar->addWidget(m_reloadButton);
    bar->addWidget(m_forwardButton);

    m_urlFieldOptionPopUp = new VLPopUpButton(pane);
    m_urlFieldOptionPopUp->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_urlFieldOptionPopUp->setToolTip(localizedString("Options"));
    m_urlFieldOptionPopUp->setAccessibleName(localizedString("Options"));
    m_urlFieldOptionMenu = new QMenu(m_urlFieldOptionPopUp);
    QAction *intro = m_urlFieldOptionMenu->addAction(localizedString("Show Introduction Page"));
    // The numbers 1 and 2 are the tags validateOptionMenu goes by. An action without one of them
    // would be disabled when the menu opens.
    intro->setData(1);
    connect(intro, &QAction::triggered, this, &WebPreviewController::showIntroductionPage);
    QAction *clear = m_urlFieldOptionMenu->addAction(localizedString("Clear History"));
    clear->setData(2);
    connect(clear, &QAction::triggered, this, &WebPreviewController::clearHistory);
    connect(m_urlFieldOptionMenu, &QMenu::aboutToShow, this, &WebPreviewController::validateOptionMenu);
    m_urlFieldOptionPopUp->setMenuProvider([this](VLPopUpButton *) { return m_urlFieldOptionMenu; });
    bar->addWidget(m_urlFieldOptionPopUp);

    m_urlComboField = new QComboBox(pane);
    m_urlComboField->setEditable(true);
    // Pressing Return must not add what was typed: the entries are refilled from m_history after a
    // successful load.
    m_urlComboField->setInsertPolicy(QComboBox::NoInsert);
    // The built-in completer is removed because locationEdited completes from the history itself,
    // and two completions would fight over the same text.
    m_urlComboField->setCompleter(nullptr);
    m_urlComboField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_urlComboField->lineEdit()->setPlaceholderText(localizedString("Address"));
    m_urlComboField->setAccessibleName(localizedString("Address"));
    connect(m_urlComboField->lineEdit(), &QLineEdit::returnPressed, this, &WebPreviewController::navigateToURL);
    // textEdited reports edits by the user and not setText, so the completion written by
    // locationEdited does not call it again.
    connect(m_urlComboField->lineEdit(), &QLineEdit::textEdited, this, &WebPreviewController::locationEdited);
    connect(m_urlComboField, &QComboBox::activated, this, [this](int index) {
        m_urlComboField->setEditText(m_urlComboField->itemText(index));
        navigateToURL();
    });
    bar->addWidget(m_urlComboField, 1);
    m_siteLoadProgressbar = new WebPreviewProgressIndicator(pane);
    bar->addWidget(m_siteLoadProgressbar);
    layout->addLayout(bar);

    m_webView = new QWebEngineView(pane);
    m_webView->setPage(m_page);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    // Lets eventFilter see the view's size changes.
    m_webView->installEventFilter(this);
    m_webView->setMinimumHeight(200);
    layout->addWidget(m_webView, 1);
    return pane;
}

QWidget *WebPreviewController::buildStylePane()
{
    auto *pane = new QWidget(this);
    auto *grid = new QGridLayout(pane);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    auto label = [pane](const QString &text) {
        auto *field = new QLabel(text, pane);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return field;
    };
    // Makes the button for one property and stores it under the property's number, where
    // applySelection and the change methods find it to enable or disable it. The five calls below
    // must cover every property, since applySelection goes through the whole array.
    auto resetButton = [this, pane](int property) {
        auto *button = smallButton(localizedString("Reset"), pane);
        connect(button, &QPushButton::clicked, this, [this, property] {
            m_site->resetProperty(QLatin1String(kResetFunctions[property]));
            if (property == WebPreviewSelection::Font) {
                // Forgets the font id, so that picking the same font again after a reset is not
                // dropped by applyFont as unchanged. The used fonts may differ after a reset,
                // hence the new check of the set button.
                m_currentFontId = 0;
                refreshCreateSetButton();
            }
            refreshSelection();
        });
        m_resetButtons[property] = button;
        return button;
    };

    m_elementInfoField = new QLabel(pane);
    m_elementInfoField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(label(localizedString("Selection:")), 0, 0);
    grid->addWidget(m_elementInfoField, 0, 1, 1, 3);
    m_cssPopUpButton = new QComboBox(pane);
    m_cssPopUpButton->setMinimumWidth(140);
    m_cssPopUpButton->setPlaceholderText(localizedString("Class"));
    m_cssPopUpButton->setAccessibleName(localizedString("Class"));
    // activated comes from a choice by the user and not from setCurrentIndex, so showing the class
    // of a selection in applySelection does not select nodes in the page again.
    connect(m_cssPopUpButton, &QComboBox::activated, this, [this](int index) {
        m_site->selectNodesForCssSelector(m_cssPopUpButton->itemText(index));
    });
    grid->addWidget(label(localizedString("Class:")), 0, 4);
    grid->addWidget(m_cssPopUpButton, 0, 5, 1, 2);

    m_fontNameField = new QLineEdit(pane);
    m_fontNameField->setReadOnly(true);
    grid->addWidget(label(localizedString("Font:")), 1, 0);
    grid->addWidget(m_fontNameField, 1, 1, 1, 2);
    grid->addWidget(resetButton(WebPreviewSelection::Font), 1, 3);

    m_textColorChooser = new VLColorChooser(pane);
    connect(m_textColorChooser, &VLColorChooser::colorChanged, this,
            [this](VLColorChooser *chooser) { changeTextColor(chooser->color()); });
    m_backgroundColorChooser = new VLColorChooser(pane);
    // Marks this chooser as the one for backgrounds; the two are otherwise wired alike and differ
    // in the method they call.
    m_backgroundColorChooser->setIsBackground(true);
    connect(m_backgroundColorChooser, &VLColorChooser::colorChanged, this,
            [this](VLColorChooser *chooser) { changeBackgroundColor(chooser->color()); });
    auto *colors = new QHBoxLayout;
    colors->addWidget(m_textColorChooser);
    colors->addWidget(resetButton(WebPreviewSelection::TextColor));
    colors->addSpacing(12);
    colors->addWidget(new QLabel(localizedString("Background:"), pane));
    colors->addWidget(m_backgroundColorChooser);
    colors->addWidget(resetButton(WebPreviewSelection::BackgroundColor));
    colors->addStretch();
    grid->addWidget(label(localizedString("Color:")), 1, 4);
    grid->addLayout(colors, 1, 5, 1, 2);

    m_fontSizeSlider = new QSlider(Qt::Horizontal, pane);
    // The slider covers less than the field accepts. If 200 is typed, the page gets 200 and the
    // field shows "200 px", while the slider rests at its end, 144.
    m_fontSizeSlider->setRange(0, 144);
    m_fontSizeSlider->setAccessibleName(localizedString("Size"));
    // sliderMoved comes from dragging and not from setValue, so the positions set by
    // changeFontSize and applySelection do not come back as edits. The line height slider relies
    // on the same.
    connect(m_fontSizeSlider, &QSlider::sliderMoved, this, [this](int value) { changeFontSize(value); });
    m_fontSizeComboBox = new QComboBox(pane);
    m_fontSizeComboBox->setEditable(true);
    m_fontSizeComboBox->setAccessibleName(localizedString("Size"));
    m_fontSizeComboBox->setInsertPolicy(QComboBox::NoInsert);
    for (int size : {9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 32, 36, 48, 64, 72, 96})
        m_fontSizeComboBox->addItem(QStringLiteral("%1 px").arg(size));
    // Entries look like "16 px", so the number is taken from the start of the text. Typing and
    // choosing from the list share this path.
    auto sizeEntered = [this] { changeFontSize(WebPreviewSelection::leadingNumber(m_fontSizeComboBox->currentText())); };
    connect(m_fontSizeComboBox->lineEdit(), &QLineEdit::returnPressed, this, sizeEntered);
    connect(m_fontSizeComboBox, &QComboBox::activated, this, sizeEntered);
    grid->addWidget(label(localizedString("Size:")), 2, 0);
    grid->addWidget(m_fontSizeSlider, 2, 1);
    grid->addWidget(m_fontSizeComboBox, 2, 2);
    grid->addWidget(resetButton(WebPreviewSelection::Size), 2, 3);

    m_lineHeightSlider = new QSlider(Qt::Horizontal, pane);
    m_lineHeightSlider->setRange(0, 300);
    m_lineHeightSlider->setAccessibleName(localizedString("Line height"));
    // Passed as text because changeLineHeight also accepts the word "normal"; a slider at 120
    // sends "120", which is read as a percentage.
    connect(m_lineHeightSlider, &QSlider::sliderMoved, this,
            [this](int value) { changeLineHeight(QString::number(value)); });
    m_lineHeightComboBox = new QComboBox(pane);
    m_lineHeightComboBox->setEditable(true);
    m_lineHeightComboBox->setAccessibleName(localizedString("Line height"));
    m_lineHeightComboBox->setInsertPolicy(QComboBox::NoInsert);
    m_lineHeightComboBox->addItem(QStringLiteral("normal"));
    for (int percent : {80, 90, 100, 110, 120, 130, 140, 150, 175, 200})
        m_lineHeightComboBox->addItem(QStringLiteral("%1 %").arg(percent));
    auto heightEntered = [this] { changeLineHeight(m_lineHeightComboBox->currentText()); };
    connect(m_lineHeightComboBox->lineEdit(), &QLineEdit::returnPressed, this, heightEntered);
    connect(m_lineHeightComboBox, &QComboBox::activated, this, heightEntered);
    grid->addWidget(label(localizedString("Line height:")), 2, 4);
    grid->addWidget(m_lineHeightSlider, 2, 5);
    auto *heightRow = new QHBoxLayout;
    heightRow->addWidget(m_lineHeightComboBox);
    heightRow->addWidget(resetButton(WebPreviewSelection::LineHeight));
    grid->addLayout(heightRow, 2, 6);

    auto *buttons = new QHBoxLayout;
    m_undoButton = smallButton(localizedString("Undo"), pane);
    m_redoButton = smallButton(localizedString("Redo"), pane);
    m_revertAllButton = smallButton(localizedString("Revert All"), pane);
    connect(m_undoButton, &QPushButton::clicked, this, &WebPreviewController::undo);
    connect(m_redoButton, &QPushButton::clicked, this, &WebPreviewController::redo);
    connect(m_revertAllButton, &QPushButton::clicked, this, &WebPreviewController::revertAll);
    m_createSetButton = smallButton(localizedString("Create Set"), pane);
    m_createSetButton->setToolTip(localizedString("Make a set of the fonts the page uses"));
    connect(m_createSetButton, &QPushButton::clicked, this, &WebPreviewController::createSet);
    buttons->addWidget(m_undoButton);
    buttons->addWidget(m_redoButton);
    buttons->addWidget(m_revertAllButton);
    buttons->addStretch();
    buttons->addWidget(m_createSetButton);
    grid->addLayout(buttons, 3, 0, 1, 7);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(5, 1);
    // The controls for undo, set creation and classes start disabled for an empty page; they are
    // enabled later by the undo handler, the used-font answer and fillClassNames.
    refreshUndoButtons();
    m_createSetButton->setEnabled(false);
    m_cssPopUpButton->setEnabled(false);
    return pane;
}

QAbstractButton *WebPreviewController::undoButton() const
{
    return m_undoButton;
}

QAbstractButton *WebPreviewController::redoButton() const
{
    return m_redoButton;
}

QAbstractButton *WebPreviewController::createSetButton() const
{
    return m_createSetButton;
}

bool WebPreviewController::eventFilter(QObject *watched, QEvent *event)
{
    // A resize can reflow the page, so the engine is asked to place its hover and selection frames
    // anew. The event is passed on below and the view still handles it.
    if (watched == m_webView && event->type() == QEvent::Resize)
        m_site->call(QStringLiteral("TPX_FUNCTION_refreshHoverAndSelectBordure"), {true, true});
    return QWidget::eventFilter(watched, event);
}

void WebPreviewController::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window; it lives as long as the process.
    event->accept();
    hide();
}

void WebPreviewController::beep()
{
    QApplication::beep();
}

void WebPreviewController::showWindow()
{
    // Showing the window goes back to the first selectable source each time, which replaces a
    // choice made earlier and reads its fonts afresh. Without a sources controller the current
    // list is left alone.
    if (m_sources)
        setSelectedSourceItem(WebPreviewSource::firstSelectableItem(*m_sources));
    show();
    raise();
    activateWindow();
}

// Navigation and showing do not depend on each other: for an address already on display
// navigateToURL returns early, and the window still comes to the front.
void WebPreviewController::showWindowWithURL(const QString &text)
{
    m_urlComboField->setEditText(text);
    navigateToURL();
    showWindow();
}

void WebPreviewController::updateUserInterfaceForWYSIWYG()
{
    const bool wysiwyg = m_defaults.boolForKey(QStringLiteral("WYSIWYGfontList"));
    const int size = int(m_defaults.integerForKey(QStringLiteral("WYSIWYGsize")));
    m_wysiwygSizeField->setText(QStringLiteral("%1 pt").arg(size));
    QPalette palette = m_wysiwygSizeField->palette();
    // The active colour is taken from the Text role, which this method leaves alone. Reading
    // WindowText instead would give back the gray written here while the option was off.
    palette.setColor(QPalette::WindowText, wysiwyg ? palette.color(QPalette::Text) : QColor(Qt::gray));
    m_wysiwygSizeField->setPalette(palette);
    m_wysiwygCheckbox->setChecked(wysiwyg);
    {
        // The slider limits values to 12 to 72. With a stored 8 it would move to 12 and, without
        // the blocker, write that 12 back to the defaults merely because the window was refreshed.
        const QSignalBlocker blocker(m_wysiwygSlider);
        m_wysiwygSlider->setValue(size);
    }
    m_wysiwygSlider->setEnabled(wysiwyg);
    // Row heights depend on the option and on the size, so the rows are laid out again; a repaint
    // alone would keep the old heights.
    m_fontsTableView->doItemsLayout();
    m_fontsTableView->viewport()->update();
}

// --- Font source ---

void WebPreviewController::rebuildSourceMenu()
{
    // Emptied before the test for sources, so the menu does not keep old entries when there are
    // none to list.
    m_sourceMenu->clear();
    if (!m_sources)
        return;
    // A std::function because it calls itself for folders. It captures by reference, which holds
    // since it is used just during this call; the action's handler outlives the call and therefore
    // copies this and the weak pointer.
    std::function<void(QMenu *, const SourceItemPtr &)> addItem = [&](QMenu *menu, const SourceItemPtr &item) {
        // A null item in the list is no error: it stands for the heading above the sets.
        if (!item) {
            menu->addSection(localizedString("SETS"));
            return;
        }
        if (item->type() == SourceItemTypeFolder) {
            QMenu *sub = menu->addMenu(item->title());
            for (const SourceItemPtr &child : item->subSets())
                addItem(sub, child);
            return;
        }
        QAction *action = menu->addAction(item->title());
        // A weak pointer, so an old menu does not keep a deleted set alive. If the item is gone
        // when the action fires, nothing happens; if it still exists, it is validated before it
        // becomes the source.
        std::weak_ptr<SourceItem> weak = item;
        connect(action, &QAction::triggered, this, [this, weak] {
            if (SourceItemPtr chosen = weak.lock())
                setSelectedSourceItem(WebPreviewSource::validate(*m_sources, chosen));
        });
    };
    for (const SourceItemPtr &item : WebPreviewSource::menuItems(*m_sources))
        addItem(m_sourceMenu, item);
}

void WebPreviewController::validateSourceItem()
{
    // While the item is still valid just its title is written again, which picks up a new name;
    // the fonts are not read again and the selected row stays. Otherwise the first selectable item
    // takes over, or none when there are no sources.
    if (m_sources && m_sourceItem && WebPreviewSource::validate(*m_sources, m_sourceItem)) {
        m_sourceSelectionPopUpButton->setText(m_sourceItem->title());
        m_sourceSelectionPopUpButton->setToolTip(m_sourceItem->title());
        return;
    }
    setSelectedSourceItem(m_sources ? WebPreviewSource::firstSelectableItem(*m_sources) : nullptr);
}

// Accepts null. The tooltip is then empty and the button shows the "No Fonts" text, as it also
// does for an item without a title.
void WebPreviewController::setSelectedSourceItem(const SourceItemPtr &item)
{
    m_sourceItem = item;
    const QString title = item ? item->title() : QString();
    m_sourceSelectionPopUpButton->setText(title.isEmpty() ? localizedString("No Fonts") : title);
    m_sourceSelectionPopUpButton->setToolTip(title);
    setSourceFonts(WebPreviewSource::fontsOfItem(item));
}

void WebPreviewController::setSourceFonts(const FontList &fonts)
{
    // m_backupFonts keeps the whole source and m_fonts the rows that pass the filter. Row numbers
    // index m_fonts directly in applyFontInRow and applySelection, so the model must be given the
    // same list in the same order.
    m_backupFonts = fonts;
    m_fonts.clear();
    filterFonts(false);
    // Done here regardless of what filterFonts found. With an empty result filterFonts returns
    // early, as m_fonts was just cleared, and the model would otherwise go on showing the previous
    // source.
    m_fontModel->setFonts(m_fonts);
}

void WebPreviewController::filterFonts(bool fromUser)
{
    const FontList rows = WebPreviewSource::filtered(m_backupFonts, m_filterSearchField->text());
    // A keystroke that leaves the same rows changes nothing, so the selected row is kept.
    if (rows == m_fonts)
        return;
    m_fonts = rows;
    // With false the caller passes the list to the model itself. With true the old selection is
    // dropped first, because its row may mean a different font in the new list.
    if (fromUser) {
        m_fontsTableView->clearSelection();
        m_fontModel->setFonts(m_fonts);
    }
}

void WebPreviewController::createSet()
{
    // The page answers later. The number is remembered now and compared in the callback: if it was
    // 3 here and a new load has made it 4, the ids belong to the earlier page and are ignored.
    const quint64 generation = m_pageGeneration;
    m_site->call(QStringLiteral("TPX_FUNCTION_usedFontIds"), {}, [this, generation](const QVariant &result) {
        if (generation != m_pageGeneration)
            return;
        const QVariantList values = result.toMap().value(QStringLiteral("values")).toList();
        m_createSetButton->setEnabled(result.toMap().value(QStringLiteral("changed")).toBool());
        FontContainerList containers;
        QStringList serverFonts;
        for (const QVariant &value : values) {
            // Ids arrive as text, so "7" becomes 7 and is looked up in the registry. An id without
            // a font there is skipped.
            const FontPtr font = m_registry.fontForId(value.toString().toInt());
            if (!font)
                continue;
            if (font->isOnServer()) {
                serverFonts.append(font->psName());
            } else if (const FontContainerPtr container = font->container();
                       container && !containers.contains(container)) {
                containers.append(container);
            }
        }
        // No empty set is made: if the page uses just server fonts, the message below is all that
        // happens.
        if (!containers.isEmpty() && m_sources) {
            SourceListOperations operations(*m_sources);
            const QString title = WebPreviewAddress::setTitleForAddress(currentURLString());
            operations.addSet(title, operations.parentForNewItem(m_sources->selectedSet()), true,
                              containers);
            m_sources->refreshLibraryOutline();
        }
        // Independent of the set made above. With three local fonts and two on the server, the set
        // gets the containers of the three and the message names the two.
        if (!serverFonts.isEmpty()) {
            std::sort(serverFonts.begin(), serverFonts.end(),
                      [](const QString &a, const QString &b) { return compareNumerically(a, b) < 0; });
            QMessageBox::warning(
                this, localizedString("Error"),
                localizedString("The following fonts could not be added to the Web Preview set "
                                "because they are located on the Typarium Server:\n\n%1")
                    .arg(serverFonts.join(QLatin1String(", "))));
        }
    });
}

// --- Navigation ---

QString WebPreviewController::currentURLString() const
{
    return m_page->url().toString();
}

void WebPreviewController::navigateToURL()
{
    const QString text = m_urlComboField->currentText();
    // The address on display is not loaded again; the reload button is there for that. An empty
    // text goes on, so that addressToLoad decides about it.
    if (!text.isEmpty() && text == currentURLString())
        return;
    const QString address = WebPreviewAddress::addressToLoad(text);
    // An empty result means the text gives nothing to load; the page and the typed text stay as
    // they are.
    if (address.isEmpty()) {
        beep();
        return;
    }
    // The address field is disabled during a load, but showWindowWithURL can still come here, so
    // the running load is ended before the new one.
    if (m_isLoading)
        m_page->triggerAction(QWebEnginePage::Stop);
    // Shows the address that is really loaded. This matters beyond display, as loadFinished
    // records the field's text in the history.
    if (address != text)
        m_urlComboField->setEditText(address);
    m_page->load(QUrl(address));
}

void WebPreviewController::showIntroductionPage()
{
    m_urlComboField->setEditText(WebPreviewAddress::introductionAddress());
    navigateToURL();
}

void WebPreviewController::clearHistory()
{
    QMessageBox alert(QMessageBox::Information, localizedString("Warning"),
                      localizedString("Are you sure you want to clear the history?\n"
                                      "You can't undo this action."),
                      QMessageBox::NoButton, this);
    QPushButton *clear = alert.addButton(localizedString("Clear"), QMessageBox::AcceptRole);
    alert.addButton(localizedString("Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(clear);
    alert.exec();
    // Closing the box in another way than by the Clear button counts as a refusal.
    if (alert.clickedButton() != clear)
        return;
    m_history.clear();
    m_urlComboField->clear();
}

void WebPreviewController::validateOptionMenu()
{
    // Runs just before the menu opens. The introduction entry is off while that page is shown, and
    // clearing is off for an empty history.
    for (QAction *action : m_urlFieldOptionMenu->actions()) {
        const int tag = action->data().toInt();
        if (tag == 1)
            action->setEnabled(currentURLString() != WebPreviewAddress::introductionAddress());
        else if (tag == 2)
            action->setEnabled(!m_history.isEmpty());
        else
            action->setEnabled(false);
    }
}

void WebPreviewController::locationEdited(const QString &text)
{
    QLineEdit *field = m_urlComboField->lineEdit();
    // Completes just when the caret stands at the end; for an edit in the middle, an appended rest
    // would get in the way.
    if (field->cursorPosition() != text.size())
        return;
    const QString completed = m_history.completion(text);
    if (completed.size() <= text.size())
        return;
    field->setText(completed);
    // Selects the added part so that the next key replaces it. With 3 characters typed and a
    // completion of 10, the selection starts at 3 and is 7 long.
    field->setSelection(int(text.size()), int(completed.size() - text.size()));
}

void WebPreviewController::updateLocationField(const QUrl &url)
{
    // While the error page loads the field keeps the address that failed, so it can be corrected
    // and tried again.
    if (m_isLoadingErrorPage || url.isEmpty())
        return;
    const QString text = url.toString();
    // Setting the same text again would move the caret and drop a selection in the field.
    if (m_urlComboField->currentText() != text)
        m_urlComboField->setEditText(text);
}

// Reads m_isLoading for the icon and tip, so callers change the flag first.
void WebPreviewController::updateNavigationControl()
{
    m_backButton->setEnabled(m_page->history()->canGoBack());
    m_forwardButton->setEnabled(m_page->history()->canGoForward());
    m_reloadButton->setEnabled(true);
    m_reloadButton->setIcon(style()->standardIcon(m_isLoading ? QStyle::SP_BrowserStop
                                                              : QStyle::SP_BrowserReload));
    m_reloadButton->setToolTip(m_isLoading ? localizedString("Stop") : localizedString("Reload"));
}

void WebPreviewController::showProgressbar(bool show)
{
    if (show == m_progressbarIsVisible)
        return;
    // The location field takes the indicator's room while it is hidden.
    m_siteLoadProgressbar->setVisible(show);
    m_progressbarIsVisible = show;
}

void WebPreviewController::loadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        loadStarted(info.url());
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        loadFinished();
        break;
    // Restores what loadStarted disabled but leaves the engine script out and records nothing in
    // the history.
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // A cancelled load is no error.
        m_isLoading = false;
        updateNavigationControl();
        m_siteLoadProgressbar->setPercent(1.1);
        showProgressbar(false);
        m_urlFieldOptionPopUp->setEnabled(true);
        m_urlComboField->setEnabled(true);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_isLoading = false;
        if (m_isLoadingErrorPage) {
            // The error page itself failed: show what there is and stop there.
            m_isLoadingErrorPage = false;
            loadFinished();
            break;
        }
        // The controls are not enabled here: the error page is a load of its own, and its start
        // and finish signals run through loadStarted and loadFinished, which does that.
        showError(info.errorString());
        break;
    }
}

void WebPreviewController::loadStarted(const QUrl &url)
{
    // Raised before anything else, so that answers still on their way from the previous page are
    // recognised as old.
    ++m_pageGeneration;
    m_isLoading = true;
    // A new page: a new undo history, new font ids under a new key, no selection.
    m_site->resetSavedUndoStates();
    refreshUndoButtons();
    updateLocationField(url);
    m_urlFieldOptionPopUp->setEnabled(false);
    m_urlComboField->setEnabled(false);
    // Done at the start of the load, so ids given to fonts on the previous page do not carry over.
    // loadFinished later tells the registry the address the page ended up at, which can differ
    // after a redirect.
    m_registry.startPage(url);
    m_cssPopUpButton->clear();
    m_cssPopUpButton->setEnabled(false);
    m_createSetButton->setEnabled(false);
    // An empty report gives a selection without an element; applying it empties the fields and
    // turns the edit controls off until the new page reports one.
    m_selection = WebPreviewSelection::fromReport({}, {});
    applySelection(m_selection);
    updateNavigationControl();
    m_siteLoadProgressbar->setPercent(0.0);
    showProgressbar(true);
}

void WebPreviewController::loadFinished()
{
    m_isLoading = false;
    updateNavigationControl();
    m_siteLoadProgressbar->setPercent(1.1);
    showProgressbar(false);
    m_urlFieldOptionPopUp->setEnabled(true);
    m_urlComboField->setEnabled(true);
    // The error page is neither recorded in the history nor given the engine script, so it cannot
    // be restyled.
    if (!m_isLoadingErrorPage) {
        const QString text = m_urlComboField->currentText();
        if (text != QLatin1String("about:blank")) {
            m_history.record(text);
            const QSignalBlocker blocker(m_urlComboField);
            // Clearing and refilling the list also changes the text in the edit field, so the
            // address saved above is put back afterwards. The blocker keeps the box from
            // signalling these steps.
            m_urlComboField->clear();
            m_urlComboField->addItems(m_history.entries());
            m_urlComboField->setEditText(text);
        }
        m_registry.setPageUrl(m_page->url());
        // A new document starts without the script's functions, so they are injected for each
        // page, in the world that has the channel. This must come before fillClassNames, which
        // calls one of them.
        m_page->runJavaScript(m_scriptText, WebPreviewSiteController::kEngineWorld);
        fillClassNames();
    }
    // Cleared last, as the test above still needs it; the next load is then treated as an ordinary
    // page again.
    m_isLoadingErrorPage = false;
}

void WebPreviewController::showError(const QString &message)
{
    m_page->triggerAction(QWebEnginePage::Stop);
    // Must be set before setHtml: the signals of that load look at the flag to keep the failed
    // address in the field and to stop after a second failure.
    m_isLoadingErrorPage = true;
    m_page->setHtml(errorPageHtml(message.isEmpty() ? localizedString("Unknown Error") : message));
}

QString WebPreviewController::errorPageHtml(const QString &message) const
{
    QFile file(Paths::resourcePath(QStringLiteral("webpreview/WebPreviewErrorTemplate.html")));
    // If the template cannot be read, a minimal page with the same placeholder is used, so the
    // message is shown either way.
    QString page = file.open(QIODevice::ReadOnly)
                       ? QString::fromUtf8(file.readAll())
                       : QStringLiteral("<html><body><p>ERROR_PLACEHOLDER</p></body></html>");
    // The message may hold parts of the address; it goes in as text, never as markup.
    return page.replace(QLatin1String("ERROR_PLACEHOLDER"), message.toHtmlEscaped());
}

// --- Restyling ---

void WebPreviewController::refreshSelection()
{
    // The report comes back asynchronously, and one from an earlier page is dropped. The reset
    // buttons also call this, so the fields then show the values that hold without the edit.
    const quint64 generation = m_pageGeneration;
    m_site->call(QStringLiteral("TPX_FUNCTION_selectionReport"), {}, [this, generation](const QVariant &result) {
        if (generation != m_pageGeneration)
            return;
        // The page knows fonts by their ids; the function passed along turns an id back into the
        // font of the registry, which applySelection looks up in the list.
        m_selection = WebPreviewSelection::fromReport(
            QJsonObject::fromVariantMap(result.toMap()),
            [this](int id) { return m_registry.fontForId(id); });
        applySelection(m_selection);
    });
}

void WebPreviewController::resetControls(bool valid)
{
    // Zero or an empty optional means that no value is known. The change methods compare with
    // these fields, so clearing them lets the next edit through even if it repeats the previous
    // element's value.
    m_currentSize = 0;
    m_currentFontId = 0;
    m_currentLineHeight = 0;
    m_currentTextColor.reset();
    m_currentBackgroundColor.reset();
    // Raised around the list changes so that the row handler does not take them for a choice by
    // the user.
    m_refreshingSelection = true;
    m_fontsTableView->clearSelection();
    m_fontsTableView->setCurrentIndex({});
    m_refreshingSelection = false;
    m_fontsTableView->setEnabled(valid);
    if (auto *cell = qobject_cast<WebPreviewExtendedCell *>(m_fontsTableView->itemDelegate()))
        cell->setImageFraction(valid ? 1.0 : 0.5);
    m_fontsTableView->viewport()->update();
    m_fontNameField->clear();
    m_fontSizeComboBox->setEditText(QString());
    m_lineHeightComboBox->setEditText(QString());
    m_fontSizeSlider->setValue(0);
    m_lineHeightSlider->setValue(0);
    m_cssPopUpButton->setToolTip(QString());
    m_cssPopUpButton->setCurrentIndex(-1);
    m_textColorChooser->setColor(Qt::black);
    m_backgroundColorChooser->setColor(Qt::white);
    // The class list is not among these: it depends on whether the page has class names, not on a
    // selected element, and fillClassNames enables it.
    for (QWidget *control : {static_cast<QWidget *>(m_fontSizeSlider), static_cast<QWidget *>(m_fontSizeComboBox),
                             static_cast<QWidget *>(m_lineHeightSlider), static_cast<QWidget *>(m_lineHeightComboBox),
                             static_cast<QWidget *>(m_textColorChooser), static_cast<QWidget *>(m_backgroundColorChooser)})
        control->setEnabled(valid);
}

void WebPreviewController::applySelection(const WebPreviewSelection &selection)
{
    // Clears everything first, so a property missing from this selection shows up empty instead of
    // keeping the previous element's value.
    resetControls(selection.isValid);
    m_elementInfoField->setText(selection.summary);
    for (int i = 0; i < WebPreviewSelection::PropertyCount; ++i)
        m_resetButtons[i]->setEnabled(selection.isValid && selection.canReset[i]);
    if (!selection.isValid)
        return;
    m_cssPopUpButton->setToolTip(selection.className);
    // findText gives -1 for a class that is not listed, which leaves the box without a choice.
    m_cssPopUpButton->setCurrentIndex(m_cssPopUpButton->findText(selection.className));
    m_fontNameField->setText(selection.fontText);
    m_currentFontId = selection.fontId;
    if (selection.font) {
        const int row = int(m_fonts.indexOf(selection.font));
        // The font may be absent from the rows because of the filter or the chosen source. Then
        // its name is shown in the field, but no row is marked.
        if (row >= 0) {
            m_refreshingSelection = true;
            m_fontsTableView->setCurrentIndex(m_fontModel->index(row));
            m_fontsTableView->scrollTo(m_fontModel->index(row));
            m_refreshingSelection = false;
        }
    }
    if (selection.size > 0) {
        m_currentSize = selection.size;
        m_fontSizeComboBox->setEditText(selection.sizeText());
        m_fontSizeSlider->setValue(selection.size);
    }
    // Zero means no value, -1 means "normal" and a positive number is a percentage. The slider has
    // no place for "normal", so std::max turns -1 into 0 there.
    if (selection.lineHeight != 0) {
        m_currentLineHeight = selection.lineHeight;
        m_lineHeightComboBox->setEditText(selection.lineHeightText());
        m_lineHeightSlider->setValue(std::max(0, selection.lineHeight));
    }
    if (selection.textColor) {
        m_currentTextColor = selection.textColor;
        m_textColorChooser->setColor(*selection.textColor);
    }
    if (selection.backgroundColor) {
        m_currentBackgroundColor = selection.backgroundColor;
        m_backgroundColorChooser->setColor(*selection.backgroundColor);
    }
}

void WebPreviewController::applyFontInRow(int row)
{
    // Without a selected element there is nothing to style, and a row outside the filtered list is
    // ignored.
    if (row < 0 || row >= m_fonts.size() || !m_selection.isValid)
        return;
    applyFont(m_fonts.at(row));
}

void WebPreviewController::applyFont(const FontPtr &font)
{
    // Fonts of a server that are not downloaded wait on the server client.
    if (font->isNotDownloadedFromServer())
        return;
    bool isNew = false;
    const int id = m_registry.idForFont(font, &isNew);
    // A font new to this page needs its rule there before setFont names its family; otherwise the
    // family would be unknown when the element is styled. Later uses of the font skip this step.
    if (isNew)
        m_site->call(QStringLiteral("TPX_FUNCTION_addFontRule"), {m_registry.ruleText(id)});
    // The id is already on the selection, so the call would just add an edit without effect.
    if (id == m_currentFontId)
        return;
    m_currentFontId = id;
    m_fontNameField->setText(font->fullName());
    m_site->setFont(PreviewFontRegistry::familyName(id), id);
    refreshCreateSetButton();
    // Enabled at once, without waiting for a new report from the page; the other change methods do
    // the same for their property.
    m_resetButtons[WebPreviewSelection::Font]->setEnabled(true);
}

void WebPreviewController::changeFontSize(int pixels)
{
    // The slider can be dragged to 0, and text without a usable number can be typed. Both end
    // here, and the page keeps its size.
    if (pixels < 1) {
        beep();
        return;
    }
    if (pixels == m_currentSize)
        return;
    m_currentSize = pixels;
    m_site->setSize(pixels);
    m_fontSizeComboBox->setEditText(QStringLiteral("%1 px").arg(pixels));
    m_fontSizeSlider->setValue(pixels);
    m_resetButtons[WebPreviewSelection::Size]->setEnabled(true);
}

void WebPreviewController::changeLineHeight(const QString &text)
{
    // Spaces and case do not matter, so " Normal " counts. The word is kept as -1, which no
    // percentage can equal, because numbers below 1 are refused further down.
    if (text.trimmed().compare(QLatin1String("normal"), Qt::CaseInsensitive) == 0) {
        if (m_currentLineHeight == -1)
            return;
        m_site->setLineHeight(QStringLiteral("normal"));
        m_lineHeightSlider->setValue(0);
        m_currentLineHeight = -1;
        m_resetButtons[WebPreviewSelection::LineHeight]->setEnabled(true);
        return;
    }
    const int percent = WebPreviewSelection::leadingNumber(text.trimmed());
    if (percent < 1) {
        beep();
        return;
    }
    if (percent == m_currentLineHeight)
        return;
    m_currentLineHeight = percent;
    // The page gets "120%" and the field shows "120 %"; the value kept for comparison is the plain
    // number 120.
    m_site->setLineHeight(QStringLiteral("%1%").arg(percent));
    m_lineHeightComboBox->setEditText(QStringLiteral("%1 %").arg(percent));
    m_lineHeightSlider->setValue(percent);
    m_resetButtons[WebPreviewSelection::LineHeight]->setEnabled(true);
}

void WebPreviewController::changeTextColor(const QColor &color)
{
    changeColor(WebPreviewSelection::TextColor, color);
}

void WebPreviewController::changeBackgroundColor(const QColor &color)
{
    changeColor(WebPreviewSelection::BackgroundColor, color);
}

void WebPreviewController::changeColor(int property, const QColor &color)
{
    const bool text = property == WebPreviewSelection::TextColor;
    // A reference to the member for the chosen property, so the assignment near the end updates
    // the field that the next comparison reads.
    std::optional<QColor> &current = text ? m_currentTextColor : m_currentBackgroundColor;
    // Without one current colour the comparison is made against black, as the components
    // of no colour read as 0.
    if (isEqualToHtmlColor(color, current.value_or(QColor(0, 0, 0))))
        return;
    if (text)
        m_site->setTextColor(htmlColorString(color));
    else
        m_site->setBackgroundColor(htmlColorString(color));
    current = color;
    m_resetButtons[property]->setEnabled(true);
}

void WebPreviewController::undo()
{
    moveInHistory(&WebPreviewSiteController::undo);
}

void WebPreviewController::redo()
{
    moveInHistory(&WebPreviewSiteController::redo);
}

void WebPreviewController::revertAll()
{
    moveInHistory(&WebPreviewSiteController::revertAll);
}

// Takes the step as a member pointer, so undo, redo and revert share what follows. Each of them
// can change which fonts the page uses, hence the new check of the set button; the history buttons
// follow through the undo state handler.
void WebPreviewController::moveInHistory(void (WebPreviewSiteController::*move)())
{
    (m_site->*move)();
    refreshCreateSetButton();
}

void WebPreviewController::refreshUndoButtons()
{
    const WebPreviewUndoHistory &history = m_site->history();
    m_undoButton->setEnabled(history.canUndo());
    // Revert All needs at least one step to take back, so it shares the condition of Undo.
    m_revertAllButton->setEnabled(history.canUndo());
    m_redoButton->setEnabled(history.canRedo());
}

// Asks the page whether its fonts were changed, as the controller keeps no count of its own. The
// button keeps its earlier state until the answer arrives.
void WebPreviewController::refreshCreateSetButton()
{
    const quint64 generation = m_pageGeneration;
    m_site->call(QStringLiteral("TPX_FUNCTION_usedFontIds"), {}, [this, generation](const QVariant &result) {
        if (generation == m_pageGeneration)
            m_createSetButton->setEnabled(result.toMap().value(QStringLiteral("changed")).toBool());
    });
}

void WebPreviewController::fillClassNames()
{
    const quint64 generation = m_pageGeneration;
    m_site->call(QStringLiteral("TPX_FUNCTION_classNames"), {}, [this, generation](const QVariant &result) {
        if (generation != m_pageGeneration)
            return;
        QStringList names;
        for (const QVariant &name : result.toList()) {
            const QString text = name.toString();
            // Empty names and names starting with "DOM" are left out. The comparison respects
            // case, so "DOMbox" would go and "domain" would stay.
            if (!text.isEmpty() && !text.startsWith(QLatin1String("DOM")))
                names.append(text);
        }
        std::sort(names.begin(), names.end(),
                  [](const QString &a, const QString &b) { return compareNumerically(a, b) < 0; });
        m_cssPopUpButton->clear();
        m_cssPopUpButton->addItems(names);
        // Adding items can make the first one current; going back to -1 shows the placeholder, as
        // no class has been chosen yet.
        m_cssPopUpButton->setCurrentIndex(-1);
        m_cssPopUpButton->setToolTip(QString());
        m_cssPopUpButton->setEnabled(!names.isEmpty());
    });
}
