#include "inspect/widgets/infowindow.h"

#include "inspect/featureselector.h"
#include "inspect/informationrow.h"
#include "inspect/previewtextchoice.h"
#include "inspect/unicodenames.h"
#include "inspect/usereditcoalescer.h"
#include "inspect/widgets/charactergridview.h"
#include "inspect/widgets/enlargedglyphview.h"
#include "inspect/widgets/informationpanel.h"
#include "inspect/widgets/kerningmatrixview.h"
#include "inspect/widgets/kerningpairview.h"
#include "inspect/widgets/opentypefeatureview.h"
#include "inspect/widgets/previewtextdialog.h"
#include "inspect/widgets/textpreviewview.h"
#include "activation/fontcontroller.h"
#include "additions/notificationcenter.h"
#include "fontfile/fontfileinfowrapper.h"
#include "library/font.h"
#include "platform/keyboardlayout.h"
#include "library/fontcontainer.h"
#include "library/fontlanguagecontroller.h"
#include "platform/workspace.h"
#include "sets/widgets/classificationoutlines.h"
#include "print/textengine.h"
#include "shell/userdefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QScrollArea>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QCoreApplication>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kPreviewSizeKey = QStringLiteral("infoFontSize");
const QString kPreviewTextKey = QStringLiteral("infoPreviewText");
const QString kWaterfallTextKey = QStringLiteral("infoWaterfallText");
const QString kKerningKey = QStringLiteral("infoKerning");

const QString kCharSizeKey = QStringLiteral("charViewFontSize");
const QString kCellsPerRowKey = QStringLiteral("infoCellsPerRow");
const QString kHideEmptyKey = QStringLiteral("infoHidesEmptyCollections");
const QString kShowMissingKey = QStringLiteral("infoShowsMissingCharacters");
const QString kHighlightKey = QStringLiteral("infoHighlightsSelectedCollections");
const QString kCharacterPanelTabKey = QStringLiteral("infoDrawerSelectedTabV4");

bool isAsciiLetterOrDigit(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

QLabel *selectableField(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

InfoWindow::InfoWindow(UserDefaults &defaults, InfoWindowManager *manager, const QRect &frame,
                       QWidget *parent, Services services)
    : QWidget(parent, Qt::Window), m_defaults(defaults), m_manager(manager), m_state(defaults),
      m_waterfall(defaults),
      m_collections(CharacterCollections::standardCollections(),
                    defaults.objectForKey(InfoWindowManager::hiddenRangesKey()).toStringList()),
      m_services(std::move(services))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(760, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    auto *bar = new QHBoxLayout;
    m_prev = new QToolButton(this);
    m_prev->setArrowType(Qt::LeftArrow);
    m_prev->setToolTip(tr("Previous Font"));
    m_next = new QToolButton(this);
    m_next->setArrowType(Qt::RightArrow);
    m_next->setToolTip(tr("Next Font"));
    m_fontPopUp = new QComboBox(this);
    m_fontPopUp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_fontPopUp->setMinimumContentsLength(24);
    m_keepFront = new QCheckBox(tr("Keep in Front"), this);
    m_status = new QCheckBox(tr("Activated"), this);
    bar->addWidget(m_prev);
    bar->addWidget(m_fontPopUp, 1);
    bar->addWidget(m_next);
    bar->addSpacing(12);
    bar->addWidget(m_status);
    bar->addWidget(m_keepFront);
    layout->addLayout(bar);

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(buildSummaryTab(), tr("Summary"));
    m_tabs->addTab(buildCharactersTab(), tr("Characters"));
    m_tabs->addTab(buildPreviewTab(), tr("Detailed Preview"));
    m_tabs->addTab(buildKerningTab(), tr("Kerning"));
    layout->addWidget(m_tabs, 1);

    connect(m_prev, &QToolButton::clicked, this, &InfoWindow::previousFont);
    connect(m_next, &QToolButton::clicked, this, &InfoWindow::nextFont);
    connect(m_fontPopUp, &QComboBox::activated, this, [this](int index) {
        if (m_state.select(index))
            showCurrentFont(true);
    });
    // Clicked, not toggled: the box also follows activations made elsewhere.
    connect(m_status, &QCheckBox::clicked, this, &InfoWindow::activateOrDeactivateFont);
    connect(m_keepFront, &QCheckBox::toggled, this, [this](bool on) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shown)
            show();
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        m_state.selectTab(InfoWindowState::tabs().value(index));
        if (index == 1 || index == 3)
            prepareCharactersAndKerning();
        if (index == 2)
            rebuildPreview();
    });

    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("ActivationStateOfLoadedFontsChanged"),
                       [this](const QVariant &, const QVariantMap &) {
                           setActivationStateForCurrentFont(true);
                       });
    center.addObserver(this, QStringLiteral("NumberOfLoadedFontsChanged"),
                       [this](const QVariant &, const QVariantMap &) { refreshFontPopUp(); });
    for (const char *name : {"SourceItemContentDidChange", "SourceItemTitleChanged"})
        center.addObserver(this, QLatin1String(name),
                           [this](const QVariant &, const QVariantMap &) { refreshContainedIn(); });

    if (!frame.isNull())
        setGeometry(QRect(frame.topLeft(), frame.size().expandedTo(minimumSize())));
    else
        resize(900, 600);
}

InfoWindow::~InfoWindow() { NotificationCenter::defaultCenter().removeObserver(this); }

InfoWindowManager::WindowFactory InfoWindow::factory(UserDefaults &defaults, Services services)
{
    return [&defaults, services](const QRect &frame, InfoWindowManager &manager) {
        return std::make_unique<InfoWindow>(defaults, &manager, frame, nullptr, services);
    };
}

QWidget *InfoWindow::buildSummaryTab()
{
    auto *page = new QSplitter(Qt::Horizontal, this);
    page->setChildrenCollapsible(false);
    m_summary = new InformationPanel(page);
    m_summary->routeEditsTo([this] { return currentFont(); });
    m_summary->setMinimumWidth(360);

    auto *side = new QWidget(page);
    side->setMinimumWidth(250);
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(8, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    m_temporarySet = new QPushButton(tr("Add to Temporary Set"), side);
    m_reveal = new QPushButton(tr("Show in File Manager"), side);
    buttons->addWidget(m_temporarySet);
    buttons->addWidget(m_reveal);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(tr("Classification:"), side));
    m_classification = new ClassificationOutlines(side);
    layout->addWidget(m_classification, 2);
    layout->addWidget(new QLabel(tr("Languages:"), side));
    m_languages = new QListWidget(side);
    m_languages->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(m_languages, 1);
    page->addWidget(m_summary);
    page->addWidget(side);
    page->setStretchFactor(0, 1);
    connect(m_temporarySet, &QPushButton::clicked, this, &InfoWindow::addToTemporarySet);
    connect(m_reveal, &QPushButton::clicked, this, &InfoWindow::revealInFileManager);
    return page;
}

QWidget *InfoWindow::buildCharactersTab()
{
    auto *page = new QSplitter(Qt::Horizontal, this);
    page->setChildrenCollapsible(false);
    auto *left = new QWidget(page);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_grid = new CharacterGridView(left);
    m_grid->setCharacterMap(&m_characterMap);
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
    connect(m_grid, &QAbstractItemView::doubleClicked, this,
            [this] { m_characterTabs->setCurrentIndex(0); });
    connect(m_cellsPerRow, &QSlider::valueChanged, this, [this](int index) {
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
        const int selected = m_collections.collectionIndexOfRow(m_collectionList->currentRow());
        listCollections(false);
        const int row = m_collections.listedRowOf(selected);
        m_collectionList->setCurrentRow(row);
        if (row < 0)
            m_collectionList->clearSelection();
        m_defaults.setBool(on, kHideEmptyKey);
    });
    connect(m_showMissing, &QCheckBox::toggled, this, [this](bool on) {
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
        if (row >= 0 && row < m_collections.listedCount()
            && m_collections.listed(row).visible != checked)
            toggleCollection(row);
    });
    connect(m_collectionList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { toggleCollection(m_collectionList->row(item)); });
    connect(all, &QPushButton::clicked, this, &InfoWindow::showAllCollections);
    connect(none, &QPushButton::clicked, this, &InfoWindow::hideAllCollections);
    connect(m_characterTabs, &QTabWidget::currentChanged, this, [this](int index) {
        // The info tab shows one character: the collection's highlight would distract there.
        if (index == 0)
            m_characterMap.highlightCellsWithCharsInRange(0, 0);
        else
            applyCollectionHighlight();
        m_defaults.setInteger(index, kCharacterPanelTabKey);
    });
    loadKeyboardLayoutInfos();
    return page;
}

void InfoWindow::listCollections(bool forceMap)
{
    const bool changed = m_collections.relist(m_collectionSearch->text(), m_hideEmpty->isChecked());
    fillCollectionList();
    if (changed || forceMap)
        showCollectionsInMap();
}

void InfoWindow::fillCollectionList()
{
    const QSignalBlocker blocker(m_collectionList);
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
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
    }
    if (current >= 0 && current < m_collectionList->count())
        m_collectionList->setCurrentRow(current);
    m_characterCount->setText(tr("%1 characters").arg(m_collections.visibleCharacterCount()));
}

void InfoWindow::showCollectionsInMap()
{
    const FontPtr font = currentFont();
    if (!font)
        return;
    const TextEngine::FaceKey key = TextEngine::keyForFont(*font);
    const TextEngine::FacePtr face = m_grid->face();
    m_characterMap.showCharacters(m_collections.listedCollections(), m_showMissing->isChecked(),
                                  m_analysis.get(),
                                  QStringLiteral("%1/%2").arg(key.containerID).arg(key.faceIndex),
                                  !m_analysis || !face);
    m_grid->resetCellSize();
    applyCollectionHighlight();
}

void InfoWindow::applyCollectionHighlight()
{
    if (m_characterTabs->currentIndex() == 0)
        return;
    const auto [location, length] =
        m_collections.highlightForRow(m_collectionList->currentRow(), m_highlight->isChecked());
    const auto [last, first] = m_characterMap.highlightCellsWithCharsInRange(location, length);
    if (location || length) {
        m_grid->scrollToCell(last);
        m_grid->scrollToCell(first);
    }
    m_grid->viewport()->update();
}

void InfoWindow::toggleCollection(int row)
{
    if (m_collections.toggle(row))
        collectionVisibilityChanged();
}

void InfoWindow::setListedCollectionsVisible(bool visible)
{
    m_collections.setListedVisible(visible);
    collectionVisibilityChanged();
}

void InfoWindow::collectionVisibilityChanged()
{
    fillCollectionList();
    showCollectionsInMap();
    if (m_manager)
        m_manager->saveHiddenUnicodeRanges(m_collections.asVariantList());
}

void InfoWindow::showSelectedCharacter()
{
    const std::optional<CharCellData> cell = m_characterMap.selectedCell();
    const uint32_t c = cell ? cell->character : 0;
    const uint16_t glyph = cell ? cell->glyph : 0;
    m_enlarged->setCharacter(c, glyph);
    m_characterGlyph->setText(glyph ? QString::number(glyph) : QString());
    m_characterName->clear();
    m_keyCombo->clear();
    if (!c) {
        m_characterUnicode->clear();
        m_characterCode->clear();
        m_characterHtml->clear();
        m_characterCollection->setText(glyph ? tr("Glyph Variants") : QString());
        return;
    }
    m_characterCode->setText(QString::number(c));
    m_keyCombo->setText(KeyboardLayoutController::sharedController().keyComboForUnichar(c, true));
    m_characterUnicode->setText(QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper());
    m_characterName->setText(UnicodeNames::nameForCharacter(c));
    m_characterHtml->setText(isAsciiLetterOrDigit(c) ? QString(QChar(char16_t(c)))
                                                      : InfoWindowManager::htmlTagForCharacter(c));
    m_characterCollection->setText(m_collections.titleForCharacter(c));
}

void InfoWindow::loadKeyboardLayoutInfos()
{
    KeyboardLayoutController &layouts = KeyboardLayoutController::sharedController();
    layouts.keyboardLayoutChanged();
    const uint32_t c = m_characterCode->text().toUInt();
    m_keyCombo->setText(c ? layouts.keyComboForUnichar(c, true) : QString());
    m_layoutName->setText(layouts.keyboardLayoutName());
}

QWidget *InfoWindow::buildPreviewTab()
{
    auto *page = new QSplitter(Qt::Horizontal, this);
    page->setChildrenCollapsible(false);
    auto *left = new QWidget(page);
    auto *layout = new QVBoxLayout(left);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *controls = new QHBoxLayout;
    m_previewMode = new QComboBox(left);
    m_previewMode->addItems({tr("Text"), tr("Waterfall")});
    m_previewSize = new QSpinBox(left);
    m_previewSize->setRange(int(InfoWindowState::kMinimumPreviewSize),
                            int(InfoWindowState::kMaximumPreviewSize));
    m_previewSize->setSuffix(tr(" pt"));
    const double stored = m_defaults.doubleForKey(kPreviewSizeKey);
    m_previewSize->setValue(int(InfoWindowState::clampedPreviewSize(stored > 0 ? stored : 36)));
    m_previewText = new QLineEdit(left);
    m_previewText->setPlaceholderText(tr("Preview Text"));
    const QString text = m_defaults.stringForKey(kPreviewTextKey);
    m_previewText->setText(text.isEmpty() ? QStringLiteral("The quick brown fox jumps over the lazy dog")
                                          : text);
    m_textButton = new QPushButton(tr("Text…"), left);
    controls->addWidget(m_previewMode);
    controls->addWidget(m_previewText, 1);
    controls->addWidget(m_textButton);
    controls->addWidget(m_previewSize);
    layout->addLayout(controls);
    m_preview = new TextPreviewView(left);
    layout->addWidget(m_preview, 1);

    auto *side = new QWidget(page);
    side->setMinimumWidth(250);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(8, 0, 0, 0);
    m_kerningBox = new QCheckBox(tr("Kerning"), side);
    m_kerningBox->setChecked(m_defaults.boolForKey(kKerningKey));
    sideLayout->addWidget(m_kerningBox);
    sideLayout->addWidget(new QLabel(tr("Waterfall sizes:"), side));
    m_waterfallList = new QListWidget(side);
    m_waterfallList->setMaximumHeight(150);
    sideLayout->addWidget(m_waterfallList);
    auto *sizeButtons = new QHBoxLayout;
    auto *add = new QPushButton(tr("Add"), side);
    m_waterfallRemove = new QPushButton(tr("Remove"), side);
    auto *reset = new QPushButton(tr("Reset"), side);
    sizeButtons->addWidget(add);
    sizeButtons->addWidget(m_waterfallRemove);
    sizeButtons->addWidget(reset);
    sizeButtons->addStretch(1);
    sideLayout->addLayout(sizeButtons);
    sideLayout->addWidget(new QLabel(tr("Features:"), side));
    auto *featureScroll = new QScrollArea(side);
    featureScroll->setWidgetResizable(true);
    m_features = new QWidget(featureScroll);
    (new QVBoxLayout(m_features))->setAlignment(Qt::AlignTop);
    featureScroll->setWidget(m_features);
    sideLayout->addWidget(featureScroll, 1);
    page->addWidget(left);
    page->addWidget(side);
    page->setStretchFactor(0, 1);
    fillWaterfallSizes();

    connect(m_previewMode, &QComboBox::currentIndexChanged, this, [this] { rebuildPreview(); });
    connect(m_previewSize, &QSpinBox::valueChanged, this, [this](int size) { setPreviewSize(size); });
    connect(m_previewText, &QLineEdit::textEdited, this, [this](const QString &edited) {
        m_defaults.setString(edited, m_previewMode->currentIndex() == 1 ? kWaterfallTextKey
                                                                          : kPreviewTextKey);
        rebuildPreview();
    });
    connect(m_textButton, &QPushButton::clicked, this, &InfoWindow::showTextCustomization);
    connect(m_preview, &TextPreviewView::textCustomizationRequested, this,
            &InfoWindow::showTextCustomization);
    connect(m_kerningBox, &QCheckBox::toggled, this, [this](bool on) {
        m_defaults.setBool(on, kKerningKey);
        m_preview->layout().setKerning(on);
        m_preview->reloadAndDisplay();
    });
    connect(m_waterfallList, &QListWidget::currentRowChanged, this, [this](int row) {
        m_waterfallRemove->setEnabled(m_waterfall.canRemove(row));
    });
    connect(m_waterfallList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int row = m_waterfallList->row(item);
        bool ok = false;
        const int value = item->text().toInt(&ok);
        const int edited = ok ? m_waterfall.edit(row, value) : -1;
        if (edited < 0)
            QApplication::beep();
        fillWaterfallSizes();
        if (edited >= 0)
            m_waterfallList->setCurrentRow(edited);
        else if (QListWidgetItem *again = m_waterfallList->item(row))
            m_waterfallList->editItem(again);
        rebuildPreview();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        const int row = m_waterfall.add();
        fillWaterfallSizes();
        m_waterfallList->setCurrentRow(row);
        if (QListWidgetItem *item = m_waterfallList->item(row))
            m_waterfallList->editItem(item);
        rebuildPreview();
    });
    connect(m_waterfallRemove, &QPushButton::clicked, this, [this] {
        if (m_waterfall.remove(m_waterfallList->currentRow())) {
            fillWaterfallSizes();
            rebuildPreview();
        }
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        if (QMessageBox::critical(this, tr("Warning"), tr("Do you really want to reset the settings?"),
                                  QMessageBox::Reset | QMessageBox::Cancel, QMessageBox::Cancel)
            != QMessageBox::Reset)
            return;
        m_waterfall.reset();
        fillWaterfallSizes();
        rebuildPreview();
    });
    return page;
}

void InfoWindow::fillWaterfallSizes()
{
    const QSignalBlocker blocker(m_waterfallList);
    m_waterfallList->clear();
    for (int size : m_waterfall.sizes()) {
        auto *item = new QListWidgetItem(QString::number(size), m_waterfallList);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    m_waterfallRemove->setEnabled(m_waterfall.canRemove(m_waterfallList->currentRow()));
}

void InfoWindow::showTextCustomization()
{
    if (m_previewMode->currentIndex() == 1)
        return;
    PreviewTextChoice choice(m_defaults);
    if (choice.sampleText().isEmpty())
        choice.setSampleText(m_previewText->text());
    PreviewTextDialog dialog(choice, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.takeOver();
    if (choice.source() == PreviewTextChoice::PreviewSample)
        m_previewText->setText(choice.sampleText());
    rebuildPreview();
}

void InfoWindow::setUpFeatureViews()
{
    qDeleteAll(m_featureViews);
    m_featureViews.clear();
    const FontPtr font = currentFont();
    const TextEngine::FacePtr face = font && m_analysis ? TextEngine::FaceCache::shared().faceForFont(font)
                                                        : nullptr;
    // Kerning can be switched only for a face that has pairs.
    const bool hasKerning = m_analysis && m_analysis->kerningPairs() && m_analysis->kerningPairs()->size() > 0;
    m_kerningBox->setEnabled(hasKerning);
    if (!face)
        return;
    for (const OpenTypeFeatureGroup &group : OpenTypeFeatureGroup::groupsForFace(*face, &m_featurePrefs)) {
        auto *view = new OpenTypeFeatureView(group, m_features);
        m_features->layout()->addWidget(view);
        m_featureViews.append(view);
        connect(view, &OpenTypeFeatureView::featuresChanged, this, &InfoWindow::rebuildPreview);
    }
}

QList<TextEngine::FeatureSetting> InfoWindow::featureSettings() const
{
    QList<TextEngine::FeatureSetting> settings;
    for (const OpenTypeFeatureView *view : m_featureViews)
        for (const FeatureSelection &selection : view->group().opentypeFeatureAsCoreTextArray())
            if (const auto setting = TextEngine::featureForAATSetting(uint16_t(selection.type),
                                                                      uint16_t(selection.selector)))
                settings.append(*setting);
    return settings;
}

QWidget *InfoWindow::buildKerningTab()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *controls = new QHBoxLayout;
    m_kerningFilter = new QLineEdit(page);
    m_kerningFilter->setPlaceholderText(tr("Filter"));
    m_kerningFilter->setClearButtonEnabled(true);
    m_kerningCount = new QLabel(page);
    m_kerningCount->setMinimumWidth(m_kerningCount->fontMetrics().horizontalAdvance(QStringLiteral("00000 of 00000")));
    m_kerningCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    controls->addWidget(m_kerningFilter, 1);
    controls->addWidget(m_kerningCount);
    layout->addLayout(controls);
    auto *split = new QSplitter(Qt::Vertical, page);
    auto *matrices = new QSplitter(Qt::Horizontal, split);
    m_kerningModel = new KerningGlyphModel(&m_kerning, KerningGlyphModel::Side::Left, this);
    m_kerningRightModel = new KerningGlyphModel(&m_kerning, KerningGlyphModel::Side::Right, this);
    m_kerningTable = new KerningMatrixView(matrices);
    m_kerningTable->setGlyphModel(m_kerningModel);
    m_kerningRight = new KerningMatrixView(matrices);
    m_kerningRight->setGlyphModel(m_kerningRightModel);
    m_kerningTable->setSynchronizedScrollView(m_kerningRight);
    m_kerningRight->setSynchronizedScrollView(m_kerningTable);
    m_kerningView = new KerningPairView(split);
    m_kerningView->setMinimumHeight(160);
    split->addWidget(matrices);
    split->addWidget(m_kerningView);
    layout->addWidget(split, 1);
    for (KerningMatrixView *matrix : {m_kerningTable, m_kerningRight}) {
        connect(matrix, &KerningMatrixView::cellSelected, this, [this](int row, int column) {
            if (const auto pair = m_kerning.pairAt(row, column))
                m_kerningView->showPair(pair->left, pair->right, pair->value, 96);
        });
    }
    connect(m_kerningFilter, &QLineEdit::textChanged, this, [this](const QString &filter) {
        m_kerning.applyFilter(filter);
        m_kerningModel->reload();
        m_kerningRightModel->reload();
        m_kerningCount->setText(m_kerning.countText());
    });
    return page;
}

void InfoWindow::showFonts(const FontList &fonts, const QString &tab, int startIndex)
{
    if (!m_state.load(fonts, startIndex))
        return;
    m_state.setLoading(true);
    m_fontPopUp->clear();
    for (const FontPtr &font : fonts)
        m_fontPopUp->addItem(font->fullName());
    const int tabIndex = int(InfoWindowState::tabs().indexOf(tab));
    m_tabs->setCurrentIndex(tabIndex < 0 ? 0 : tabIndex);
    m_state.setLoading(false);
    showCurrentFont(true);
}

void InfoWindow::raiseWindow()
{
    show();
    raise();
    activateWindow();
}

void InfoWindow::didDownloadServerFont(const FontContainerPtr &container)
{
    const FontPtr font = currentFont();
    if (font && container && font->container() == container)
        showCurrentFont(false);
}

void InfoWindow::nextFont()
{
    if (m_state.next())
        showCurrentFont(false);
}

void InfoWindow::previousFont()
{
    if (m_state.previous())
        showCurrentFont(true);
}

void InfoWindow::selectTab(const QString &tab)
{
    const int index = int(InfoWindowState::tabs().indexOf(tab));
    if (index >= 0)
        m_tabs->setCurrentIndex(index);
}

void InfoWindow::showCurrentFont(bool raise)
{
    const FontPtr font = currentFont();
    if (!font)
        return;
    // Pending edits belong to the face shown so far.
    UserEditCoalescer::shared().flush();
    if (m_fontPopUp->count() > 1)
        m_fontPopUp->setCurrentIndex(m_state.position());
    m_next->setEnabled(m_state.canGoNext());
    m_prev->setEnabled(m_state.canGoPrevious());
    setWindowTitle(font->fullName());

    QList<InformationRow> rows = summaryRowsForFont(*font);
    rows.append(InformationRow(InformationRow::content(tr("Rating"), int(font->rating()))));
    rows.append(InformationRow(InformationRow::content(tr("Label"), font->labelColorID())));
    rows.append(InformationRow(InformationRow::content(tr("Comment"), font->comment())));
    m_summary->setRows(rows);
    m_summary->showUserValuesOf(*font);
    m_classification->setFontsToClassify(font->isOnServer() ? FontList() : FontList{font});
    m_languages->clear();
    const FontLanguageController &languages = FontLanguageController::sharedController();
    for (const QString &name : InfoWindowState::languageNamesForFont(*font)) {
        auto *item = new QListWidgetItem(name, m_languages);
        item->setToolTip(languages.neededCharactersForLanguageId(languages.langaugeIdForName(name)));
    }
    m_temporarySet->setEnabled(!font->isOnServer() && bool(m_services.addToTemporarySet));
    m_reveal->setEnabled(m_state.canRevealFile());
    setActivationStateForCurrentFont(false);

    m_prepared = false;
    m_analysis = m_state.analysisForCurrentFont();
    setUpFeatureViews();
    const int tab = m_tabs->currentIndex();
    if (tab == 1 || tab == 3)
        prepareCharactersAndKerning();
    if (tab == 2)
        rebuildPreview();
    if (raise)
        raiseWindow();
}

void InfoWindow::setActivationStateForCurrentFont(bool fromNotification)
{
    const FontPtr font = currentFont();
    if (!font)
        return;
    if (font->checkForValidContainer()) {
        close();
        return;
    }
    m_status->setChecked(font->isActive());
    m_status->setEnabled(font->isActive() ? m_state.canDeactivateFont() : m_state.canActivateFont());
    if (fromNotification && font->isActive() && !font->isOnServer()) {
        if (const FontContainerPtr container = font->container()) {
            m_summary->setString(tr("Activated"), container->activationCountAsString());
            m_summary->setString(tr("Last Activated"), container->lastActivatedAsString());
        }
    }
}

void InfoWindow::refreshFontPopUp()
{
    FontList kept;
    const FontController &library = FontController::sharedController();
    for (const FontPtr &font : m_state.fonts())
        if (library.fontsContainFont(font))
            kept.append(font);
    if (kept == m_state.fonts())
        return;
    if (kept.isEmpty()) {
        close();
        return;
    }
    const FontPtr shown = currentFont();
    const int position = int(kept.indexOf(shown));
    m_state.load(kept, position < 0 ? m_state.position() : position);
    m_state.setLoading(true);
    m_fontPopUp->clear();
    for (const FontPtr &font : kept)
        m_fontPopUp->addItem(font->fullName());
    m_state.setLoading(false);
    showCurrentFont(false);
}

void InfoWindow::refreshContainedIn()
{
    if (const FontPtr font = currentFont())
        m_summary->setString(tr("Contained In"), containedInListing(font->container().get()));
}

void InfoWindow::activateOrDeactivateFont()
{
    m_state.activateOrDeactivateFont();
    setActivationStateForCurrentFont(false);
}

void InfoWindow::addToTemporarySet()
{
    const FontPtr font = currentFont();
    if (!font || font->isOnServer() || !m_services.addToTemporarySet)
        return;
    if (const FontContainerPtr container = font->container())
        m_services.addToTemporarySet({container});
}

void InfoWindow::revealInFileManager()
{
    if (m_state.canRevealFile())
        Workspace::showItemsInFileManager({currentFont()->path()});
}

void InfoWindow::prepareCharactersAndKerning()
{
    if (m_prepared || !currentFont())
        return;
    m_prepared = true;
    const FontPtr font = currentFont();
    const auto analysis = m_state.analysisForCurrentFont();
    const TextEngine::FacePtr face = TextEngine::FaceCache::shared().faceForFont(font);
    m_analysis = analysis;
    m_collections.countCharacters(analysis.get());
    m_grid->setFace(face);
    listCollections(true);
    m_enlarged->setFace(analysis ? face : nullptr, m_charSize->value());
    showSelectedCharacter();
    m_cellsPerRow->setEnabled(bool(analysis));
    m_kerning.setAnalysis(analysis);
    m_kerning.applyFilter(m_kerningFilter->text());
    m_kerningModel->reload();
    m_kerningRightModel->reload();
    m_kerningCount->setText(m_kerning.countText());
    m_kerningTable->setFace(face);
    m_kerningRight->setFace(face);
    m_kerningView->setFace(face, m_kerning.unitsPerEm());
}

void InfoWindow::rebuildPreview()
{
    const FontPtr font = currentFont();
    const TextEngine::FacePtr face = font ? TextEngine::FaceCache::shared().faceForFont(font) : nullptr;
    const bool waterfall = m_previewMode->currentIndex() == 1;
    m_previewSize->setEnabled(!waterfall);
    m_textButton->setEnabled(!waterfall);
    m_preview->layout().setKerning(m_kerningBox->isChecked());
    QString text;
    if (waterfall) {
        m_preview->layout().setWaterfallSizes(m_waterfall.sizes());
        const QString stored = m_defaults.stringForKey(kWaterfallTextKey);
        if (!stored.isEmpty())
            m_previewText->setText(stored);
        text = m_previewText->text();
    } else {
        m_preview->layout().setFontSize(m_previewSize->value());
        const PreviewTextChoice choice(m_defaults);
        text = choice.source() == PreviewTextChoice::PreviewSample ? m_previewText->text()
                                                                   : choice.text();
    }
    m_previewText->setEnabled(waterfall || PreviewTextChoice(m_defaults).source()
                                               == PreviewTextChoice::PreviewSample);
    m_preview->setFont(face, text, waterfall, featureSettings());
}

void InfoWindow::setPreviewSize(double size)
{
    if (m_previewMode->currentIndex() == 1)
        return;
    const double clamped = InfoWindowState::clampedPreviewSize(size);
    m_defaults.setDouble(clamped, kPreviewSizeKey);
    if (m_previewSize->value() != int(clamped)) {
        m_previewSize->setValue(int(clamped)); // comes back here once
        return;
    }
    m_preview->layout().setFontSize(clamped);
    m_preview->reloadAndDisplay();
}

double InfoWindow::previewSize() const { return m_previewSize->value(); }

void InfoWindow::saveFrame()
{
    if (m_manager && isVisible())
        m_manager->setLastUsedFrame(geometry());
}

void InfoWindow::closeEvent(QCloseEvent *event)
{
    UserEditCoalescer::shared().flush();
    saveFrame();
    event->accept();
    if (m_manager) {
        // Forgotten on the next turn, after the close has finished with this window.
        InfoWindowManager *manager = m_manager;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [manager, window = QPointer<InfoWindow>(this)] {
                if (window)
                    manager->infoWindowDidClose(window.data());
            },
            Qt::QueuedConnection);
    }
}

void InfoWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    saveFrame();
}

void InfoWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    saveFrame();
}

void InfoWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The desktop sends no notice of a new keyboard layout: read it when the window comes
    // forward.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        loadKeyboardLayoutInfos();
}

void InfoWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_state.arrowsStepFonts() && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Left) {
            previousFont();
            return;
        }
        if (event->key() == Qt::Key_Right) {
            nextFont();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
