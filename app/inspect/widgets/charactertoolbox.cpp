#include "inspect/widgets/charactertoolbox.h"

#include "inspect/widgets/textpreviewview.h"
#include "print/textengine.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

CharacterToolbox::CharacterToolbox(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(tr("Character Toolbox"));
    setMinimumSize(640, 480);
    auto *layout = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Vertical, this);
    auto *top = new QWidget(split);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    m_input = new QPlainTextEdit(top);
    m_input->setPlaceholderText(tr("Text to compare the fonts with"));
    m_input->setPlainText(QStringLiteral("Hamburgefonstiv 0123456789"));
    m_counts = new QLabel(top);
    m_distinct = new QLabel(top);
    m_distinct->setWordWrap(true);
    m_distinct->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *bar = new QHBoxLayout;
    m_progress = new QProgressBar(top);
    m_progress->hide();
    m_scanButton = new QPushButton(tr("Update"), top);
    bar->addWidget(m_counts, 1);
    bar->addWidget(m_progress);
    bar->addWidget(m_scanButton);
    topLayout->addWidget(m_input, 1);
    topLayout->addLayout(bar);
    topLayout->addWidget(m_distinct);

    m_table = new QTableWidget(0, 4, split);
    m_table->setHorizontalHeaderLabels(
        {tr("Font"), tr("Covered Characters"), tr("Ink Usage"), tr("Advance")});
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview = new TextPreviewView(split);
    m_preview->layout().setFontSize(36);
    split->addWidget(top);
    split->addWidget(m_table);
    split->addWidget(m_preview);
    split->setSizes({160, 280, 200});
    layout->addWidget(split);

    connect(m_input, &QPlainTextEdit::textChanged, this, &CharacterToolbox::updateCounts);
    connect(m_scanButton, &QPushButton::clicked, this, &CharacterToolbox::startOrStopScan);
    connect(&m_scanner, &CoverageScanner::progressMaximumChanged, m_progress,
            &QProgressBar::setMaximum);
    connect(&m_scanner, &CoverageScanner::progressIncremented, m_progress, &QProgressBar::setValue);
    connect(&m_scanner, &CoverageScanner::finished, this, &CharacterToolbox::showResult);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &CharacterToolbox::showPreview);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == 2)
            setInkBase(row);
        else if (column == 3)
            setAdvanceBase(row);
    });
    updateCounts();
    resize(820, 640);
}

CharacterToolbox::~CharacterToolbox()
{
    m_scanner.cancel();
    m_scanner.waitForWorker();
}

void CharacterToolbox::setFonts(const FontList &fonts)
{
    if (m_scanner.isRunning()) {
        m_waiting += fonts;
        return;
    }
    for (const FontPtr &font : fonts)
        if (font && !m_fonts.contains(font))
            m_fonts.append(font);
    startOrStopScan();
}

void CharacterToolbox::startOrStopScan()
{
    if (m_scanner.isRunning()) {
        m_scanner.cancel();
        return;
    }
    std::vector<CoverageScanFace> faces;
    for (const FontPtr &font : m_fonts)
        faces.push_back(CoverageScanFace::forFont(font));
    if (!m_scanner.start(std::move(faces), m_input->toPlainText()))
        return;
    m_scanButton->setText(tr("Cancel"));
    m_progress->setValue(0);
    m_progress->show();
}

void CharacterToolbox::updateCounts()
{
    const QString text = m_input->toPlainText();
    const CoverageInput input(text);
    m_counts->setText(tr("Characters: %1   Distinct characters: %2")
                          .arg(text.toUcs4().size())
                          .arg(input.distinctCount()));
    QString distinct;
    for (char32_t c : input.distinctInDisplayOrder())
        distinct += QString::fromUcs4(&c, 1);
    m_distinct->setText(distinct);
}

void CharacterToolbox::showResult(const CoverageScanResult &result)
{
    m_scanButton->setText(tr("Update"));
    m_progress->hide();
    m_result = result;
    // The first face that covers the whole input is the base until the user picks one.
    const auto covered = m_result.fullCoveredFonts();
    int firstCovered = -1;
    for (size_t i = 0; i < m_result.validFonts.size(); ++i) {
        if (!covered.empty() && &m_result.validFonts[i] == covered.front()) {
            firstCovered = int(i);
            break;
        }
    }
    if (m_inkBase < 0 || m_inkBase >= int(m_result.validFonts.size()))
        m_inkBase = firstCovered;
    if (m_advanceBase < 0 || m_advanceBase >= int(m_result.validFonts.size()))
        m_advanceBase = firstCovered;
    fillTable();
    if (!m_waiting.isEmpty())
        setFonts(std::exchange(m_waiting, {}));
}

void CharacterToolbox::setInkBase(int row)
{
    m_inkBase = row;
    fillTable();
}

void CharacterToolbox::setAdvanceBase(int row)
{
    m_advanceBase = row;
    fillTable();
}

void CharacterToolbox::fillTable()
{
    const auto &entries = m_result.validFonts;
    m_table->setRowCount(int(entries.size()));
    const auto text = [&](int row, int column, const QString &value, bool base = false) {
        auto *item = new QTableWidgetItem(value);
        if (column > 0)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (base) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            item->setToolTip(tr("Base"));
        }
        m_table->setItem(row, column, item);
    };
    for (int row = 0; row < int(entries.size()); ++row) {
        const CoverageEntry &entry = entries[size_t(row)];
        text(row, 0, entry.name);
        text(row, 1, tr("%1 of %2").arg(entry.coveredCharactersCount).arg(m_result.numberOfUniqueCharacters));
        const bool covers = entry.coversInput;
        text(row, 2,
             covers && m_inkBase >= 0 ? entry.inkUsageTextRelativeTo(entries[size_t(m_inkBase)])
                                      : QStringLiteral("—"),
             row == m_inkBase);
        text(row, 3,
             covers && m_advanceBase >= 0
                 ? entry.advanceTextRelativeTo(entries[size_t(m_advanceBase)])
                 : QStringLiteral("—"),
             row == m_advanceBase);
    }
    m_table->resizeColumnsToContents();
}

void CharacterToolbox::showPreview()
{
    const QList<QTableWidgetSelectionRange> ranges = m_table->selectedRanges();
    if (ranges.isEmpty() || ranges.first().topRow() >= int(m_result.validFonts.size()))
        return;
    const CoverageEntry &entry = m_result.validFonts[size_t(ranges.first().topRow())];
    for (const FontPtr &font : m_fonts) {
        if (TextEngine::keyForFont(*font) == entry.key) {
            m_preview->setFont(TextEngine::FaceCache::shared().faceForFont(font),
                               m_input->toPlainText(), false, {});
            return;
        }
    }
}
