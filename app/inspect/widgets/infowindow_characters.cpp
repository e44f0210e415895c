// The characters tab of the information window: the character map, the selected
// character's details and the collection list.
#include "inspect/widgets/infowindow.h"

#include "inspect/unicodenames.h"
#include "inspect/widgets/charactergridview.h"
#include "inspect/widgets/enlargedglyphview.h"
#include "library/font.h"
#include "platform/keyboardlayout.h"
#include "print/textengine.h"
#include "additions/userdefaults.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each of these settings is read once while the tab is built and written back by the handler of
// its own control, so a new window opens the way the last change left things.
const QString kCharSizeKey = QStringLiteral("charViewFontSize");
const QString kCellsPerRowKey = QStringLiteral("infoCellsPerRow");
const QString kHideEmptyKey = QStringLiteral("infoHidesEmptyCollections");
const QString kShowMissingKey = QStringLiteral("infoShowsMissingCharacters");
const QString kHighlightKey = QStringLiteral("infoHighlightsSelectedCollections");
const QString kCharacterPanelTabKey = QStringLiteral("infoDrawerSelectedTabV4");

// Word wrap lets a long character name break inside the narrow panel instead of widening it, and
// the text can be selected with the mouse for copying.
QLabel *selectableField(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Builds the page in two passes: first every control is made and given its stored value, then the
// signals are connected. Keep that order, as a handler that ran during the restore would write
// settings back and touch controls that do not exist yet. The collection list and its character
// count stay empty here; listCollections fills them.
QWidget *InfoWindow::buildCharactersTab(QWidget *parent)
{
    auto *page = new QSplitter(Qt::Horizontal, parent);
    page->setChildrenCollapsible(false);
    auto *left = new QWidget(page);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_grid = new CharacterGridView(left);
    m_grid->setCharacterMap(&m_characterMap);
    // The shared controller is asked at each call and nothing is captured, so key combinations
    // follow a later change of the keyboard layout.
    m_characterMap.setKeyComboProvider([](uint32_t c) {
        return KeyboardLayoutController::sharedController().keyComboForUnichar(c, true);
    });
    leftLayout->addWidget(m_grid, 1);
    auto *cellsRow = new QHBoxLayout;
    m_cellsPerRow = new QSlider(Qt::Horizontal, left);
    m_cellsPerRow->setRange(0, 5);
    m_cellsPerRow->setPageStep(1);
    m_cellsPerRow->setTickPosition(QSlider::TicksBelow);
    // Index 4: 16 cells, the map's own default.
    m_cellsPerRow->setValue(m_defaults.hasUserValueForKey(kCellsPerRowKey)
                                ? std::clamp(int(m_defaults.integerForKey(kCellsPerRowKey)), 0, 5)
                                : 4);
    m_cellsPerRow->setToolTip(tr("Characters per row"));
    // Passed on by hand, because the slider is not connected yet and the map would otherwise keep
    // its own default while the slider shows the stored index.
    m_characterMap.setCellsPerRowIndex(m_cellsPerRow->value());
    cellsRow->addWidget(new QLabel(tr("Cells per row:"), left));
    cellsRow->addWidget(m_cellsPerRow, 1);
    leftLayout->addLayout(cellsRow);

    m_characterTabs = new QTabWidget(page);
    m_characterTabs->setMinimumWidth(250);
    // The selected character.
    auto *info = new QWidget(m_characterTabs);
    auto *form = new QFormLayout(info);
    m_enlarged = new EnlargedGlyphView(info);
    m_enlarged->setMinimumSize(220, 200);
    m_charSize = new QSlider(Qt::Horizontal, info);
    m_charSize->setRange(12, 512);
    // Zero or a negative number counts as no stored size and gives 160. Other values are held to
    // the slider's range before they are narrowed to int: 5 becomes 12 and 900 becomes 512.
    const qint64 storedSize = m_defaults.integerForKey(kCharSizeKey);
    m_charSize->setValue(int(std::clamp<qint64>(storedSize > 0 ? storedSize : 160, 12, 512)));
    m_charSizeLabel = new QLabel(tr("%1 pt").arg(m_charSize->value()), info);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_charSize, 1);
    sizeRow->addWidget(m_charSizeLabel);
    m_characterCode = selectableField(info);
    m_characterUnicode = selectableField(info);
    m_characterName = selectableField(info);
    m_characterHtml = selectableField(info);
    m_characterGlyph = selectableField(info);
    m_characterCollection = selectableField(info);
    m_keyCombo = selectableField(info);
    m_layoutName = selectableField(info);
    m_layoutName->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(m_enlarged);
    form->addRow(sizeRow);
    form->addRow(tr("Character:"), m_characterCode);
    form->addRow(tr("Unicode:"), m_characterUnicode);
    form->addRow(tr("Name:"), m_characterName);
    form->addRow(tr("HTML:"), m_characterHtml);
    form->addRow(tr("Glyph:"), m_characterGlyph);
    form->addRow(tr("Collection:"), m_characterCollection);
    form->addRow(tr("Keys:"), m_keyCombo);
    form->addRow(QString(), m_layoutName);
    m_characterTabs->addTab(info, tr("Info"));

    // The collections.
    auto *list = new QWidget(m_characterTabs);
    auto *listLayout = new QVBoxLayout(list);
    m_collectionSearch = new QLineEdit(list);
    m_collectionSearch->setPlaceholderText(tr("Search Collections"));
    m_collectionSearch->setClearButtonEnabled(true);
    m_collectionList = new QListWidget(list);
    m_collectionList->setTextElideMode(Qt::ElideMiddle);
    m_collectionList->setUniformItemSizes(true);
    m_characterCount = new QLabel(list);
    auto *allNone = new QHBoxLayout;
    auto *all = new QPushButton(tr("All"), list);
    auto *none = new QPushButton(tr("None"), list);
    allNone->addWidget(m_characterCount, 1);
    allNone->addWidget(all);
    allNone->addWidget(none);
    m_hideEmpty = new QCheckBox(tr("Hide empty collections"), list);
    m_hideEmpty->setChecked(m_defaults.boolForKey(kHideEmptyKey));
    m_showMissing = new QCheckBox(tr("Show missing characters"), list);
    m_showMissing->setChecked(m_defaults.boolForKey(kShowMissingKey));
    m_highlight = new QCheckBox(tr("Highlight selected collection"), list);
    m_highlight->setChecked(m_defaults.boolForKey(kHighlightKey));
    listLayout->addWidget(m_collectionSearch);
    listLayout->addWidget(m_collectionList, 1);
    listLayout->addLayout(allNone);
    listLayout->addWidget(m_hideEmpty);
    listLayout->addWidget(m_showMissing);
    listLayout->addWidget(m_highlight);
    m_characterTabs->addTab(list, tr("Collections"));
    m_characterTabs->setCurrentIndex(
        std::clamp(int(m_defaults.integerForKey(kCharacterPanelTabKey)), 0, 1));

    page->addWidget(left);
    page->addWidget(m_characterTabs);
    page->setStretchFactor(0, 1);

    connect(&m_characterMap, &CharacterMapModel::selectionChanged, this,
            &InfoWindow::showSelectedCharacter);
    // A double click on a cell brings the info tab forward, and the tab change handler below then
    // takes the collection highlight off the map.
    connect(m_grid, &QAbstractItemView::doubleClicked, this,
            [this] { m_characterTabs->setCurrentIndex(0); });
    connect(m_cellsPerRow, &QSlider::valueChanged, this, [this](int index) {
        // The map has to know the new number of cells before the grid works out its cell size
        // again.
        m_characterMap.setCellsPerRowIndex(index);
        m_grid->resetCellSize();
        m_defaults.setInteger(index, kCellsPerRowKey);
    });
    connect(m_charSize, &QSlider::valueChanged, this, [this](int size) {
        m_enlarged->setFontSize(size);
        m_charSizeLabel->setText(tr("%1 pt").arg(size));
        m_defaults.setInteger(size, kCharSizeKey);
    });
    connect(m_collectionSearch, &QLineEdit::textChanged, this, [this] { listCollections(false); });
    connect(m_hideEmpty, &QCheckBox::toggled, this, [this](bool on) {
        // The selected collection is remembered by its index, since row numbers shift when empty
        // collections come or go. With two empty ones hidden above it, row 5 becomes row 3, while
        // fillCollectionList would put the selection back on row 5. The index must be read before
        // the list is made again. A collection that is no longer listed gives a negative row, and
        // the selection is then cleared.
        const int selected = m_collections.collectionIndexOfRow(m_collectionList->currentRow());
        listCollections(false);
        const int row = m_collections.listedRowOf(selected);
        m_collectionList->setCurrentRow(row);
        if (row < 0)
            m_collectionList->clearSelection();
        m_defaults.setBool(on, kHideEmptyKey);
    });
    connect(m_showMissing, &QCheckBox::toggled, this, [this](bool on) {
        // This box has no part in which collections are listed, so the map alone is filled again.
        showCollectionsInMap();
        m_defaults.setBool(on, kShowMissingKey);
    });
    connect(m_highlight, &QCheckBox::toggled, this, [this](bool on) {
        applyCollectionHighlight();
        m_defaults.setBool(on, kHighlightKey);
    });
    connect(m_collectionList, &QListWidget::currentRowChanged, this,
            [this] { applyCollectionHighlight(); });
    connect(m_collectionList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int row = m_collectionList->row(item);
        const bool checked = item->checkState() == Qt::Checked;
        // The list reports other item changes through this signal too, so only a check mark that
        // differs from the collection's own state counts as a click on the box.
        if (row >= 0 && row < m_collections.listedCount()
            && m_collections.listed(row).visible != checked)
            toggleCollection(row);
    });
    connect(m_collectionList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { toggleCollection(m_collectionList->row(item)); });
    connect(all, &QPushButton::clicked, this, &InfoWindow::showAllCollections);
    connect(none, &QPushButton::clicked, this, &InfoWindow::hideAllCollections);
    // Connected after the tabs were added and the stored one selected. Adding the first tab
    // already makes it current, and a handler connected by then would overwrite the stored tab
    // with 0 before it was read.
    connect(m_characterTabs, &QTabWidget::currentChanged, this, [this](int index) {
        // The info tab shows one character: the collection's highlight would distract there.
        if (index == 0)
            m_characterMap.highlightCellsWithCharsInRange(0, 0);
        else
            applyCollectionHighlight();
        m_defaults.setInteger(index, kCharacterPanelTabKey);
    });
    // The code field is still empty at this point, so this leaves the key combination blank and
    // sets just the layout name.
    loadKeyboardLayoutInfos();
    return page;
}

// The list widget is refilled each time, the map only on need. A letter typed into the search
// field that leaves the same collections listed does not disturb the map.
void InfoWindow::listCollections(bool forceMap)
{
    const bool changed = m_collections.relist(m_collectionSearch->text(), m_hideEmpty->isChecked());
    fillCollectionList();
    if (changed || forceMap)
        showCollectionsInMap();
}

void InfoWindow::fillCollectionList()
{
    // Clearing, filling and selecting would otherwise emit row and item changes, which scroll the
    // map and toggle collections. As the row change is silenced too, callers rely on
    // showCollectionsInMap to bring the highlight up to date.
    const QSignalBlocker blocker(m_collectionList);
    // The selection is kept by row number, not by collection. If the new list is too short for
    // that row, none is selected.
    const int current = m_collectionList->currentRow();
    m_collectionList->clear();
    for (int row = 0; row < m_collections.listedCount(); ++row) {
        const CharacterCollection &collection = m_collections.listed(row);
        auto *item = new QListWidgetItem(m_collections.rowTitle(row), m_collectionList);
        item->setToolTip(item->text());
        if (collection.numberOfChars) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(collection.visible ? Qt::Checked : Qt::Unchecked);
        } else {
            // Without a check state no box is drawn, so an empty collection can be selected but
            // not ticked.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
    }
    if (current >= 0 && current < m_collectionList->count())
        m_collectionList->setCurrentRow(current);
    m_characterCount->setText(tr("%1 characters").arg(m_collections.visibleCharacterCount()));
}

// Hands the listed collections and the current face to the map. Without a current font the map
// keeps what it has.
void InfoWindow::showCollectionsInMap()
{
    const FontPtr font = currentFont();
    if (!font)
        return;
    const TextEngine::FaceKey key = TextEngine::keyForFont(*font);
    const TextEngine::FacePtr face = m_grid->face();
    // The container and face index together form the key, so that two faces of one container are
    // told apart. The last argument is true as long as the analysis or the grid's face is missing,
    // as happens while a face converts.
    m_characterMap.showCharacters(m_collections.listedCollections(), m_showMissing->isChecked(),
                                  m_analysis.get(),
                                  QStringLiteral("%1/%2").arg(key.containerID).arg(key.faceIndex),
                                  !m_analysis || !face);
    m_grid->resetCellSize();
    // Comes last, because the highlight refers to the cells just laid out.
    applyCollectionHighlight();
}

void InfoWindow::applyCollectionHighlight()
{
    if (m_characterTabs->currentIndex() == 0)
        return;
    const auto [location, length] =
        m_collections.highlightForRow(m_collectionList->currentRow(), m_highlight->isChecked());
    const auto [last, first] = m_characterMap.highlightCellsWithCharsInRange(location, length);
    // Zero for both location and length means no highlight, and the grid then stays where the user
    // scrolled it.
    if (location || length) {
        // The first cell is scrolled to last, so that a range taller than the grid ends up showing
        // its beginning.
        m_grid->scrollToCell(last);
        m_grid->scrollToCell(first);
    }
    m_grid->viewport()->update();
}

void InfoWindow::toggleCollection(int row)
{
    // Callers outside the tab may come here before it was ever shown, and the refill below needs
    // its controls.
    ensureTab(kCharactersTab);
    if (m_collections.toggle(row))
        collectionVisibilityChanged();
}

void InfoWindow::setListedCollectionsVisible(bool visible)
{
    ensureTab(kCharactersTab);
    // The whole change is made in one go, so the list and map are refilled and the ranges saved
    // once, not for each row.
    m_collections.setListedVisible(visible);
    collectionVisibilityChanged();
}

// The list goes first: filling the map ends with the highlight, which reads the row that
// fillCollectionList has just restored. A window without a manager works the same but saves
// nothing.
void InfoWindow::collectionVisibilityChanged()
{
    fillCollectionList();
    showCollectionsInMap();
    if (m_manager)
        m_manager->saveHiddenUnicodeRanges(m_collections.asVariantList());
}

// Handles three cases: no selected cell empties all fields, a glyph without a character shows its
// number and the variants title, and a character fills everything. Glyph 0 is shown as an empty
// field.
void InfoWindow::showSelectedCharacter()
{
    const std::optional<CharCellData> cell = m_characterMap.selectedCell();
    const uint32_t c = cell ? cell->character : 0;
    const uint16_t glyph = cell ? cell->glyph : 0;
    m_enlarged->setCharacter(c, glyph);
    m_characterGlyph->setText(glyph ? QString::number(glyph) : QString());
    // Cleared up front because the branch for a missing character returns without touching these
    // two.
    m_characterName->clear();
    m_keyCombo->clear();
    if (!c) {
        m_characterUnicode->clear();
        m_characterCode->clear();
        m_characterHtml->clear();
        m_characterCollection->setText(glyph ? tr("Glyph Variants") : QString());
        return;
    }
    // Must stay a plain decimal number, since loadKeyboardLayoutInfos reads the selected character
    // back from this field.
    m_characterCode->setText(QString::number(c));
    m_keyCombo->setText(KeyboardLayoutController::sharedController().keyComboForUnichar(c, true));
    // Four digits are the minimum, not a limit: 233 gives U+00E9 and 128512 gives U+1F600.
    m_characterUnicode->setText(QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper());
    m_characterName->setText(UnicodeNames::nameForCharacter(c));
    m_characterHtml->setText(InfoWindowManager::htmlForCharacter(c));
    m_characterCollection->setText(m_collections.titleForCharacter(c));
}

void InfoWindow::loadKeyboardLayoutInfos()
{
    ensureTab(kCharactersTab);
    KeyboardLayoutController &layouts = KeyboardLayoutController::sharedController();
    // The controller is told of the change before it is asked for the key combination and the
    // layout name below.
    layouts.keyboardLayoutChanged();
    // An empty field reads as 0, which blanks the key combination.
    const uint32_t c = m_characterCode->text().toUInt();
    m_keyCombo->setText(c ? layouts.keyComboForUnichar(c, true) : QString());
    m_layoutName->setText(layouts.keyboardLayoutDisplayName());
}
