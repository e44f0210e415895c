/*
 * Shows what is selected as a header above a panel of rows, or a message when nothing is. The
 * showInfo methods fill one of three sources (a source-list item, a walked selection or a list of
 * fonts), clear the others and end in refresh(), which tests them in that order. A group only
 * changes how a single font is presented. User edits leave through the panel for the font
 * currentItem() gives when they happen. The customisation dialog edits a working copy of the row
 * list, and the pane is rebuilt once that copy is accepted.
 */
#include "inspect/widgets/informationpane.h"

#include "inspect/infoheader.h"
#include "inspect/inforowcustomisation.h"
#include "inspect/informationrow.h"
#include "inspect/usereditcoalescer.h"
#include "inspect/widgets/informationpanel.h"
#include "inspect/widgets/smallinfotopview.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "additions/userdefaults.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

InformationPane::InformationPane(UserDefaults &defaults, QWidget *parent)
    : QWidget(parent), m_defaults(defaults)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new SmallInfoTopView(this);
    m_header->setObjectName(QStringLiteral("informationHeader"));
    // The header asks through this callback, so the answer follows the pane's present state. It
    // tests the source item first, as refresh() does. For a file shown as a group the label is the
    // file's and not that of its first face, and without exactly one font there is none.
    m_header->setCurrentLabel([this]() -> std::optional<LabelColor> {
        if (m_sourceItem)
            return colorForLabelColorID(m_sourceItem->labelColorID());
        if (m_fonts.size() != 1)
            return std::nullopt;
        if (!m_group.isEmpty())
            if (const FontContainerPtr file = m_fonts.first()->container())
                return colorForLabelColorID(file->labelColorID());
        return colorForLabelColorID(m_fonts.first()->labelColorID());
    });
    m_message = new QLabel(this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setForegroundRole(QPalette::PlaceholderText);
    m_panel = new InformationPanel(this);
    layout->addWidget(m_header);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_panel, 1);
    m_relocate = new QPushButton(tr("Relocate Moved Fonts..."), this);
    m_relocate->setObjectName(QStringLiteral("relocateMovedFonts"));
    m_relocate->hide();
    connect(m_relocate, &QPushButton::clicked, this, [this] {
        if (m_relocateHandler)
            m_relocateHandler();
    });
    layout->addWidget(m_relocate, 0, Qt::AlignHCenter);

    // Wired once here: the callback looks the font up at each edit, so a change of selection needs
    // no new connections.
    m_panel->routeEditsTo([this] { return currentItem(); });
    refreshAllInfoForCurrent();
}

void InformationPane::showInfoForItems(const FontList &fonts)
{
    // Equal fonts are not enough to skip the work: the same single font may be on show as a file's
    // group, and a source item or a walked selection leaves m_fonts empty just as no selection
    // does.
    if (fonts == m_fonts && m_group.isEmpty() && !m_sourceItem && !m_selection)
        return;
    m_fonts = fonts;
    m_selection = {};
    m_group.clear();
    m_sourceItem.reset();
    refreshAllInfoForCurrent();
}

// Flattens the objects into faces. A file selected alone gives only its first face, plus all its
// faces as the group when at least two count: a file of three faces gives one face and a group of
// three. Among several objects a file gives all its faces and no group. Objects that are neither a
// face nor a file are passed over, so a selection of these alone ends as "No Selection".
void InformationPane::showInfoForObjects(const QList<std::shared_ptr<LibraryObject>> &objects)
{
    FontList faces;
    FontList group;
    for (const std::shared_ptr<LibraryObject> &object : objects) {
        if (const auto face = std::dynamic_pointer_cast<Font>(object)) {
            faces.append(face);
        } else if (const auto file = std::dynamic_pointer_cast<FontBaseContainer>(object)) {
            // Damaged faces are left out of the count when the user hides them, so a file with two
            // faces, one of them damaged, is then shown as a single font.
            if (objects.size() == 1 && file->countWithoutBrokenFonts(hidesBrokenFonts()) >= 2)
                group = file->fonts();
            if (objects.size() > 1)
                faces.append(file->fonts());
            else if (const FontPtr first = file->firstFont())
                faces.append(first);
        }
    }
    if (faces == m_fonts && group == m_group && !m_sourceItem && !m_selection)
        return;
    m_fonts = faces;
    m_selection = {};
    m_group = group;
    m_sourceItem.reset();
    refreshAllInfoForCurrent();
}

namespace {

// Compares what identifies a header on screen, so that refresh() can tell whether showing it again
// would change anything.
bool sameHeader(const InfoHeader::Content &a, const InfoHeader::Content &b)
{
    return a.imageName == b.imageName && a.sourceItemType == b.sourceItemType && a.label == b.label
           && a.text == b.text;
}

bool sameRows(const QList<InformationRow> &a, const QList<InformationRow> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const InformationRow &x, const InformationRow &y) {
        return x.kind() == y.kind() && x.content() == y.content();
    });
}

} // namespace

void InformationPane::showInfoForSelection(FaceWalk walk, CountsOfSelection counts)
{
    // Nothing is compared with the previous walk, so the pane is rebuilt on each call. An empty
    // walk falls through in refresh() to the empty font list and shows "No Selection".
    m_selection = std::move(walk);
    m_selectionCounts = std::move(counts);
    m_fonts.clear();
    m_group.clear();
    m_sourceItem.reset();
    refreshAllInfoForCurrent();
}

void InformationPane::showInfoForSourceItem(const SourceItemPtr &item, quint64 contentsStamp,
                                            std::optional<SourceItemCounts> counts)
{
    // A null item leaves the pane as it was; it does not clear it.
    if (!item)
        return;
    m_sourceItem = item;
    m_selection = {};
    m_fonts.clear();
    m_group.clear();
    // Counting a whole library's files and families takes longer than a keystroke may: the
    // counts stay while the item's contents do.
    const bool countsKnown =
        counts || (contentsStamp != 0 && contentsStamp == m_countedStamp && m_countedItem.lock() == item);
    // Counts handed in are stored with their item and stamp, so a later call without counts but
    // with the same item and a non-zero stamp can use them again. A stamp of 0 never matches: such
    // a call without counts has them made anew.
    if (counts) {
        m_counts = counts;
        m_countedItem = item;
        m_countedStamp = contentsStamp;
    } else if (!countsKnown) {
        // The stamp is recorded now, while refresh(false) drops the old counts and notes the item
        // they will belong to.
        m_countedItem.reset();
        m_countedStamp = contentsStamp;
    }
    refresh(countsKnown);
}

bool InformationPane::hidesBrokenFonts() const
{
    return m_defaults.boolForKey(QStringLiteral("hideBrokenFontsInLibraryOutlineView"));
}

void InformationPane::refreshAllInfoForCurrent()
{
    refresh(false);
}

void InformationPane::refresh(bool countsKnown)
{
    // Edits still held back are flushed before the rows they came from are replaced.
    UserEditCoalescer::shared().flush();
    m_relocate->hide();
    // The panel must be shown before it gets its rows: its settleLayout() does nothing while it is
    // invisible.
    const auto showRows = [this](const InfoHeader::Content &header, const QList<InformationRow> &rows) {
        m_header->setContent(header);
        m_message->hide();
        m_panel->show();
        m_panel->setRows(rows);
    };
    if (m_sourceItem) {
        // Old counts must go before the rows are made, because sourceItemRows() is handed m_counts
        // by pointer.
        if (!countsKnown) {
            m_counts.reset();
            m_countedItem = m_sourceItem;
        }
        const InfoHeader::Content header = InfoHeader::forSourceItem(*m_sourceItem);
        const QList<InformationRow> rows = sourceItemRows(*m_sourceItem, m_serverRows, &m_counts);
        // Rows made anew would lay out the whole window again after the list's frame.
        if (m_shownSourceHeader && sameHeader(*m_shownSourceHeader, header) && !m_panel->isHidden()
            && sameRows(m_panel->rows(), rows))
            return;
        // Another item's rows of the same kinds take its values in place, as a face's do.
        showRows(header, rows);
        // Kept for the comparison above, which lets an unchanged item return without touching the
        // controls.
        m_shownSourceHeader = header;
        return;
    }
    // The other branches overwrite header and rows, so the remembered header no longer describes
    // the screen. Left set, it would count as shown when a source item comes back.
    m_shownSourceHeader.reset();
    if (m_selection) {
        // Counts are tried first because they spare the walk. If the provider is unset or gives
        // nothing, or the counts alone cannot make the rows, the faces are walked after all.
        const std::optional<SelectionCounts> counts =
            m_selectionCounts ? m_selectionCounts(hidesBrokenFonts()) : std::nullopt;
        const std::optional<QList<InformationRow>> counted = counts ? multipleSelectionRows(*counts) : std::nullopt;
        showRows(InfoHeader::forMultipleSelection(),
                 counted ? *counted : multipleSelectionRows(m_selection, hidesBrokenFonts()));
        return;
    }
    if (m_fonts.isEmpty()) {
        m_panel->removeAllItems();
        m_header->clear();
        m_message->setText(tr("No Selection"));
        m_message->show();
        m_panel->hide();
        return;
    }
    if (m_fonts.size() > 1) {
        showRows(InfoHeader::forMultipleSelection(), multipleSelectionRows(m_fonts, hidesBrokenFonts()));
        return;
    }
    const FontPtr font = m_fonts.first();
    const QVariantList infoIds = m_defaults.arrayForKey(InfoRowCustomisation::preferenceKey());
    // One arm is a member and the other a temporary, so the result is a temporary copy; binding it
    // to a const reference keeps it alive until the method ends.
    const FileExists &exists = m_fileAnswers ? m_fileAnswers : FileExists(fileExistsOnDisk);
    const FontContainerPtr file = font->container();
    if (!m_group.isEmpty()) {
        showRows(file ? InfoHeader::forFile(*file) : InfoHeader::forFont(*font),
                 paneRowsForGroup(m_group, infoIds, hidesBrokenFonts(), exists));
    } else {
        showRows(InfoHeader::forFont(*font), paneRowsForFont(*font, infoIds, exists));
    }
    // Offered only when a handler is set and the file is local by these tests and reported absent.
    // The button was hidden at the top of refresh(), so the other cases need not hide it.
    if (m_relocateHandler && file && !file->isOnServer() && !file->isNimbrel() && !exists(file->path()))
        m_relocate->show();
    // This has to follow showRows(): controls taken over by the panel come back enabled and
    // editable, and this call locks them again for a font on a server.
    m_panel->showUserValuesOf(*font);
}

void InformationPane::customiseRows()
{
    InfoRowCustomisation sheet(m_defaults);
    sheet.begin();
    InfoRowCustomisationDialog dialog(sheet, this);
    if (dialog.exec() == QDialog::Accepted) {
        // The list widget holds the user's changes until now, so they must reach the sheet before
        // it is accepted.
        dialog.takeOverList();
        sheet.accept();
        refreshAllInfoForCurrent();
    } else {
        sheet.cancel();
    }
}

void InformationPane::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(tr("Customize…"), this, &InformationPane::customiseRows);
    menu.exec(event->globalPos());
}

InfoRowCustomisationDialog::InfoRowCustomisationDialog(InfoRowCustomisation &sheet, QWidget *parent)
    : QDialog(parent), m_sheet(sheet)
{
    setWindowTitle(tr("Customize Information"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Choose the rows to show and drag them into order:"), this));
    m_list = new QListWidget(this);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                             | QDialogButtonBox::Reset, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Reset neither accepts nor rejects the dialog, which stays open. The list is filled again
    // from the sheet, so ticks and drags not yet carried over are lost.
    connect(buttons->button(QDialogButtonBox::Reset), &QPushButton::clicked, this, [this] {
        if (QMessageBox::warning(this, tr("Warning"), tr("Do you really want to reset the settings?"),
                                 QMessageBox::Reset | QMessageBox::Cancel, QMessageBox::Reset)
            != QMessageBox::Reset)
            return;
        m_sheet.reset();
        fill();
    });
    fill();
    resize(360, 440);
}

void InfoRowCustomisationDialog::fill()
{
    m_list->clear();
    for (int row = 0; row < m_sheet.count(); ++row) {
        const QVariantMap description = m_sheet.rows().at(row).toMap();
        auto *item = new QListWidgetItem(description.value(QStringLiteral("title")).toString(), m_list);
        // The item carries its row number in the sheet, which still identifies it after it has
        // been dragged elsewhere.
        item->setData(Qt::UserRole, row);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
        // A required row still shows its check mark but cannot be toggled.
        if (!m_sheet.isRequired(row))
            flags |= Qt::ItemIsUserCheckable;
        item->setFlags(flags);
        item->setCheckState(m_sheet.isVisible(row) ? Qt::Checked : Qt::Unchecked);
    }
}

// Reads the list from top to bottom. If rows 0, 1, 2 were dragged so that the last comes first,
// order becomes 2, 0, 1. Visibility is toggled only where the check box differs from the sheet, so
// rows left alone keep their state.
void InfoRowCustomisationDialog::takeOverList()
{
    QList<int> order;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem *item = m_list->item(i);
        const int row = item->data(Qt::UserRole).toInt();
        if (m_sheet.isVisible(row) != (item->checkState() == Qt::Checked))
            m_sheet.toggleVisibility(row);
        order.append(row);
    }
    // This comes last because the row numbers used for toggling refer to the order fill() read.
    m_sheet.applyOrder(order);
}
