/*
 * Edits the preview texts, waterfall sizes and OpenType features in four tabs, all backed by one
 * PreviewSettings object. Handlers change the settings first and then rebuild the list from them,
 * so a list shows what was accepted and not what was typed or clicked. Rebuilding emits the same
 * signals as the user's edits, and the shared m_reloading flag tells the handlers to ignore them.
 * The samples also fill the waterfall's combo box, so reloading one refreshes the other. The
 * window reaches the settings from outside to store the samples on closing.
 */
#include "shell/widgets/previewpreferencespane.h"

#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "library/featuretable.h"
#include "library/prompt.h"
#include "shell/preferencescontroller.h"
#include "shell/widgets/preferencebindings.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The stretch comes last, so the buttons stay at their natural width on the left. The row has no
// parent until the caller adds it to a layout.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    for (QPushButton *button : buttons)
        row->addWidget(button);
    row->addStretch();
    return row;
}

// True just for the action button: it is first in the list, and alert returns the index, so Cancel
// gives 1 and therefore false. Callers pass plain English, which is translated here.
bool confirm(const char *message, const char *action)
{
    return Prompt::current().alert(localizedString("Warning"), localizedString(message),
                                   {localizedString(action), localizedString("Cancel")},
                                   Prompt::Style::Critical)
           == 0;
}

} // namespace

// The tabs are built in this order for a reason: the samples tab fills its list while the
// waterfall's combo box does not exist yet, and the combo box then takes the samples itself.
PreviewPreferencesPane::PreviewPreferencesPane(PreferencesController &controller, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(makeSamplesTab(), localizedString("Samples"));
    m_tabs->addTab(makeMultilineTab(), localizedString("Multi-line Text"));
    m_tabs->addTab(makeWaterfallTab(), localizedString("Waterfall"));
    m_tabs->addTab(makeFeaturesTab(controller), localizedString("OpenType Features"));
    // The features tab belongs to no display type.
    m_tabs->widget(0)->setProperty("displayType", 0);
    // The indexes here are positions in the addTab calls above, so a tab put in between has to
    // shift them.
    m_tabs->widget(1)->setProperty("displayType", 1);
    m_tabs->widget(2)->setProperty("displayType", 2);
    layout->addWidget(m_tabs);
}

// An unknown type matches no tab and leaves the current one in front.
void PreviewPreferencesPane::showDisplayType(int displayType)
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        const QVariant type = m_tabs->widget(i)->property("displayType");
        // The validity test matters for type 0: a missing property converts to 0 as well, and as
        // the loop runs on to the end, the features tab would win over the samples tab.
        if (type.isValid() && type.toInt() == displayType)
            m_tabs->setCurrentIndex(i);
    }
}

QWidget *PreviewPreferencesPane::makeSamplesTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(localizedString("Sample texts offered in the preview menus:"), tab));
    m_samples = new QListWidget(tab);
    m_samples->setObjectName(QStringLiteral("previewSamples"));
    m_samples->setDragDropMode(QAbstractItemView::InternalMove);
    layout->addWidget(m_samples);
    auto *add = new QPushButton(localizedString("Add…"), tab);
    m_sampleEdit = new QPushButton(localizedString("Edit…"), tab);
    m_sampleRemove = new QPushButton(localizedString("Remove"), tab);
    auto *restore = new QPushButton(localizedString("Restore Defaults"), tab);
    layout->addLayout(buttonRow({add, m_sampleEdit, m_sampleRemove}));
    // The restore button goes in after the row's stretch, which sets it apart at the right edge,
    // away from the buttons that act on one sample.
    layout->itemAt(layout->count() - 1)->layout()->addWidget(restore);
    connect(add, &QPushButton::clicked, this, [this] { editSample(-1); });
    connect(m_sampleEdit, &QPushButton::clicked, this, [this] { editSample(m_samples->currentRow()); });
    connect(m_samples, &QListWidget::itemActivated, this, [this] { editSample(m_samples->currentRow()); });
    connect(m_sampleRemove, &QPushButton::clicked, this, [this] {
        const int row = m_samples->currentRow();
        m_settings.removeSample(row);
        // Keeps the selection near the removed row. With three samples, removing row 2 leaves two
        // and selects min(2, 1) = 1; removing the last remaining one gives -1, which selects
        // nothing and disables Edit and Remove.
        reloadSamples(std::min(row, int(m_settings.samples().size()) - 1));
    });
    connect(restore, &QPushButton::clicked, this, [this] {
        if (confirm("Do you really want to restore all preview samples? Please note that this action "
                    "cannot be undone!", "Proceed")) {
            m_settings.restoreSamples();
            reloadSamples();
        }
    });
    connect(m_samples, &QListWidget::currentRowChanged, this, [this](int row) {
        m_sampleEdit->setEnabled(row >= 0);
        m_sampleRemove->setEnabled(row >= 0);
    });
    // A drag within the list reorders the samples.
    connect(m_samples->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int from, int, const QModelIndex &, int to) {
                if (m_reloading)
                    return;
                // `to` is Qt's insertion point, counted before the move: dragging row 0 to the end
                // of three rows gives 3 and not 2. moveSample takes it as it is and returns the
                // row to select.
                const int selected = m_settings.moveSample(from, to);
                m_settings.storeSamples();
                reloadSamples(selected);
            });
    reloadSamples();
    return tab;
}

// Edits the sample at the row, or adds one when the row is outside the list, as with the -1 of the
// Add button. Returns whether a text was accepted. The sheet runs modally, so the handlers can
// capture local variables by reference.
bool PreviewPreferencesPane::editSample(int row)
{
    const bool editing = row >= 0 && row < m_settings.samples().size();
    QDialog sheet(this);
    sheet.setWindowTitle(editing ? localizedString("Edit Sample") : localizedString("Add Sample"));
    auto *layout = new QVBoxLayout(&sheet);
    layout->addWidget(new QLabel(localizedString("Sample text:"), &sheet));
    auto *field = new QLineEdit(editing ? m_settings.samples().at(row) : QString(), &sheet);
    field->setObjectName(QStringLiteral("sampleField"));
    field->setMinimumWidth(360);
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
    layout->addWidget(buttons);
    // Pasted line feeds are taken out while editing, because a sample is a single line. setText
    // does not emit textEdited, so the handler does not call itself.
    connect(field, &QLineEdit::textEdited, field, [field](const QString &text) {
        const QString clean = PreviewSettings::sampleTextWithoutLineFeeds(text);
        if (clean != text)
            field->setText(clean);
    });
    bool stored = false;
    connect(buttons, &QDialogButtonBox::accepted, &sheet, [&] {
        // A text that is not accepted beeps and leaves the sheet open, so it can be corrected and
        // not typed again.
        if (!m_settings.acceptSample(field->text(), editing ? row : -1)) {
            QApplication::beep();
            return;
        }
        stored = true;
        sheet.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    sheet.exec();
    if (!stored)
        m_settings.storeSamples(); // closing the sheet stores the list either way
    // After adding, the last row is selected: with four samples now in the list, row 3. After an
    // edit or a cancelled edit the former row is kept, and a cancelled addition passes -1 and
    // selects nothing.
    reloadSamples(stored && !editing ? int(m_settings.samples().size()) - 1 : row);
    return stored;
}

// Rebuilds the list from the settings and selects the given row, -1 for none. The combo box of the
// waterfall tab is refilled as well.
void PreviewPreferencesPane::reloadSamples(int select)
{
    m_reloading = true;
    m_samples->clear();
    m_samples->addItems(m_settings.samples());
    m_reloading = false;
    m_samples->setCurrentRow(select);
    if (select >= 0)
        m_samples->scrollToItem(m_samples->item(select));
    // Set directly, because currentRowChanged is not emitted when the row stays the same, for
    // instance -1 on the first fill.
    m_sampleEdit->setEnabled(select >= 0);
    m_sampleRemove->setEnabled(select >= 0);
    // On the first call, from makeSamplesTab, there is no combo box yet.
    if (m_waterfall) {
        const QString text = m_waterfall->currentText();
        // Clearing and refilling an editable combo box changes its text too. Unblocked,
        // editTextChanged would store an empty text and then the first sample as the waterfall
        // text; so the typed text is kept aside and put back.
        const QSignalBlocker blocker(m_waterfall);
        m_waterfall->clear();
        m_waterfall->addItems(m_settings.samples());
        m_waterfall->setEditText(text);
    }
}

QWidget *PreviewPreferencesPane::makeMultilineTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(localizedString("Text of the multi-line preview:"), tab));
    m_multiline = new QPlainTextEdit(m_settings.multilineText(), tab);
    m_multiline->setObjectName(QStringLiteral("multilinePreviewString"));
    layout->addWidget(m_multiline);
    auto *restore = new QPushButton(localizedString("Restore Default Text"), tab);
    layout->addLayout(buttonRow({restore}));
    // Connected after the field got its text, so opening the pane stores nothing. setPlainText
    // emits this signal as well, which is how the restored default text reaches the settings.
    connect(m_multiline, &QPlainTextEdit::textChanged, this,
            [this] { m_settings.setMultilineText(m_multiline->toPlainText()); });
    connect(restore, &QPushButton::clicked, this, [this] {
        if (confirm("Do you really want to restore the default multi line text? Please note that this "
                    "action cannot be undone!", "Proceed"))
            m_multiline->setPlainText(PreviewSettings::builtInMultilineText());
    });
    return tab;
}

QWidget *PreviewPreferencesPane::makeWaterfallTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    auto *textRow = new QHBoxLayout;
    textRow->addWidget(new QLabel(localizedString("Text:"), tab));
    m_waterfall = new QComboBox(tab);
    m_waterfall->setObjectName(QStringLiteral("waterfallPreviewString"));
    m_waterfall->setEditable(true);
    // Return in the field does not add the typed text to the list, which holds the samples and
    // nothing else.
    m_waterfall->setInsertPolicy(QComboBox::NoInsert);
    m_waterfall->addItems(m_settings.samples());
    // Adding the first items to an empty combo box puts the first sample in the field, so the
    // stored text is set after them, and both happen before the signal is connected.
    m_waterfall->setEditText(m_settings.waterfallText());
    m_waterfall->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    textRow->addWidget(m_waterfall);
    layout->addLayout(textRow);
    connect(m_waterfall, &QComboBox::editTextChanged, this,
            [this](const QString &text) { m_settings.setWaterfallText(text); });

    layout->addWidget(new QLabel(localizedString("Point sizes of the lines:"), tab));
    m_sizes = new QListWidget(tab);
    m_sizes->setObjectName(QStringLiteral("waterfallPreviewSizes"));
    m_sizes->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    layout->addWidget(m_sizes);
    auto *add = new QPushButton(localizedString("Add"), tab);
    m_sizeRemove = new QPushButton(localizedString("Remove"), tab);
    m_sizeReset = new QPushButton(localizedString("Reset"), tab);
    layout->addLayout(buttonRow({add, m_sizeRemove, m_sizeReset}));
    connect(add, &QPushButton::clicked, this, &PreviewPreferencesPane::addSize);
    connect(m_sizeRemove, &QPushButton::clicked, this, [this] {
        m_settings.removeWaterfallSize(m_sizes->currentRow());
        reloadSizes();
    });
    connect(m_sizeReset, &QPushButton::clicked, this, [this] {
        if (confirm("Do you really want to reset the settings?", "Reset")) {
            m_settings.resetWaterfallSizes();
            reloadSizes();
        }
    });
    connect(m_sizes, &QListWidget::currentRowChanged, this, [this] { updateSizeButtons(); });
    connect(m_sizes, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // Filling the list also emits itemChanged, when reloadSizes sets an item's flags.
        if (m_reloading)
            return;
        // The row is taken now because reloadSizes clears the list and deletes the item.
        const int row = m_sizes->row(item);
        bool ok = false;
        // Spaces around the number are accepted, so " 24 " is 24; "12.5" and an empty text are no
        // integers and are refused below.
        const int value = item->text().trimmed().toInt(&ok);
        int newRow = row;
        // When the size is refused, the list is rebuilt to show the stored value again and the
        // editor reopens on that row. When it is accepted, newRow tells where the size ended up,
        // and the selection follows it.
        if (!ok || !m_settings.setWaterfallSize(row, value, &newRow)) {
            QApplication::beep();
            reloadSizes(row);
            m_sizes->editItem(m_sizes->item(row));
            return;
        }
        reloadSizes(newRow);
    });
    reloadSizes();
    return tab;
}

// The settings choose the new size and its row; the editor opens there at once so the user can
// type over it.
void PreviewPreferencesPane::addSize()
{
    const int row = m_settings.addWaterfallSize();
    reloadSizes(row);
    m_sizes->editItem(m_sizes->item(row));
}

// The items are made anew and each must be given the editable flag, as list items are not editable
// by default. The buttons are updated explicitly because selecting the same row emits no signal.
void PreviewPreferencesPane::reloadSizes(int select)
{
    m_reloading = true;
    m_sizes->clear();
    for (int size : m_settings.waterfallSizes()) {
        auto *item = new QListWidgetItem(QString::number(size), m_sizes);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    m_reloading = false;
    m_sizes->setCurrentRow(select);
    updateSizeButtons();
}

// Both answers come from the settings, so the rules for what may be removed or reset are kept in
// one place. With nothing selected the row passed is -1.
void PreviewPreferencesPane::updateSizeButtons()
{
    m_sizeRemove->setEnabled(m_settings.canRemoveWaterfallSize(m_sizes->currentRow()));
    m_sizeReset->setEnabled(m_settings.waterfallSizesDifferFromInitial());
}

QWidget *PreviewPreferencesPane::makeFeaturesTab(PreferencesController &controller)
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    // Takes the pane's first setting as the switch for this tab, so there must be one, and it must
    // be a check box: the control is cast to a button below and used without a test.
    Preferences::Setting show = Preferences::settingsOfPane(Preferences::Pane::Preview).first();
    QWidget *showBox = PreferenceBindings::controlFor(show, controller, tab);
    layout->addWidget(showBox);
    m_features = new QTreeWidget(tab);
    m_features->setObjectName(QStringLiteral("opentypeFeaturePreferences"));
    m_features->setHeaderHidden(true);
    m_features->setRootIsDecorated(false);
    layout->addWidget(m_features);
    auto *all = new QPushButton(localizedString("Select All"), tab);
    auto *none = new QPushButton(localizedString("Select None"), tab);
    layout->addLayout(buttonRow({all, none}));
    for (const FeatureTable::PreviewGroup &group : FeatureTable::previewGroups()) {
        auto *top = new QTreeWidgetItem(m_features, {group.name});
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        // Group headings are enabled but neither selectable nor checkable; they just carry the
        // name.
        top->setFlags(Qt::ItemIsEnabled);
        for (int selector : group.selectors) {
            auto *item = new QTreeWidgetItem(top, {FeatureTable::selectorName(group.type, selector)});
            // The type and selector stored here are how the change handler and reloadFeatures find
            // the setting that belongs to an item, so the two roles must match in the three
            // places.
            item->setData(0, Qt::UserRole, group.type);
            item->setData(0, Qt::UserRole + 1, selector);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        }
    }
    m_features->expandAll();
    reloadFeatures();
    connect(m_features, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        // Headings have no parent and no feature of their own; changes made by reloadFeatures are
        // skipped as well.
        if (m_reloading || !item->parent())
            return;
        m_settings.setFeatureSelected(item->data(0, Qt::UserRole).toInt(),
                                      item->data(0, Qt::UserRole + 1).toInt(),
                                      item->checkState(0) == Qt::Checked);
        reloadFeatures(); // a radio choice clears its neighbours
    });
    connect(all, &QPushButton::clicked, this, [this] {
        m_settings.selectAllFeatures();
        reloadFeatures();
    });
    connect(none, &QPushButton::clicked, this, [this] {
        m_settings.selectNoFeatures();
        reloadFeatures();
    });
    auto *box = qobject_cast<QAbstractButton *>(showBox);
    const auto enable = [this, all, none](bool on) {
        m_features->setEnabled(on);
        all->setEnabled(on);
        none->setEnabled(on);
    };
    // Called once by hand, since toggled reports later changes and not the state the box starts
    // with.
    enable(box->isChecked());
    connect(box, &QAbstractButton::toggled, this, enable);
    return tab;
}

// Sets each check mark from the settings and keeps the items, so the tree does not scroll or
// collapse. The flag is needed because setCheckState emits itemChanged, whose handler would store
// the value and call this method again.
void PreviewPreferencesPane::reloadFeatures()
{
    m_reloading = true;
    for (int i = 0; i < m_features->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = m_features->topLevelItem(i);
        for (int j = 0; j < top->childCount(); ++j) {
            QTreeWidgetItem *item = top->child(j);
            const bool on = m_settings.isFeatureSelected(item->data(0, Qt::UserRole).toInt(),
                                                         item->data(0, Qt::UserRole + 1).toInt());
            item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_reloading = false;
}
