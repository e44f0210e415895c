/*
 * Runs the print dialog: templates are composed, printer, paper and margins chosen, pages
 * previewed, printed or written as PDF. An edit of the template passes through updatePrintModules,
 * which hands the rows to m_controller, stores them and schedules repaginate; a changed page setup
 * calls repaginate directly. Edits of header and footer may take the shorter way of
 * updateHeaderAndFooter. The pages reach PrintPreview as a shared pagination, and m_pageIndex ties
 * its scroll bar to the page selector. While m_filling is set, the handlers of the template,
 * printer and paper boxes ignore changes.
 */
#include "print/widgets/printwindow.h"

#include "print/widgets/componenteditors.h"
#include "print/widgets/pageconfigview.h"
#include "print/widgets/pageselector.h"
#include "print/pagenavigation.h"
#include "additions/widgets/pagecontrols.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "platform/printersettings.h"

#include <QApplication>
#include <QCheckBox>
#include "platform/keyboardlayout.h"
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTableWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {
// The printer menu's last item.
constexpr const char *kPrinterSettingsItem = "printerSettings";
} // namespace

using namespace PrintConfig;

// --- QtPrinterProvider ---

QStringList QtPrinterProvider::printers() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString QtPrinterProvider::defaultPrinter() const
{
    return QPrinterInfo::defaultPrinterName();
}

// Gives an empty list for a printer the system does not know.
QList<PaperEntry> QtPrinterProvider::papers(const QString &printer) const
{
    QList<PaperEntry> papers;
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    if (info.isNull())
        return papers;
    QPrinter device(info);
    for (const QPageSize &size : info.supportedPageSizes()) {
        // The smallest margins depend on the paper, so the size has to be set on the device before
        // they are read.
        device.setPageSize(size);
        const QMarginsF border = device.pageLayout().minimumMargins();
        // The entry's margins are the device's minimum ones, taken for the upright sheet and read
        // back in points like its size.
        const QPageLayout layout(size, QPageLayout::Portrait, border, QPageLayout::Point);
        papers.append(PaperEntry{size.name(), size.key(), size.size(QPageSize::Point),
                                 layout.margins(QPageLayout::Point)});
    }
    return papers;
}

QString QtPrinterProvider::defaultPaperIdentifier() const
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Without a default printer there is no default paper either, and the identifier is empty.
    return info.isNull() ? QString() : info.defaultPageSize().key();
}

// --- PrintPreview ---

namespace {
// Space around and between the previewed pages, in widget pixels; it does not grow with the zoom.
// goToPage and followScrolling count with it too.
constexpr double kGap = 16;

// In paper points: the content frame, a dotted line under the header and above the footer.
void drawMarginGuides(QPainter &painter, const PrintLayout::Pagination &pagination)
{
    const PrintLayout::PageGeometry &geometry = pagination.geometry;
    const QRectF content = QRectF(QPointF(), geometry.paperSize).marginsRemoved(geometry.margins);
    // Width 0 makes a cosmetic pen: the guides stay one pixel wide although the painter is scaled
    // by the zoom.
    QPen pen(QColor(192, 192, 192), 0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(content);
    pen.setStyle(Qt::DotLine);
    // The painter holds a copy of the pen, so the dotted style takes effect only when the pen is
    // set again.
    painter.setPen(pen);
    if (pagination.header) {
        const double y = content.top() + pagination.header->height();
        painter.drawLine(QPointF(content.left(), y), QPointF(content.right(), y));
    }
    if (pagination.footer) {
        const double y = content.bottom() - pagination.footer->height();
        painter.drawLine(QPointF(content.left(), y), QPointF(content.right(), y));
    }
}

} // namespace

// An item's data is either a percentage or one of the preview's fit modes, and the handler takes a
// negative value for a mode. Choosing an item acts on the preview directly; PrintWindow is told by
// zoomChanged.
ZoomPopUp::ZoomPopUp(PrintPreview *preview, QWidget *parent)
    : QComboBox(parent), m_preview(preview)
{
    for (int percent : {10, 25, 50, 75, 100, 125, 150, 200, 400, 800, 1600})
        addItem(tr("%1%").arg(percent), percent);
    insertSeparator(count());
    addItem(tr("Fit Width"), int(PrintPreview::FitWidth));
    addItem(tr("Fit Page"), int(PrintPreview::FitPage));
    setAccessibleName(tr("Zoom"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // With a fit mode chosen the title shows the zoom itself, which changes with the viewport
    // although the current item stays the same.
    connect(preview, &PrintPreview::zoomChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        const int value = itemData(index).toInt();
        if (value < 0)
            m_preview->setScaleType(value);
        else
            m_preview->setScaleType(PrintPreview::Percent, value);
    });
}

// A percentage item shows its own text. A fit mode shows the zoom it led to: 0.634 reads as 63%.
QString ZoomPopUp::shownTitle() const
{
    if (itemData(currentIndex()).toInt() >= 0)
        return currentText();
    return tr("%1%").arg(qRound(m_preview->zoom() * 100));
}

// Draws the box as the style would, but with shownTitle in place of the item's text, so the open
// list still says "Fit Width".
void ZoomPopUp::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = shownTitle();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

PrintPreview::PrintPreview(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Dark);
}

void PrintPreview::setPagination(std::shared_ptr<const PrintLayout::Pagination> pagination)
{
    m_pagination = std::move(pagination);
    // Must follow the assignment, since the fit is computed from the new paper size. It may leave
    // the zoom as it is, so the widget is resized below in any case: the number of pages can have
    // changed alone.
    refit();
    updateGeometry();
    resize(sizeHint());
    update();
}

void PrintPreview::setZoom(double zoom)
{
    // The bounds are those of the popup's list, 10% and 1600%; a fitted zoom is held to them as
    // well.
    m_zoom = std::clamp(zoom, 0.1, 16.0);
    updateGeometry();
    resize(sizeHint());
    update();
    // Sent after the resize, so a receiver that asks for pageRect gets the new places.
    emit zoomChanged(m_zoom);
}

void PrintPreview::setScaleType(int type, double percent)
{
    // A type that is neither fit mode counts as Percent. The percent argument matters in that case
    // alone.
    m_scaleType = type == FitPage || type == FitWidth ? type : Percent;
    if (m_scaleType == Percent)
        setZoom(percent / 100);
    else
        refit();
}

// Takes the viewport's size, which eventFilter passes on at each resize. With a fixed percentage
// the size is just remembered for a later fit.
void PrintPreview::setVisibleArea(QSize area)
{
    m_visibleArea = area;
    refit();
}

// The zoom at which a page and a gap on both sides fill the area. Paper of 595 by 842 in an area
// of 627 by 453 gives 595 / 595 = 1 for the width and 421 / 842 = 0.5 for the height, so FitWidth
// returns 1 and FitPage 0.5.
double PrintPreview::fittedZoom(QSizeF paper, QSizeF area, int type)
{
    // Guards the divisions below against a paper without width or height.
    if (paper.isEmpty())
        return 1;
    // An area narrower than the two gaps counts as 1 pixel wide, which keeps the zoom above zero.
    const double width = std::max(1.0, area.width() - 2 * kGap) / paper.width();
    if (type == FitWidth)
        return width;
    // The whole page in sight, whichever side limits it.
    return std::min(width, std::max(1.0, area.height() - 2 * kGap) / paper.height());
}

void PrintPreview::refit()
{
    // A fixed percentage is never refitted. Before the first pagination or the first viewport size
    // there is nothing to compute from; setPagination and setVisibleArea both come back here.
    if (m_scaleType == Percent || !m_pagination || m_visibleArea.isEmpty())
        return;
    const double zoom = fittedZoom(m_pagination->geometry.paperSize, m_visibleArea, m_scaleType);
    // An unchanged fit ends here, without another resize and zoomChanged, which would make
    // PrintWindow scroll again.
    if (!qFuzzyCompare(zoom, m_zoom))
        setZoom(zoom);
}

void PrintPreview::setShowMargins(bool show)
{
    m_showMargins = show;
    update();
}

int PrintPreview::pageCount() const
{
    return m_pagination ? m_pagination->pageCount() : 0;
}

// The page's place in widget coordinates: centred, but no closer to the left edge than the gap. At
// zoom 0.5 a paper 842 high takes 421 pixels, so page 2 (from 0) starts at 16 + 2 * 437 = 890.
QRectF PrintPreview::pageRect(int index) const
{
    if (!m_pagination)
        return {};
    const QSizeF paper = m_pagination->geometry.paperSize * m_zoom;
    const double x = std::max(kGap, (width() - paper.width()) / 2);
    return QRectF(QPointF(x, kGap + index * (paper.height() + kGap)), paper);
}

int PrintPreview::pageAt(double y) const
{
    if (!m_pagination)
        return 0;
    // The distance from one page's top to the next, the same step pageRect uses; the two must stay
    // in agreement.
    const double pitch = m_pagination->geometry.paperSize.height() * m_zoom + kGap;
    return PageNavigation::pageAt(y, pageRect(0).top(), pitch, pageCount());
}

QSize PrintPreview::sizeHint() const
{
    if (!m_pagination)
        return QSize(400, 500);
    const QSizeF paper = m_pagination->geometry.paperSize * m_zoom;
    // Without pages the hint still leaves room for one sheet.
    const int count = std::max(1, pageCount());
    // A gap above each page and one below the last: two pages of 421 pixels need 2 * 437 + 16 =
    // 890.
    return QSize(int(paper.width() + 2 * kGap), int(count * (paper.height() + kGap) + kGap));
}

void PrintPreview::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (pageCount() == 0) {
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(rect(), Qt::AlignCenter, tr("No pages: choose fonts, a template and a paper."));
        return;
    }
    for (int i = 0; i < pageCount(); ++i) {
        const QRectF page = pageRect(i);
        // Pages away from the exposed area are not drawn, which keeps scrolling through a long
        // document cheap. The 4 pixels more on each side take in the shadow, which reaches 2
        // pixels past the sheet.
        if (!page.adjusted(-4, -4, 4, 4).intersects(event->rect()))
            continue;
        painter.fillRect(page.translated(2, 2), QColor(0, 0, 0, 60));
        painter.fillRect(page, Qt::white);
        painter.save();
        // Set while the painter still counts in widget pixels; afterwards the clip keeps the
        // page's content on its sheet.
        painter.setClipRect(page);
        // Translating before scaling keeps the page's corner in widget pixels; drawPage then works
        // in paper points. The restore below undoes both for the next page.
        painter.translate(page.topLeft());
        painter.scale(m_zoom, m_zoom);
        PrintLayout::drawPage(painter, *m_pagination, i);
        if (m_showMargins)
            drawMarginGuides(painter, *m_pagination);
        painter.restore();
    }
}

// --- PrintWindow ---

namespace {

// Keys of the stored settings. The strings are the link to what earlier sessions saved, so
// changing one loses that setting.
const QString kLastUsed = QStringLiteral("lastUsedPrintConfiguration");
const QString kLastIndex = QStringLiteral("lastSelectedPrintConfigurationIndex");
const QString kFontbookBands = QStringLiteral("velmoraFontbookHeaderAndFooterConfig");
const QString kInfoTextSize = QStringLiteral("infoComponentController_lastSelectedInfoTextSize");
const QString kDrawMargins = QStringLiteral("drawMarginsInPreview");
// A row's kind has its own role, because Qt::UserRole already holds the template's configuration.
constexpr int kTagRole = Qt::UserRole + 1;
// Row 0 is "Unsaved Template" and row 1 a separator, so the built-in templates start at 2.
// fillTemplates has to keep that order.
constexpr int kFirstBuiltIn = 2;

// A dialog as a sheet of the window: modal to it alone.
void makeSheet(QDialog &dialog)
{
    dialog.setWindowModality(Qt::WindowModal);
}

} // namespace

// The widgets are made first, then filled, and only then are the boxes' handlers connected, so
// that filling them lays out no pages. The first pagination comes at the very end, when faces,
// template, printer and paper are known.
PrintWindow::PrintWindow(const QList<PrintFacePtr> &faces, std::shared_ptr<PrinterProvider> provider,
                         UserDefaults &defaults, QWidget *parent)
    : QDialog(parent), m_controller(std::move(provider), &defaults), m_defaults(defaults),
      m_store(std::make_unique<TemplateStore>(defaults))
{
    setWindowTitle(tr("Print"));
    // Zero means that no size was chosen yet; 12 is stored at once, since the page view and later
    // readers take the value from the settings.
    if (m_defaults.integerForKey(kInfoTextSize) == 0)
        m_defaults.setInteger(12, kInfoTextSize);

    // --- Content: template, its menu and the face previewed ---
    auto *content = new QGroupBox(tr("Content"));
    auto *contentForm = new QFormLayout(content);
    m_templates = new QComboBox;
    m_templates->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_templates->setMinimumContentsLength(16);
    // A push button sizes itself for its menu's arrow beside the title; a tool button's
    // arrow is drawn over the title's end.
    auto *templateButton = new QPushButton(tr("Templates"));
    templateButton->setAccessibleName(tr("Template Actions"));
    m_templateMenu = new QMenu(templateButton);
    // The returned message is dropped here: the action is enabled only with a template of the
    // user's loaded, and then saveTemplate has none to give.
    m_saveAction = m_templateMenu->addAction(tr("&Save"), this, [this] { saveTemplate(); });
    m_saveAsAction = m_templateMenu->addAction(tr("Save &As…"), this, [this] {
        askTemplateName(tr("Save Print Template"), m_store->proposedNewTitle(),
                        [this](const QString &title) { return saveTemplateAs(title); });
    });
    m_renameMenu = m_templateMenu->addMenu(tr("&Rename"));
    m_deleteMenu = m_templateMenu->addMenu(tr("&Delete"));
    m_templateMenu->addSeparator();
    m_exportAction = m_templateMenu->addAction(tr("&Export…"), this, &PrintWindow::exportInteractively);
    m_templateMenu->addAction(tr("&Import…"), this, &PrintWindow::importInteractively);
    // The actions' states are worked out as the menu opens, so code that changes a template need
    // not update them.
    connect(m_templateMenu, &QMenu::aboutToShow, this, &PrintWindow::updateTemplateActions);
    templateButton->setMenu(m_templateMenu);
    auto *templateRow = new QHBoxLayout;
    templateRow->addWidget(m_templates, 1);
    templateRow->addWidget(templateButton);
    m_fonts = new QComboBox;
    m_fonts->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_fonts->setMinimumContentsLength(16);
    contentForm->addRow(tr("&Template:"), templateRow);
    contentForm->addRow(tr("&Preview:"), m_fonts);
    // The row's field is a layout, which cannot take the focus; the label's mnemonic has to be
    // pointed at the box by hand.
    static_cast<QLabel *>(contentForm->labelForField(templateRow))->setBuddy(m_templates);

    // --- Layout: the palettes around the miniature page, the editor below ---
    auto *layoutPage = new QWidget;
    m_pageView = new PageConfigView;
    m_pageView->setInfoTextSize(m_defaults.integerForKey(kInfoTextSize));
    for (PaletteView *&palette : m_palettes)
        palette = new PaletteView;
    m_palettes[0]->addItem(tr("New Page"), PageBreak);
    m_palettes[1]->addItem(tr("Information"), Information);
    m_palettes[1]->addItem(tr("Characters"), Characters);
    m_palettes[2]->addItem(tr("Waterfall"), Waterfall);
    m_palettes[2]->addItem(tr("Custom Text"), CustomText);
    auto *composer = new QGridLayout;
    composer->addWidget(m_palettes[0], 0, 1, Qt::AlignHCenter);
    composer->addWidget(m_palettes[1], 1, 0);
    composer->addWidget(m_pageView, 1, 1);
    composer->addWidget(m_palettes[2], 1, 2);
    composer->setRowStretch(1, 1);
    composer->setColumnStretch(1, 1);
    // The upper palette keeps to its hint, so that extra height goes to the miniature page.
    m_palettes[0]->setFixedHeight(m_palettes[0]->sizeHint().height());

    m_editorBox = new QGroupBox;
    m_editors = new QStackedWidget;
    m_headerFooterEditor = new HeaderFooterEditor;
    m_informationEditor = new InformationEditor;
    m_charactersEditor = new CharactersEditor;
    m_waterfallEditor = new WaterfallEditor;
    m_customTextEditor = new CustomTextEditor;
    for (ComponentEditor *editor : std::initializer_list<ComponentEditor *>{
             m_headerFooterEditor, m_informationEditor, m_charactersEditor, m_waterfallEditor, m_customTextEditor}) {
        m_editors->addWidget(editor);
        // A change in an editor takes the same way as one on the miniature page. The editor has
        // been given the component itself by showEditorFor, so the rows are read back from the
        // page's model.
        connect(editor, &ComponentEditor::changed, this, [this] { updatePrintModules(true); });
    }
    auto *editorLayout = new QVBoxLayout(m_editorBox);
    editorLayout->setContentsMargins(6, 6, 6, 6);
    editorLayout->addWidget(m_editors);
    auto *layoutColumn = new QVBoxLayout(layoutPage);
    m_pageView->setMinimumHeight(210);
    layoutColumn->addLayout(composer, 1);
    layoutColumn->addWidget(m_editorBox, 1);

    // --- Page setup ---
    auto *setup = new QWidget;
    auto *setupForm = new QFormLayout(setup);
    m_printers = new QComboBox;
    m_papers = new QComboBox;
    m_paperSize = new QLabel;
    setupForm->addRow(tr("P&rinter:"), m_printers);
    setupForm->addRow(tr("Pap&er:"), m_papers);
    setupForm->addRow(QString(), m_paperSize);
    auto *orientation = new QWidget;
    auto *orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->setContentsMargins(0, 0, 0, 0);
    m_portrait = new QRadioButton(tr("P&ortrait"));
    m_landscape = new QRadioButton(tr("&Landscape"));
    m_portrait->setChecked(true);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);
    orientationLayout->addStretch();
    setupForm->addRow(tr("Orientation:"), orientation);
    // Left, top, right, bottom: applyMargins and showMargins index m_margins in this order.
    const QString edges[] = {tr("Left:"), tr("Top:"), tr("Right:"), tr("Bottom:")};
    for (int edge = 0; edge < 4; ++edge) {
        m_margins[edge] = new QDoubleSpinBox;
        m_margins[edge]->setDecimals(2);
        // The limit is 400 points, turned into the unit the boxes show.
        m_margins[edge]->setRange(0, PageSetup::pointsToDisplay(400));
        m_margins[edge]->setSingleStep(0.1);
        m_margins[edge]->setSuffix(QLatin1Char(' ') + PageSetup::unitText());
        setupForm->addRow(edges[edge], m_margins[edge]);
    }

    auto *tabs = new QTabWidget;
    tabs->addTab(layoutPage, tr("La&yout"));
    tabs->addTab(setup, tr("Page &Setup"));

    auto *side = new QWidget;
    side->setMinimumWidth(400);
    side->setMaximumWidth(460);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(content);
    sideLayout->addWidget(tabs, 1);

    auto *scroll = new VLPageControllerScrollView;
    m_scroll = scroll;
    m_preview = new PrintPreview;
    m_scroll->setWidget(m_preview);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    // Always there, so that fitting the width does not make it appear and disappear.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The viewport's size, not the window's, decides the fitted zoom; eventFilter hands it to the
    // preview.
    m_scroll->viewport()->installEventFilter(this);
    m_zoom = new ZoomPopUp(m_preview);
    m_showMargins = new QCheckBox(tr("Show &Margins"));
    m_showMargins->setChecked(m_defaults.boolForKey(kDrawMargins));
    m_preview->setShowMargins(m_showMargins->isChecked());
    m_pageSelect = new PageSelectView;
    scroll->setPageSelectView(m_pageSelect);
    auto *previewBar = new QHBoxLayout;
    previewBar->addStretch();
    previewBar->addWidget(m_showMargins);
    auto *zoomLabel = new QLabel(tr("&Zoom:"));
    zoomLabel->setBuddy(m_zoom);
    previewBar->addWidget(zoomLabel);
    previewBar->addWidget(m_zoom);

    auto *previewColumn = new QVBoxLayout;
    previewColumn->addWidget(m_scroll, 1);
    previewColumn->addLayout(previewBar);

    auto *body = new QHBoxLayout;
    body->addWidget(side);
    body->addLayout(previewColumn, 1);

    auto *buttons = new QDialogButtonBox;
    QPushButton *pdf = buttons->addButton(tr("Save as &PDF…"), QDialogButtonBox::ActionRole);
    QPushButton *print = buttons->addButton(tr("&Print…"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Close);
    print->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);

    // Connected before the templates are filled, so that a cell selected while the first one loads
    // brings up its editor.
    connect(m_pageView, &PageConfigView::cellSelected, this, &PrintWindow::showEditorFor);
    for (PaletteView *palette : m_palettes)
        connect(palette, &PaletteView::itemActivated, m_pageView, &PageConfigView::addBelowSelection);
    connect(m_pageView, &PageConfigView::configurationChanged, this, [this] { updatePrintModules(true); });
    // Changes of the bands alone go to updateHeaderAndFooter, which leaves the body's layout as it
    // is.
    connect(m_headerFooterEditor, &HeaderFooterEditor::bandsChanged, this, &PrintWindow::updateHeaderAndFooter);
    connect(m_headerFooterEditor, &HeaderFooterEditor::enabledToggled, m_pageView, qOverload<>(&QWidget::update));
    connect(m_informationEditor, &InformationEditor::textSizeChosen, this, [this](qint64 size) {
        m_defaults.setInteger(size, kInfoTextSize);
        m_pageView->setInfoTextSize(size);
    });

    // Order matters here: this gives the controller its configuration, setFaces its faces, and
    // fillPrinters the boxes whose margins showMargins then displays.
    fillTemplates();
    m_preparer = new FacePreparer(this);
    setFaces(faces);
    fillPrinters();
    showMargins();

    // fillTemplates and refreshUserTemplates move the selection while they rebuild the rows;
    // m_filling keeps that from loading a template over the user's edits.
    connect(m_templates, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            loadTemplate(index);
    });
    // Row 2 is face 0 and row 3 is face 1; row 0, or no row at all (-1), previews all faces.
    connect(m_fonts, &QComboBox::currentIndexChanged, this, [this](int index) {
        // "Preview all Fonts", a separator, then the faces.
        m_controller.setPreviewFace(index <= 0 ? -1 : index - 2);
        repaginate();
    });
    connect(m_printers, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        // The last row is no printer. It is known by its data rather than its title, which is
        // translated.
        if (m_printers->itemData(index).toString() == QLatin1String(kPrinterSettingsItem)) {
            openPrinterSettings();
            return;
        }
        m_controller.pageSetup().selectPrinter(m_printers->currentText());
        // The papers belong to the printer, and the margins shown to the paper: refill in that
        // order, then lay out.
        fillPapers();
        showMargins();
        repaginate();
    });
    connect(m_papers, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        // The data's type tells the rows apart: a string is the row for custom sizes, a point is a
        // paper, and nothing is a separator or an empty selection.
        const QVariant data = m_papers->itemData(index);
        if (data.typeId() == QMetaType::QString) {
            manageCustomPapers();
            return;
        }
        if (!data.isValid())
            return;
        // x is the paper's index in the page setup and y its variant, -1 for a paper without any.
        const QPoint paper = data.toPoint();
        m_controller.pageSetup().selectPaper(paper.x(), paper.y());
        showMargins();
        repaginate();
    });
    // The two buttons exclude one another, so watching this one reports a change either way.
    connect(m_landscape, &QRadioButton::toggled, this, [this](bool on) {
        m_controller.pageSetup().setLandscape(on);
        showMargins();
        repaginate();
    });
    for (QDoubleSpinBox *box : m_margins)
        connect(box, &QDoubleSpinBox::editingFinished, this, &PrintWindow::applyMargins);
    connect(m_showMargins, &QCheckBox::toggled, this, [this](bool on) {
        m_defaults.setBool(on, kDrawMargins);
        m_preview->setShowMargins(on);
    });
    connect(pdf, &QPushButton::clicked, this, &PrintWindow::savePdfInteractively);
    connect(print, &QPushButton::clicked, this, &PrintWindow::printInteractively);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(m_pageSelect, &PageSelectView::firstPage, this,
            [this] { goToPage(PageNavigation::firstPage(m_preview->pageCount())); });
    connect(m_pageSelect, &PageSelectView::previousPage, this,
            [this] { goToPage(PageNavigation::previousPage(m_pageIndex, m_preview->pageCount())); });
    connect(m_pageSelect, &PageSelectView::nextPage, this,
            [this] { goToPage(PageNavigation::nextPage(m_pageIndex, m_preview->pageCount())); });
    connect(m_pageSelect, &PageSelectView::lastPage, this,
            [this] { goToPage(PageNavigation::lastPage(m_preview->pageCount())); });
    connect(m_pageSelect, &PageSelectView::pageTyped, this, [this](const QString &typed) {
        // Text that names no page leaves the page as it is; refreshing the state puts the current
        // page back into the counter.
        if (const std::optional<int> page = PageNavigation::pageForTypedText(typed, m_preview->pageCount()))
            goToPage(*page);
        else
            updatePageState();
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &PrintWindow::followScrolling);
    // A new zoom moves the pages: the one shown stays in sight.
    connect(m_preview, &PrintPreview::zoomChanged, this, [this] {
        // Waits for the event loop, so that the scroll area has taken the preview's new size. Set
        // at once, the value could be cut to the old range.
        QTimer::singleShot(0, this, [this] { goToPage(m_pageIndex); });
    });

    // The preview has no pages yet, so this sets the mode alone; the zoom follows once there are
    // pages and the viewport's size is known.
    m_zoom->setCurrentIndex(m_zoom->findData(int(PrintPreview::FitWidth)));
    repaginate();
    resize(1100, 800);
}

// Brings a page to the top, one gap below the viewport's edge: a page starting at 890 scrolls to
// 874. Callers may pass any index, as it is made valid for the current count first.
void PrintWindow::goToPage(int index)
{
    const int count = m_preview->pageCount();
    m_pageIndex = PageNavigation::validIndex(index, count);
    if (count > 0) {
        // The last pages may not reach the top: the page chosen is still the one shown.
        const QScopedValueRollback<bool> guard(m_scrollingToPage, true);
        m_scroll->verticalScrollBar()->setValue(int(m_preview->pageRect(m_pageIndex).top() - kGap));
    }
    // Runs without pages as well, so that the selector shows the empty state.
    updatePageState();
}

// Takes the page from the scroll bar when the user scrolls. Scrolling started by goToPage is
// ignored, or a page that cannot reach the top would be replaced by the one above it.
void PrintWindow::followScrolling()
{
    if (m_scrollingToPage)
        return;
    // Adds back the gap that goToPage subtracts, so both measure from a page's top edge.
    m_pageIndex = m_preview->pageAt(m_scroll->verticalScrollBar()->value() + kGap);
    updatePageState();
}

void PrintWindow::updatePageState()
{
    m_pageSelect->setState(m_pageIndex, m_preview->pageCount());
}

bool PrintWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        m_preview->setVisibleArea(m_scroll->viewport()->size());
    }
    // The resize is only observed; the viewport still handles it.
    return QDialog::eventFilter(watched, event);
}

void PrintWindow::changeEvent(QEvent *event)
{
    // Catches a keyboard layout that was switched while another window was active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refreshKeyboardLayout();
    QDialog::changeEvent(event);
}

void PrintWindow::hideEvent(QHideEvent *event)
{
    // Closed while it prepares: the rest of the run is not wanted.
    if (!event->spontaneous() && m_preparer->isRunning()) {
        m_preparer->cancel();
        // The progress sheets are hidden along with the window; printFonts removes them later,
        // when the run finishes or another one starts.
        for (QProgressDialog *sheet : findChildren<QProgressDialog *>())
            sheet->hide();
    }
    QDialog::hideEvent(event);
}

void PrintWindow::refreshKeyboardLayout()
{
    KeyboardLayoutController &layouts = KeyboardLayoutController::sharedController();
    layouts.keyComboForUnichar(U'A', true);
    // With the same layout there is nothing to redraw. A new one needs a repaint but no new
    // pagination.
    if (layouts.keyboardLayoutName() == m_keyboardLayout)
        return;
    m_keyboardLayout = layouts.keyboardLayoutName();
    m_preview->update();
}

PrintWindow::~PrintWindow()
{
    // Hiding moves the focus, which finishes a margin edit after the controller is gone.
    for (QDoubleSpinBox *box : m_margins)
        box->disconnect(this);
    // An editor losing the focus may report a last change as well, which would lead to
    // updatePrintModules and the controller.
    for (QWidget *editor : findChildren<ComponentEditor *>())
        editor->disconnect(this);
}

// Replaces the faces and goes back to previewing all of them. It lays out nothing itself: callers
// follow it with repaginate or updatePrintModules.
void PrintWindow::setFaces(const QList<PrintFacePtr> &faces)
{
    m_controller.setFaces(faces);
    // Clearing and filling would otherwise run the handler, which paginates; the preview face is
    // therefore set by hand at the end.
    const QSignalBlocker blocker(m_fonts);
    m_fonts->clear();
    m_fonts->addItem(tr("Preview all Fonts"));
    // Without faces there is no separator. With them the first face lands in row 2, which the
    // handler's index - 2 relies on.
    if (!faces.isEmpty())
        m_fonts->insertSeparator(1);
    // The face's full name where it has one, else its family and style.
    for (const PrintFacePtr &face : faces)
        m_fonts->addItem(face->info(QStringLiteral("fullName")).isEmpty()
                             ? face->family + QLatin1Char(' ') + face->style
                             : face->info(QStringLiteral("fullName")));
    m_controller.setPreviewFace(-1);
}

// Returns false when the user backs out of the question about server fonts. True means that the
// preparation has started, not that it is done: the faces arrive later, through the preparer's
// finished signal.
bool PrintWindow::printFonts(const FontList &fonts, ServerFontSeam &seam)
{
    const PrintRun::Plan plan = PrintRun::plan(fonts, seam);
    if (plan.needsQuestion()) {
        QMessageBox box(QMessageBox::Warning, tr("Warning"),
                        tr("Server fonts must be downloaded in order to print them. Do you want to download "
                           "the font(s) now?"),
                        QMessageBox::NoButton, this);
        // Stays null when the seam cannot download; the comparisons below have to allow for that.
        QPushButton *download = seam.canDownload() ? box.addButton(tr("Download and Continue"), QMessageBox::AcceptRole)
                                                   : nullptr;
        QPushButton *cancel = box.addButton(QMessageBox::Cancel);
        // Going on without a download is offered only if some face can be printed as it is. If
        // neither way is open, the text says why Cancel is the one choice left.
        if (plan.hasPrintableFace)
            box.setDefaultButton(box.addButton(tr("Continue"), QMessageBox::ActionRole));
        else if (!download)
            box.setInformativeText(tr("Downloading from font servers is not available."));
        box.exec();
        // A box closed without a button counts as Cancel.
        if (box.clickedButton() == cancel || !box.clickedButton())
            return false;
        if (download && box.clickedButton() == download)
            PrintRun::download(plan, seam);
    }
    // The faces of an earlier run go before the window shows, so that it opens empty rather than
    // with fonts not asked for now.
    setFaces({});
    repaginate();
    show();
    raise();
    const FontList sorted = PrintRun::sorted(fonts);
    // A run started while another prepares replaces it.
    m_preparer->disconnect(this);
    for (QProgressDialog *old : findChildren<QProgressDialog *>()) {
        // The old sheet lives on until the event loop deletes it; cut off here, it takes no
        // progress from the new run.
        m_preparer->disconnect(old);
        old->deleteLater();
    }
    auto *sheet = new QProgressDialog(tr("Preparing the fonts for printing…"), tr("Cancel"), 0, int(sorted.size()), this);
    sheet->setWindowModality(Qt::WindowModal);
    // Shows the sheet without the usual delay.
    sheet->setMinimumDuration(0);
    // Reaching the maximum must neither close nor reset the sheet: the finished handler takes it
    // down, once the faces are there.
    sheet->setAutoClose(false);
    sheet->setAutoReset(false);
    connect(sheet, &QProgressDialog::canceled, m_preparer, &FacePreparer::cancel);
    // The sheet shows only over the window: a closed window's run ends without it.
    connect(m_preparer, &FacePreparer::progressed, sheet, [this, sheet](int done) {
        if (isVisible())
            sheet->setValue(done);
    });
    connect(m_preparer, &FacePreparer::finished, this, [this, sheet](const QList<PrintFacePtr> &faces) {
        // Disconnected first, so that a result is taken once and the next run starts with fresh
        // connections.
        m_preparer->disconnect(this);
        m_preparer->disconnect(sheet);
        sheet->deleteLater();
        setFaces(faces);
        // False, because new faces are no edit: the template does not become unsaved.
        updatePrintModules(false);
    });
    // Started after the connections are made, so that no signal of a short run is missed.
    m_preparer->start(sorted);
    return true;
}

int PrintWindow::templateTag(int index) const
{
    return m_templates->itemData(index, kTagRole).toInt();
}

bool PrintWindow::isReadOnly() const
{
    return templateTag(m_templates->currentIndex()) == FontbookTag;
}

// Null while the window is shown without an editor, as for a page break. In a hidden window the
// box counts as invisible too, so there the stack's editor is returned regardless.
QWidget *PrintWindow::currentEditor() const
{
    return m_editorBox->isVisible() || !isVisible() ? m_editors->currentWidget() : nullptr;
}

// Builds the rows in a fixed order: the unsaved template, a separator, the built-in ones, the font
// book, the anchor separator, then the user's templates. Afterwards it restores the last selection
// and loads the rows last worked on.
void PrintWindow::fillTemplates()
{
    m_filling = true;
    m_templates->clear();
    m_templates->addItem(tr("Unsaved Template"));
    m_templates->setItemData(0, int(UnsavedTag), kTagRole);
    m_templates->insertSeparator(1);
    m_templates->setItemData(1, int(SeparatorTag), kTagRole);
    for (const auto &[title, configuration] : PrintController::builtInTemplates()) {
        m_templates->addItem(title, QVariant(configuration));
        m_templates->setItemData(m_templates->count() - 1, int(BuiltInTag), kTagRole);
    }
    bool ok = false;
    const Configuration bands = sanitized(m_defaults.objectForKey(kFontbookBands), false, &ok);
    // The stored bands are used only if they pass the check and still form a font book; otherwise
    // the default takes their place.
    m_templates->addItem(PrintController::fontbookTitle(),
                         QVariant(ok && isFontbook(bands) ? bands : fontbookDefault()));
    m_templates->setItemData(m_templates->count() - 1, int(FontbookTag), kTagRole);
    m_templates->insertSeparator(m_templates->count());
    m_templates->setItemData(m_templates->count() - 1, int(AnchorTag), kTagRole);
    m_filling = false;
    // Adds the user's rows now, because the stored index below may point at one of them.
    refreshUserTemplates();

    m_filling = true;
    const Configuration used = sanitized(m_defaults.objectForKey(kLastUsed), false, &ok);
    qint64 last = m_defaults.integerForKey(kLastIndex);
    if (!ok) {
        // The first start: the first built-in template.
        last = kFirstBuiltIn;
        m_defaults.setInteger(last, kLastIndex);
    }
    // The stored row may be gone, for example with a deleted template, or may now be a separator,
    // which has no text. Both fall back to the first built-in template.
    if (last < 0 || last >= m_templates->count() || m_templates->itemText(int(last)).isEmpty())
        last = kFirstBuiltIn;
    m_templates->setCurrentIndex(int(last));
    m_filling = false;
    // The selection was set without running loadTemplate, so the read-only state has to be passed
    // on here.
    m_pageView->setReadOnly(isReadOnly());
    for (PaletteView *palette : m_palettes)
        palette->setReadOnly(isReadOnly());
    // Loads the rows last worked on rather than the selected template's own, so that edits not
    // saved as a template survive a restart.
    m_pageView->loadConfiguration(ok ? used : m_templates->itemData(kFirstBuiltIn).toList());
    // Read back from the page's model, which is the source of the rows everywhere else too.
    m_controller.setConfiguration(sanitized(m_pageView->model().configuration(), false));
}

void PrintWindow::refreshUserTemplates()
{
    // Callers may already be filling, so the flag is put back to what it was instead of being
    // cleared.
    const bool filling = m_filling;
    m_filling = true;
    int anchor = 0;
    // The user's templates are exactly the rows after the anchor, wherever the rows before it make
    // it fall.
    while (anchor < m_templates->count() && templateTag(anchor) != AnchorTag)
        ++anchor;
    const int start = anchor + 1;
    // Removing a row moves the next one up, so the same index is removed until none is left.
    while (start < m_templates->count())
        m_templates->removeItem(start);
    m_renameMenu->clear();
    m_deleteMenu->clear();
    const QStringList titles = m_store->titles();
    int selected = -1;
    for (const QString &title : titles) {
        m_templates->addItem(title, QVariant(m_store->configuration(title)));
        m_templates->setItemData(m_templates->count() - 1, int(UserTag), kTagRole);
        // The selection is found again by title, as the row numbers may have shifted.
        if (title == m_selectedTitle)
            selected = m_templates->count() - 1;
        // The title is captured by value: the action is triggered long after this loop's variable
        // is gone.
        m_renameMenu->addAction(title, this, [this, title] {
            askTemplateName(tr("Rename Print Template"), title,
                            [this, title](const QString &newTitle) { return renameTemplate(title, newTitle); });
        });
        m_deleteMenu->addAction(title, this, [this, title] {
            QMessageBox box(QMessageBox::Information, tr("Warning"),
                            tr("Are you sure you want to delete the print template?"), QMessageBox::NoButton, this);
            QPushButton *remove = box.addButton(tr("Delete"), QMessageBox::DestructiveRole);
            box.addButton(QMessageBox::Cancel);
            makeSheet(box);
            box.exec();
            // Closing the box in another way than with Delete leaves the template alone.
            if (box.clickedButton() == remove)
                deleteTemplate(title);
        });
    }
    if (selected >= 0)
        m_templates->setCurrentIndex(selected);
    m_renameMenu->setEnabled(!titles.isEmpty());
    m_deleteMenu->setEnabled(!titles.isEmpty());
    m_filling = filling;
}

void PrintWindow::updateTemplateActions()
{
    const bool hasTemplates = !m_store->titles().isEmpty();
    // Save needs a loaded template of the user's to write to; an edited built-in one has to go
    // through Save As.
    m_saveAction->setEnabled(m_unsavedChanges && !m_selectedTitle.isEmpty());
    m_saveAsAction->setEnabled(!isReadOnly());
    m_renameMenu->setEnabled(hasTemplates);
    m_deleteMenu->setEnabled(hasTemplates);
    m_exportAction->setEnabled(hasTemplates);
}

// Handles the user's choice of a row: sets what may be edited, then loads the row's configuration
// and schedules new pages.
void PrintWindow::loadTemplate(int index)
{
    const int tag = templateTag(index);
    const bool readOnly = tag == FontbookTag;
    m_pageView->setReadOnly(readOnly);
    for (PaletteView *palette : m_palettes)
        palette->setReadOnly(readOnly);
    if (auto *items = qobject_cast<QStandardItemModel *>(m_templates->model()))
        items->item(0)->setEnabled(!readOnly);
    if (tag == UnsavedTag)
        return; // the editor keeps what it shows
    // Set for the user's templates alone; empty, it keeps Save away from built-in ones and makes
    // recordChange move the selection to the unsaved row.
    m_selectedTitle = tag == UserTag ? m_templates->itemText(index) : QString();
    m_pageView->loadConfiguration(m_templates->itemData(index).toList());
    m_unsavedChanges = false;
    m_defaults.setInteger(index, kLastIndex);
    // False, since loading is no edit; the rows are still stored as the last used ones.
    updatePrintModules(false);
}

void PrintWindow::showEditorFor(PageConfigModel::ComponentPtr component, int type, bool comesAfterHeader)
{
    switch (type) {
    case Header:
    case Footer:
        // Header and footer share one editor; the title tells which of them is being edited.
        m_headerFooterEditor->load(component);
        m_editors->setCurrentWidget(m_headerFooterEditor);
        m_editorBox->setTitle(type == Header ? tr("Header") : tr("Footer"));
        break;
    case PageBreak:
        m_editorBox->setTitle(tr("New Page"));
        // A page break has nothing to set, so the whole box goes; selecting a cell of another kind
        // brings it back at the end.
        m_editorBox->hide();
        return;
    case Information:
        m_informationEditor->load(component, comesAfterHeader);
        m_editors->setCurrentWidget(m_informationEditor);
        m_editorBox->setTitle(tr("Information"));
        break;
    case Characters:
        m_charactersEditor->load(component);
        m_editors->setCurrentWidget(m_charactersEditor);
        m_editorBox->setTitle(tr("Characters"));
        break;
    case Waterfall:
        m_waterfallEditor->load(component);
        m_editors->setCurrentWidget(m_waterfallEditor);
        m_editorBox->setTitle(tr("Waterfall"));
        break;
    case CustomText:
        m_customTextEditor->load(component);
        m_editors->setCurrentWidget(m_customTextEditor);
        m_editorBox->setTitle(tr("Custom Text"));
        break;
    default:
        return; // no editor: the last one stays
    }
    m_editorBox->show();
}

void PrintWindow::storeCurrentConfiguration()
{
    // The model's own rows are stored, not the sanitized ones the controller gets; fillTemplates
    // sanitizes them when it reads them back.
    m_defaults.setObject(m_pageView->model().configuration(), kLastUsed);
}

// Notes an edit by the user. Where it goes depends on the template: the font book keeps it at
// once, a template of the user's waits for Save, and a built-in one turns into the unsaved
// template.
void PrintWindow::recordChange()
{
    const int index = m_templates->currentIndex();
    if (templateTag(index) == FontbookTag) {
        // The catalog keeps the user's header and footer.
        const Configuration rows = m_pageView->model().configuration();
        // The row serves a return to the font book in this session, the settings serve the next
        // start.
        m_templates->setItemData(index, QVariant(rows));
        m_defaults.setObject(rows, kFontbookBands);
        return;
    }
    m_unsavedChanges = true;
    // A template of the user's stays selected, so that Save still knows its title. With a built-in
    // one the rows no longer match the row's title, hence row 0.
    if (m_selectedTitle.isEmpty() && index != 0) {
        // The rows are already on the page, so the move must not run loadTemplate.
        const QSignalBlocker blocker(m_templates);
        m_templates->setCurrentIndex(0);
        m_defaults.setInteger(0, kLastIndex);
    }
}

// The way of an edit, or of new content, to the pages. The flag says whether it was the user's
// edit and has to be recorded; loading a template or new faces passes false.
void PrintWindow::updatePrintModules(bool changes)
{
    m_controller.setConfiguration(sanitized(m_pageView->model().configuration(), false));
    storeCurrentConfiguration();
    if (changes)
        recordChange();
    // The controller has the new rows by now, and the waiting layout reads them when it runs, so
    // several calls in one turn end in a single repaginate that covers the last of them.
    if (m_repaginationPending)
        return;
    // Edits come keystroke by keystroke: one layout per turn of the event loop.
    m_repaginationPending = true;
    QTimer::singleShot(0, this, [this] {
        m_repaginationPending = false;
        repaginate();
    });
}

// Puts new bands into the pages already laid out and repaints. The body keeps the space the last
// layout gave it, which spares a full pagination while text is typed.
void PrintWindow::updateHeaderAndFooter()
{
    const Configuration rows = m_pageView->model().configuration();
    m_controller.setConfiguration(sanitized(rows, false));
    storeCurrentConfiguration();
    // Kept like every other edit, or a soft edit of the catalog's bands would be lost.
    recordChange();
    // If a layout is already waiting, it will make the bands from the same configuration, and
    // there is nothing to do here.
    if (m_pagination && !m_repaginationPending) {
        const Configuration &configuration = m_controller.configuration();
        if (!configuration.isEmpty()) {
            // The header is the first row's component and the footer the last row's. The preview
            // shares this pagination object, so the change is in place for its next paint.
            m_pagination->header = PrintLayout::HeaderFooterBand::create(configuration.first().toList().value(0).toMap());
            m_pagination->footer = PrintLayout::HeaderFooterBand::create(configuration.last().toList().value(0).toMap());
        }
        m_preview->update();
    }
}

// Like the other template methods it returns a message for the user, empty on success.
QString PrintWindow::saveTemplate()
{
    if (m_selectedTitle.isEmpty())
        return tr("No print template of yours is loaded.");
    m_store->save(m_selectedTitle, m_pageView->model().configuration());
    // The row holds a copy of the configuration, which must be renewed, or choosing the template
    // again would load the old rows.
    refreshUserTemplates();
    m_unsavedChanges = false;
    return {};
}

QString PrintWindow::saveTemplateAs(const QString &title)
{
    if (title.isEmpty())
        return tr("Please specify a name for the print template");
    // An existing title is refused rather than overwritten; askTemplateName shows the message and
    // lets the user try another.
    if (m_store->contains(title))
        return tr("A Configuration with that title already exists");
    m_store->save(title, m_pageView->model().configuration());
    // Set before the refresh, which selects the row with this title; the index stored below is
    // then the new row's.
    m_selectedTitle = title;
    refreshUserTemplates();
    m_unsavedChanges = false;
    m_defaults.setInteger(m_templates->currentIndex(), kLastIndex);
    return {};
}

QString PrintWindow::renameTemplate(const QString &oldTitle, const QString &newTitle)
{
    switch (m_store->rename(oldTitle, newTitle)) {
    case TemplateStore::RenameResult::EmptyTitle:
        return tr("Please specify a name for the print template");
    case TemplateStore::RenameResult::TitleTaken:
        return tr("A Configuration with that title already exists");
    // Nothing was changed and nothing is reported, so the name sheet simply closes.
    case TemplateStore::RenameResult::Unchanged:
    case TemplateStore::RenameResult::Missing:
        return {};
    case TemplateStore::RenameResult::Renamed:
        break;
    }
    // The loaded template keeps its link under the new name; with the old one the refresh would
    // not find its row.
    if (m_selectedTitle == oldTitle)
        m_selectedTitle = newTitle;
    refreshUserTemplates();
    return {};
}

void PrintWindow::deleteTemplate(const QString &title)
{
    if (m_selectedTitle == title) {
        // Cleared before the refresh, which would otherwise look for the title again.
        m_selectedTitle.clear();
        // The editor keeps showing the template, now as the unsaved one.
        const QSignalBlocker blocker(m_templates);
        m_templates->setCurrentIndex(0);
    }
    // By now the selection has left the row, so removing it does not pull the current one away.
    m_store->remove(title);
    refreshUserTemplates();
}

QString PrintWindow::exportTemplates(const QStringList &titles, const QString &path)
{
    QString error;
    if (titles.isEmpty())
        return tr("No print template is chosen.");
    // Falls back to a general message if the store fails without giving a reason, because an empty
    // string would read as success.
    if (!m_store->exportTemplates(titles, path, &error))
        return error.isEmpty() ? tr("The print templates could not be written.") : error;
    return {};
}

QString PrintWindow::importTemplates(const QString &path, const QStringList &chosen)
{
    QString error;
    if (chosen.isEmpty())
        return tr("No print template is chosen.");
    m_store->importTemplates(path, chosen, &error);
    // The list is rebuilt whatever the outcome, so that it matches what the store holds.
    refreshUserTemplates();
    return error;
}

// Asks for a name and applies it while the sheet is still open: if apply returns a message, it is
// shown and the user can correct the name. Returns the trimmed name, or an empty string on Cancel.
QString PrintWindow::askTemplateName(const QString &title, const QString &initial,
                                     const std::function<QString(const QString &)> &apply)
{
    QDialog sheet(this);
    makeSheet(sheet);
    sheet.setWindowTitle(title);
    auto *field = new QLineEdit(initial);
    field->setPlaceholderText(initial);
    field->selectAll();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    auto *form = new QFormLayout(&sheet);
    form->addRow(tr("&Name:"), field);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    // Capturing by reference works because exec below does not return before the sheet is closed,
    // so apply, field and sheet outlive the calls.
    connect(buttons, &QDialogButtonBox::accepted, &sheet, [&] {
        const QString error = apply(field->text().trimmed());
        if (error.isEmpty()) {
            sheet.accept();
            return;
        }
        QMessageBox::warning(&sheet, tr("Error"), error);
        field->selectAll();
        field->setFocus();
    });
    sheet.setMinimumWidth(360);
    return sheet.exec() == QDialog::Accepted ? field->text().trimmed() : QString();
}

// Lets the user tick templates. Titles in the disabled set are listed with a tick but cannot be
// changed, and they are left out of the result. An empty result means Cancel or nothing ticked.
QStringList PrintWindow::askTemplateTitles(const QString &title, const QStringList &titles,
                                           const QSet<QString> &disabled)
{
    QDialog sheet(this);
    makeSheet(sheet);
    sheet.setWindowTitle(title);
    auto *list = new QListWidget;
    for (const QString &entry : titles) {
        auto *item = new QListWidgetItem(entry, list);
        item->setFlags(disabled.contains(entry) ? Qt::ItemIsUserCheckable
                                                : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
        if (disabled.contains(entry))
            item->setToolTip(tr("You have this very template already."));
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(&sheet);
    layout->addWidget(new QLabel(tr("Print templates:")));
    layout->addWidget(list);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    if (sheet.exec() != QDialog::Accepted)
        return {};
    QStringList chosen;
    // The disabled entries are checked too, so the check state alone would bring them back in.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked && !disabled.contains(list->item(i)->text()))
            chosen.append(list->item(i)->text());
    // The beep tells an OK with nothing chosen from Cancel; callers stop silently in both cases.
    if (chosen.isEmpty())
        QApplication::beep();
    return chosen;
}

void PrintWindow::exportInteractively()
{
    const QStringList titles = m_store->titles();
    if (titles.isEmpty())
        return;
    const QStringList chosen = askTemplateTitles(tr("Export Print Template"), titles, {});
    if (chosen.isEmpty())
        return;
    QString path = QFileDialog::getSaveFileName(this, tr("Export Print Template"), tr("Print Template.tpxprinttempl"),
                                                tr("Print templates (*.tpxprinttempl)"));
    if (path.isEmpty())
        return;
    // A name typed without the ending gets it: "Fonts" becomes "Fonts.tpxprinttempl", which the
    // import dialog's filter shows.
    if (!path.endsWith(QLatin1String(".tpxprinttempl")))
        path += QLatin1String(".tpxprinttempl");
    const QString error = exportTemplates(chosen, path);
    if (!error.isEmpty())
        QMessageBox::warning(this, tr("The print templates could not be exported"), error);
}

void PrintWindow::importInteractively()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Select Typarium Print Template"), QString(),
                                                      tr("Print templates (*.tpxprinttempl)"));
    if (!path.isEmpty())
        importTemplateFile(path);
}

void PrintWindow::importTemplateFile(const QString &path)
{
    QString error;
    const QList<TemplateStore::FileEntry> entries = m_store->entriesOfFile(path, &error);
    // A file that gives no entries ends here, with the store's reason.
    if (entries.isEmpty()) {
        QMessageBox::warning(this, tr("The print templates could not be imported"), error);
        return;
    }
    QStringList titles;
    QSet<QString> identical;
    for (const TemplateStore::FileEntry &entry : entries) {
        titles.append(entry.title);
        // Templates the user already has in the same form are listed but cannot be chosen.
        if (entry.identical)
            identical.insert(entry.title);
    }
    const QStringList chosen = askTemplateTitles(tr("Import Print Template"), titles, identical);
    if (chosen.isEmpty())
        return;
    error = importTemplates(path, chosen);
    if (!error.isEmpty())
        QMessageBox::warning(this, tr("The print templates could not be imported"), error);
}

void PrintWindow::fillPrinters()
{
    m_filling = true;
    m_printers->clear();
    m_printers->addItems(m_controller.pageSetup().printerTitles());
    // Last, the desktop's own settings of its printers.
    m_printers->insertSeparator(m_printers->count());
    m_printers->addItem(tr("Printer Settings..."), QLatin1String(kPrinterSettingsItem));
    // The box follows the page setup, not the other way round: with m_filling set, the handler
    // does not select the printer again.
    m_printers->setCurrentText(m_controller.pageSetup().printer());
    m_filling = false;
    // Comes after the flag is cleared, as fillPapers sets and clears m_filling itself.
    fillPapers();
}

void PrintWindow::openPrinterSettings()
{
    // The printer stays the one chosen before.
    {
        // The box stands on the settings row at this point. The flag lets the printer's title
        // return without selecting it anew and laying out the pages; the block ends it before the
        // settings open.
        QScopedValueRollback filling(m_filling, true);
        m_printers->setCurrentText(m_controller.pageSetup().printer());
    }
    QString why;
    if (PrinterSettings::open(&why) == PrinterSettings::Opened::Nothing)
        Prompt::current().alert(tr("Printer Settings"), why, {tr("OK")}, Prompt::Style::Warning);
}

// Rebuilds the paper rows. Separators and variants make row numbers differ from paper indices, so
// a row carries both as a point: paper 0 without variants is row 0 with (0, -1), paper 1 with two
// variants is rows 1 and 2 with (1, 0) and (1, 1), and paper 2 follows in row 3.
void PrintWindow::fillPapers()
{
    m_filling = true;
    m_papers->clear();
    const PageSetup &setup = m_controller.pageSetup();
    const QList<PaperEntry> papers = setup.papers();
    int current = -1;
    bool customSeparator = false;
    for (int i = 0; i < papers.size(); ++i) {
        const PaperEntry &paper = papers.at(i);
        // One separator, before the first custom paper.
        if (paper.custom && !customSeparator) {
            m_papers->insertSeparator(m_papers->count());
            customSeparator = true;
        }
        // The count is the row about to be added. Without a chosen variant, that is the paper's
        // own or first row.
        if (i == setup.paperIndex() && setup.paperVariant() < 0)
            current = m_papers->count();
        if (paper.variants.isEmpty()) {
            m_papers->addItem(paper.name, QPoint(i, -1));
            continue;
        }
        // A paper with a borderless twin: the paper, then its twins set in below it.
        for (int v = 0; v < paper.variants.size(); ++v) {
            if (i == setup.paperIndex() && v == setup.paperVariant())
                current = m_papers->count();
            m_papers->addItem(v == 0 ? paper.variants.at(v).name : QStringLiteral("    ") + paper.variants.at(v).name,
                              QPoint(i, v));
        }
    }
    m_papers->insertSeparator(m_papers->count());
    m_papers->addItem(tr("Manage Custom Sizes…"), QStringLiteral("manage"));
    // If no row matches the page setup, -1 leaves the box without a selection.
    m_papers->setCurrentIndex(current);
    m_filling = false;
}

// The sizes are edited in a table of their own and reach the page setup on OK alone; Cancel drops
// them with the dialog.
void PrintWindow::manageCustomPapers()
{
    PageSetup &setup = m_controller.pageSetup();
    const QVariantMap papers = setup.customPapers();
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Custom Paper Sizes"));
    auto *table = new QTableWidget(0, 7, &dialog);
    table->setHorizontalHeaderLabels({tr("Name"), tr("Width"), tr("Height"), tr("Top"), tr("Left"), tr("Right"),
                                      tr("Bottom")});
    auto addRow = [table](const QString &name, const PaperEntry &paper) {
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(name));
        // The table's columns run top, left, right, bottom, unlike the order left, top, right,
        // bottom that QMarginsF takes. Reading the table back has to swap the first two again.
        const double values[] = {paper.size.width(), paper.size.height(), paper.margins.top(),
                                 paper.margins.left(), paper.margins.right(), paper.margins.bottom()};
        for (int column = 1; column < 7; ++column) {
            auto *item = new QTableWidgetItem;
            item->setData(Qt::EditRole, PageSetup::pointsToDisplay(values[column - 1]));
            table->setItem(row, column, item);
        }
    };
    for (auto it = papers.cbegin(); it != papers.cend(); ++it)
        addRow(it.key(), PageSetup::customPaper(it.key(), it.value().toMap()));
    auto *add = new QPushButton(tr("&Add"));
    auto *remove = new QPushButton(tr("&Remove"));
    connect(add, &QPushButton::clicked, table, [table, addRow] {
        // A new row starts with 400 by 600 points, shown in the user's unit, and its name opens
        // for editing.
        addRow(tr("Untitled"), PaperEntry(QString(), QString(), QSizeF(400, 600)));
        table->editItem(table->item(table->rowCount() - 1, 0));
    });
    connect(remove, &QPushButton::clicked, table, [table] {
        // Without a current row the index is -1 and nothing is removed.
        if (table->currentRow() >= 0)
            table->removeRow(table->currentRow());
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->addButton(add, QDialogButtonBox::ActionRole);
    buttons->addButton(remove, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(tr("Sizes and unprintable margins in %1.").arg(PageSetup::unitText())));
    layout->addWidget(table);
    layout->addWidget(buttons);
    dialog.resize(640, 320);
    if (dialog.exec() == QDialog::Accepted) {
        // Rows without a name are dropped. The name is the key, so of two rows with the same name
        // the lower one remains.
        QVariantMap edited;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString name = table->item(row, 0) ? table->item(row, 0)->text().trimmed() : QString();
            auto value = [&](int column) {
                // A cell without an item counts as 0.
                return table->item(row, column) ? PageSetup::displayToPoints(table->item(row, column)->data(Qt::EditRole).toDouble()) : 0.0;
            };
            if (!name.isEmpty())
                edited.insert(name, PageSetup::customPaperEntry(QSizeF(value(1), value(2)),
                                                                QMarginsF(value(4), value(3), value(5), value(6))));
        }
        setup.setCustomPapers(edited);
    }
    // Needed after Cancel too: the box still stands on the row that opened this dialog and has to
    // return to the current paper.
    fillPapers();
    showMargins();
    repaginate();
}

void PrintWindow::applyMargins()
{
    m_controller.pageSetup().setMargins(QMarginsF(PageSetup::displayToPoints(m_margins[0]->value()),
                                                  PageSetup::displayToPoints(m_margins[1]->value()),
                                                  PageSetup::displayToPoints(m_margins[2]->value()),
                                                  PageSetup::displayToPoints(m_margins[3]->value())));
    // Shows the margins the page setup holds after the call, which need not be the numbers typed.
    showMargins();
    repaginate();
}

void PrintWindow::showMargins()
{
    PageSetup &setup = m_controller.pageSetup();
    const QMarginsF margins = setup.margins();
    const double values[] = {margins.left(), margins.top(), margins.right(), margins.bottom()};
    for (int edge = 0; edge < 4; ++edge) {
        const QSignalBlocker blocker(m_margins[edge]);
        m_margins[edge]->setValue(PageSetup::pointsToDisplay(values[edge]));
    }
    // The size is read from the page setup along with the margins, so a change of paper or
    // orientation has to be followed by this method.
    const QSizeF size = setup.paperSize();
    m_paperSize->setText(tr("%1 × %2 %3")
                             .arg(PageSetup::pointsToDisplay(size.width()), 0, 'f', 2)
                             .arg(PageSetup::pointsToDisplay(size.height()), 0, 'f', 2)
                             .arg(PageSetup::unitText()));
}

// Lays out the pages anew from the controller's state and hands them to the preview. A fresh
// object is made each time, and the preview's share of the old one ends when it takes the new one.
void PrintWindow::repaginate()
{
    m_pagination = std::make_shared<PrintLayout::Pagination>(m_controller.paginate(false));
    m_preview->setPagination(m_pagination);
    // A shorter layout can leave the page shown behind its end; the index is made valid again
    // before the selector displays it.
    m_pageIndex = PageNavigation::validIndex(m_pageIndex, m_preview->pageCount());
    updatePageState();
}

bool PrintWindow::saveAsPdf(const QString &path, QString *error)
{
    // Lays out anew with true, as printInteractively does, instead of writing the preview's pages,
    // which are made with false.
    return PrintLayout::writePdf(m_controller.paginate(true), path, error, PrintController::jobTitle());
}

void PrintWindow::savePdfInteractively()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save as PDF"), tr("Fonts.pdf"),
                                                      tr("PDF documents (*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!saveAsPdf(path, &error))
        QMessageBox::warning(this, tr("The PDF could not be saved"), error);
}

void PrintWindow::preparePrinter(QPrinter &printer) const
{
    // The "any printer" title is no printer's name; with it the QPrinter keeps the one it was
    // created with.
    if (m_controller.pageSetup().printer() != PageSetup::anyPrinterTitle())
        printer.setPrinterName(m_controller.pageSetup().printer());
    printer.setDocName(PrintController::jobTitle());
    // Puts the origin at the sheet's corner: the layout has counted the margins already, and the
    // printer must not add its own.
    printer.setFullPage(true);
    // Set after the printer's name, because changing the printer can change the paper.
    printer.setPageLayout(m_controller.printerPageLayout());
}

bool PrintWindow::printWith(QPrinter &printer, QString *error)
{
    // The dialog may have chosen another paper or orientation: the pages follow it, and so
    // does the page setup shown here.
    const PrintLayout::Pagination pagination = m_controller.paginateForPrinter(printer.pageLayout());
    {
        // Unblocked, the buttons would run the landscape handler, which sets the orientation and
        // lays out again in the middle of this update.
        const QSignalBlocker portrait(m_portrait);
        const QSignalBlocker landscape(m_landscape);
        (m_controller.pageSetup().landscape() ? m_landscape : m_portrait)->setChecked(true);
    }
    fillPapers();
    showMargins();
    // Renews the preview's pages. The ones to be printed are a separate pagination, made above for
    // the printer's own layout.
    repaginate();
    // Set again after the dialog, which works on the same printer object, so that the pages start
    // at the sheet's corner.
    printer.setFullPage(true);
    return PrintLayout::printPages(printer, pagination, error);
}

void PrintWindow::printInteractively()
{
    // Tested on the pages meant for output, not on the preview's, and before a dialog opens for
    // nothing.
    if (m_controller.paginate(true).pageCount() == 0) {
        QMessageBox::information(this, tr("Nothing to print"), tr("There is nothing to print."));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    // The dialog writes the user's choices into this printer, and printWith reads paper and
    // orientation back from it.
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!printWith(printer, &error))
        QMessageBox::warning(this, tr("Printing failed"), error);
}
