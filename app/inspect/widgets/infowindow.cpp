#include "inspect/widgets/infowindow.h"

#include "inspect/informationrow.h"
#include "inspect/unicodenames.h"
#include "inspect/usereditcoalescer.h"
#include "inspect/widgets/charactergridview.h"
#include "inspect/widgets/enlargedglyphview.h"
#include "inspect/widgets/informationpanel.h"
#include "inspect/widgets/kerningmatrixview.h"
#include "inspect/widgets/kerningpairview.h"
#include "inspect/widgets/textpreviewview.h"
#include "library/font.h"
#include "print/textengine.h"
#include "shell/userdefaults.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QCoreApplication>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kPreviewSizeKey = QStringLiteral("infoFontSize");
const QString kPreviewTextKey = QStringLiteral("infoPreviewText");
const QString kWaterfallTextKey = QStringLiteral("infoWaterfallText");

QList<CharacterCollection> defaultCollections()
{
    const auto range = [](const char *name, uint32_t first, uint32_t extent) {
        CharacterCollection collection;
        collection.name = QString::fromLatin1(name);
        collection.first = first;
        collection.extent = extent;
        return collection;
    };
    CharacterCollection variants;
    variants.name = QStringLiteral("Glyph Variants");
    return {range("Basic Latin", 0x20, 0x5E),         range("Latin-1 Supplement", 0xA0, 0x5F),
            range("Latin Extended-A", 0x100, 0x7F),   range("Latin Extended-B", 0x180, 0xCF),
            range("Greek and Coptic", 0x370, 0x8F),   range("Cyrillic", 0x400, 0xFF),
            range("General Punctuation", 0x2000, 0x6F), range("Currency Symbols", 0x20A0, 0x2F),
            range("Letterlike Symbols", 0x2100, 0x4F), range("Arrows", 0x2190, 0x6F),
            range("Mathematical Operators", 0x2200, 0xFF), range("Box Drawing", 0x2500, 0x7F),
            range("Private Use Area", 0xE000, 0x18FF), variants};
}

} // namespace

InfoWindow::InfoWindow(UserDefaults &defaults, InfoWindowManager *manager, const QRect &frame,
                       QWidget *parent)
    : QWidget(parent, Qt::Window), m_defaults(defaults), m_manager(manager), m_state(defaults),
      m_waterfall(defaults)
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
    bar->addWidget(m_prev);
    bar->addWidget(m_fontPopUp, 1);
    bar->addWidget(m_next);
    bar->addSpacing(12);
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

    if (!frame.isNull())
        setGeometry(QRect(frame.topLeft(), frame.size().expandedTo(minimumSize())));
    else
        resize(900, 600);
}

InfoWindow::~InfoWindow() = default;

InfoWindowManager::WindowFactory InfoWindow::factory(UserDefaults &defaults)
{
    return [&defaults](const QRect &frame, InfoWindowManager &manager) {
        return std::make_unique<InfoWindow>(defaults, &manager, frame);
    };
}

QWidget *InfoWindow::buildSummaryTab()
{
    m_summary = new InformationPanel(this);
    m_summary->routeEditsTo([this] { return currentFont(); });
    return m_summary;
}

QWidget *InfoWindow::buildCharactersTab()
{
    auto *page = new QSplitter(Qt::Horizontal, this);
    m_grid = new CharacterGridView(page);
    m_grid->setCharacterMap(&m_characterMap);
    auto *side = new QWidget(page);
    auto *form = new QFormLayout(side);
    m_enlarged = new EnlargedGlyphView(side);
    m_enlarged->setMinimumSize(220, 220);
    m_characterName = new QLabel(side);
    m_characterName->setWordWrap(true);
    m_characterName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_characterHtml = new QLabel(side);
    m_characterHtml->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(m_enlarged);
    form->addRow(tr("Name:"), m_characterName);
    form->addRow(tr("HTML:"), m_characterHtml);
    page->addWidget(m_grid);
    page->addWidget(side);
    page->setStretchFactor(0, 1);
    connect(&m_characterMap, &CharacterMapModel::selectionChanged, this, [this] {
        const std::optional<CharCellData> cell = m_characterMap.selectedCell();
        if (!cell) {
            m_characterName->clear();
            m_characterHtml->clear();
            m_enlarged->setCharacter(0, 0);
            return;
        }
        m_enlarged->setCharacter(cell->character, cell->glyph);
        m_characterName->setText(cell->character ? UnicodeNames::nameForCharacter(cell->character) : QString());
        m_characterHtml->setText(cell->character
                                     ? InfoWindowManager::htmlTagForCharacter(cell->character)
                                     : QString());
    });
    return page;
}

QWidget *InfoWindow::buildPreviewTab()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *controls = new QHBoxLayout;
    m_previewMode = new QComboBox(page);
    m_previewMode->addItems({tr("Text"), tr("Waterfall")});
    m_previewSize = new QSpinBox(page);
    m_previewSize->setRange(int(InfoWindowState::kMinimumPreviewSize),
                            int(InfoWindowState::kMaximumPreviewSize));
    m_previewSize->setSuffix(tr(" pt"));
    const double stored = m_defaults.doubleForKey(kPreviewSizeKey);
    m_previewSize->setValue(int(InfoWindowState::clampedPreviewSize(stored > 0 ? stored : 36)));
    m_previewText = new QLineEdit(page);
    m_previewText->setPlaceholderText(tr("Preview Text"));
    const QString text = m_defaults.stringForKey(kPreviewTextKey);
    m_previewText->setText(text.isEmpty() ? QStringLiteral("The quick brown fox jumps over the lazy dog")
                                          : text);
    controls->addWidget(m_previewMode);
    controls->addWidget(m_previewText, 1);
    controls->addWidget(m_previewSize);
    layout->addLayout(controls);
    m_preview = new TextPreviewView(page);
    layout->addWidget(m_preview, 1);
    connect(m_previewMode, &QComboBox::currentIndexChanged, this, [this] { rebuildPreview(); });
    connect(m_previewSize, &QSpinBox::valueChanged, this, [this](int size) { setPreviewSize(size); });
    connect(m_previewText, &QLineEdit::textEdited, this, [this](const QString &edited) {
        m_defaults.setString(edited, m_previewMode->currentIndex() == 1 ? kWaterfallTextKey
                                                                          : kPreviewTextKey);
        rebuildPreview();
    });
    return page;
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

    m_prepared = false;
    const int tab = m_tabs->currentIndex();
    if (tab == 1 || tab == 3)
        prepareCharactersAndKerning();
    if (tab == 2)
        rebuildPreview();
    if (raise)
        raiseWindow();
}

void InfoWindow::prepareCharactersAndKerning()
{
    if (m_prepared || !currentFont())
        return;
    m_prepared = true;
    const FontPtr font = currentFont();
    const auto analysis = m_state.analysisForCurrentFont();
    const TextEngine::FacePtr face = TextEngine::FaceCache::shared().faceForFont(font);
    QList<CharacterCollection> collections = defaultCollections();
    countCharactersInCollections(collections, analysis.get());
    const TextEngine::FaceKey key = TextEngine::keyForFont(*font);
    m_characterMap.showCharacters(collections, false, analysis.get(),
                                  QStringLiteral("%1/%2").arg(key.containerID).arg(key.faceIndex),
                                  !analysis || !face);
    m_grid->setFace(face);
    m_enlarged->setFace(face, 160);
    m_enlarged->setCharacter(0, 0);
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
    const QString text = waterfall ? m_defaults.stringForKey(kWaterfallTextKey) : QString();
    if (waterfall) {
        m_preview->layout().setWaterfallSizes(m_waterfall.sizes());
        if (!text.isEmpty())
            m_previewText->setText(text);
    } else {
        m_preview->layout().setFontSize(m_previewSize->value());
    }
    m_preview->setFont(face, m_previewText->text(), waterfall, {});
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
