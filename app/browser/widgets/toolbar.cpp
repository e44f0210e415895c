/*
 * Describes the toolbar's items in a table, builds the bar from a list of identifiers and lets the
 * user rearrange that list in a dialog. The list comes from the user defaults, or from a default
 * set if none is saved, and rebuild() turns it into actions, separators and spaces. A triggered
 * action passes its action string to the owner's callback, while a second callback decides whether
 * it is enabled. Accepting the dialog sends the new list through setIdentifiers(), which saves it
 * and rebuilds the bar.
 */
#include "browser/widgets/toolbar.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSizePolicy>
#include <QStyle>
#include <QToolButton>

namespace Toolbar {

// Columns run: identifier, tag, action, a flag, label, tooltip, image name, label while on,
// preference key. The last two are set together, for the items whose label follows a preference.
// The list is static and constant, so pointers to its entries stay good while the program runs.
const QList<ToolbarItemSpec> &itemSpecs()
{
    static const QList<ToolbarItemSpec> specs = {
        {"import", 507, "importFonts:", false, "Import", nullptr, "import", nullptr, nullptr},
        {"export", 105, "fontExport:", false, "Export", nullptr, "export", nullptr, nullptr},
        {"print", 580, "print:", false, "Print", nullptr, "Print", nullptr, nullptr},
        {"activate", 101, "activateSelection:", false, "Activate", nullptr, "Activate Font", nullptr, nullptr},
        {"deactivate", 102, "deactivateSelection:", false, "Deactivate", nullptr, "De-activate Font", nullptr, nullptr},
        {"information", 103, "fontGetInfo:", false, "Information", nullptr, "Get Info", nullptr, nullptr},
        {"slideshow", 130, "showSlideShow:", false, "Slideshow", nullptr, "SlideShow", nullptr, nullptr},
        {"toggleFontInfo", 406, "toggleInformation:", false, "Show Information", "Toggle Info", "Toggle Info",
         "Hide Information", "informationVisible"},
        {"toggleFontPreview", 407, "togglePreview:", false, "Show Preview", "Toggle Preview", "Toggle Preview",
         "Hide Preview", "previewVisible"},
        {"groupFontFamilies", 409, "toggleGroupFonts:", true, "Group Font Families", "Toggle Grouping",
         "Toggle Grouping", "Ungroup Font Families", "familyView"},
        {"toggleLinking", 410, "toggleGroupOpenTypeFonts:", true, "Turn Style Linking On", "Toggle Linking",
         "Toggle Linking", "Turn Style Linking Off", "openTypeView"},
        {"toggleWYSIWYG", 414, "toggleWYSIWYGMode:", true, "Turn WYSIWYG On", "Toggle WYSIWYG", "Toggle WYSIWYG",
         "Turn WYSIWYG Off", "WYSIWYGfontList"},
        {"cleanAppCaches", 309, "removeApplicationFontCaches:", false, "Clean Application Caches", nullptr,
         "Clean Application Caches", nullptr, nullptr},
        {"cleanFontCaches", 304, "removeFontCaches:", false, "Clean Font Caches", nullptr, "Clean Font Caches",
         nullptr, nullptr},
        {"increasePreview1", 202, "previewSizeIncrease1:", false, "Increase Preview by 1pt", nullptr,
         "Increase Preview x1", nullptr, nullptr},
        {"increasePreview10", 203, "previewSizeIncrease10:", false, "Increase Preview by 10pts", nullptr,
         "Increase Preview x10", nullptr, nullptr},
        {"decreasePreview1", 205, "previewSizeDecrease1:", false, "Decrease Preview by 1pt", nullptr,
         "Decrease Preview x1", nullptr, nullptr},
        {"decreasePreview10", 206, "previewSizeDecrease10:", false, "Decrease Preview by 10pts", nullptr,
         "Decrease Preview x10", nullptr, nullptr},
        {"detectFonts", 509, "examineDocuments:", false, "Detect Fonts in Documents", nullptr, "Detect Fonts",
         nullptr, nullptr},
        {"expandList", 411, "expandOutlineTree:", false, "Expand Tree", nullptr, "Expand Font List", nullptr, nullptr},
        {"collapseList", 412, "collapseOutlineTree:", false, "Collapse Tree", nullptr, "Collapse Font List", nullptr,
         nullptr},
        {"fontLabel", 110, "batchLabel:", false, "Change Label", nullptr, "Font Label", nullptr, nullptr},
        {"fontRating", 106, "batchRate:", false, "Change Rating", nullptr, "Font Rating", nullptr, nullptr},
        {"newFolder", 503, "addNewFolder:", false, "New Folder", nullptr, "New Folder", nullptr, nullptr},
        {"newSet", 501, "addNewSet:", false, "New Set", nullptr, "New Set", nullptr, nullptr},
        {"newSmartSet", 504, "addNewSmartGroup:", false, "New Smart Set", nullptr, "New Smart Set", nullptr, nullptr},
        {"newCollection", 505, "addNewCollection:", false, "New Collection", nullptr, "New Collection", nullptr,
         nullptr},
        {"pluginManager", 305, "managePlugins:", false, "Plug-In Manager", nullptr, "Plugin Manager", nullptr, nullptr},
        {"removeFromTPX", 109, "removeFromTPX:", false, "Remove from TPX", nullptr, "Remove from TPX", nullptr, nullptr},
        {"removeFromSet", 108, "remove:", false, "Remove from Set", nullptr, "Remove from Set", nullptr, nullptr},
        {"revealInFinder", 104, "revealInFinder:", false, "Show in File Manager", nullptr, "Show in File Manager", nullptr,
         nullptr},
        {"webPreview", 595, "showWebPreview:", false, "Web Preview", nullptr, "WebPreview", nullptr, nullptr},
        {"downloadFromServer", 831, "server_downloadSelectedFonts:", false, "Download", nullptr, "Download Font",
         nullptr, nullptr},
    };
    return specs;
}

// Compares exactly, case included, and gives null for separators, spaces, the customize item and
// unknown names. Callers use that null to tell them from the table's items.
const ToolbarItemSpec *specFor(const QString &identifier)
{
    for (const ToolbarItemSpec &spec : itemSpecs())
        if (identifier == QLatin1String(spec.identifier))
            return &spec;
    return nullptr;
}

// The order here is the order of the dialog's list of available items. A new entry in itemSpecs()
// has to be added here as well, or the dialog won't offer it.
QStringList allowedIdentifiers()
{
    return {QStringLiteral("import"), QStringLiteral("export"), QStringLiteral("print"),
            QStringLiteral("activate"), QStringLiteral("deactivate"), QStringLiteral("information"),
            QStringLiteral("slideshow"), QStringLiteral("groupFontFamilies"), QStringLiteral("cleanAppCaches"),
            QStringLiteral("cleanFontCaches"), QStringLiteral("increasePreview1"),
            QStringLiteral("increasePreview10"), QStringLiteral("decreasePreview1"),
            QStringLiteral("decreasePreview10"), QStringLiteral("detectFonts"), QStringLiteral("expandList"),
            QStringLiteral("collapseList"), QStringLiteral("fontRating"), QStringLiteral("fontLabel"),
            QStringLiteral("newFolder"), QStringLiteral("newSet"), QStringLiteral("newSmartSet"),
            QStringLiteral("newCollection"), QStringLiteral("pluginManager"), QStringLiteral("removeFromSet"),
            QStringLiteral("removeFromTPX"), QStringLiteral("revealInFinder"), QStringLiteral("webPreview"),
            QStringLiteral("toggleFontInfo"), QStringLiteral("toggleFontPreview"), QStringLiteral("toggleLinking"),
            QStringLiteral("toggleWYSIWYG"), QStringLiteral("downloadFromServer"),
            QString::fromLatin1(kSeparator), QString::fromLatin1(kSpace), QString::fromLatin1(kFlexibleSpace),
            QString::fromLatin1(kCustomize)};
}

// Used when nothing is saved and by the dialog's "Use Default Set". The flexible space may occur
// several times, as it makes no entry in m_items.
QStringList defaultIdentifiers()
{
    const QString flexible = QString::fromLatin1(kFlexibleSpace);
    return {QStringLiteral("import"), flexible, QStringLiteral("activate"), QStringLiteral("deactivate"),
            QStringLiteral("information"), QStringLiteral("slideshow"), flexible,
            QStringLiteral("groupFontFamilies"), QStringLiteral("toggleLinking"), QStringLiteral("toggleWYSIWYG"),
            flexible, QStringLiteral("revealInFinder"), flexible, QStringLiteral("webPreview")};
}

// An item without a preference always shows its plain label. With one, the label names what a
// click would do next: while "informationVisible" is true, the toggleFontInfo item reads "Hide
// Information", otherwise "Show Information".
QString labelFor(const ToolbarItemSpec &spec, const UserDefaults &defaults)
{
    const bool on = spec.preference && defaults.boolForKey(QString::fromLatin1(spec.preference));
    return localizedString(on ? spec.onLabel : spec.label);
}

// The saved list hangs on kIdentifier: with another identifier the old list is no longer found and
// the default set appears.
QString defaultsKey()
{
    return QStringLiteral("NSToolbar Configuration %1").arg(QString::fromLatin1(kIdentifier));
}

} // namespace Toolbar

namespace {

// These identifiers have no entry in itemSpecs(), so a list being loaded or set must be checked
// against both, or its separators and spaces would be dropped.
bool isPlatformItem(const QString &identifier)
{
    return identifier == QLatin1String(Toolbar::kSeparator) || identifier == QLatin1String(Toolbar::kSpace)
        || identifier == QLatin1String(Toolbar::kFlexibleSpace) || identifier == QLatin1String(Toolbar::kCustomize);
}

// For a toggle the title follows its preference, so the dialog shows the same wording as the bar.
// Whatever matches no earlier test is titled "Customize", so pass only identifiers that specFor()
// or isPlatformItem() knows.
QString titleOf(const QString &identifier)
{
    if (const ToolbarItemSpec *spec = Toolbar::specFor(identifier))
        return Toolbar::labelFor(*spec, UserDefaults::standardUserDefaults());
    if (identifier == QLatin1String(Toolbar::kSeparator))
        return localizedString("Separator");
    if (identifier == QLatin1String(Toolbar::kSpace))
        return localizedString("Space");
    if (identifier == QLatin1String(Toolbar::kFlexibleSpace))
        return localizedString("Flexible Space");
    return localizedString("Customize");
}

// The image is the key, matched against the spec's image name and not its identifier. The theme
// name is tried first; the style's standard picture stands in where the icon theme lacks it.
struct ThemeIcon {
    const char *image;
    const char *theme;
    QStyle::StandardPixmap fallback;
};

// The keys must match the image column of itemSpecs() to the letter: the item "print" has the
// image "Print", and "print" would find nothing here.
const ThemeIcon kThemeIcons[] = {
    {"import", "document-open", QStyle::SP_DialogOpenButton},
    {"export", "document-save-as", QStyle::SP_DialogSaveButton},
    {"Print", "document-print", QStyle::SP_FileIcon},
    {"Activate Font", "media-playback-start", QStyle::SP_DialogApplyButton},
    {"De-activate Font", "media-playback-stop", QStyle::SP_DialogCancelButton},
    {"Get Info", "dialog-information", QStyle::SP_MessageBoxInformation},
    {"SlideShow", "view-presentation", QStyle::SP_MediaPlay},
    {"Toggle Info", "view-sidebar", QStyle::SP_FileDialogInfoView},
    {"Toggle Preview", "view-preview", QStyle::SP_FileDialogContentsView},
    {"Toggle Grouping", "view-list-tree", QStyle::SP_FileDialogListView},
    {"Toggle Linking", "insert-link", QStyle::SP_FileLinkIcon},
    {"Toggle WYSIWYG", "format-text-bold", QStyle::SP_FileDialogDetailedView},
    {"Clean Application Caches", "edit-clear", QStyle::SP_TrashIcon},
    {"Clean Font Caches", "edit-clear-all", QStyle::SP_TrashIcon},
    {"Increase Preview x1", "zoom-in", QStyle::SP_ArrowUp},
    {"Increase Preview x10", "zoom-in", QStyle::SP_ArrowUp},
    {"Decrease Preview x1", "zoom-out", QStyle::SP_ArrowDown},
    {"Decrease Preview x10", "zoom-out", QStyle::SP_ArrowDown},
    {"Detect Fonts", "edit-find", QStyle::SP_FileDialogContentsView},
    {"Expand Font List", "view-list-tree", QStyle::SP_ToolBarVerticalExtensionButton},
    {"Collapse Font List", "view-list-details", QStyle::SP_ToolBarHorizontalExtensionButton},
    {"Font Label", "tag", QStyle::SP_DialogYesButton},
    {"Font Rating", "rating", QStyle::SP_DialogYesButton},
    {"New Folder", "folder-new", QStyle::SP_FileDialogNewFolder},
    {"New Set", "list-add", QStyle::SP_FileDialogNewFolder},
    {"New Smart Set", "folder-saved-search", QStyle::SP_FileDialogNewFolder},
    {"New Collection", "folder-new", QStyle::SP_FileDialogNewFolder},
    {"Plugin Manager", "preferences-plugin", QStyle::SP_ComputerIcon},
    {"Remove from TPX", "edit-delete", QStyle::SP_TrashIcon},
    {"Remove from Set", "list-remove", QStyle::SP_DialogDiscardButton},
    {"Show in File Manager", "system-file-manager", QStyle::SP_DirOpenIcon},
    {"WebPreview", "internet-web-browser", QStyle::SP_DriveNetIcon},
    {"Download Font", "download", QStyle::SP_ArrowDown},
};

} // namespace

// Sets up an empty bar; items appear only with loadConfiguration() or setIdentifiers(). Both
// callbacks must be callable by then, as rebuilding already asks validate about each item from the
// table.
MainToolbar::MainToolbar(std::function<void(const QString &)> trigger,
                         std::function<bool(int, const QString &)> validate, QWidget *parent)
    : QToolBar(localizedString("Toolbar"), parent), m_trigger(std::move(trigger)), m_validate(std::move(validate))
{
    setObjectName(QString::fromLatin1(Toolbar::kIdentifier));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // With this policy a right click arrives as a signal, so the bar shows its own menu and the
    // click isn't passed on to the parent window.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        QMenu menu(this);
        menu.addAction(localizedString("Customize Toolbar..."), this, &MainToolbar::runCustomizationSheet);
        menu.exec(mapToGlobal(point));
    });
}

// An image name that isn't in kThemeIcons gives an empty icon, and the item then shows its text
// alone.
QIcon MainToolbar::iconFor(const ToolbarItemSpec &spec) const
{
    for (const ThemeIcon &icon : kThemeIcons)
        if (qstrcmp(icon.image, spec.image) == 0)
            return QIcon::fromTheme(QString::fromLatin1(icon.theme), style()->standardIcon(icon.fallback));
    return {};
}

// Reads the saved list without writing it back. Identifiers that are no longer known are left out
// of the bar but stay in the defaults until setIdentifiers() saves a new list.
void MainToolbar::loadConfiguration()
{
    const QVariant saved = UserDefaults::standardUserDefaults().objectForKey(Toolbar::defaultsKey());
    // Only an invalid value means that nothing was saved. A valid but empty list is taken as it is
    // and leaves the bar empty, rather than bringing back the default set.
    QStringList identifiers = saved.isValid() ? saved.toStringList() : Toolbar::defaultIdentifiers();
    m_identifiers.clear();
    for (const QString &identifier : std::as_const(identifiers))
        if (Toolbar::specFor(identifier) || isPlatformItem(identifier))
            m_identifiers.append(identifier);
    rebuild();
}

// Drops unknown identifiers before saving, so what is stored is what the bar shows. For "import",
// "abc", "space-less" names such as "abc" vanish, while the order of the rest is kept.
void MainToolbar::setIdentifiers(const QStringList &identifiers)
{
    m_identifiers.clear();
    for (const QString &identifier : identifiers)
        if (Toolbar::specFor(identifier) || isPlatformItem(identifier))
            m_identifiers.append(identifier);
    UserDefaults::standardUserDefaults().setObject(m_identifiers, Toolbar::defaultsKey());
    rebuild();
}

// Builds the whole bar anew from m_identifiers, which must be set before. Actions handed out
// earlier by itemAction() are no longer on the bar afterwards, so ask for them again.
void MainToolbar::rebuild()
{
    clear();
    // Emptied together with the bar, so that an item taken off the bar is no longer validated and
    // itemAction() gives null for it.
    m_items.clear();
    for (const QString &identifier : std::as_const(m_identifiers)) {
        if (identifier == QLatin1String(Toolbar::kSeparator)) {
            addSeparator();
        } else if (identifier == QLatin1String(Toolbar::kSpace)
                   || identifier == QLatin1String(Toolbar::kFlexibleSpace)) {
            auto *space = new QWidget(this);
            const bool flexible = identifier == QLatin1String(Toolbar::kFlexibleSpace);
            // A plain widget has no size hint of its own, so the minimum gives the space its
            // width: 24 pixels for the fixed one, at least 8 for the flexible one, which grows
            // into the room left over.
            space->setMinimumWidth(flexible ? 8 : 24);
            space->setSizePolicy(flexible ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Preferred);
            addWidget(space);
        } else if (identifier == QLatin1String(Toolbar::kCustomize)) {
            QAction *customize = addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                           localizedString("Customize"));
            connect(customize, &QAction::triggered, this, &MainToolbar::runCustomizationSheet);
        } else if (const ToolbarItemSpec *spec = Toolbar::specFor(identifier)) {
            // The text stays empty here because validateVisibleItems() sets it at the end of the
            // rebuild, along with the tooltip and the enabled state.
            QAction *item = addAction(iconFor(*spec), QString());
            item->setObjectName(identifier);
            item->setProperty("tag", spec->tag);
            connect(item, &QAction::triggered, this,
                    [this, action = QString::fromLatin1(spec->action)] { m_trigger(action); });
            // One action is kept per identifier, so a second item of the same name would replace
            // the first here and leave it without further validation. The dialog therefore adds
            // such an item only once.
            m_items.insert(identifier, item);
        }
    }
    validateVisibleItems();
}

// Refreshes labels, tooltips and enabled states without rebuilding. The labels are read from the
// preferences at this moment, so a changed preference shows only after the next call.
void MainToolbar::validateVisibleItems()
{
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        // Never null, as rebuild() enters an identifier in m_items only after specFor() has found
        // it.
        const ToolbarItemSpec *spec = Toolbar::specFor(it.key());
        const QString label = Toolbar::labelFor(*spec, defaults);
        it.value()->setText(label);
        // A tooltip of its own stays the same while the label switches: the toggleLinking item
        // keeps "Toggle Linking". Items without one repeat the label.
        it.value()->setToolTip(spec->tooltip ? localizedString(spec->tooltip) : label);
        it.value()->setEnabled(m_validate(spec->tag, QString::fromLatin1(spec->action)));
    }
}

// Null if the item isn't on the bar, and also for separators, spaces and the customize item, which
// rebuild() doesn't record.
QAction *MainToolbar::itemAction(const QString &identifier) const { return m_items.value(identifier); }

// Returns while the sheet is still open, since open() doesn't wait. The result arrives later
// through the accepted signal; a cancelled sheet changes nothing.
void MainToolbar::runCustomizationSheet()
{
    auto *sheet = new ToolbarCustomizationDialog(m_identifiers, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Connected before the sheet is presented, so an acceptance isn't missed even if the presenter
    // brings it about at once.
    connect(sheet, &QDialog::accepted, this, [this, sheet] { setIdentifiers(sheet->identifiers()); });
    // A presenter set by the owner takes the place of open(). If it answers false, the signal
    // below isn't sent.
    if (m_presentSheet) {
        if (!m_presentSheet(sheet))
            return;
    } else {
        sheet->setWindowModality(Qt::WindowModal);
        sheet->open();
    }
    emit customizationSheetOpened(sheet);
}

// Works on a copy of the bar's list: adding, removing and moving change only the rows of m_current
// until the caller reads identifiers() after OK.
ToolbarCustomizationDialog::ToolbarCustomizationDialog(const QStringList &current, QWidget *parent)
    : QDialog(parent), m_available(new QListWidget(this)), m_current(new QListWidget(this))
{
    setWindowTitle(localizedString("Customize Toolbar"));
    setWindowModality(Qt::WindowModal);
    m_available->setObjectName(QStringLiteral("availableItems"));
    m_current->setObjectName(QStringLiteral("toolbarItems"));
    m_available->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const QString &identifier : Toolbar::allowedIdentifiers()) {
        auto *row = new QListWidgetItem(titleOf(identifier), m_available);
        // The identifier travels with the row, as the title is localized and can change with a
        // preference, so it couldn't be turned back into an item.
        row->setData(Qt::UserRole, identifier);
    }
    fill(current);

    auto *add = new QPushButton(localizedString("Add"), this);
    auto *remove = new QPushButton(localizedString("Remove"), this);
    auto *up = new QPushButton(localizedString("Move Up"), this);
    auto *down = new QPushButton(localizedString("Move Down"), this);
    auto *defaults = new QPushButton(localizedString("Use Default Set"), this);
    connect(add, &QPushButton::clicked, this, &ToolbarCustomizationDialog::addSelected);
    connect(remove, &QPushButton::clicked, this, &ToolbarCustomizationDialog::removeSelected);
    connect(up, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveSelected(1); });
    connect(defaults, &QPushButton::clicked, this, &ToolbarCustomizationDialog::useDefaults);
    connect(m_available, &QListWidget::itemActivated, this, &ToolbarCustomizationDialog::addSelected);
    connect(m_current, &QListWidget::itemActivated, this, &ToolbarCustomizationDialog::removeSelected);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(localizedString("Available items:"), this), 0, 0);
    grid->addWidget(new QLabel(localizedString("Toolbar items:"), this), 0, 2);
    // Both lists span rows 1 to 6, beside the four buttons in rows 1 to 4. Row 6 takes the spare
    // height, which keeps the buttons together at the top.
    grid->addWidget(m_available, 1, 0, 6, 1);
    grid->addWidget(add, 1, 1);
    grid->addWidget(remove, 2, 1);
    grid->addWidget(up, 3, 1);
    grid->addWidget(down, 4, 1);
    grid->addWidget(m_current, 1, 2, 6, 1);
    grid->addWidget(defaults, 7, 0);
    grid->addWidget(buttons, 7, 2);
    grid->setRowStretch(6, 1);
    resize(560, 420);
}

// Replaces the rows without checking for duplicates or unknown names, so the list passed in has to
// be in order already.
void ToolbarCustomizationDialog::fill(const QStringList &identifiers)
{
    m_current->clear();
    for (const QString &identifier : identifiers) {
        auto *row = new QListWidgetItem(titleOf(identifier), m_current);
        row->setData(Qt::UserRole, identifier);
    }
}

// Reads the rows from top to bottom, so their order becomes the order of the items on the bar.
QStringList ToolbarCustomizationDialog::identifiers() const
{
    QStringList identifiers;
    for (int row = 0; row < m_current->count(); ++row)
        identifiers.append(m_current->item(row)->data(Qt::UserRole).toString());
    return identifiers;
}

void ToolbarCustomizationDialog::addSelected()
{
    // An item stands once on the toolbar; separators and spaces as often as wanted.
    QStringList present = identifiers();
    // New items go below the current row, or to the end if there is none. With row 1 current, two
    // added items land in rows 2 and 3.
    int insertAt = m_current->currentRow() >= 0 ? m_current->currentRow() + 1 : m_current->count();
    for (QListWidgetItem *row : m_available->selectedItems()) {
        const QString identifier = row->data(Qt::UserRole).toString();
        if (!isPlatformItem(identifier) && present.contains(identifier))
            continue;
        // Made without a parent list, because the constructor that takes one would append the row
        // at the end. insertItem() then hands it to m_current, which owns it from there on.
        auto *added = new QListWidgetItem(row->text());
        added->setData(Qt::UserRole, identifier);
        m_current->insertItem(insertAt, added);
        // The last added row ends up current, so the next click on Add continues below it.
        m_current->setCurrentRow(insertAt++);
        present.append(identifier);
    }
}

void ToolbarCustomizationDialog::removeSelected()
{
    const int row = m_current->currentRow();
    if (row < 0)
        return;
    // takeItem() gives the row up to the caller, so it has to be deleted here.
    delete m_current->takeItem(row);
    // Keeps a row current for repeated removal. Taking row 4 of five rows selects row 3, the new
    // last one; taking row 1 selects the row that moved up into its place; an emptied list gets
    // -1, no current row.
    m_current->setCurrentRow(qMin(row, m_current->count() - 1));
}

// The step is -1 for up and 1 for down. Nothing happens without a current row or when the move
// would pass either end; the list doesn't wrap round.
void ToolbarCustomizationDialog::moveSelected(int step)
{
    const int row = m_current->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= m_current->count())
        return;
    // The row is taken out before it is inserted, so target counts in the shortened list. Moving A
    // down in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
    m_current->insertItem(target, m_current->takeItem(row));
    m_current->setCurrentRow(target);
}

// Changes only the dialog's list, so Cancel still keeps the bar as it was.
void ToolbarCustomizationDialog::useDefaults() { fill(Toolbar::defaultIdentifiers()); }
