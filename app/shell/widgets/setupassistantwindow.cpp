/*
 * Puts a window around a SetupAssistant, which holds the pages and decides what comes next. The
 * constructor has the assistant make its pages, builds one widget for each, and connects the
 * window's signals last. Button clicks go to the assistant; its subViewSwitched and buttonsChanged
 * signals come back to pick the visible widget and to refill the button labels and states. Most
 * page widgets write the user's choice straight into their page object, while the update page
 * writes to the user defaults. The folder list, its buttons and the progress bar are shared
 * between importPage(), the event filter and the two methods that refresh them.
 */
#include "shell/widgets/setupassistantwindow.h"

#include "additions/localization.h"
#include "additions/widgets/droptextfield.h"
#include "library/prompt.h"
#include "pluginstall/plugininstallercontroller.h"
#include "pluginstall/widgets/plugininstallerwindow.h"
#include "maintenance/widgets/maintenancesheets.h"
#include "shell/setupassistant.h"
#include "additions/userdefaults.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The area behind the pages: white at 75 % opacity in a 1-pixel gray frame.
class ContentView : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(255, 255, 255, 191));
        painter.setPen(QColor(160, 160, 160));
        // A one-pixel pen draws the right and bottom lines one pixel outside the rectangle given,
        // so it is made one smaller. In a view 100 pixels wide the lines then fall on columns 0
        // and 99; with the full rectangle the right one would be at 100 and be cut off.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Folder icons by import state; system folders in gray unless selected in the focused table.
class FolderDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option from the model, so it has to come first: run later, it
        // would write over the icon and the colour set below.
        QStyledItemDelegate::initStyleOption(option, index);
        // The base class sets this flag just for items whose model gives a decoration. Without it
        // the style would leave no room for the icon chosen here.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->textElideMode = Qt::ElideMiddle;
        const QWidget *view = option->widget;
        const QIcon folder = view->style()->standardIcon(QStyle::SP_DirIcon);
        switch (index.data(SetupAssistantFolderModel::StateRole).toInt()) {
        case SetupAssistantImportPage::Importing:
            option->icon = view->style()->standardIcon(QStyle::SP_DirOpenIcon);
            break;
        case SetupAssistantImportPage::Imported:
            // The dimming is drawn into the pixmap, so an imported folder looks done whatever the
            // enabled state of its row is.
            option->icon = QIcon(folder.pixmap(option->decorationSize, QIcon::Disabled));
            break;
        default:
            option->icon = folder;
        }
        // The colour is changed in the option's own palette, which is filled anew for each item
        // drawn, so one gray row does not affect the next.
        const bool selectedInFocus = (option->state & QStyle::State_Selected) && view->hasFocus();
        if (index.data(SetupAssistantFolderModel::SystemRole).toBool() && !selectedInFocus)
            option->palette.setColor(QPalette::Text,
                                     option->palette.color(QPalette::Disabled, QPalette::Text));
    }
};

// Plain text keeps characters such as < and & from being read as markup. The label is returned
// without a parent: the caller has to put it into a layout, which then gives it one.
QLabel *wrappedLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Collects the paths of a drag and passes over addresses that are not local: one folder and one
// web address give a list of one. Whether a path is a folder is not tested here; the import page's
// acceptsDrop() judges the list, which may be empty.
QStringList localFolders(const QMimeData *mime)
{
    QStringList paths;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

SetupAssistantWindow::SetupAssistantWindow(const QStringList &systemFolders, QWidget *parent)
    : QWidget(parent, Qt::Window), m_assistant(std::make_unique<SetupAssistant>())
{
    setWindowTitle(localizedString("Typarium Setup Assistant"));
    // The pages have to exist before the loop below, which makes a widget for each, and before any
    // builder asks the assistant for a page by its type.
    m_assistant->buildStandardPages(systemFolders);

    m_title = new QLabel;
    QFont titleFont = m_title->font();
    // Scales with the default font instead of setting a fixed size: 10 points become 14.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    auto *content = new ContentView;
    m_stack = new QStackedWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(20, 16, 20, 16);
    contentLayout->addWidget(m_stack);
    for (SetupAssistantPage *page : m_assistant->pages()) {
        QWidget *widget = buildPage(page);
        // The frame's layout already keeps the distance to the edge, so the page's own margins go;
        // otherwise the two would add up. This needs every builder used here to give its widget a
        // layout.
        widget->layout()->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(widget);
        m_pageWidgets.append({page, widget});
    }

    m_cancel = new QPushButton;
    m_goBack = new QPushButton;
    m_continue = new QPushButton;
    // Return presses a default button by itself only in a QDialog. This window is a plain QWidget,
    // so keyPressEvent() does the pressing.
    m_continue->setDefault(true);
    m_continue->setAutoDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_goBack);
    buttons->addWidget(m_continue);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(content, 1);
    layout->addLayout(buttons);
    resize(640, 480);

    // The window has no menu: its quit key is its own.
    auto *quit = new QAction(this);
    // Some platforms have no standard quit key and give an empty list; Ctrl+Q then stands in.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (quitKeys.isEmpty())
        quitKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcuts(quitKeys);
    addAction(quit);
    // The terminate callback is optional. Without one, the quit key takes the same way as the
    // Cancel button.
    connect(quit, &QAction::triggered, this, [this] {
        if (m_assistant->terminate)
            m_assistant->terminate();
        else
            m_assistant->cancelButtonClicked();
    });
    connect(m_continue, &QPushButton::clicked, m_assistant.get(), &SetupAssistant::continueButtonClicked);
    connect(m_goBack, &QPushButton::clicked, m_assistant.get(), &SetupAssistant::goBackButtonClicked);
    connect(m_cancel, &QPushButton::clicked, m_assistant.get(), &SetupAssistant::cancelButtonClicked);
    connect(m_assistant.get(), &SetupAssistant::subViewSwitched, this, &SetupAssistantWindow::switched);
    connect(m_assistant.get(), &SetupAssistant::buttonsChanged, this, &SetupAssistantWindow::readButtons);
    // Both endings hide the window and do not close it: close() would go through closeEvent(),
    // which refuses and calls Cancel once more.
    connect(m_assistant.get(), &SetupAssistant::finished, this, &QWidget::hide);
    connect(m_assistant.get(), &SetupAssistant::quitRequested, this, &QWidget::hide);
}

// Defined here and not in the header, because the unique_ptr needs the complete SetupAssistant to
// delete it and the header merely declares the class.
SetupAssistantWindow::~SetupAssistantWindow() = default;

void SetupAssistantWindow::startAssistant()
{
    // move() places the top left corner, so half the window's size is taken off the screen's
    // centre. For a free area of 1920 x 1080 at the origin and the 640 x 480 window, (959, 539)
    // minus (319, 239) gives (640, 300). Without a screen the window stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    m_assistant->startAssistant();
}

// Finds the widget by comparing page pointers, in the list the constructor filled. A page that is
// not in it gives null, which callers have to test.
QWidget *SetupAssistantWindow::pageWidget(const SetupAssistantPage *page) const
{
    for (const auto &entry : m_pageWidgets)
        if (entry.first == page)
            return entry.second;
    return nullptr;
}

void SetupAssistantWindow::switched(SetupAssistantPage *page)
{
    m_title->setText(page->title());
    if (QWidget *widget = pageWidget(page)) {
        m_stack->setCurrentWidget(widget);
        // The focus goes to the page's container and away from a control of the page before. A
        // Return that nothing there handles then travels up the parents to keyPressEvent().
        widget->setFocus();
    }
}

void SetupAssistantWindow::readButtons()
{
    // No page is current before the assistant has started; the buttons then keep the empty labels
    // they were made with. Afterwards every label and state is read again on each change, so the
    // page need not say which one changed.
    const SetupAssistantPage *page = m_assistant->currentSubView();
    if (!page)
        return;
    m_continue->setText(page->continueButtonLabel());
    m_continue->setEnabled(page->continueButtonEnabled());
    m_goBack->setText(page->goBackButtonLabel());
    m_goBack->setEnabled(page->goBackButtonEnabled());
    m_cancel->setText(page->cancelButtonLabel());
    m_cancel->setEnabled(page->cancelButtonEnabled());
    m_cancel->setVisible(page->cancelButtonVisible());
}

void SetupAssistantWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window is Cancel; the window goes when the assistant ends.
    event->ignore();
    m_assistant->cancelButtonClicked();
}

void SetupAssistantWindow::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter press the default button, as in a dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // The key is used up in either case: with Continue disabled or hidden, Return does nothing
        // and is not passed on.
        if (m_continue->isEnabled() && m_continue->isVisible())
            m_continue->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The page's kind decides which builder runs. Builders that take the page cast it to its class
// without a check, so a page must report the kind that belongs to its class.
QWidget *SetupAssistantWindow::buildPage(SetupAssistantPage *page)
{
    switch (page->kind()) {
    case SetupAssistantPage::Intro: return introPage();
    case SetupAssistantPage::LicenseAgreement: return licensePage(page);
    case SetupAssistantPage::Manage: return managePage(page);
    case SetupAssistantPage::Clean: return cleanPage(page);
    case SetupAssistantPage::AddFonts: return importPage(page);
    case SetupAssistantPage::PlugIns: return pluginsPage();
    case SetupAssistantPage::Update: return updatePage();
    case SetupAssistantPage::Conclusion: return conclusionPage(page);
    }
    return new QWidget;
}

QWidget *SetupAssistantWindow::pluginsPage()
{
    auto *widget = new QWidget;
    widget->setObjectName(QStringLiteral("puginInstallationView"));
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    PluginInstaller &installer = PluginInstaller::sharedInstaller();
    // Reloaded before the view is made, so that the view starts from the current list. This
    // happens when the window is built, not when the page is shown, and on the shared installer
    // that ShellCommands::managePlugins() uses too.
    installer.reload();
    layout->addWidget(new PluginInstallerView(installer, widget));
    return widget;
}

QWidget *SetupAssistantWindow::introPage()
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->addWidget(wrappedLabel(localizedString(
        "Welcome to Typarium.\n\nThis assistant sets up your font library: it asks where your "
        "fonts should be kept, imports the fonts of your font folders and of any folders you "
        "choose, and sets up updates.\n\nClick Continue to begin.")));
    layout->addStretch();
    return widget;
}

QWidget *SetupAssistantWindow::licensePage(SetupAssistantPage *base)
{
    auto *page = static_cast<SetupAssistantLicensePage *>(base);
    auto *widget = new QWidget;
    auto *language = new QComboBox;
    language->addItem(localizedString("English", "LocalizableSpecial"), 0);
    language->addItem(localizedString("German", "LocalizableSpecial"), 1);
    language->addItem(localizedString("French", "LocalizableSpecial"), 2);
    // Set before the signal is connected, so showing the stored language is not written back as a
    // choice.
    language->setCurrentIndex(page->language());
    auto *text = new QTextBrowser;
    text->setOpenExternalLinks(true);
    const auto showText = [text](int tag) {
        text->setPlainText(SetupAssistantLicensePage::agreementText(tag));
    };
    showText(page->language());
    // The position in the box is itself the language number: choosing German, the second entry,
    // calls setLanguage(1) and shows agreementText(1). The order of the entries must therefore
    // stay in step with the numbers the page uses.
    connect(language, &QComboBox::currentIndexChanged, widget, [page, showText](int index) {
        page->setLanguage(index);
        showText(index);
    });
    m_agree = new QCheckBox(localizedString("I have read and agree to the terms of the license agreement"));
    connect(m_agree, &QCheckBox::toggled, page, &SetupAssistantLicensePage::setAgreed);

    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(new QLabel(localizedString("Language:")));
    top->addWidget(language);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(text, 1);
    layout->addWidget(m_agree);
    return widget;
}

QWidget *SetupAssistantWindow::managePage(SetupAssistantPage *base)
{
    auto *page = static_cast<SetupAssistantManagePage *>(base);
    auto *widget = new QWidget;
    auto *manage = new QCheckBox(localizedString("Copy imported fonts into the Organized Fonts Folder"));
    manage->setChecked(page->manageFonts());
    connect(manage, &QCheckBox::toggled, page, &SetupAssistantManagePage::setManageFonts);
    // Kept in a variable of its own class as well, because m_managedFolder is a plain QLineEdit
    // pointer and has neither the folder setting nor the drop signal.
    auto *folderField = new DragAndDropTextField;
    folderField->setAcceptsFolders(true);
    m_managedFolder = folderField;
    m_managedFolder->setText(page->folder());
    // Nothing can be typed, so the folder changes by a drop or one of the two buttons. Each of
    // them hands the folder to the page and then shows what page->folder() returns, so the field
    // shows the folder the page holds, not the raw input.
    m_managedFolder->setReadOnly(true);
    connect(folderField, &DragAndDropTextField::fileWasDragged, widget, [this, page](const QString &folder) {
        page->setFolder(folder);
        m_managedFolder->setText(page->folder());
    });
    auto *change = new QPushButton(localizedString("Change..."));
    auto *reset = new QPushButton(localizedString("Default"));
    connect(change, &QPushButton::clicked, widget, [this, page] {
        const QString folder = QFileDialog::getExistingDirectory(this, localizedString("Select Folder"),
                                                                 page->folder());
        // The dialog returns an empty path when cancelled; the page then keeps its folder.
        if (!folder.isEmpty())
            page->setFolder(folder);
        m_managedFolder->setText(page->folder());
    });
    connect(reset, &QPushButton::clicked, widget, [this, page] {
        page->resetFolder();
        m_managedFolder->setText(page->folder());
    });
    m_managedFolder->setProperty("setupPage", QVariant::fromValue<QObject *>(page));

    auto *row = new QHBoxLayout;
    row->addWidget(m_managedFolder, 1);
    row->addWidget(change);
    row->addWidget(reset);
    auto *layout = new QVBoxLayout(widget);
    layout->addWidget(wrappedLabel(localizedString(
        "Typarium can keep your fonts organized: imported fonts are then copied into one folder, "
        "sorted by family. Without it, fonts stay where they are.")));
    layout->addSpacing(8);
    layout->addWidget(manage);
    layout->addWidget(new QLabel(localizedString("Organized Fonts Folder:")));
    layout->addLayout(row);
    layout->addStretch();
    return widget;
}

// Handles drags over the folder list. An item view gets its drag events on the viewport, so that
// is the object watched; until importPage() has run there is no list, and everything goes to the
// base class.
bool SetupAssistantWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_folders || watched != m_folders->viewport())
        return QWidget::eventFilter(watched, event);
    auto *import = m_assistant->page<SetupAssistantImportPage>();
    const auto acceptable = [&](const QMimeData *mime) { return import->acceptsDrop(localFolders(mime)); };
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // Enter and move events both derive from QDropEvent, so one cast serves for the two.
        auto *drag = static_cast<QDropEvent *>(event);
        if (acceptable(drag->mimeData())) {
            drag->setDropAction(Qt::MoveAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // Returning true keeps the event from the view, whose own handling goes by what the model
        // accepts and could overrule the answer given here.
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        // The paths are judged again at the drop. A refused drop is used up as well, so the view
        // does not try it in its own way.
        if (!acceptable(drop->mimeData()))
            return true;
        import->addFolders(localFolders(drop->mimeData()));
        drop->acceptProposedAction();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *SetupAssistantWindow::importPage(SetupAssistantPage *base)
{
    auto *page = static_cast<SetupAssistantImportPage *>(base);
    auto *widget = new QWidget;
    m_folderModel = new SetupAssistantFolderModel(page, widget);
    m_folders = new QTreeView;
    m_folders->setModel(m_folderModel);
    m_folders->setRootIsDecorated(false);
    m_folders->setHeaderHidden(true);
    m_folders->setUniformRowHeights(true);
    m_folders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate; having the view as parent is what deletes
    // it.
    m_folders->setItemDelegate(new FolderDelegate(m_folders));
    m_folders->setTextElideMode(Qt::ElideMiddle);
    m_folders->setAcceptDrops(true);
    m_folders->viewport()->setAcceptDrops(true);
    m_folders->viewport()->installEventFilter(this);

    m_add = new QPushButton(QStringLiteral("+"));
    m_remove = new QPushButton(QStringLiteral("\u2212"));
    m_add->setToolTip(localizedString("Add Folder"));
    m_remove->setToolTip(localizedString("Remove Folder"));
    // Makes both buttons nearly square and equally wide for the same height: a height of 24 gives
    // a width of 32.
    for (QPushButton *button : {m_add, m_remove})
        button->setFixedWidth(button->sizeHint().height() + 8);
    connect(m_add, &QPushButton::clicked, widget, [this, page] {
        QFileDialog dialog(this, localizedString("Select Folder"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, localizedString("Select"));
        if (dialog.exec() == QDialog::Accepted)
            page->addFolders(dialog.selectedFiles());
    });
    connect(m_remove, &QPushButton::clicked, widget, [this, page] {
        // The row is -1 when no folder is current. readRemoveButton() passes the same number to
        // canRemoveRow(), which decides whether this button can be clicked.
        page->removeFolder(m_folders->currentIndex().row());
    });
    // A model reset clears the current row without a currentChanged signal, so the reset needs a
    // connection of its own or the button would keep its old state.
    connect(m_folderModel, &QAbstractItemModel::modelReset, this, &SetupAssistantWindow::readRemoveButton);
    // The selection model is made by setModel(), so it can be asked for only after that call;
    // another setModel() would need this connection made again.
    connect(m_folders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &SetupAssistantWindow::readRemoveButton);

    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_progressText = new QLabel;
    m_progressText->setTextFormat(Qt::PlainText);
    // A label normally asks for the width of its whole text. The tiny minimum lets a long path be
    // shortened by readImportProgress() instead of forcing the window wider.
    m_progressText->setMinimumWidth(1);
    connect(page, &SetupAssistantImportPage::progressChanged, this, &SetupAssistantWindow::readImportProgress);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wrappedLabel(localizedString(
        "The fonts of these folders are imported into your library. Each folder you add becomes "
        "a set of the same name. Add folders with the + button or drop them on the list.")));
    layout->addWidget(m_folders, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);
    layout->addWidget(m_progressText);
    // Sets the first state of the buttons. It reads the list and both buttons, so it has to follow
    // their creation.
    readRemoveButton();
    return widget;
}

// Sets both buttons from the page's answers, the add button too. It runs after a change of row, a
// model reset and each progress signal.
void SetupAssistantWindow::readRemoveButton()
{
    const auto *page = m_assistant->page<SetupAssistantImportPage>();
    m_add->setEnabled(page->rowsSelectable());
    m_remove->setEnabled(page->canRemoveRow(m_folders->currentIndex().row()));
}

void SetupAssistantWindow::readImportProgress()
{
    const auto *page = m_assistant->page<SetupAssistantImportPage>();
    if (page->inProgress() || page->isDone()) {
        m_progress->show();
        // This takes away the highlight but not the current row, so the remove button still
        // depends on what canRemoveRow() says, which is asked again at the end.
        m_folders->clearSelection();
    }
    // The range has to be set before the value, as a progress bar ignores a value outside its
    // range: going from a maximum of 10 to one of 50, a value of 20 set first would be lost. A
    // maximum of 0 makes the bar a busy indicator.
    m_progress->setRange(0, page->progressMaximum());
    m_progress->setValue(page->progressValue());
    const QString text = page->progressText();
    // Shortened to the width the label has now; the cut is in the middle, so the start and the end
    // of a path stay readable.
    m_progressText->setText(fontMetrics().elidedText(text, Qt::ElideMiddle, m_progressText->width()));
    readRemoveButton();
}

QWidget *SetupAssistantWindow::cleanPage(SetupAssistantPage *base)
{
    auto *page = static_cast<SetupAssistantCleanPage *>(base);
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->addWidget(wrappedLabel(localizedString(
        "Fonts that other programs or earlier installations left in the system's font folders are "
        "active for every program and cannot be switched off from Typarium.")));
    layout->addSpacing(8);
    layout->addWidget(wrappedLabel(localizedString(
        "Typarium can move every font that no installed package provides out of those folders, into a "
        "folder on your desktop. The next page then offers that folder for import, so that you can "
        "activate its fonts only when you need them. Fonts that belong to your system stay where they are.")));
    layout->addSpacing(8);
    auto *clean = new QCheckBox(localizedString("Clean the system fonts folders"));
    clean->setObjectName(QStringLiteral("shouldCleanButton"));
    clean->setChecked(page->shouldClean());
    layout->addWidget(clean);
    auto *note = wrappedLabel(localizedString("Your administrator password is asked for when you continue."));
    // Disabled just to make the note look gray; it takes no input anyway.
    note->setEnabled(false);
    layout->addWidget(note);
    layout->addStretch();
    connect(clean, &QCheckBox::toggled, page, &SetupAssistantCleanPage::setShouldClean);
    // The page can lock and unlock the box on its own; the tick itself is left as it is.
    connect(page, &SetupAssistantCleanPage::cleanEnabledChanged, clean, &QWidget::setEnabled);
    return widget;
}

// This page has no object behind it here. Each box writes its user default at the moment it is
// clicked, so a choice holds even if the assistant is cancelled afterwards.
QWidget *SetupAssistantWindow::updatePage()
{
    auto *widget = new QWidget;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    auto *atStart = new QCheckBox(localizedString("Check for updates when Typarium starts"));
    auto *frequently = new QCheckBox(localizedString("Check for updates every week"));
    atStart->setChecked(defaults.boolForKey(QStringLiteral("updateCheckAtStartup")));
    frequently->setChecked(defaults.boolForKey(QStringLiteral("updateCheckFrequently")));
    connect(atStart, &QCheckBox::toggled, widget, [](bool on) {
        UserDefaults::standardUserDefaults().setBool(on, QStringLiteral("updateCheckAtStartup"));
    });
    connect(frequently, &QCheckBox::toggled, widget, [](bool on) {
        UserDefaults::standardUserDefaults().setBool(on, QStringLiteral("updateCheckFrequently"));
    });
    auto *layout = new QVBoxLayout(widget);
    layout->addWidget(wrappedLabel(localizedString(
        "Typarium can look for new versions of itself. It sends nothing but its version number.")));
    layout->addSpacing(8);
    layout->addWidget(atStart);
    layout->addWidget(frequently);
    layout->addStretch();
    return widget;
}

QWidget *SetupAssistantWindow::conclusionPage(SetupAssistantPage *base)
{
    auto *page = static_cast<SetupAssistantConclusionPage *>(base);
    auto *widget = new QWidget;
    auto *clean = new QCheckBox(localizedString("Clean the font caches now"));
    connect(clean, &QCheckBox::toggled, page, &SetupAssistantConclusionPage::setCleanCaches);
    connect(page, &SetupAssistantConclusionPage::cleanCachesRequested, this, [this] {
        // The assistant finishes only if the cache removal reports success. Otherwise it stays on
        // this page, and the user can go on from there.
        if (MaintenanceSheets::removeFontCaches(this))
            m_assistant->finish();
    });
    auto *layout = new QVBoxLayout(widget);
    auto *imported = wrappedLabel(QString());
    imported->setObjectName(QStringLiteral("importedFontsSummary"));
    // Filled when the page shows: the import has ended by then.
    connect(m_assistant.get(), &SetupAssistant::subViewSwitched, imported, [imported, page](SetupAssistantPage *shown) {
        // Every page switch comes here, hence the comparison. The builders run before the
        // constructor connects switched(), and Qt calls receivers in the order they were
        // connected, so the summary is filled in before the page becomes visible.
        if (shown == page)
            imported->setText(page->summary());
    });
    layout->addWidget(wrappedLabel(localizedString("Your font library is ready.")));
    layout->addWidget(imported);
    layout->addSpacing(8);
    layout->addWidget(wrappedLabel(localizedString(
        "Cleaning the font caches can help when programs show fonts wrongly; it is not needed "
        "for a new library.")));
    layout->addSpacing(8);
    layout->addWidget(clean);
    layout->addStretch();
    return widget;
}
