#include "print/widgets/printwindow.h"

#include "shell/userdefaults.h"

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
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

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

QList<PaperEntry> QtPrinterProvider::papers(const QString &printer) const
{
    QList<PaperEntry> papers;
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    if (info.isNull())
        return papers;
    QPrinter device(info);
    for (const QPageSize &size : info.supportedPageSizes()) {
        device.setPageSize(size);
        const QMarginsF border = device.pageLayout().minimumMargins();
        const QPageLayout layout(size, QPageLayout::Portrait, border, QPageLayout::Point);
        papers.append(PaperEntry{size.name(), size.key(), size.size(QPageSize::Point),
                                 layout.margins(QPageLayout::Point)});
    }
    return papers;
}

QString QtPrinterProvider::defaultPaperIdentifier() const
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    return info.isNull() ? QString() : info.defaultPageSize().key();
}

// --- PrintPreview ---

namespace {
constexpr double kGap = 16;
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
    updateGeometry();
    resize(sizeHint());
    update();
}

void PrintPreview::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.1, 4.0);
    updateGeometry();
    resize(sizeHint());
    update();
}

int PrintPreview::pageCount() const
{
    return m_pagination ? m_pagination->pageCount() : 0;
}

QRectF PrintPreview::pageRect(int index) const
{
    if (!m_pagination)
        return {};
    const QSizeF paper = m_pagination->geometry.paperSize * m_zoom;
    const double x = std::max(kGap, (width() - paper.width()) / 2);
    return QRectF(QPointF(x, kGap + index * (paper.height() + kGap)), paper);
}

QSize PrintPreview::sizeHint() const
{
    if (!m_pagination)
        return QSize(400, 500);
    const QSizeF paper = m_pagination->geometry.paperSize * m_zoom;
    const int count = std::max(1, pageCount());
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
        if (!page.adjusted(-4, -4, 4, 4).intersects(event->rect()))
            continue;
        painter.fillRect(page.translated(2, 2), QColor(0, 0, 0, 60));
        painter.fillRect(page, Qt::white);
        painter.save();
        painter.setClipRect(page);
        painter.translate(page.topLeft());
        painter.scale(m_zoom, m_zoom);
        PrintLayout::drawPage(painter, *m_pagination, i);
        painter.restore();
    }
}

// --- PrintWindow ---

PrintWindow::PrintWindow(const QList<PrintFacePtr> &faces, std::shared_ptr<PrinterProvider> provider,
                         UserDefaults &defaults, QWidget *parent)
    : QDialog(parent), m_controller(std::move(provider)), m_defaults(defaults),
      m_store(std::make_unique<TemplateStore>(defaults))
{
    setWindowTitle(tr("Print"));
    m_controller.setFaces(faces);

    auto *side = new QWidget;
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);

    auto *content = new QGroupBox(tr("Content"));
    auto *contentForm = new QFormLayout(content);
    m_templates = new QComboBox;
    m_fonts = new QComboBox;
    contentForm->addRow(tr("&Template:"), m_templates);
    contentForm->addRow(tr("&Preview:"), m_fonts);
    sideLayout->addWidget(content);

    auto *setup = new QGroupBox(tr("Page Setup"));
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
    const QString edges[] = {tr("Left:"), tr("Top:"), tr("Right:"), tr("Bottom:")};
    for (int edge = 0; edge < 4; ++edge) {
        m_margins[edge] = new QDoubleSpinBox;
        m_margins[edge]->setDecimals(2);
        m_margins[edge]->setRange(0, PageSetup::pointsToDisplay(400));
        m_margins[edge]->setSingleStep(0.1);
        m_margins[edge]->setSuffix(QLatin1Char(' ') + PageSetup::unitText());
        setupForm->addRow(edges[edge], m_margins[edge]);
    }
    sideLayout->addWidget(setup);
    sideLayout->addStretch();

    m_scroll = new QScrollArea;
    m_preview = new PrintPreview;
    m_scroll->setWidget(m_preview);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    m_zoom = new QSlider(Qt::Horizontal);
    m_zoom->setRange(25, 200);
    m_zoom->setValue(75);
    m_zoom->setAccessibleName(tr("Zoom"));
    m_pageCount = new QLabel;
    auto *previewBar = new QHBoxLayout;
    previewBar->addWidget(m_pageCount);
    previewBar->addStretch();
    previewBar->addWidget(new QLabel(tr("Zoom:")));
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

    fillTemplates();
    m_fonts->addItem(tr("Preview all Fonts"));
    for (const PrintFacePtr &face : faces)
        m_fonts->addItem(face->info(QStringLiteral("fullName")).isEmpty()
                             ? face->family + QLatin1Char(' ') + face->style
                             : face->info(QStringLiteral("fullName")));
    fillPrinters();
    showMargins();

    connect(m_templates, &QComboBox::currentIndexChanged, this, [this](int) {
        if (m_filling)
            return;
        m_controller.setConfiguration(m_templates->currentData().toList());
        m_defaults.setInteger(m_templates->currentIndex(), QStringLiteral("lastSelectedPrintConfigurationIndex"));
        m_defaults.setObject(m_controller.configuration(), QStringLiteral("lastUsedPrintConfiguration"));
        repaginate();
    });
    connect(m_fonts, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_controller.setPreviewFace(index - 1);
        repaginate();
    });
    connect(m_printers, &QComboBox::currentIndexChanged, this, [this](int) {
        if (m_filling)
            return;
        m_controller.pageSetup().selectPrinter(m_printers->currentText());
        fillPapers();
        showMargins();
        repaginate();
    });
    connect(m_papers, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        m_controller.pageSetup().selectPaper(index);
        showMargins();
        repaginate();
    });
    connect(m_landscape, &QRadioButton::toggled, this, [this](bool on) {
        m_controller.pageSetup().setLandscape(on);
        showMargins();
        repaginate();
    });
    for (QDoubleSpinBox *box : m_margins)
        connect(box, &QDoubleSpinBox::editingFinished, this, &PrintWindow::applyMargins);
    connect(m_zoom, &QSlider::valueChanged, this, [this](int value) { m_preview->setZoom(value / 100.0); });
    connect(pdf, &QPushButton::clicked, this, &PrintWindow::savePdfInteractively);
    connect(print, &QPushButton::clicked, this, &PrintWindow::printInteractively);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_preview->setZoom(0.75);
    repaginate();
    resize(1000, 760);
}

PrintWindow::~PrintWindow()
{
    // Hiding moves the focus, which finishes a margin edit after the controller is gone.
    for (QDoubleSpinBox *box : m_margins)
        box->disconnect(this);
}

void PrintWindow::fillTemplates()
{
    m_filling = true;
    m_templates->clear();
    for (const auto &[title, configuration] : PrintController::builtInTemplates())
        m_templates->addItem(title, QVariant(configuration));
    if (!m_store->titles().isEmpty())
        m_templates->insertSeparator(m_templates->count());
    for (const QString &title : m_store->titles())
        m_templates->addItem(title, QVariant(m_store->configuration(title)));
    const qint64 last = m_defaults.integerForKey(QStringLiteral("lastSelectedPrintConfigurationIndex"));
    m_templates->setCurrentIndex(last >= 0 && last < m_templates->count() ? int(last) : 0);
    bool ok = false;
    const Configuration used = sanitized(m_defaults.objectForKey(QStringLiteral("lastUsedPrintConfiguration")), false, &ok);
    m_controller.setConfiguration(ok ? used : m_templates->currentData().toList());
    m_filling = false;
}

void PrintWindow::fillPrinters()
{
    m_filling = true;
    m_printers->clear();
    m_printers->addItems(m_controller.pageSetup().printerTitles());
    m_printers->setCurrentText(m_controller.pageSetup().printer());
    m_filling = false;
    fillPapers();
}

void PrintWindow::fillPapers()
{
    m_filling = true;
    m_papers->clear();
    for (const PaperEntry &paper : m_controller.pageSetup().papers())
        m_papers->addItem(paper.name);
    m_papers->setCurrentIndex(m_controller.pageSetup().paperIndex());
    m_filling = false;
}

void PrintWindow::applyMargins()
{
    m_controller.pageSetup().setMargins(QMarginsF(PageSetup::displayToPoints(m_margins[0]->value()),
                                                  PageSetup::displayToPoints(m_margins[1]->value()),
                                                  PageSetup::displayToPoints(m_margins[2]->value()),
                                                  PageSetup::displayToPoints(m_margins[3]->value())));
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
    const QSizeF size = setup.paperSize();
    m_paperSize->setText(tr("%1 × %2 %3")
                             .arg(PageSetup::pointsToDisplay(size.width()), 0, 'f', 2)
                             .arg(PageSetup::pointsToDisplay(size.height()), 0, 'f', 2)
                             .arg(PageSetup::unitText()));
}

void PrintWindow::repaginate()
{
    auto pagination = std::make_shared<PrintLayout::Pagination>(m_controller.paginate(false));
    m_pageCount->setText(tr("%n page(s)", nullptr, pagination->pageCount()));
    m_preview->setPagination(std::move(pagination));
}

bool PrintWindow::saveAsPdf(const QString &path, QString *error)
{
    return PrintLayout::writePdf(m_controller.paginate(true), path, error);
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

void PrintWindow::printInteractively()
{
    const PrintLayout::Pagination pagination = m_controller.paginate(true);
    if (pagination.pageCount() == 0) {
        QMessageBox::information(this, tr("Nothing to print"), tr("There is nothing to print."));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (m_controller.pageSetup().printer() != PageSetup::anyPrinterTitle())
        printer.setPrinterName(m_controller.pageSetup().printer());
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(m_controller.pageSetup().paperSize(), QPageSize::Point));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        QMessageBox::warning(this, tr("Printing failed"), tr("The printer could not be started."));
        return;
    }
    const double scale = printer.resolution() / 72.0;
    for (int i = 0; i < pagination.pageCount(); ++i) {
        if (i > 0)
            printer.newPage();
        painter.save();
        painter.scale(scale, scale);
        PrintLayout::drawPage(painter, pagination, i);
        painter.restore();
    }
    painter.end();
}
