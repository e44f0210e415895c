/*
 * Asks which font files or folders to import and with which options. A QFileDialog gets an extra
 * area with the destination, the report switch and two tabs of format boxes. Destination and
 * formats are written to UserDefaults as soon as they are clicked, so they persist even if the
 * panel is cancelled; the format boxes are then read back from there, after ImportPanelOptions has
 * worked on them. Whether the extra area is visible also tells the other methods whether its
 * options count. run shows the panel and returns the choices, or nothing on cancel.
 */
#include "activation/widgets/importpanel.h"

#include "activation/importpaneloptions.h"
#include "additions/localization.h"
#include "activation/migrationtool.h"
#include "additions/userdefaults.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Holds the id of the destination radio chosen last, from 0 to 2.
const QString kImportType = QStringLiteral("importType");

// Short titles of the format keys, in the order of the key tables.
const char *const kBasicTitles[] = {"TrueType", "OpenType", "PostScript Type 1", "Web Fonts"};
// addTab pairs titles and keys by index, so a key added to advancedKeys() needs its title here at
// the same position.
const char *const kAdvancedTitles[] = {
    "TrueType (Mac)", "TrueType (PC)", "Data Fork Suitcase", "TrueType (AAT)",
    "TrueType Collection", "OpenType (PS)", "OpenType (TT)", "PostScript Type 1 (Mac)",
    "PostScript Type 1 (Win)", "WOFF", "EOT", "SVG"};

} // namespace

ImportPanel::ImportPanel(int sourceType, QWidget *parent)
    : QFileDialog(parent, localizedString("Import Fonts")), m_sourceType(sourceType)
{
    // The accessory needs the panel's own layout.
    setOption(QFileDialog::DontUseNativeDialog);
    // Allows several files at once; selected folders get through because of accept() below.
    setFileMode(QFileDialog::ExistingFiles);
    setLabelText(QFileDialog::Accept, localizedString("Import"));
    setDirectory(QDir::homePath());

    m_accessory = new QWidget(this);
    auto *accessoryLayout = new QHBoxLayout(m_accessory);
    accessoryLayout->setContentsMargins(0, 6, 0, 0);

    auto *left = new QVBoxLayout;
    m_destinations = new QButtonGroup(this);
    const ImportPanelOptions::Destinations cells =
        ImportPanelOptions::destinationsForSourceType(sourceType);
    for (int tag = 0; tag < 3; ++tag) {
        auto *radio = new QRadioButton(cells.titles[size_t(tag)], m_accessory);
        radio->setEnabled(cells.enabled[size_t(tag)]);
        m_destinations->addButton(radio, tag);
        left->addWidget(radio);
    }
    // The remembered destination may be unavailable for this source type; then the first one is
    // checked instead. The signal is connected only afterwards, so this fallback does not
    // overwrite what the user chose for another source.
    const int type = int(UserDefaults::standardUserDefaults().integerForKey(kImportType));
    if (QAbstractButton *chosen = m_destinations->button(type); chosen && chosen->isEnabled())
        chosen->setChecked(true);
    else
        m_destinations->button(0)->setChecked(true);
    // A change of radio emits this twice, once for the button going off and once for the one going
    // on; only the latter is stored.
    connect(m_destinations, &QButtonGroup::idToggled, this, [](int id, bool on) {
        if (on)
            UserDefaults::standardUserDefaults().setInteger(id, kImportType);
    });
    left->addSpacing(8);
    m_report = new QCheckBox(localizedString("Show the import report"), m_accessory);
    // Only the starting state comes from the defaults; a change is not written back here but goes
    // out in Result::showReport.
    m_report->setChecked(UserDefaults::standardUserDefaults().integerForKey(
                             QStringLiteral("globalShowReportAfterFontImport"))
                         != 0);
    left->addWidget(m_report);
    left->addStretch();
    accessoryLayout->addLayout(left);

    m_tabs = new QTabWidget(m_accessory);
    auto addTab = [this](const QList<ImportPanelOptions::FormatKey> &keys,
                         const char *const *titles, int columns, const QString &name) {
        auto *page = new QWidget(m_tabs);
        auto *grid = new QGridLayout(page);
        for (int i = 0; i < keys.size(); ++i) {
            auto *box = new QCheckBox(localizedString(titles[i]), page);
            // The property ties the box to its key in UserDefaults; saving, loading and
            // formatBox() all go through it.
            box->setProperty("formatKey", QString::fromLatin1(keys.at(i).key));
            // Fills row by row: with 3 columns, box 5 lands in row 1, column 2.
            grid->addWidget(box, i / columns, i % columns);
            m_formatBoxes.append(box);
            // clicked, unlike toggled, does not fire when loadFormatBoxes calls setChecked, so
            // loading neither writes values back nor calls itself again.
            connect(box, &QCheckBox::clicked, this, [this, box](bool on) {
                UserDefaults::standardUserDefaults().setBool(
                    on, box->property("formatKey").toString());
                formatBoxToggled();
            });
        }
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *all = new QPushButton(localizedString("All"), page);
        auto *none = new QPushButton(localizedString("None"), page);
        buttons->addWidget(all);
        buttons->addWidget(none);
        // Rounds up to the first free row: 4 boxes in 2 columns give 5 / 2 = 2, and 5 boxes in 3
        // columns give 7 / 3 = 2.
        grid->addLayout(buttons, (keys.size() + columns - 1) / columns, 0, 1, columns);
        for (auto [button, on] : {std::pair{all, true}, std::pair{none, false}})
            connect(button, &QPushButton::clicked, this, [this, on = on] {
                ImportPanelOptions::setAllFormats(on);
                formatBoxToggled();
            });
        m_tabs->addTab(page, name);
    };
    addTab(ImportPanelOptions::basicKeys(), kBasicTitles, 2, localizedString("Basic"));
    addTab(ImportPanelOptions::advancedKeys(), kAdvancedTitles, 3, localizedString("Advanced"));
    // Whether an import is possible depends on the visible tab, so switching tabs needs a new
    // check.
    connect(m_tabs, &QTabWidget::currentChanged, this, &ImportPanel::validateImportButton);
    accessoryLayout->addWidget(m_tabs, 1);

    // Puts the extra area in a new last row across the dialog's full width; this works only while
    // Qt builds its own file dialog on a grid layout.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(m_accessory, grid->rowCount(), 0, 1, grid->columnCount());
    loadFormatBoxes();
    resize(760, 560);
    // The panel enables its button after each selection change; the formats have the last word.
    const auto later = [this] { QTimer::singleShot(0, this, &ImportPanel::selectionChanged); };
    // The zero timer runs once control is back in the event loop, after the dialog's own handlers,
    // so the button state set here is the one that stays.
    connect(this, &QFileDialog::currentChanged, this, later);
    // "fileNameEdit" is the object name Qt gives the name field inside its dialog. If it is not
    // found, typing a name no longer triggers the check.
    if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, later);
    validateImportButton();
}

QCheckBox *ImportPanel::formatBox(const char *key) const
{
    for (QCheckBox *box : m_formatBoxes)
        if (box->property("formatKey").toString() == QLatin1String(key))
            return box;
    return nullptr;
}

// Relies on the basic tab being added first.
bool ImportPanel::basicTabVisible() const
{
    return m_tabs->currentIndex() == 0;
}

bool ImportPanel::canImport() const
{
    return ImportPanelOptions::canImport(basicTabVisible());
}

// Expects the new values to be in UserDefaults already. ImportPanelOptions handles the change
// first, then the boxes on both tabs are loaded again, and the button is checked last.
void ImportPanel::formatBoxToggled()
{
    ImportPanelOptions::formatSelectionChanged(basicTabVisible());
    loadFormatBoxes();
    validateImportButton();
}

void ImportPanel::loadFormatBoxes()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (QCheckBox *box : m_formatBoxes) {
        const QVariant value = defaults.objectForKey(box->property("formatKey").toString());
        // A format never stored counts as wanted: no value gives a checked box, a stored false an
        // unchecked one.
        box->setChecked(!value.isValid() || value.toBool());
    }
}

void ImportPanel::selectionChanged()
{
    // Another font manager's library is imported by its own way, without these options.
    const QStringList selected = selectedFiles();
    m_accessory->setVisible(!(selected.size() == 1
                              && MigrationTool::sharedController().isMigratableFile(selected.first())));
    validateImportButton();
}

void ImportPanel::validateImportButton()
{
    auto *box = findChild<QDialogButtonBox *>();
    if (QPushButton *button = box ? box->button(QDialogButtonBox::Open) : nullptr) {
        // With the options hidden, the formats do not matter and the button is always enabled.
        button->setEnabled(!m_accessory->isVisible() || canImport());
        // The file panel names its button "Open" for a selected folder, which it would enter;
        // here the folder is imported.
        button->setText(localizedString("Import"));
    }
}

void ImportPanel::accept()
{
    // Repeats the button's check, because a double click on a file gets here without the button.
    if (m_accessory->isVisible() && !canImport()) {
        QApplication::beep();
        return;
    }
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    // The panel tells what is missing; of a name that was not UTF-8, which the panel lists
    // but cannot open, the import tells what is wrong.
    for (const QString &file : files)
        if (!QFileInfo::exists(file) && !file.contains(QChar::ReplacementCharacter))
            return QFileDialog::accept();
    // Skips QFileDialog::accept on purpose, which would enter a selected folder instead of
    // accepting it.
    QDialog::accept();
}

// Hides QDialog::result(), which returns an int. The options are filled in even when the extra
// area was hidden for a library to migrate.
ImportPanel::Result ImportPanel::result() const
{
    Result result;
    result.paths = selectedFiles();
    result.importType = m_destinations->checkedId();
    result.formatFilter = ImportPanelOptions::formatFilter(basicTabVisible());
    result.showReport = m_report->isChecked();
    return result;
}

// Blocks until the panel is closed. The choices are read while the panel still exists, as they
// come straight from its widgets.
std::optional<ImportPanel::Result> ImportPanel::run(int sourceType, QWidget *parent)
{
    ImportPanel panel(sourceType, parent);
    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    return panel.result();
}
