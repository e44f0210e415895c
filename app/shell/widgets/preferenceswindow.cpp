/*
 * Builds the preferences window: for each entry of the pane table the constructor makes a
 * checkable toolbar action and a stacked page. A click asks the controller for the pane, and the
 * page changes when the controller reports selectedPaneChanged, so the selection itself lives in
 * the controller. Pages combine the generated settings form with hand-made rows for keys that need
 * more than storing a value. Those rows write through the defaults, the controller or the folder
 * and account classes, and listeners bring outside changes back without storing them again.
 * Closing the window stores the samples and then synchronizes the defaults.
 */
#include "shell/widgets/preferenceswindow.h"

#include "activation/widgets/fontrequestruleseditor.h"
#include "additions/localization.h"
#include "additions/widgets/droptextfield.h"
#include "library/prompt.h"
#include "shell/preferencesfolders.h"
#include "shell/preferencesstore.h"
#include "shell/updatecontroller.h"
#include "additions/userdefaults.h"
#include "shell/widgets/preferencebindings.h"
#include "shell/widgets/previewpreferencespane.h"
#include "store/storesession.h"
#include "store/storesignincontroller.h"
#include "store/widgets/storeaccountassistantwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using Preferences::Pane;

namespace {

// The one defaults object these helpers and panes read, write and listen to; its valueChanged
// signal carries the changed key, which each listener compares with its own.
UserDefaults &prefs() { return UserDefaults::standardUserDefaults(); }

// These words are the tails of defaults keys, as in labelColorRed and labelNameRed, so they stay
// untranslated, and changing one would cut the row off from its stored values. Their order is the
// order of the rows.
const char *const kLabelColors[] = {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"};

// The box gets a QVBoxLayout at once, and the section builders depend on that: they cast
// box->layout() to QVBoxLayout without a check.
QGroupBox *section(const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    new QVBoxLayout(box);
    return box;
}

// A read-only field showing a folder key, with its buttons beside it; it takes a dropped folder.
DragAndDropTextField *folderField(const QString &key, QWidget *parent)
{
    auto *field = new DragAndDropTextField(parent);
    field->setAcceptsFolders(true);
    field->setObjectName(key);
    field->setReadOnly(true);
    field->setMinimumWidth(320);
    // The text comes from the stored key and not from what was picked or dropped, so a folder that
    // is refused never appears in the field.
    const auto refresh = [field, key] { field->setText(prefs().stringForKey(key)); };
    refresh();
    // The field is the context object, so the connection ends with it and the captured pointer
    // cannot outlive the widget.
    QObject::connect(&prefs(), &UserDefaults::valueChanged, field, [refresh, key](const QString &changed) {
        if (changed == key)
            refresh();
    });
    return field;
}

// The folder field with its "Choose…" and "Reset" buttons; a chosen folder goes to `chosen`.
QHBoxLayout *folderRow(const QString &key, QWidget *parent, std::function<void(const QString &)> chosen,
                       std::function<void()> reset)
{
    // The row has no parent yet; the caller's addLayout or addRow takes it over. The widgets
    // belong to `parent` from the start. Nothing here writes the key: the callbacks do that, and
    // the field follows through valueChanged.
    auto *row = new QHBoxLayout;
    auto *choose = new QPushButton(localizedString("Choose…"), parent);
    auto *resetButton = new QPushButton(localizedString("Reset"), parent);
    DragAndDropTextField *field = folderField(key, parent);
    row->addWidget(field, 1);
    row->addWidget(choose);
    row->addWidget(resetButton);
    QObject::connect(choose, &QPushButton::clicked, parent, [key, chosen] {
        const QString path = Prompt::current().chooseFolder(localizedString("Select Folder"), QString(),
                                                            localizedString("Select"), prefs().stringForKey(key));
        // An empty path means the dialog was cancelled, and the folder in use stays.
        if (!path.isEmpty())
            chosen(path);
    });
    // A dropped folder takes the same callback as a picked one, so both meet the same checks and
    // questions.
    QObject::connect(field, &DragAndDropTextField::fileWasDragged, parent, chosen);
    QObject::connect(resetButton, &QPushButton::clicked, parent, reset);
    return row;
}

// Draws a label colour as a disc with a darker rim, which keeps pale colours visible. The disc
// runs from 3.5 to 28.5 in a 32 pixel square, leaving 3.5 on each side, and the half-pixel offset
// lets the one pixel pen cover whole pixels, 3 to 4 and 28 to 29, at its outermost points.
QIcon swatch(const QColor &color)
{
    QPixmap pixmap(QSize(32, 32));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color.darker(130));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(3.5, 3.5, 25, 25));
    return QIcon(pixmap);
}

// The desktop theme's icon, else the style's own for the pane.
QIcon paneIcon(const Preferences::PaneInfo &info)
{
    const QIcon themed = QIcon::fromTheme(info.iconName);
    if (!themed.isNull())
        return themed;
    // Indexed by the pane's enum value, so the order here has to follow the Pane enum. There are
    // eleven entries for the values 0 to 10; a further pane needs its own entry, or the lookup
    // runs past the end.
    static const QStyle::StandardPixmap fallback[] = {
        QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogContentsView, QStyle::SP_DialogApplyButton,
        QStyle::SP_ArrowDown, QStyle::SP_ArrowUp, QStyle::SP_FileDialogInfoView, QStyle::SP_ComputerIcon,
        QStyle::SP_DirHomeIcon, QStyle::SP_FileDialogListView, QStyle::SP_DriveNetIcon, QStyle::SP_BrowserReload};
    return QApplication::style()->standardIcon(fallback[int(info.pane)]);
}

// Turns a refusal into a beep and a warning. None is silent, so a caller can pass on the result of
// a folder change without testing it first, as the font folder row does.
void explainRefusal(FontFolderLocations::Refusal refusal)
{
    using FontFolderLocations::Refusal;
    if (refusal == Refusal::None)
        return;
    QApplication::beep();
    // The last text serves whatever the three tests before it do not match, so a new kind of
    // refusal needs its own branch or it will be reported as the store folder case. The English
    // text is also what localizedString looks up.
    const char *reason = refusal == Refusal::SameFolder        ? "This already is the chosen folder."
                         : refusal == Refusal::NotAFolder      ? "The chosen item is not a folder."
                         : refusal == Refusal::InsideOldFolder ? "The folder lies inside the current one."
                                                               : "The store folder cannot be the font folder.";
    Prompt::current().alert(localizedString("Warning"), localizedString(reason), {localizedString("OK")});
}

} // namespace

// Makes the pages before it connects to the controller and shows the selected pane, because
// showSelectedPane and updateEnabling look up actions and pages in the hashes without checking for
// a missing entry.
PreferencesWindow::PreferencesWindow(PreferencesController &controller, QWidget *parent)
    : QMainWindow(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("Preferences"));
    auto *toolbar = m_toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("TypariumToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // With its toggle action disabled and its context menu prevented, the toolbar cannot be hidden
    // from a menu, which would leave the window without a way to change panes by mouse.
    toolbar->toggleViewAction()->setEnabled(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, toolbar);
    // The group is exclusive by default, so checking one pane's action unchecks the one before it.
    auto *group = new QActionGroup(this);
    m_stack = new QStackedWidget(this);
    setCentralWidget(m_stack);
    // Counts the panes for Ctrl+1 to Ctrl+9. The first pane gets Key_0 + 1, which is Key_1; from
    // the tenth on the test fails and the pane has no shortcut, since there is no single digit
    // left.
    int shortcut = 1;
    for (const Preferences::PaneInfo &info : Preferences::panes()) {
        QAction *action = toolbar->addAction(paneIcon(info), info.label);
        action->setObjectName(info.identifier);
        action->setCheckable(true);
        if (shortcut <= 9)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + shortcut++)));
        group->addAction(action);
        m_actions.insert(int(info.pane), action);
        QWidget *pane = makePane(info.pane);
        m_panes.insert(int(info.pane), pane);
        m_stack->addWidget(pane);
        // The click has already checked the action. When the controller does not switch, showing
        // its selected pane again moves the check mark back; when it does, selectedPaneChanged
        // brings the page. This listens to triggered, which setChecked does not emit, so
        // showSelectedPane cannot call back into it.
        connect(action, &QAction::triggered, this, [this, pane = info.pane] {
            if (!m_controller.showPane(pane))
                showSelectedPane(m_controller.selectedPane());
        });
    }
    connect(&controller, &PreferencesController::selectedPaneChanged, this, &PreferencesWindow::showSelectedPane);
    connect(&controller, &PreferencesController::paneEnablingChanged, this, &PreferencesWindow::updateEnabling);
    updateEnabling();
    controller.loginItemsListDidChange();
    showSelectedPane(controller.selectedPane());
}

// Runs once while the window is built and again on each paneEnablingChanged, asking the controller
// anew for every pane instead of tracking which one changed.
void PreferencesWindow::updateEnabling()
{
    for (const Preferences::PaneInfo &info : Preferences::panes())
        m_actions.value(int(info.pane))->setEnabled(m_controller.isPaneEnabled(info.pane));
}

// Brings check mark, page, title and window size in line with the given pane. It does not tell the
// controller, so it is meant to be reached from the controller's signal or with the controller's
// own selection.
void PreferencesWindow::showSelectedPane(Pane pane)
{
    m_actions.value(int(pane))->setChecked(true);
    QWidget *page = m_panes.value(int(pane));
    // Only the shown pane counts for the size: the window takes the pane's size (never
    // narrower than its toolbar), keeping its top edge where it is.
    for (QWidget *other : std::as_const(m_panes))
        other->setSizePolicy(other == page ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                             other == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // A stacked widget's size hint covers its pages, but counts an Ignored direction as zero. That
    // is why the policies are set before the page is switched: a large hidden pane no longer holds
    // the window open.
    m_stack->setCurrentWidget(page);
    setWindowTitle(Preferences::paneInfo(pane).label);
    // The explicit minimum counts too, as the preview pane sets one of 560 by 440. With a toolbar
    // 700 wide and 60 high, and a pane hint no larger than that minimum, the window becomes 700 by
    // 500.
    const QSize hint = page->sizeHint().expandedTo(page->minimumSizeHint()).expandedTo(page->minimumSize());
    const QSize size(std::max(hint.width(), m_toolbar->sizeHint().width()),
                     m_toolbar->sizeHint().height() + hint.height());
    // The minimum goes first: after a larger pane the old minimum would still be in force and
    // would stop resize from shrinking the window.
    setMinimumSize(size);
    resize(size);
}

// Relies on m_previewPane, which makePane sets when the constructor reaches the Preview entry. The
// tab is selected before the pane is shown, so the right tab is already in front when the page
// appears.
void PreferencesWindow::showPreviewConfigForDisplayType(int displayType)
{
    m_previewPane->showDisplayType(displayType);
    m_controller.showPane(Pane::Preview);
    show();
    raise();
    activateWindow();
}

void PreferencesWindow::closeEvent(QCloseEvent *event)
{
    // Removing or restoring samples in the preview pane is not followed by a storeSamples call
    // there, so the list is stored here. This comes before synchronize so that the samples are
    // part of what it handles.
    m_previewPane->settings().storeSamples();
    prefs().synchronize();
    QMainWindow::closeEvent(event);
}

// Makes the page of one pane, called once for each by the constructor. The preview pane is a class
// of its own and returns early; the others stack a special section, if they have one, above the
// generated form, and a stretch at the end keeps the content at the top.
QWidget *PreferencesWindow::makePane(Pane pane)
{
    if (pane == Pane::Preview) {
        m_previewPane = new PreviewPreferencesPane(m_controller, this);
        m_previewPane->setContentsMargins(12, 12, 12, 12);
        m_previewPane->setMinimumSize(560, 440);
        return m_previewPane;
    }
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    if (pane == Pane::Labels)
        layout->addWidget(makeLabelsSection());
    if (pane == Pane::Import)
        layout->addWidget(makeManagedFolderSection());
    if (pane == Pane::Store)
        layout->addWidget(makeStoreSection());
    if (pane == Pane::FontRequests) {
        auto *rules = new FontRequestRulesEditor(page);
        rules->setMinimumHeight(260);
        layout->addWidget(rules, 1);
    }
    const QList<Preferences::Setting> settings = Preferences::settingsOfPane(pane);
    // The extra rows of General and Advanced are put into the generated form, so they appear just
    // when the pane has at least one setting. The casts depend on formFor giving its widget a
    // QFormLayout.
    if (!settings.isEmpty()) {
        QWidget *form = PreferenceBindings::formFor(settings, m_controller, page);
        if (pane == Pane::General) // its own rows on top, in the same columns
            makeGeneralSection(static_cast<QFormLayout *>(form->layout()));
        if (pane == Pane::Advanced)
            makeAdminFreeRow(static_cast<QFormLayout *>(form->layout()));
        layout->addWidget(form);
    }
    if (pane == Pane::Update) {
        auto *check = new QPushButton(localizedString("Check Now"), page);
        check->setObjectName(QStringLiteral("checkForUpdatesNow"));
        connect(check, &QPushButton::clicked, this, [] { UpdateController::sharedController().check(); });
        auto *row = new QHBoxLayout;
        row->addWidget(check);
        row->addStretch();
        layout->addLayout(row);
    }
    layout->addStretch();
    return page;
}

// Inserts at rows 0, 1 and 2, which pushes the generated rows down and keeps the labels of both in
// one column. The row numbers must stay in step with the order of the inserts.
void PreferencesWindow::makeGeneralSection(QFormLayout *form)
{
    QWidget *box = form->parentWidget();

    auto *login = new QCheckBox(localizedString("Open Typarium at log-in"), box);
    login->setObjectName(QStringLiteral("openAtLogin"));
    login->setChecked(prefs().boolForKey(QStringLiteral("openAtLogin")));
    connect(login, &QCheckBox::toggled, this, [this](bool on) { m_controller.setOpenAtLogin(on); });
    connect(&prefs(), &UserDefaults::valueChanged, login, [login](const QString &key) {
        if (key == QLatin1String("openAtLogin")) {
            // The value comes from the defaults here; without the blocker, setChecked would emit
            // toggled and send it to setOpenAtLogin a second time.
            const QSignalBlocker blocker(login);
            login->setChecked(prefs().boolForKey(key));
        }
    });
    form->insertRow(0, localizedString("Start:"), login);

    auto *handler = new QCheckBox(localizedString("Open font files with Typarium"), box);
    handler->setObjectName(QStringLiteral("defaultHandler"));
    handler->setChecked(PreferencesController::isDefaultHandlerForFontFiles());
    // When the change fails, the box goes back to what the system reports. The blocker keeps that
    // correction from emitting toggled, which would ask for the opposite change.
    connect(handler, &QCheckBox::toggled, this, [this, handler](bool on) {
        if (!m_controller.setDefaultHandlerForFontFiles(on)) {
            const QSignalBlocker blocker(handler);
            handler->setChecked(PreferencesController::isDefaultHandlerForFontFiles());
        }
    });
    form->insertRow(1, localizedString("Font files:"), handler);

    // The global hot key, where the desktop lets applications have one.
    auto *hotKeyBox = new QWidget(box);
    auto *hotKeyLayout = new QVBoxLayout(hotKeyBox);
    hotKeyLayout->setContentsMargins(0, 0, 0, 0);
    auto *recorder = new QKeySequenceEdit(QKeySequence(PreferencesController::hotKeyText()), hotKeyBox);
    recorder->setObjectName(QStringLiteral("hotKey2"));
    recorder->setClearButtonEnabled(true);
    recorder->setMaximumWidth(220);
    hotKeyLayout->addWidget(recorder);
    auto *why = new QLabel(hotKeyBox);
    why->setObjectName(QStringLiteral("hotKeyReason"));
    why->setEnabled(false);
    hotKeyLayout->addWidget(why);
    // Stores the shortcut in portable text, which does not depend on the interface language, and
    // then has the controller set up the hot key. The key is stored first because initHotKey is
    // not given it as an argument.
    const auto store = [this, recorder, why] {
        PreferencesController::setHotKeyText(recorder->keySequence().toString(QKeySequence::PortableText));
        // An empty field is no conflict: if initHotKey returns false with no shortcut set, taken
        // stays false and the message is hidden.
        const bool taken = !m_controller.initHotKey() && !recorder->keySequence().isEmpty();
        why->setText(taken ? localizedString("Another program uses this shortcut.") : QString());
        why->setVisible(taken);
    };
    connect(recorder, &QKeySequenceEdit::editingFinished, this, store);
    // Through the desktop's portal the answer comes later: a refusal is told the same way.
    connect(&m_controller, &PreferencesController::hotKeyBound, why, [recorder, why](bool ok) {
        const bool refused = !ok && !recorder->keySequence().isEmpty();
        why->setText(refused ? localizedString("The desktop did not grant this shortcut.") : QString());
        why->setVisible(refused);
    });
    // Clearing the field is stored at once. Other changes wait for editingFinished, so that a
    // sequence still being typed is not registered halfway.
    connect(recorder, &QKeySequenceEdit::keySequenceChanged, this, [store](const QKeySequence &sequence) {
        if (sequence.isEmpty())
            store();
    });
    // Without a backend the recorder is disabled, and the probe's reason stands below it. The same
    // label later carries the messages about a taken or refused shortcut, which replace that text.
    const GlobalHotKeySupport support = GlobalHotKeySupport::probe();
    recorder->setEnabled(support.backend != GlobalHotKeySupport::Backend::None);
    why->setText(support.reason);
    why->setVisible(!support.reason.isEmpty());
    form->insertRow(2, localizedString("Show Typarium:"), hotKeyBox);
}

void PreferencesWindow::makeAdminFreeRow(QFormLayout *form)
{
    auto *adminFree = new QCheckBox(localizedString("Clean caches and system font folders without a password"),
                                    form->parentWidget());
    adminFree->setObjectName(QStringLiteral("adminFreeMode"));
    adminFree->setChecked(PreferencesController::runsInAdminFreeMode());
    // Uses clicked and not toggled, so it runs for the user's action and not for setChecked. The
    // controller returns the mode now in force, which may differ from the one asked for, and the
    // box shows that.
    connect(adminFree, &QCheckBox::clicked, this, [this, adminFree](bool on) {
        const bool now = m_controller.setAdminFreeMode(on);
        const QSignalBlocker blocker(adminFree);
        adminFree->setChecked(now);
    });
    form->addRow(localizedString("Maintenance:"), adminFree);
}

// One row for each colour: a swatch button that opens the colour dialog and a field for the name.
// Both write their key and then tell the controller through settingDidChange.
QWidget *PreferencesWindow::makeLabelsSection()
{
    auto *box = section(localizedString("Labels"), this);
    auto *grid = new QFormLayout;
    box->layout()->addItem(grid);
    for (const char *color : kLabelColors) {
        const QString colorKey = QStringLiteral("labelColor") + QLatin1String(color);
        const QString nameKey = QStringLiteral("labelName") + QLatin1String(color);
        auto *button = new QToolButton(box);
        button->setObjectName(colorKey);
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(true);
        auto *name = new QLineEdit(box);
        name->setObjectName(nameKey);
        name->setMaximumWidth(240);
        // Leaves a name field alone while it has the focus: each typed letter changes the stored
        // key, and setting the text again would throw the cursor to the end.
        const auto refresh = [button, name, colorKey, nameKey] {
            button->setIcon(swatch(UserDefaults::unarchivedColor(prefs().objectForKey(colorKey))));
            if (!name->hasFocus())
                name->setText(prefs().stringForKey(nameKey));
        };
        refresh();
        connect(&prefs(), &UserDefaults::valueChanged, box, [refresh, colorKey, nameKey](const QString &key) {
            if (key == colorKey || key == nameKey)
                refresh();
        });
        connect(button, &QToolButton::clicked, this, [this, colorKey] {
            const QColor chosen = QColorDialog::getColor(
                UserDefaults::unarchivedColor(prefs().objectForKey(colorKey)), this, localizedString("Label Colour"));
            // An invalid colour is how the dialog reports Cancel.
            if (!chosen.isValid())
                return;
            prefs().setObject(UserDefaults::archivedColor(chosen), colorKey);
            m_controller.settingDidChange(colorKey);
        });
        // textEdited comes from typing and not from setText, so the refresh above does not store
        // the name again.
        connect(name, &QLineEdit::textEdited, this, [this, nameKey](const QString &text) {
            prefs().setString(text, nameKey);
            m_controller.settingDidChange(nameKey);
        });
        grid->addRow(button, name);
    }
    auto *reset = new QPushButton(localizedString("Restore Defaults…"), box);
    reset->setObjectName(QStringLiteral("resetLabelColors"));
    connect(reset, &QPushButton::clicked, this, [this] {
        // The focused name field ignores refreshes, so the focus is dropped before the reset;
        // otherwise that one field would go on showing the old name.
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        m_controller.resetLabels();
    });
    auto *row = new QHBoxLayout;
    row->addWidget(reset);
    row->addStretch();
    static_cast<QVBoxLayout *>(box->layout())->addLayout(row);
    return box;
}

// The folder row changes the managed folder, with refusals explained at once; the button below
// moves or copies the fonts there on demand.
QWidget *PreferencesWindow::makeManagedFolderSection()
{
    auto *box = section(localizedString("Font Folder"), this);
    static_cast<QVBoxLayout *>(box->layout())->addLayout(folderRow(
        QStringLiteral("fontFolderLocation"), box,
        [](const QString &path) { explainRefusal(FontFolderLocations::setManagedFolder(path)); },
        [] { FontFolderLocations::resetManagedFolder(); }));
    auto *nowRow = new QHBoxLayout;
    auto *now = new QPushButton(box);
    now->setObjectName(QStringLiteral("fontManageCopyNow"));
    auto *progress = new QProgressBar(box);
    // A range of 0 to 0 gives a busy indicator without a percentage, since no progress is reported
    // back.
    progress->setRange(0, 0);
    progress->setVisible(false);
    nowRow->addWidget(now);
    nowRow->addWidget(progress, 1);
    nowRow->addStretch();
    static_cast<QVBoxLayout *>(box->layout())->addLayout(nowRow);

    // The button's name follows the move or copy option, which is set by another control, hence
    // the listener on its key.
    const auto retitle = [now] {
        now->setText(FontFolderLocations::movesFonts() ? localizedString("Move Now") : localizedString("Copy Now"));
    };
    retitle();
    connect(&prefs(), &UserDefaults::valueChanged, now, [retitle](const QString &key) {
        if (key == QLatin1String("manageFontsOption"))
            retitle();
    });
    connect(now, &QPushButton::clicked, this, [now, progress] {
        FontFolderLocations::createManagedFolder();
        const bool move = FontFolderLocations::movesFonts();
        const QString action = move ? localizedString("Move Now") : localizedString("Copy Now");
        const QString message =
            move ? localizedString("Are you sure you want to move your fonts to the chosen destination? "
                                   "Once started this process can not be cancelled.")
                 : localizedString("Are you sure you want to copy your fonts to the chosen destination? "
                                   "Once started this process can not be cancelled.");
        // alert returns the index of the chosen button, so 0 is the action and anything else
        // leaves the fonts alone.
        if (Prompt::current().alert(localizedString("Proceed?"), message, {action, localizedString("Cancel")}) != 0)
            return;
        now->setEnabled(false);
        progress->setVisible(true);
        // moveOrCopyNow runs on this thread and blocks painting, so pending events are handled
        // first to let the disabled button and the busy bar appear. User input is excluded, so no
        // click can get in between.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        FontFolderLocations::moveOrCopyNow();
        progress->setVisible(false);
        now->setEnabled(true);
    });
    return box;
}

// Account fields, the lost password request, sign-up and the download folder. The fields write to
// one StoreAccountSettings object as the user types.
QWidget *PreferencesWindow::makeStoreSection()
{
    auto *box = section(localizedString("Store Account"), this);
    auto *form = new QFormLayout;
    static_cast<QVBoxLayout *>(box->layout())->addLayout(form);
    // Shared by the lambdas below, which keep it alive after this method returns, until their
    // connections are gone.
    auto account = std::make_shared<StoreAccountSettings>();
    auto *email = new QLineEdit(account->email(), box);
    email->setObjectName(QStringLiteral("storeEmail"));
    email->setMinimumWidth(280);
    auto *password = new QLineEdit(account->password(), box);
    password->setObjectName(QStringLiteral("storePassword"));
    password->setEchoMode(QLineEdit::Password);
    auto *lost = new QPushButton(localizedString("Forgot Password…"), box);
    lost->setObjectName(QStringLiteral("storeLostPasswordButton"));
    lost->setEnabled(StoreAccountSettings::canRequestNewPassword());
    form->addRow(localizedString("E-mail:"), email);
    form->addRow(localizedString("Password:"), password);
    auto *lostProgress = new QProgressBar(box);
    lostProgress->setRange(0, 0);
    lostProgress->setMaximumWidth(80);
    lostProgress->setAccessibleName(localizedString("Requesting a new password"));
    lostProgress->hide();
    auto *signUp = new QPushButton(localizedString("Create an Account..."), box);
    signUp->setObjectName(QStringLiteral("storeSignUpLink"));
    signUp->setFlat(true);
    signUp->setAutoDefault(false);
    signUp->setCursor(Qt::PointingHandCursor);
    signUp->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; }"));
    signUp->setToolTip(localizedString("Register a new customer account at the store"));
    auto *lostRow = new QHBoxLayout;
    lostRow->addWidget(lost);
    lostRow->addWidget(lostProgress);
    lostRow->addStretch();
    lostRow->addWidget(signUp);
    form->addRow(QString(), lostRow);
    // The password is read again after the address is set, so the field shows what the account
    // object holds for the new address. setText emits no textEdited, so this does not write the
    // password back.
    connect(email, &QLineEdit::textEdited, this, [account, password](const QString &text) {
        account->setEmail(text);
        password->setText(account->password());
    });
    connect(password, &QLineEdit::textEdited, this, [account](const QString &text) { account->setPassword(text); });
    connect(lost, &QPushButton::clicked, this, [account, lost, lostProgress] {
        // If no request was started, the button stays enabled and no busy bar appears, as no
        // answer would come to undo them.
        if (!account->requestNewPassword())
            return;
        lost->setEnabled(false);
        lostProgress->show();
    });
    // The store's answer came (whatever it was): the button works again.
    connect(&StoreSession::sharedSession(), &StoreSession::passwordRestored, lost, [lost, lostProgress] {
        // Asks again whether a request is possible instead of simply enabling the button.
        lost->setEnabled(StoreAccountSettings::canRequestNewPassword());
        lostProgress->hide();
    });
    connect(signUp, &QPushButton::clicked, this, [this] { StoreAccountAssistantWindow::showAssistant(false, this); });
    // A sign-in or the assistant kept a new password: the pane shows it.
    connect(&StoreSignInController::sharedController(), &StoreSignInController::passwordDidChange, password,
            [password, email, account] {
                // The address comes first, as in the handler for typing: the password read two
                // lines below is taken after the account has been given the address that signed
                // in.
                account->setEmail(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("storeSignInEmail")));
                email->setText(account->email());
                password->setText(account->password());
            });

    // Serves the picked folder, the dropped one and Reset, which passes the default folder. The
    // refusal is tested before the question, so nobody is asked about moving files to a folder
    // that will not be accepted.
    const auto change = [](const QString &path) {
        const FontFolderLocations::Refusal refusal = FontFolderLocations::storeFolderRefusal(path);
        if (refusal != FontFolderLocations::Refusal::None) {
            explainRefusal(refusal);
            return;
        }
        const bool move =
            Prompt::current().alert(localizedString("Warning"),
                                    localizedString("Do you want to move all files contained in the folder to "
                                                    "the selected folder? This operation cannot be undone."),
                                    {localizedString("Move"), localizedString("Cancel")}, Prompt::Style::Critical)
            == 0;
        FontFolderLocations::MoveResult result;
        FontFolderLocations::setStoreFolder(path, move, &result);
        // Items that could not be moved are listed by name, one to a line; with none the change
        // ends without a further message.
        if (!result.failed.isEmpty())
            Prompt::current().alert(localizedString("Warning"),
                                    localizedString("These items stayed in the old folder:") + QLatin1Char('\n')
                                        + result.failed.join(QLatin1Char('\n')),
                                    {localizedString("OK")});
    };
    form->addRow(localizedString("Downloads:"),
                 folderRow(QStringLiteral("storeFontFolder"), box, change,
                           [change] { change(FontFolderLocations::defaultStoreFolder()); }));
    return box;
}
