/*
 * Shows the rules for programs' font requests in a table and edits one of them at a time in a
 * sheet. The editor owns the one FontRequestRulesModel, and the sheets it opens work on that same
 * model. A sheet fills its boxes from the ignore list of FontQueryController, addressed by the
 * table's row number, and writes back through the model's saveRule, which answers with a refusal
 * text or an empty string. A row below zero stands for a rule yet to be added. Selection changes
 * and model resets both lead to updateButtons, which decides what can be edited or removed.
 */
#include "activation/widgets/fontrequestruleseditor.h"

#include "activation/fontrequestrulesmodel.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "additions/userdefaults.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// For an existing rule, `row` indexes both the model and ignoreList(), so the two must agree on
// the order of the rules. With a negative row the filling step is skipped and the boxes keep "any"
// and "Allow Requests".
FontRequestRuleSheet::FontRequestRuleSheet(FontRequestRulesModel *model, int row, QWidget *parent)
    : QDialog(parent), m_model(model), m_row(row)
{
    setWindowTitle(localizedString("Font Request Rule"));
    auto *form = new QFormLayout;
    m_app = new QComboBox(this);
    m_font = new QComboBox(this);
    QStringList apps, fonts;
    // Names used in existing rules become the suggestions of the two boxes, without blanks or
    // repeats. Rules for (Editor, Sans) and (Editor, no font) give one application, Editor, and
    // one font, Sans.
    for (const FontQueryController::Rule &rule : FontQueryController::sharedController().ignoreList()) {
        if (!rule.value(QStringLiteral("app")).isEmpty() && !apps.contains(rule.value(QStringLiteral("app"))))
            apps << rule.value(QStringLiteral("app"));
        if (!rule.value(QStringLiteral("font")).isEmpty() && !fonts.contains(rule.value(QStringLiteral("font"))))
            fonts << rule.value(QStringLiteral("font"));
    }
    // "any" is not among the items; it can be set because the box is editable, where
    // setCurrentText changes the edit text even without a matching entry. setEditable therefore
    // has to come first.
    for (auto [box, items] : {std::pair{m_app, apps}, std::pair{m_font, fonts}}) {
        box->setEditable(true);
        box->addItems(items);
        box->setCurrentText(localizedString("any"));
        box->setMinimumWidth(240);
    }
    m_rule = new QComboBox(this);
    // The item data, not the text, tells accept() the choice: 1 means ignore. The order counts
    // too, as an existing rule is selected below by index 0 or 1.
    m_rule->addItem(localizedString("Allow Requests"), 0);
    m_rule->addItem(localizedString("Ignore Requests"), 1);
    m_choose = new QPushButton(localizedString("Choose..."), this);
    // Push buttons in a QDialog are auto-default, so without this Return could open the file
    // dialog instead of confirming the sheet.
    m_choose->setAutoDefault(false);
    auto *appRow = new QHBoxLayout;
    appRow->addWidget(m_app, 1);
    appRow->addWidget(m_choose);
    form->addRow(localizedString("Application:"), appRow);
    connect(m_choose, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this, localizedString("Select Application"),
                           QStringLiteral("/usr/share/applications"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, localizedString("Select"));
        dialog.setNameFilters({localizedString("Applications (*.desktop)"),
                               localizedString("All Files (*)")});
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chooseApplication(dialog.selectedFiles().first());
    });
    form->addRow(localizedString("Font:"), m_font);
    form->addRow(localizedString("Rule:"), m_rule);
    if (row >= 0) {
        const QModelIndex index = model->index(row, FontRequestRulesModel::AppColumn);
        // The row for all other requests has no application or font of its own, so only its allow
        // or ignore choice stays open to change.
        if (model->isAllOthers(row)) {
            m_app->setEnabled(false);
            m_font->setEnabled(false);
            m_choose->setEnabled(false);
        }
        // The shown texts; "Photoshop" is stored under its own name.
        const auto rules = FontQueryController::sharedController().ignoreList();
        // value() yields an empty rule when the row lies past the end of the list, where at() or
        // [] would be out of range.
        const auto rule = rules.value(row);
        m_app->setCurrentText(model->isAllOthers(row) ? index.data().toString()
                              : rule.value(QStringLiteral("app")).isEmpty() ? localizedString("any")
                                                                             : rule.value(QStringLiteral("app")));
        // `index` points at the application column, so for the all-others row both boxes show the
        // same text.
        m_font->setCurrentText(model->isAllOthers(row) ? index.data().toString()
                               : rule.value(QStringLiteral("font")).isEmpty() ? localizedString("any")
                                                                               : rule.value(QStringLiteral("font")));
        // The choice is recognised by its displayed text, so the model's rule column must use this
        // same localized string; with another wording the box would fall back to "Allow Requests".
        m_rule->setCurrentIndex(model->index(row, FontRequestRulesModel::RuleColumn).data().toString()
                                        == localizedString("Ignore Requests") ? 1 : 0);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &FontRequestRuleSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Only fills the edit text, just as if the user had typed the name; nothing is stored until the
// sheet is accepted.
void FontRequestRuleSheet::chooseApplication(const QString &path)
{
    const QString name = FontRequestRulesModel::applicationNameForPath(path);
    if (name.isEmpty()) {
        QApplication::beep();
        m_app->setCurrentText(localizedString("any"));
        return;
    }
    m_app->setCurrentText(name);
}

void FontRequestRuleSheet::accept()
{
    // A new rule is saved at the row after the last, so with 5 rows it goes in as row 5 with the
    // final argument true. The box texts are passed as shown, including the localized "any".
    const QString refusal = m_model->saveRule(m_row < 0 ? m_model->rowCount() : m_row,
                                              m_app->currentText(), m_font->currentText(),
                                              m_rule->currentData().toInt() == 1, m_row < 0);
    // A refused rule leaves the sheet open with its entries intact, so the user can correct them.
    if (!refusal.isEmpty()) {
        QApplication::beep();
        Prompt::current().alert(localizedString("Warning"), refusal, {localizedString("OK")},
                                Prompt::Style::Critical);
        return;
    }
    QDialog::accept();
}

FontRequestRulesEditor::FontRequestRulesEditor(QWidget *parent) : QWidget(parent)
{
    m_model = new FontRequestRulesModel(this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSortingEnabled(true);
    // Turning sorting on already sorts by whatever the header indicates, so the wanted column and
    // order are set right after it.
    m_table->sortByColumn(FontRequestRulesModel::AppColumn, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // This overload sets every column at once, so the exception for the active column has to
    // follow it.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(FontRequestRulesModel::ActiveColumn,
                                                       QHeaderView::ResizeToContents);
    auto *add = new QPushButton(localizedString("Add..."), this);
    m_edit = new QPushButton(localizedString("Edit..."), this);
    m_remove = new QPushButton(localizedString("Remove"), this);
    auto *defaults = new QPushButton(localizedString("Restore Default Rules"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(defaults);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { openSheet(-1); });
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (m_table->currentIndex().isValid())
            openSheet(m_table->currentIndex().row());
    });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { openSheet(index.row()); });
    connect(m_remove, &QPushButton::clicked, this, &FontRequestRulesEditor::removeSelectedRules);
    connect(defaults, &QPushButton::clicked, this, &FontRequestRulesEditor::restoreDefaultRules);
    // The selection model is created by setModel, so this connection must come after it; another
    // setModel call would leave it tied to the old one.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FontRequestRulesEditor::updateButtons);
    // A reset drops the selection without emitting selectionChanged, so the buttons would
    // otherwise keep their old state.
    connect(m_model, &QAbstractItemModel::modelReset, this, &FontRequestRulesEditor::updateButtons);
    updateButtons();
}

// Returns at once, as open() does not block. The sheet deletes itself when closed, so callers must
// not hold on to the pointer. Being window modal, it keeps the user from changing the table while
// it holds a row number.
FontRequestRuleSheet *FontRequestRulesEditor::openSheet(int row)
{
    auto *sheet = new FontRequestRuleSheet(m_model, row, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    return sheet;
}

void FontRequestRulesEditor::removeSelectedRules()
{
    // The row numbers are copied before the selection is cleared, since clearing it would lose
    // them. The list can contain the all-others row when that is selected together with ordinary
    // rules.
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows << index.row();
    m_table->clearSelection();
    m_model->removeRules(rows);
}

void FontRequestRulesEditor::restoreDefaultRules()
{
    // The prompt answers with the index of the button, so 0 is "Proceed" and any other answer
    // leaves the rules alone.
    if (Prompt::current().alert(localizedString("Warning"),
                                localizedString("Do you really want to restore all rules? Please note that this action cannot be undone!"),
                                {localizedString("Proceed"), localizedString("Cancel")},
                                Prompt::Style::Critical)
        != 0)
        return;
    FontQueryController::sharedController().reloadDefaultRulesAndCommit(true);
    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("fontRequestsAllowOther"));
    // Comes last, so that the table is filled from the restored rules.
    m_model->reload();
}

// Remove needs at least one selected row other than all-others, Edit exactly one row of either
// kind. With only all-others selected, Edit is on and Remove off; adding one ordinary rule to the
// selection turns that round.
void FontRequestRulesEditor::updateButtons()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    bool removable = false;
    for (const QModelIndex &index : rows)
        removable = removable || !m_model->isAllOthers(index.row());
    m_remove->setEnabled(removable);
    m_edit->setEnabled(rows.size() == 1);
}
