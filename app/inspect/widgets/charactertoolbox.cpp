/*
 * Scans a list of fonts against one input text and shows coverage, ink and advance in a table with
 * a preview below. An edit, a new sample or new fonts lead to a scan, and the scanner's finished
 * signal brings the result to the table. One scan runs at a time: fonts that arrive meanwhile
 * wait, and a changed input cancels the scan, so the finished handler decides whether to show the
 * result and whether to start again. Table rows follow the order of the result's entries, which is
 * how a row leads back to its font.
 */
#include "inspect/widgets/charactertoolbox.h"

#include "inspect/infowindowmanager.h"
#include "inspect/widgets/coveragetextview.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "print/textengine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kInputTextKey = QStringLiteral("characterToolbox_inputText");
// The value 1 means hexadecimal codes; other values mean decimal.
const QString kInsertModeKey = QStringLiteral("charToolboxCharacterInsertMode");
// True stands for the free text and false for a sample, the reverse of the flag that the methods
// here pass around.
const QString kInputOptionTextKey = QStringLiteral("charToolboxInputOptionText");
const QString kSamplesKey = QStringLiteral("previewSamples");
} // namespace

// The Qt::Window flag makes this a window of its own even with a parent. The defaults are not
// owned and may be null, so each use tests them.
CharacterToolbox::CharacterToolbox(QWidget *parent, UserDefaults *defaults)
    : QWidget(parent, Qt::Window), m_defaults(defaults)
{
    setWindowTitle(tr("Character Toolbox"));
    setMinimumSize(640, 480);
    auto *layout = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Vertical, this);
    auto *top = new QWidget(split);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto *source = new QHBoxLayout;
    m_useText = new QRadioButton(tr("Text"), top);
    m_useSample = new QRadioButton(tr("Preview Sample:"), top);
    m_samples = new QComboBox(top);
    // A typed sample is used as it stands; NoInsert keeps it from joining the list when Return is
    // pressed.
    m_samples->setEditable(true);
    m_samples->setInsertPolicy(QComboBox::NoInsert);
    if (defaults)
        for (const QVariant &sample : defaults->arrayForKey(kSamplesKey))
            m_samples->addItem(sample.toString());
    source->addWidget(m_useText);
    source->addWidget(m_useSample);
    source->addWidget(m_samples, 1);
    topLayout->addLayout(source);
    m_input = new QPlainTextEdit(top);
    m_input->setPlaceholderText(tr("Text to compare the fonts with"));
    const QString stored = defaults ? defaults->stringForKey(kInputTextKey) : QString();
    // Set before the signal is connected, so the fallback text is not written to the defaults. A
    // stored empty text brings the fallback too.
    m_input->setPlainText(stored.isEmpty() ? QStringLiteral("Hamburgefonstiv 0123456789") : stored);
    m_counts = new QLabel(top);
    m_distinct = new QLabel(top);
    m_distinct->setWordWrap(true);
    m_distinct->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *bar = new QHBoxLayout;
    m_progress = new QProgressBar(top);
    m_progress->hide();
    m_scanButton = new QPushButton(tr("Update"), top);
    const bool hex = defaults && defaults->integerForKey(kInsertModeKey) == 1;
    m_code = new QLineEdit(top);
    m_code->setPlaceholderText(hex ? tr("U+0041") : tr("65"));
    m_code->setMaximumWidth(90);
    m_code->setToolTip(hex ? tr("A hexadecimal character code to insert")
                           : tr("A decimal character code to insert"));
    auto *insert = new QPushButton(tr("Insert"), top);
    m_insert = insert;
    bar->addWidget(m_counts, 1);
    bar->addWidget(m_code);
    bar->addWidget(insert);
    bar->addWidget(m_progress);
    bar->addWidget(m_scanButton);
    topLayout->addWidget(m_input, 1);
    topLayout->addLayout(bar);
    topLayout->addWidget(m_distinct);

    // The double-click handler and the table filling use these column numbers: 2 is ink and 3 is
    // advance. A change of order must reach both.
    m_tableView = new QTableWidget(0, 4, split);
    m_tableView->setHorizontalHeaderLabels(
        {tr("Font"), tr("Covered Characters"), tr("Ink Usage"), tr("Advance")});
    m_tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tableView->verticalHeader()->hide();
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *previewPane = new QWidget(split);
    auto *previewLayout = new QVBoxLayout(previewPane);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    auto *previewBar = new QHBoxLayout;
    m_previewDistinct = new QCheckBox(tr("Distinct characters only"), previewPane);
    m_previewSize = new QSpinBox(previewPane);
    m_previewSize->setRange(6, 288);
    m_previewSize->setValue(36);
    m_previewSize->setSuffix(tr(" pt"));
    m_previewSize->setAccessibleName(tr("Preview Size"));
    m_previewMissing = new QCheckBox(tr("Show missing characters"), previewPane);
    m_previewMissing->setToolTip(tr("Draws the characters the font lacks in red from a substitute font"));
    previewBar->addWidget(m_previewDistinct);
    previewBar->addWidget(m_previewMissing);
    previewBar->addStretch(1);
    previewBar->addWidget(m_previewSize);
    auto *previewScroll = new QScrollArea(previewPane);
    previewScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The preview sets its own size from the width of the scroll area it finds among its parents,
    // so the area is not told to resize it.
    m_preview = new CoverageTextView(previewScroll);
    previewScroll->setWidget(m_preview);
    previewLayout->addLayout(previewBar);
    previewLayout->addWidget(previewScroll, 1);
    split->addWidget(top);
    split->addWidget(m_tableView);
    split->addWidget(previewPane);
    split->setSizes({160, 280, 200});
    layout->addWidget(split);

    // The text is stored in either mode, but it leads to a new scan only while it is the input in
    // use.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        if (m_defaults)
            m_defaults->setString(m_input->toPlainText(), kInputTextKey);
        if (!m_useSample->isChecked())
            inputChanged();
    });
    connect(insert, &QPushButton::clicked, this, &CharacterToolbox::insertCharacterCode);
    connect(m_code, &QLineEdit::returnPressed, this, &CharacterToolbox::insertCharacterCode);
    connect(m_previewDistinct, &QCheckBox::toggled, this, &CharacterToolbox::showPreview);
    connect(m_previewSize, &QSpinBox::valueChanged, this, &CharacterToolbox::showPreview);
    // This goes straight to the view, because showing missing characters changes the painting and
    // not the text or its layout.
    connect(m_previewMissing, &QCheckBox::toggled, m_preview, &CoverageTextView::setPreviewMissingCharacters);
    // The clicked signal comes from the user alone. Setting the buttons in code does not emit it,
    // so restoring the option neither stores it nor starts a scan.
    connect(m_useText, &QRadioButton::clicked, this, [this] { setSampleInput(false); });
    connect(m_useSample, &QRadioButton::clicked, this, [this] { setSampleInput(true); });
    connect(m_samples, &QComboBox::currentTextChanged, this, [this] {
        if (m_useSample->isChecked())
            inputChanged();
    });
    // Free text unless a sample was chosen before.
    const bool sample = defaults && defaults->objectForKey(kInputOptionTextKey).isValid()
                        && !defaults->boolForKey(kInputOptionTextKey);
    // Only the widgets are set here. The storing variant would write the option back and run the
    // input change before the connections below exist.
    showInputOption(sample);
    connect(m_scanButton, &QPushButton::clicked, this, &CharacterToolbox::startOrStopScan);
    connect(&m_scanner, &CoverageScanner::progressMaximumChanged, m_progress,
            &QProgressBar::setMaximum);
    connect(&m_scanner, &CoverageScanner::progressIncremented, m_progress, &QProgressBar::setValue);
    connect(&m_scanner, &CoverageScanner::finished, this, &CharacterToolbox::showResult);
    connect(m_tableView, &QTableWidget::itemSelectionChanged, this, &CharacterToolbox::showPreview);
    // A double click on ink or advance makes that row the base of its column; the first two
    // columns open the font's information window, if there is a manager.
    connect(m_tableView, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == 2) {
            setInkBase(row);
        } else if (column == 3) {
            setAdvanceBase(row);
        } else if (const FontPtr font = fontOfRow(row)) {
            if (InfoWindowManager *manager = InfoWindowManager::shared())
                manager->getInfosForFonts({font}, QStringLiteral("detailedPreview"), true, 0);
        }
    });
    updateCounts();
    resize(820, 640);
}

// The worker has to end before the members are destroyed. Cancelling first keeps the wait short.
CharacterToolbox::~CharacterToolbox()
{
    m_scanner.cancel();
    m_scanner.waitForWorker();
}

void CharacterToolbox::setFonts(const FontList &fonts)
{
    // The font list stays as it is during a scan. The finished handler passes the waiting fonts
    // back to this method.
    if (m_scanner.isRunning()) {
        m_waiting += fonts;
        return;
    }
    // Null fonts and fonts already in the list are skipped. The scan below covers the whole list,
    // also when nothing was added.
    for (const FontPtr &font : fonts)
        if (font && !m_fonts.contains(font))
            m_fonts.append(font);
    startOrStopScan();
}

// Works as a toggle: during a scan it only asks for the cancel and returns. The button text and
// the progress bar go back in the finished handler, not here.
void CharacterToolbox::startOrStopScan()
{
    if (m_scanner.isRunning()) {
        m_scanner.cancel();
        return;
    }
    std::vector<CoverageScanFace> faces;
    for (const FontPtr &font : m_fonts)
        faces.push_back(CoverageScanFace::forFont(font));
    // A refused start leaves the button and the bar untouched, since they would otherwise show a
    // scan that does not run.
    if (!m_scanner.start(std::move(faces), currentInput()))
        return;
    m_scanButton->setText(tr("Cancel"));
    m_progress->setValue(0);
    m_progress->show();
}

QString CharacterToolbox::currentInput() const
{
    return m_useSample->isChecked() ? m_samples->currentText() : m_input->toPlainText();
}

// Sets the widgets and nothing else, so the constructor can use it. Read-only text can still be
// selected and copied. The code field and its button must be disabled as well, because inserting
// text from code works even in a read-only editor.
void CharacterToolbox::showInputOption(bool sample)
{
    m_useSample->setChecked(sample);
    m_useText->setChecked(!sample);
    m_samples->setEnabled(sample);
    m_input->setReadOnly(sample);
    m_code->setEnabled(!sample);
    m_insert->setEnabled(!sample);
}

void CharacterToolbox::setSampleInput(bool sample)
{
    showInputOption(sample);
    if (m_defaults)
        m_defaults->setBool(!sample, kInputOptionTextKey);
    inputChanged();
}

// The flag must be set when a scan is cancelled here. If the text goes from "ab" to "abc" and back
// to "ab", the result's input equals the current one again, and only the flag tells that the scan
// was cut short.
void CharacterToolbox::inputChanged()
{
    updateCounts();
    // Rows measured for another text must not stay beside the new one.
    m_table.clear();
    fillTable();
    if (isScanning()) {
        m_inputChangedWhileScanning = true;
        m_scanner.cancel();
    } else if (!m_fonts.isEmpty()) {
        startOrStopScan();
    }
}

void CharacterToolbox::updateCounts()
{
    // Counted in code points: "a", U+1F600, "a" are 3 characters, although the string holds 4
    // UTF-16 units.
    const QString text = currentInput();
    const CoverageInput input(text);
    m_counts->setText(tr("Characters: %1   Distinct characters: %2")
                          .arg(text.toUcs4().size())
                          .arg(input.distinctCount()));
    QString distinct;
    for (char32_t c : input.distinctInDisplayOrder())
        distinct += QString::fromUcs4(&c, 1);
    // The label is also the source of the preview text when only distinct characters are wanted.
    m_distinct->setText(distinct);
}

void CharacterToolbox::showResult(const CoverageScanResult &result)
{
    m_scanButton->setText(tr("Update"));
    m_progress->hide();
    // The exchange stands first so that it runs each time and clears the flag for the next scan.
    const bool stale = std::exchange(m_inputChangedWhileScanning, false)
                       || result.input != currentInput();
    if (!stale) {
        m_table.setResult(result);
        fillTable();
    }
    // Waiting fonts come first, as their scan reads the current input and so replaces a stale
    // result too. The list is emptied before the call, so the same fonts are not handed over
    // again.
    if (!m_waiting.isEmpty())
        setFonts(std::exchange(m_waiting, {}));
    else if (stale)
        startOrStopScan(); // the result belongs to an older input
}

bool CharacterToolbox::setInkBase(int row)
{
    if (!m_table.setInkBase(row))
        return false;
    // The texts of the column depend on the base, so the whole table is filled again and not just
    // this row.
    fillTable();
    return true;
}

bool CharacterToolbox::setAdvanceBase(int row)
{
    if (!m_table.setAdvanceBase(row))
        return false;
    fillTable();
    return true;
}

void CharacterToolbox::fillTable()
{
    // Row n shows entry n of the result, and the other methods rely on it. Sorting the widget
    // alone would break that link.
    const auto &entries = m_table.result().validFonts;
    m_tableView->setRowCount(int(entries.size()));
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
        // The table takes ownership of the item and deletes the one it replaces.
        m_tableView->setItem(row, column, item);
    };
    for (int row = 0; row < int(entries.size()); ++row) {
        const CoverageEntry &entry = entries[size_t(row)];
        text(row, 0, entry.name);
        text(row, 1, tr("%1 of %2").arg(entry.coveredCharactersCount).arg(m_table.result().numberOfUniqueCharacters));
        text(row, 2, m_table.inkText(row), row == m_table.inkBase());
        text(row, 3, m_table.advanceText(row), row == m_table.advanceBase());
    }
    m_tableView->resizeColumnsToContents();
}

FontPtr CharacterToolbox::fontOfRow(int row) const
{
    if (row < 0 || row >= m_table.rowCount())
        return nullptr;
    const CoverageEntry &entry = m_table.result().validFonts[size_t(row)];
    // An entry carries a key and no font, so the list is searched for the first font with the same
    // key.
    for (const FontPtr &font : m_fonts)
        if (TextEngine::keyForFont(*font) == entry.key)
            return font;
    return nullptr;
}

void CharacterToolbox::showPreview()
{
    const QList<QTableWidgetSelectionRange> ranges = m_tableView->selectedRanges();
    // With nothing selected, or with a row that leads to no font, the preview keeps what it last
    // showed.
    if (ranges.isEmpty())
        return;
    const FontPtr font = fontOfRow(ranges.first().topRow());
    if (!font)
        return;
    const QString text = m_previewDistinct->isChecked() ? m_distinct->text() : currentInput();
    m_preview->setText(text, TextEngine::FaceCache::shared().faceForFont(font), m_previewSize->value(),
                       m_previewMissing->isChecked());
}

bool CharacterToolbox::insertCharacterCode()
{
    // Read on each call, because an earlier code may have switched the mode. In decimal mode 65
    // gives "A"; in hexadecimal mode 41 does.
    const bool hex = m_defaults && m_defaults->integerForKey(kInsertModeKey) == 1;
    const CharacterCodeInput typed = readCharacterCode(m_code->text(), hex);
    // A code that is not valid as decimal can be read as hexadecimal. The switch is stored, so
    // later codes are read that way without the warning.
    if (typed.switchedToHexadecimal) {
        if (m_defaults)
            m_defaults->setInteger(1, kInsertModeKey);
        m_code->setToolTip(tr("A hexadecimal character code to insert"));
        m_code->setPlaceholderText(tr("U+0041"));
        Prompt::current().alert(tr("Warning"),
                                tr("The Unicode character input is not a valid decimal value. It will be "
                                   "interpreted as a hexadecimal value."),
                                {tr("OK")}, Prompt::Style::Warning);
    }
    // The field keeps the code as it was read.
    if (typed.cleaned != m_code->text())
        m_code->setText(typed.cleaned);
    // Tests for the lack of a code. The field already shows the cleaned text by now, so the user
    // sees what was refused.
    if (!typed.code) {
        QApplication::beep();
        return false;
    }
    // The insertion changes the text, and the handler of that signal stores it, counts it and
    // starts the new scan.
    m_input->insertPlainText(QString::fromUcs4(&*typed.code, 1));
    return true;
}
