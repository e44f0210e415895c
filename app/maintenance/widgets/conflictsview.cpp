/*
 * Shows one kind of font conflict at a time in an outline, with the search options for that kind
 * above it and the repair tools below. Choosing a kind tells the controller first and then
 * switches both stacks of panes. A search copies the option boxes into the controller, whose
 * signals then drive the progress dialog and refresh the list. The selection runs the other way:
 * it is handed to the controller, and the buttons, help texts and menu read it back from there.
 * Some actions go through m_hooks, whose functions may be unset and are tested before use.
 */
#include "maintenance/widgets/conflictsview.h"
#include "library/filemanager.h"

#include "activation/fontcontroller.h"
#include "additions/widgets/droptextfield.h"
#include "additions/widgets/menuadditions.h"
#include "additions/localization.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "maintenance/conflictcontroller.h"
#include "maintenance/conflictmodel.h"
#include "platform/workspace.h"
#include "additions/userdefaults.h"

#include <QAction>
#include <QElapsedTimer>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The outline's type select follows the list's sort order (see typeSelectRow).
class ConflictOutline : public QTreeView
{
public:
    ConflictOutline(ConflictController *controller, QWidget *parent)
        : QTreeView(parent), m_controller(controller) {}

    // Takes the place of Qt's own type search: it gathers the titles from top to bottom and lets
    // the controller pick the row, because the match depends on the sort direction.
    void keyboardSearch(const QString &search) override
    {
        if (!model())
            return;
        // The timer is invalid before the first key. After that a key extends the search text
        // unless the pause was longer than Qt's input interval: at 400 ms, "g" and "a" typed 200
        // ms apart search for "ga", typed 600 ms apart for "a" alone.
        if (!m_typed.isValid() || m_typed.elapsed() > QApplication::keyboardInputInterval())
            m_search.clear();
        // Restarted with each key, so the limit applies to the pause between two keys and not to
        // the whole word.
        m_typed.start();
        m_search += search;
        QModelIndexList rows;
        QStringList titles;
        // indexBelow follows the rows as displayed, so the children of a collapsed group are left
        // out. Both lists grow together, which lets the row found in the titles serve as an index
        // into rows.
        for (QModelIndex index = model()->index(0, 0); index.isValid(); index = indexBelow(index)) {
            rows.append(index);
            titles.append(index.data().toString());
        }
        const int row = ConflictController::typeSelectRow(titles, m_search, m_controller->sortDescending());
        // A negative row means no match; the current row then stays, and the typed text is kept
        // for the next key.
        if (row >= 0) {
            setCurrentIndex(rows.at(row));
            scrollTo(rows.at(row));
        }
    }

private:
    ConflictController *m_controller;
    QString m_search;
    QElapsedTimer m_typed;
};

// Pane indexes of the stacks, per kind.
int topPaneFor(int kind)
{
    // These numbers are the order in which the constructor adds pages to m_top. Page 0 is an empty
    // widget for the kinds without options, and kindChanged hides the whole stack for it.
    return kind == ConflictScan::Duplicates ? 1 : kind == ConflictScan::MultipleActivatedPsNames ? 2 : 0;
}

int bottomPaneFor(int kind)
{
    // Has to match the order in which the constructor adds pages to m_bottom. Duplicates have no
    // case of their own and take page 0 through the default.
    switch (kind) {
    case ConflictScan::MultipleActivatedPsNames: return 1;
    case ConflictScan::MissingMainFile: return 2;
    case ConflictScan::MissingPrinterFile: return 3;
    case ConflictScan::ExpiredNimbrel: return 4;
    default: return 0;
    }
}

// The kept version of a duplicate group is one of several: a radio button, not a checkbox.
class StatusDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Rows without the radio role are painted as usual. For the others the item is drawn without
    // its checkbox and a radio button is put in the same place.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (!index.data(ConflictModel::IsRadioRole).toBool()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        QStyleOptionButton radio;
        // The rectangle has to be asked for while the item still has its check indicator; once the
        // feature is cleared below, the style reserves no place for one.
        radio.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
        // The radio button takes over the row's state, such as enabled or selected, but not the
        // focus, which belongs to the item as a whole.
        radio.state = item.state & ~QStyle::State_HasFocus;
        radio.state |= item.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        // The item goes first, because its background would otherwise be painted over the radio
        // button.
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &radio, painter, widget);
    }
};

// A stack as tall as its current page, not its tallest.
void fitStackToCurrentPage(QStackedWidget *stack)
{
    // A stack's size hint is the largest of its pages, but a page with an Ignored policy does not
    // count towards it. The policies follow the current index, so this has to run again after each
    // change of page.
    for (int i = 0; i < stack->count(); ++i)
        stack->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == stack->currentIndex()
                                                                     ? QSizePolicy::Preferred
                                                                     : QSizePolicy::Ignored);
    stack->adjustSize();
}

// A sheet that only the end of its work closes (Escape does not).
class WorkSheet : public QDialog
{
public:
    using QDialog::QDialog;
    // QDialog sends both Escape and a close event through reject(), so an empty body keeps the
    // window open. accept() does not come through here and still closes it.
    void reject() override {}
};

QLabel *helpLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

ConflictsView::ConflictsView(ConflictController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_model(new ConflictModel(controller, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeTopBar());

    m_top = new QStackedWidget(this);
    // Page 0 is the empty one that topPaneFor returns for the kinds without options.
    m_top->addWidget(new QWidget(m_top));
    m_top->addWidget(makeDuplicateOptions());
    m_top->addWidget(makeMultipleOptions());
    layout->addWidget(m_top);

    m_outline = new ConflictOutline(controller, this);
    m_outline->setModel(m_model);
    m_outline->setUniformRowHeights(true);
    m_outline->setAlternatingRowColors(true);
    m_outline->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outline->setContextMenuPolicy(Qt::CustomContextMenu);
    m_outline->setTextElideMode(Qt::ElideMiddle);
    // The branches and their arrows belong beside the titles; the status column is only 32 pixels
    // wide and holds the checkbox or radio button.
    m_outline->setTreePosition(ConflictModel::MainColumn);
    m_outline->setItemDelegateForColumn(ConflictModel::StatusColumn, new StatusDelegate(m_outline));
    m_outline->header()->setStretchLastSection(true);
    m_outline->header()->setSectionsClickable(true);
    m_outline->header()->resizeSection(ConflictModel::StatusColumn, 32);
    m_outline->header()->resizeSection(ConflictModel::MainColumn, 240);
    m_outline->header()->resizeSection(ConflictModel::PsNameColumn, 180);
    m_outline->header()->resizeSection(ConflictModel::FormatColumn, 130);
    m_outline->header()->resizeSection(ConflictModel::VersionColumn, 90);
    // The view's own sorting is not switched on here. The header only displays the order, while
    // the controller keeps the direction.
    m_outline->header()->setSortIndicatorShown(true);
    m_outline->header()->setSortIndicator(ConflictModel::MainColumn, Qt::AscendingOrder);
    m_outline->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_outline, 1);

    m_bottom = new QStackedWidget(this);
    m_bottom->addWidget(makeDuplicateFix());
    // Deactivates the selected containers and then searches again, so that the list reflects the
    // new state and not the one before the click.
    m_bottom->addWidget(makeSelectionActions(localizedString("Deactivate Selected"), [this] {
        const FontContainerList containers = m_controller->selectedContainers();
        ActivationObjectList objects(containers.cbegin(), containers.cend());
        FontController::sharedController().deactivateContainers(objects, true);
        startScan();
    }));
    m_bottom->addWidget(makeFileFix());
    m_bottom->addWidget(makeFontFix());
    QWidget *streaming = makeSelectionActions(localizedString("Remove Selected"),
                                              [this] { m_controller->removeSelectedFonts(); });
    m_launchStreaming = new QPushButton(localizedString("Launch Nimbrel"), streaming);
    m_launchStreaming->setObjectName(QStringLiteral("launchStreaming"));
    // Stays off until selectionChanged finds both hooks set and the application not running.
    m_launchStreaming->setEnabled(false);
    // The pane's layout begins with a stretch, so position 0 puts this button at the left edge,
    // away from Remove Selected on the right. The cast relies on makeSelectionActions building a
    // QHBoxLayout.
    qobject_cast<QHBoxLayout *>(streaming->layout())->insertWidget(0, m_launchStreaming);
    connect(m_launchStreaming, &QPushButton::clicked, this, [this] {
        if (m_hooks.launchStreamingApplication)
            m_hooks.launchStreamingApplication();
    });
    m_bottom->addWidget(streaming);
    layout->addWidget(m_bottom);

    m_status = new QLabel(this);
    m_status->setFixedHeight(23);
    m_status->setContentsMargins(8, 0, 8, 0);
    m_status->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    layout->addWidget(m_status);

    // setModel creates the selection model, so this connection has to come after it; a later
    // setModel would bring a new selection model that is not connected.
    connect(m_outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ConflictsView::selectionChanged);
    connect(m_outline, &QWidget::customContextMenuRequested, this, &ConflictsView::showContextMenu);
    connect(m_outline->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section != ConflictModel::MainColumn)
            return;
        // The direction is toggled first and the arrow then set from the controller's value, so
        // the header shows the order the controller holds.
        m_controller->toggleSortDirection();
        m_outline->header()->setSortIndicator(section, m_controller->sortDescending()
                                                           ? Qt::DescendingOrder
                                                           : Qt::AscendingOrder);
    });
    connect(m_controller, &ConflictController::listChanged, this, &ConflictsView::listChanged);
    connect(m_controller, &ConflictController::selectContainerRequested, this,
            [this](const FontContainerPtr &container) {
                const QModelIndex index = m_model->indexOfContainer(container);
                // Selecting the row also runs selectionChanged, so the controller and the panes
                // below follow as they do after a click.
                m_outline->selectionModel()->select(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                m_outline->scrollTo(index);
                m_outline->setFocus();
            });
    connect(m_controller, &ConflictController::scanStarted, this, [this](int maximum) {
        m_progress = new QProgressDialog(localizedString("Searching for conflicts..."),
                                         localizedString("Cancel"), 0, maximum, this);
        m_progress->setWindowModality(Qt::WindowModal);
        // A search expected to finish within 300 ms shows no dialog, which avoids a brief flash.
        m_progress->setMinimumDuration(300);
        m_progress->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_progress, &QProgressDialog::canceled, m_controller,
                &ConflictController::cancelCalculating);
    });
    connect(m_controller, &ConflictController::scanProgress, this, [this](int value) {
        // A QProgressDialog that reaches its maximum resets and hides itself by default. Stopping
        // one short leaves the closing to scanFinished: with a maximum of 200, a value of 200 is
        // shown as 199.
        if (m_progress)
            m_progress->setValue(std::min(value, m_progress->maximum() - 1));
    });
    connect(m_controller, &ConflictController::scanFinished, this, [this] {
        if (m_progress)
            m_progress->close();
        // Clearing the pointer makes a late scanProgress do nothing, and the next scanStarted
        // creates a new dialog.
        m_progress = nullptr;
        if (m_controller->isGroupKind())
            m_outline->expandToDepth(0);
    });
    // Removing is modal: the kept versions stay as the removal was started with them.
    // Removing is modal: the kept versions stay as the removal was started with them.
    connect(m_controller, &ConflictController::removalProgress, this, [this](int value, int maximum) {
        // The sheet is made on the first progress signal of a removal and reused for the following
        // ones, so a removal that reports no progress never shows it.
        if (!m_removalSheet) {
            m_removalSheet = new WorkSheet(this);
            m_removalSheet->setObjectName(QStringLiteral("removalSheet"));
            m_removalSheet->setWindowTitle(localizedString("Duplicate Fonts"));
            m_removalSheet->setAccessibleName(localizedString("Resolving duplicate conflicts"));
            m_removalSheet->setWindowModality(Qt::WindowModal);
            m_removalSheet->setAttribute(Qt::WA_DeleteOnClose);
            auto *layout = new QVBoxLayout(m_removalSheet);
            layout->addWidget(new QLabel(localizedString("Resolving Duplicate Conflicts..."), m_removalSheet));
            m_removalBar = new QProgressBar(m_removalSheet);
            m_removalBar->setAccessibleName(localizedString("Conflicts resolved"));
            m_removalBar->setMinimumWidth(320);
            layout->addWidget(m_removalBar);
            // Nothing closes it but the end of the removal.
            m_removalSheet->setWindowFlag(Qt::WindowCloseButtonHint, false);
            // Shown only after the window flag is set, since changing the flags of a visible
            // window hides it.
            m_removalSheet->show();
        }
        // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least
        // 1. The value is capped as well: 5 of 3 shows as 3 of 3.
        m_removalBar->setRange(0, std::max(1, maximum));
        m_removalBar->setValue(std::min(value, m_removalBar->maximum()));
    });
    connect(m_controller, &ConflictController::removalFinished, this, [this] {
        // accept() is the way out, as reject() does nothing on a WorkSheet. The sheet then deletes
        // itself together with its bar, so both pointers are cleared for the next removal.
        if (m_removalSheet)
            m_removalSheet->accept();
        m_removalSheet = nullptr;
        m_removalBar = nullptr;
    });
    connect(m_outline, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!m_hooks.showInfo)
            return;
        // The row's faces: a group's, else those of the row's file.
        FontList fonts;
        // A double click can land on any column; the sibling in column 0 gives the model the same
        // form of index that selectedRows() delivers for the selection.
        for (const FontContainerPtr &container : m_model->containersForIndexes({index.siblingAtColumn(0)}))
            fonts.append(container->fonts());
        if (!fonts.isEmpty())
            m_hooks.showInfo(fonts);
    });
    auto *remove = new QShortcut(QKeySequence::Delete, m_outline);
    // Limited to the outline itself: with a wider context, pressing Delete while editing a path in
    // the panes below could remove fonts.
    remove->setContext(Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, m_controller, &ConflictController::removeSelectedFonts);

    // The box has stood at index 0 since its first item was added, so this emits no signal. The
    // direct call is what sets up the panes, and it needs the widgets built above.
    m_kind->setCurrentIndex(0);
    kindChanged();
}

QWidget *ConflictsView::makeTopBar()
{
    auto *bar = new QWidget(this);
    bar->setFixedHeight(50);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(new QLabel(localizedString("Show:"), bar));
    m_kind = new QComboBox(bar);
    const struct { const char *title; int kind; } kinds[] = {
        {"Duplicate Fonts", ConflictScan::Duplicates},
        {"PostScript Names Active More Than Once", ConflictScan::MultipleActivatedPsNames},
        {"Missing Font Files", ConflictScan::MissingMainFile},
        {"Missing Printer Font Files", ConflictScan::MissingPrinterFile},
        {"Expired Streaming Fonts", ConflictScan::ExpiredNimbrel},
    };
    // The kind travels with the entry as its data and kindChanged reads it from there, so the
    // order of the entries is free.
    for (const auto &kind : kinds)
        m_kind->addItem(localizedString(kind.title), kind.kind);
    layout->addWidget(m_kind);
    layout->addStretch(1);
    m_scan = new QPushButton(localizedString("Search"), bar);
    layout->addWidget(m_scan);
    // Connected after the entries are in: adding the first one moves the current index from -1 to
    // 0 and would run kindChanged before the stacks and the outline exist.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &ConflictsView::kindChanged);
    connect(m_scan, &QPushButton::clicked, this, &ConflictsView::startScan);
    return bar;
}

QWidget *ConflictsView::makeDuplicateOptions()
{
    auto *pane = new QWidget(this);
    auto *layout = new QHBoxLayout(pane);
    layout->setContentsMargins(10, 4, 10, 8);
    layout->addWidget(new QLabel(localizedString("Duplicates have:"), pane));
    m_sameFormat = new QCheckBox(localizedString("Same format"), pane);
    m_sameVendor = new QCheckBox(localizedString("Same vendor"), pane);
    m_sameVersion = new QCheckBox(localizedString("Same version"), pane);
    m_bytewise = new QCheckBox(localizedString("Identical files"), pane);
    for (QCheckBox *box : {m_sameFormat, m_sameVendor, m_sameVersion, m_bytewise})
        layout->addWidget(box);
    layout->addStretch(1);
    auto *scan = new QPushButton(localizedString("Search"), pane);
    layout->addWidget(scan);
    // Identical files implies the other criteria; the preference follows the box.
    m_bytewise->setChecked(ConflictController::strictDuplicateSearch());
    // Stores the preference and adjusts the other three boxes. This is how the identical files
    // option takes effect, as startScan does not pass this box on.
    auto applyStrict = [this] {
        const bool strict = m_bytewise->isChecked();
        ConflictController::setStrictDuplicateSearch(strict);
        for (QCheckBox *box : {m_sameFormat, m_sameVendor, m_sameVersion}) {
            // The boxes ticked here stay ticked when identical files is switched off again; they
            // only become editable.
            if (strict)
                box->setChecked(true);
            box->setEnabled(!strict);
        }
    };
    // Run once by hand because the signal is not connected yet: a stored preference that is on has
    // to tick and lock the other boxes from the start.
    applyStrict();
    connect(m_bytewise, &QCheckBox::toggled, this, applyStrict);
    connect(scan, &QPushButton::clicked, this, &ConflictsView::startScan);
    return pane;
}

QWidget *ConflictsView::makeMultipleOptions()
{
    auto *pane = new QWidget(this);
    auto *layout = new QHBoxLayout(pane);
    layout->setContentsMargins(10, 4, 10, 8);
    m_onlyOnePlace = new QCheckBox(
        localizedString("Only names active twice within the same font folder"), pane);
    layout->addWidget(m_onlyOnePlace);
    layout->addStretch(1);
    auto *scan = new QPushButton(localizedString("Search"), pane);
    layout->addWidget(scan);
    // Toggling this option searches at once, unlike the criteria for duplicates, which wait for
    // the Search button.
    connect(m_onlyOnePlace, &QCheckBox::toggled, this, &ConflictsView::startScan);
    connect(scan, &QPushButton::clicked, this, &ConflictsView::startScan);
    return pane;
}

QWidget *ConflictsView::makeDuplicateFix()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(10, 8, 10, 8);
    auto *options = new QHBoxLayout;
    m_replaceInSets = new QCheckBox(localizedString("Put the kept version into the sets of the "
                                                    "removed ones"), pane);
    m_replaceInSets->setChecked(true);
    m_moveToTrash = new QCheckBox(localizedString("Move the files of removed versions to the "
                                                  "trash"), pane);
    options->addWidget(m_replaceInSets);
    options->addWidget(m_moveToTrash);
    options->addStretch(1);
    layout->addLayout(options);
    auto *buttons = new QHBoxLayout;
    m_selectAll = new QPushButton(localizedString("Select All"), pane);
    m_deselectAll = new QPushButton(localizedString("Deselect All"), pane);
    m_invert = new QPushButton(localizedString("Invert Versions"), pane);
    m_remove = new QPushButton(localizedString("Remove Duplicates"), pane);
    for (QPushButton *button : {m_selectAll, m_deselectAll, m_invert})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(m_remove);
    layout->addLayout(buttons);
    connect(m_selectAll, &QPushButton::clicked, this, [this] { m_controller->selectAllDuplicates(true); });
    connect(m_deselectAll, &QPushButton::clicked, this, [this] { m_controller->selectAllDuplicates(false); });
    connect(m_invert, &QPushButton::clicked, this, [this] { m_controller->invertDuplicateVersions(); });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        // Both boxes are read at the moment of the click, so changing them beforehand has no
        // effect on the list. Whether this button can be clicked is decided in listChanged.
        m_controller->removeDuplicates(m_replaceInSets->isChecked(), m_moveToTrash->isChecked());
    });
    return pane;
}

QWidget *ConflictsView::makeFileFix()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(10, 8, 10, 8);
    // Page 0 repairs a single container with a new path, page 1 replaces part of the path of
    // several. updateFileFix picks the page from the size of the selection.
    m_fileFixPages = new QStackedWidget(pane);

    auto *one = new QWidget(m_fileFixPages);
    auto *oneForm = new QFormLayout(one);
    oneForm->setContentsMargins(0, 0, 0, 0);
    m_currentPath = new QLineEdit(one);
    m_currentPath->setReadOnly(true);
    auto *newRow = new QHBoxLayout;
    // Kept in a local variable of its real type for the drop setting and the drop signal; the rest
    // of the class uses it as a plain line edit.
    auto *newPath = new DragAndDropTextField(one);
    newPath->setAcceptsFiles(true);
    // A file dropped here is the new place, as one chosen with "Select...".
    connect(newPath, &DragAndDropTextField::fileWasDragged, newPath, &QLineEdit::setText);
    m_newPath = newPath;
    m_newPath->setObjectName(QStringLiteral("newPath"));
    m_newPath->setPlaceholderText(localizedString("The font file at its new place"));
    auto *select = new QPushButton(localizedString("Select..."), one);
    newRow->addWidget(m_newPath, 1);
    newRow->addWidget(select);
    oneForm->addRow(localizedString("Stored path:"), m_currentPath);
    oneForm->addRow(localizedString("New path:"), newRow);
    m_fileFixPages->addWidget(one);

    auto *several = new QWidget(m_fileFixPages);
    auto *severalForm = new QFormLayout(several);
    severalForm->setContentsMargins(0, 0, 0, 0);
    m_replace = new QLineEdit(several);
    m_replaceWith = new QLineEdit(several);
    severalForm->addRow(localizedString("Replace:"), m_replace);
    severalForm->addRow(localizedString("With:"), m_replaceWith);
    m_fileFixPages->addWidget(several);
    layout->addWidget(m_fileFixPages);

    auto *row = new QHBoxLayout;
    m_fileFixHelp = helpLabel(pane);
    row->addWidget(m_fileFixHelp, 1);
    m_apply = new QPushButton(localizedString("Apply"), pane);
    row->addWidget(m_apply, 0, Qt::AlignBottom);
    layout->addLayout(row);

    connect(select, &QPushButton::clicked, this, [this] {
        // The dialog starts in the folder of the stored path. Cancelling returns an empty string,
        // which leaves a path already entered in place.
        const QString path = QFileDialog::getOpenFileName(this, localizedString("Select new Location"),
                                                          QFileInfo(m_currentPath->text()).path());
        if (!path.isEmpty())
            m_newPath->setText(path);
    });
    auto enableApply = [this] {
        // Only the fields of the current page count. Page 1 needs both of them, so a part of the
        // path can be replaced but not just removed: "/old" with nothing in the second field keeps
        // Apply off.
        m_apply->setEnabled(m_fileFixPages->currentIndex() == 0
                                ? !m_newPath->text().isEmpty()
                                : !m_replace->text().isEmpty() && !m_replaceWith->text().isEmpty());
    };
    for (QLineEdit *field : {m_newPath, m_replace, m_replaceWith})
        connect(field, &QLineEdit::textChanged, this, enableApply);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // The number of selected containers decides between the two repairs, by the same rule that
        // chose the page. With nothing selected the click does nothing.
        const FontContainerList selected = m_controller->selectedContainers();
        if (selected.size() == 1)
            m_controller->repairWithFile(selected.first(), m_newPath->text());
        else if (selected.size() > 1)
            m_controller->repairByReplacingPathComponent(m_replace->text(), m_replaceWith->text());
    });
    return pane;
}

QWidget *ConflictsView::makeFontFix()
{
    auto *pane = new QWidget(this);
    auto *layout = new QHBoxLayout(pane);
    layout->setContentsMargins(10, 8, 10, 8);
    m_fontFixHelp = helpLabel(pane);
    layout->addWidget(m_fontFixHelp, 1);
    m_repair = new QPushButton(localizedString("Repair"), pane);
    layout->addWidget(m_repair, 0, Qt::AlignBottom);
    connect(m_repair, &QPushButton::clicked, this, [this] {
        const FontContainerList selected = m_controller->selectedContainers();
        // The button is enabled only for a single container, and the check here repeats that
        // because first() needs a list that is not empty.
        if (selected.size() == 1)
            m_controller->repairPrinterFiles(selected.first());
    });
    return pane;
}

QWidget *ConflictsView::makeSelectionActions(const QString &title,
                                             const std::function<void()> &action)
{
    auto *pane = new QWidget(this);
    auto *layout = new QHBoxLayout(pane);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addStretch(1);
    auto *button = new QPushButton(title, pane);
    // selectionChanged finds the buttons by this name to switch them with the selection; under
    // another name the button would keep its state.
    button->setObjectName(QStringLiteral("selectionAction"));
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, action);
    return pane;
}

void ConflictsView::kindChanged()
{
    const int kind = m_kind->currentData().toInt();
    // The controller has to know the new kind before listChanged runs below, which asks it for the
    // count, the button states and whether the list is grouped.
    m_controller->changeConflictType(kind);
    // The group kinds carry their own search buttons.
    m_scan->setVisible(!ConflictScan::isGroupKind(kind));
    m_top->setCurrentIndex(topPaneFor(kind));
    m_top->setVisible(topPaneFor(kind) != 0);
    m_bottom->setCurrentIndex(bottomPaneFor(kind));
    // Has to follow setCurrentIndex, since the current page is the one that keeps its height.
    fitStackToCurrentPage(m_top);
    fitStackToCurrentPage(m_bottom);
    m_outline->setColumnHidden(ConflictModel::StatusColumn,
                               kind == ConflictScan::MissingMainFile
                                   || kind == ConflictScan::ExpiredNimbrel);
    listChanged();
}

void ConflictsView::startScan()
{
    // Copies the option boxes whatever the current kind is. The controller sees a changed box only
    // here, so a search started past this method would use the earlier settings.
    m_controller->sameFormat = m_sameFormat->isChecked();
    m_controller->sameVendor = m_sameVendor->isChecked();
    m_controller->sameVersion = m_sameVersion->isChecked();
    m_controller->onlyWarningsMultipleForActivated = m_onlyOnePlace->isChecked();
    m_controller->startScan();
}

void ConflictsView::listChanged()
{
    // The controller works out which of the four duplicate buttons make sense; this only applies
    // its answer after a change of the list.
    const auto &buttons = m_controller->duplicateButtons();
    m_selectAll->setEnabled(buttons.selectAll);
    m_deselectAll->setEnabled(buttons.deselectAll);
    m_invert->setEnabled(buttons.invert);
    m_remove->setEnabled(buttons.remove);
    const qsizetype count = m_controller->count();
    // The number is put in after translation, so a translated text can place it anywhere. One
    // conflict has its own text, while none shows as "0 conflicts".
    m_status->setText(count == 1 ? localizedString("1 conflict")
                                 : localizedString("%d conflicts")
                                       .replace(QLatin1String("%d"), QString::number(count)));
    if (m_controller->isGroupKind())
        m_outline->expandToDepth(0);
    // Called by hand because a selection model that is reset with its model drops the selection
    // without emitting selectionChanged; the panes would keep showing the old one.
    selectionChanged();
}

void ConflictsView::selectionChanged()
{
    // Comes first, because the rest of this method, updateFileFix and the context menu read the
    // selection from the controller and not from the outline.
    m_controller->setSelectedContainers(
        m_model->containersForIndexes(m_outline->selectionModel()->selectedRows()));
    const qsizetype selected = m_controller->selectedContainers().size();
    // Reaches the buttons on both panes built by makeSelectionActions, also on a page that is
    // hidden. The launch button has another name and its own rule below.
    for (QPushButton *button : m_bottom->findChildren<QPushButton *>(QStringLiteral("selectionAction")))
        button->setEnabled(selected > 0);
    updateFileFix();
    // Needs both hooks: without one that tells whether the application is running, the button
    // stays off. The state is checked on changes of selection or list, so a start in between shows
    // at the next one.
    m_launchStreaming->setEnabled(m_hooks.launchStreamingApplication && m_hooks.streamingApplicationRunning
                                  && !m_hooks.streamingApplicationRunning());
    if (m_hooks.updateInfoArea)
        m_hooks.updateInfoArea(selectedFonts());
    m_repair->setEnabled(selected == 1);
    m_fontFixHelp->setText(
        selected == 0 ? localizedString("The fonts listed above are missing printer font files. "
                                        "Put the missing files back beside their suitcase, then "
                                        "select the font and click Repair.")
        : selected == 1 ? localizedString("Put the missing printer font files of the selected "
                                          "suitcase back beside it, then click Repair.")
                        : localizedString("Multiple selection.\n\nPlease select only one font in "
                                          "order to repair it."));
}

void ConflictsView::updateFileFix()
{
    const FontContainerList selected = m_controller->selectedContainers();
    // Off before the fields change. Clearing a field that is already empty emits no textChanged,
    // so enableApply might not run to switch the button off.
    m_apply->setEnabled(false);
    // The page is switched before the fields are filled, because enableApply looks at the current
    // page whenever a text changes.
    m_fileFixPages->setCurrentIndex(selected.size() > 1 ? 1 : 0);
    fitStackToCurrentPage(m_fileFixPages);
    // A new path belongs to the selection it was entered for. It is dropped on each change of
    // selection or list, so it cannot be applied to another container.
    m_newPath->clear();
    m_newPath->setEnabled(selected.size() == 1);
    if (selected.isEmpty()) {
        m_currentPath->clear();
        m_fileFixHelp->setText(localizedString(
            "The fonts listed above are no longer at the place they were added from. Select a "
            "font and choose its new place, or select several and replace part of their paths."));
    } else if (selected.size() == 1) {
        m_currentPath->setText(selected.first()->path());
        m_fileFixHelp->setText(localizedString(
            "The selected font is no longer at its original place. Choose the file at its new "
            "place; it must hold the same fonts."));
    } else {
        // The first field is only a suggestion and can be edited. Emptying the second one
        // afterwards leaves Apply off until a replacement is typed.
        m_replace->setText(ConflictController::sharedFolderOfContainers(selected));
        m_replaceWith->clear();
        m_fileFixHelp->setText(localizedString(
            "Replace a part of the selected fonts' paths to find their files again."));
    }
}

void ConflictsView::showContextMenu(const QPoint &position)
{
    QMenu *menu = makeContextMenu(this);
    // The position of the request is relative to the viewport and not to the outline with its
    // header, so it is mapped from there.
    menu->exec(m_outline->viewport()->mapToGlobal(position));
    // exec() returns once the menu is closed. Without the delete each menu would live on as a
    // child of the view.
    delete menu;
}

QMenu *ConflictsView::makeContextMenu(QWidget *parent)
{
    // The caller owns the menu and deletes it, or leaves that to the parent. The list is taken
    // once and captured by copy in the actions that work on containers, so they act on the
    // selection as it was when the menu was built.
    const FontContainerList selected = m_controller->selectedContainers();
    auto *menuObject = new QMenu(parent);
    QMenu &menu = *menuObject;
    if (const QString warning = m_controller->systemFontWarning(); !warning.isEmpty()) {
        // The warning is shown as a disabled entry: it can be read but not chosen.
        menu.addAction(warning)->setEnabled(false);
        menu.addSeparator();
    }
    ActivationObjectList objects(selected.cbegin(), selected.cend());
    menu.addAction(localizedString("Activate"), this, [objects] {
        FontController::sharedController().activateContainers(objects);
    })->setEnabled(!selected.isEmpty());
    menu.addAction(localizedString("Deactivate"), this, [objects] {
        FontController::sharedController().deactivateContainers(objects);
    })->setEnabled(!selected.isEmpty());
    menu.addSeparator();
    if (m_hooks.showInfo)
        menu.addAction(localizedString("Information..."), this, [this] {
            m_hooks.showInfo(selectedFonts());
        })->setEnabled(!selected.isEmpty());
    // Two separators in a row appear when the entry above is left out; QMenu collapses them into
    // one by default.
    menu.addSeparator();
    // Label colour and rating for every face of the selection.
    for (const bool labels : {true, false}) {
        // Both menus are built with a null target, so their entries get their effect from the
        // connections made below.
        QMenu *values = labels ? labelColorMenuForTarget(nullptr, &menu)
                               : ratingStarsMenuForTarget(nullptr, &menu);
        values->setTitle(labels ? localizedString("Label") : localizedString("Rating"));
        values->setObjectName(labels ? QStringLiteral("labelMenu") : QStringLiteral("ratingMenu"));
        for (QAction *value : values->actions()) {
            if (value->isSeparator())
                continue;
            const int tag = tagOfItem(value);
            // The tag is read beforehand and captured by value, so the handler does not need to
            // ask the entry which label or rating it stands for.
            connect(value, &QAction::triggered, this, [this, labels, tag] {
                const bool ok = labels ? m_controller->changeLabelColorForSelection(tag)
                                       : m_controller->setRatingForSelection(tag);
                // Only a change that succeeded repaints the rows, so that they show the new label
                // or rating.
                if (ok)
                    m_outline->viewport()->update();
            });
        }
        values->setEnabled(!selected.isEmpty());
        menu.addMenu(values);
    }
    if (m_hooks.changeComment)
        menu.addAction(localizedString("Change Comment..."), this, [this] {
            m_hooks.changeComment(selectedFonts());
        })->setEnabled(!selected.isEmpty());
    menu.addSeparator();
    menu.addAction(localizedString("Remove from Typarium..."), m_controller,
                   &ConflictController::removeSelectedFonts)
        ->setEnabled(!selected.isEmpty());
    const int kind = m_controller->viewType();
    // Everything down to the end of this block works with files or the store and is left out for
    // these two kinds. A missing main file, for one, has nothing at its path to delete or show.
    if (kind != ConflictScan::MissingMainFile && kind != ConflictScan::ExpiredNimbrel) {
        QMenu *files = menu.addMenu(localizedString("Delete Font Files"));
        // The argument decides what happens to the files: false moves them to the trash, true
        // deletes them at once.
        files->addAction(localizedString("Move Files to Trash..."), this,
                         [this] { m_controller->deleteSelectedFiles(false); });
        files->addSeparator();
        files->addAction(localizedString("Delete Files Immediately..."), this,
                         [this] { m_controller->deleteSelectedFiles(true); });
        files->setEnabled(!selected.isEmpty());
        menu.addSeparator();
        if (m_hooks.exportFonts)
            menu.addAction(localizedString("Export..."), this, [this] { m_hooks.exportFonts(); });
        menu.addSeparator();
        // The store's search for the face (the first damaged one with a file, else the first).
        QAction *store = menu.addAction(localizedString("Search in Store"), this, [this] {
            const FontList fonts = selectedFonts();
            // value(0) gives a null pointer for an empty list, which the test below catches. If of
            // three faces the last two are broken and only the third still has its file, the third
            // is searched for; with no such face it stays the first.
            FontPtr wanted = fonts.value(0);
            for (const FontPtr &font : fonts)
                if (font->isBroken() && QFileInfo::exists(font->path())) {
                    wanted = font;
                    break;
                }
            if (wanted)
                m_hooks.searchInStore(wanted);
        });
        // Without its hook this entry is shown disabled, unlike Export, which is left out. That is
        // why the handler can call the hook without testing it.
        store->setEnabled(bool(m_hooks.searchInStore) && !selected.isEmpty());
        menu.addAction(localizedString("Show in File Manager"), this, [selected] {
            QStringList paths;
            for (const FontContainerPtr &container : selected)
                paths.append(container->path());
            showInFileManager(paths);
        })->setEnabled(!selected.isEmpty());
        menu.addAction(localizedString("Copy Paths to Clipboard"), this, [selected] {
            // One path per line, each in double quotes so that spaces do not split it: "/fonts/My
            // Font.otf". Containers for which isNimbrel() holds are skipped, so a selection of
            // nothing else puts an empty text on the clipboard.
            QStringList lines;
            for (const FontContainerPtr &container : selected)
                if (!container->isNimbrel())
                    lines.append(QLatin1Char('"') + container->path() + QLatin1Char('"'));
            QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
        })->setEnabled(!selected.isEmpty());
    }
    return menuObject;
}

FontList ConflictsView::selectedFonts() const
{
    return m_controller->selectedFonts();
}
