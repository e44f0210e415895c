/*
 * Shows the shopping cart, the checkout sheet and the voucher window, all over one
 * StoreCartController. The windows decide little themselves: clicks and edits call the controller,
 * and its signals make them read the new state back. The cart window creates the other two at
 * first use and keeps them, so the sheet reloads its contents whenever a checkout is ready and the
 * voucher window picks its page each time it is shown. In the sheet the controller's current view
 * chooses the page, and the card fields are passed on as a whole after each edit.
 */
#include "store/widgets/storecartwindow.h"

#include "additions/localization.h"
#include "library/prompt.h"
#include "store/storecartcontroller.h"
#include "store/storefavoritescontroller.h"
#include "store/storefontinfo.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The order is that of the headings in newItemModel() and of the items fillItems() puts in a row;
// all three have to change together.
enum Column { NameColumn, FormatColumn, LicencesColumn, PriceColumn };

void fillItems(QStandardItemModel *model, const QList<StoreCart::Line> &lines, const QString &currency)
{
    // clear() would take the column headings away as well; removing the rows keeps them. Selection
    // and current row go with the old rows, which reload() makes up for.
    model->removeRows(0, model->rowCount());
    for (const StoreCart::Line &line : lines) {
        QList<QStandardItem *> row;
        auto *name = new QStandardItem(line.name);
        // The material number travels hidden in the name item. selectedNumbers() reads it back
        // from there, so it must stay in the name column.
        name->setData(line.materialNumber, Qt::UserRole);
        row << name << new QStandardItem(line.format) << new QStandardItem(line.licenseCount);
        // The price is optional: a line without one shows "No Price", not a zero amount.
        auto *price = new QStandardItem(line.price ? StoreCart::formatAmount(*line.price, currency)
                                                   : localizedString("No Price"));
        price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row << price;
        // Standard items are editable unless told otherwise.
        for (QStandardItem *item : row)
            item->setEditable(false);
        model->appendRow(row);
    }
}

QStandardItemModel *newItemModel(QObject *parent)
{
    auto *model = new QStandardItemModel(0, 4, parent);
    model->setHorizontalHeaderLabels({localizedString("Font"), localizedString("Format"),
                                      localizedString("Licences"), localizedString("Price")});
    return model;
}

// The model is only set, not owned, so several lists can share one, as the two in the checkout
// sheet do. Each view still has its own selection.
QTreeView *newItemList(QAbstractItemModel *model, const QString &name, QWidget *parent)
{
    auto *list = new QTreeView(parent);
    list->setAccessibleName(name);
    list->setModel(model);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // By default the last section takes the spare width. That is switched off so that the name
    // column gets it and the other three stay as wide as their contents.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    for (int column = FormatColumn; column <= PriceColumn; ++column)
        list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    return list;
}

QString totalsText(const StoreCartController &controller)
{
    const StoreCart::Totals t = controller.totals();
    const QString c = controller.currency();
    QString text = localizedString("Net total: %1    VAT: %2    Total: %3")
                       .arg(StoreCart::formatAmount(t.net, c), StoreCart::formatAmount(t.vat, c),
                            StoreCart::formatAmount(t.total, c));
    // The voucher adds a second line to the label; without one the text stays a single line.
    if (controller.voucherUsed())
        text += u'\n' + localizedString("Voucher: %1 (%2)").arg(controller.voucherCode(), controller.voucherValue());
    return text;
}

// A mark starts hidden and showState() reveals it when its field fails. The name serves as tooltip
// and for screen readers, since the star alone doesn't say what is wrong.
QLabel *errorMarkLabel(const QString &name, QWidget *parent)
{
    auto *mark = new QLabel(QStringLiteral("✱"), parent);
    mark->setStyleSheet(QStringLiteral("color: #c62828;"));
    mark->setAccessibleName(name);
    mark->setToolTip(name);
    mark->hide();
    return mark;
}

} // namespace

// --- The cart window ---

StoreCartWindow::StoreCartWindow(StoreCartController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("StoreShoppingCart"));
    setWindowTitle(localizedString("Shopping Cart"));
    m_model = newItemModel(this);
    m_list = newItemList(m_model, localizedString("Fonts in the shopping cart"), this);
    m_list->setObjectName(QStringLiteral("cartList"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);

    m_material = new QLineEdit(this);
    m_material->setObjectName(QStringLiteral("materialField"));
    m_material->setPlaceholderText(localizedString("Material number"));
    m_material->setAccessibleName(localizedString("Material number to add"));
    // Several numbers can be typed at once, parted by commas. The empty field doesn't satisfy the
    // pattern, and a line edit with a validator sends returnPressed only for acceptable input, so
    // Return in an empty field does nothing.
    m_material->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]{1,200}")),
                                                             m_material));
    m_add = new QPushButton(localizedString("&Add to Cart"), this);
    m_remove = new QPushButton(localizedString("&Remove"), this);
    m_remove->setToolTip(localizedString("Remove the selected fonts from the shopping cart"));
    m_count = new QSpinBox(this);
    m_count->setRange(1, 999);
    m_count->setAccessibleName(localizedString("Licence count of the selected font"));
    auto *countLabel = new QLabel(localizedString("&Licences:"), this);
    countLabel->setBuddy(m_count);
    m_voucher = new QPushButton(localizedString("&Voucher..."), this);
    m_checkOut = new QPushButton(localizedString("&Check Out..."), this);
    m_checkOut->setObjectName(QStringLiteral("checkOutButton"));
    m_checkOut->setDefault(true);
    m_total = new QLabel(this);
    m_total->setAccessibleName(localizedString("Totals"));
    m_total->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_status = new QLabel(this);
    m_status->setAccessibleName(localizedString("Status"));

    auto *addRow = new QHBoxLayout;
    addRow->addWidget(m_material, 1);
    addRow->addWidget(m_add);
    addRow->addSpacing(12);
    addRow->addWidget(countLabel);
    addRow->addWidget(m_count);
    addRow->addWidget(m_remove);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_voucher);
    buttons->addWidget(m_checkOut);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(addRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_total);
    layout->addLayout(buttons);
    auto *remove = new QAction(this);
    remove->setShortcut(QKeySequence::Delete);
    // With the widget context the Delete key counts only while the list has the focus; in the
    // material field it goes on deleting text.
    remove->setShortcutContext(Qt::WidgetShortcut);
    // Going through click() means that the key obeys the button: while Remove is disabled, it does
    // nothing.
    connect(remove, &QAction::triggered, m_remove, &QPushButton::click);
    m_list->addAction(remove);

    connect(m_add, &QPushButton::clicked, this, [this] {
        // Empty parts are dropped, so "12,,34," adds the two numbers 12 and 34.
        m_controller.addToCart(m_material->text().split(u',', Qt::SkipEmptyParts));
        m_material->clear();
    });
    connect(m_material, &QLineEdit::returnPressed, m_add, &QPushButton::click);
    connect(m_material, &QLineEdit::textChanged, this, &StoreCartWindow::updateButtons);
    connect(m_remove, &QPushButton::clicked, this, [this] { m_controller.removeFromCart(selectedNumbers()); });
    // editingFinished also comes when the spin box merely loses the focus. The value is therefore
    // compared with the list's: with 5 in the row and 5 in the box nothing is sent, with 8 in the
    // box the controller is asked to change the count.
    connect(m_count, &QSpinBox::editingFinished, this, [this] {
        const QStringList numbers = selectedNumbers();
        // Without a current row the row number is -1, for which the model gives a null item; the
        // test below catches that.
        const QStandardItem *count = m_model->item(m_list->currentIndex().row(), LicencesColumn);
        if (numbers.size() == 1 && count && m_count->value() != count->text().toInt())
            m_controller.changeLicenseCount(numbers.first(), m_count->value());
    });
    connect(m_voucher, &QPushButton::clicked, this, [this] {
        // One voucher window is made at first use and kept. Its showEvent() brings it up to date
        // each time it opens.
        if (!m_voucherWindow)
            m_voucherWindow = new StoreVoucherWindow(m_controller, this);
        m_voucherWindow->open();
    });
    // This only asks for the checkout. The sheet opens later, when the controller reports
    // checkOutReady.
    connect(m_checkOut, &QPushButton::clicked, this, [this] { m_controller.checkOut(); });
    connect(&controller, &StoreCartController::checkOutReady, this, [this] {
        // An order of the history is paid again over the order history.
        if (!isVisible() || m_controller.historyRepaymentActive())
            return;
        // A new sheet loads itself in its constructor, as it wasn't connected yet when this signal
        // was sent. On later checkouts its own connection to checkOutReady does the loading.
        if (!m_sheet)
            m_sheet = new StoreCheckOutSheet(m_controller, this);
        m_sheet->open();
    });
    connect(&controller, &StoreCartController::cartChanged, this, &StoreCartWindow::reload);
    connect(&controller, &StoreCartController::voucherChanged, this, &StoreCartWindow::reload);
    // Check Out depends on the controller's current view, which the selection doesn't tell, so the
    // buttons are looked at again with each progress text.
    connect(&controller, &StoreCartController::progressText, this, [this](const QString &text) {
        m_status->setText(text);
        updateButtons();
    });
    // The selection model came into being with setModel(), so this connection has to follow it.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &StoreCartWindow::updateButtons);
    // The context menu: the fonts' information, out of the cart, into the favourites.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position is in the viewport's coordinates, which fits indexAt() and is
    // why the menu is placed by the viewport's mapToGlobal().
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex row = m_list->indexAt(at);
        if (!row.isValid())
            return;
        // A right click on an unselected row selects that row alone. On a row of the selection it
        // leaves the selection as it is: with three rows selected, the menu then acts on all
        // three.
        if (!m_list->selectionModel()->isRowSelected(row.row(), row.parent()))
            m_list->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The numbers are fixed before the menu opens and each action holds its own copy, so a
        // reload behind the open menu doesn't change what it acts on.
        const QStringList numbers = selectedNumbers();
        auto *menu = new QMenu(this);
        // popup() returns at once, so the menu has to live on the heap and delete itself when
        // closed; otherwise each right click would leave one behind until the window goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(localizedString("Information..."), this, [this, numbers] {
            // The cart knows only material numbers, so the weights are looked up in the store's
            // tree by their "materialnr". Numbers not found there are left out, and without a root
            // item the list stays empty.
            QList<QVariantMap> weights;
            if (const StoreItem *root = m_controller.rootItem())
                for (const auto &family : root->families())
                    for (const auto &weight : family->weights())
                        if (numbers.contains(weight->infos().value(QStringLiteral("materialnr")).toString()))
                            weights.append(weight->infos());
            StoreFontInfoController::sharedController().showInfosForWeights(weights);
        });
        menu->addSeparator();
        menu->addAction(localizedString("Remove from Cart"), this, [this, numbers] { m_controller.removeFromCart(numbers); });
        menu->addAction(localizedString("Add to Favorites"), this,
                        [numbers] { StoreFavoritesController::sharedController().addToFavorites(numbers); });
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    reload();
}

QStringList StoreCartWindow::selectedNumbers() const
{
    QStringList numbers;
    // selectedRows() counts a row only if all its columns are selected. The cart list selects by
    // rows, so each selected font is found.
    for (const QModelIndex &row : m_list->selectionModel()->selectedRows(NameColumn))
        numbers << row.data(Qt::UserRole).toString();
    return numbers;
}

// Called for changes of the cart and of the voucher alike. It rebuilds the list and the total line
// from the controller, so nothing shown here outlives a change.
void StoreCartWindow::reload()
{
    fillItems(m_model, m_controller.lines(), m_controller.currency());
    const QList<StoreCart::Line> &lines = m_controller.lines();
    if (lines.isEmpty()) {
        m_total->setText(localizedString("The shopping cart is empty."));
    } else {
        // The net sum is worked out from the cart's lines, not taken from the controller's
        // totals(), which the checkout sheet shows. If the sum isn't valid, the label gives just
        // the number of fonts.
        const StoreCart::Totals sum = StoreCart::totals(lines, 1000000);
        m_total->setText(sum.valid ? localizedString("%1 fonts, net total %2")
                                         .arg(lines.size())
                                         .arg(StoreCart::formatAmount(sum.net, m_controller.currency()))
                                   : localizedString("%1 fonts").arg(lines.size()));
        if (m_controller.voucherUsed())
            m_total->setText(m_total->text() + u'\n'
                             + localizedString("Voucher: %1 (%2)").arg(m_controller.voucherCode(),
                                                                        m_controller.voucherValue()));
    }
    // The refill has removed the old current row. Making the first row current also selects it, so
    // Remove and the licence count have a font to work on right away.
    if (m_model->rowCount() > 0 && !m_list->currentIndex().isValid())
        m_list->setCurrentIndex(m_model->index(0, 0));
    // Called directly as well, because the lines can change without a selection signal that would
    // do it.
    updateButtons();
}

void StoreCartWindow::updateButtons()
{
    const QStringList numbers = selectedNumbers();
    m_add->setEnabled(!m_material->text().isEmpty());
    m_remove->setEnabled(!numbers.isEmpty());
    // The licence count belongs to one font, so the box is off for none and for several.
    m_count->setEnabled(numbers.size() == 1);
    // A text that is no number reads as 0 and is lifted to 1, the lowest count of the box. Setting
    // the value in code sends no editingFinished, so showing a count never asks the controller to
    // change it.
    if (const QStandardItem *count = m_model->item(m_list->currentIndex().row(), LicencesColumn);
        numbers.size() == 1 && count)
        m_count->setValue(qMax(1, count->text().toInt()));
    // A checkout can begin only with something in the cart and while none is running, which NoView
    // stands for.
    m_checkOut->setEnabled(!m_controller.lines().isEmpty() && m_controller.currentView() == StoreCartController::NoView);
}

// --- The checkout sheet ---

StoreCheckOutSheet::StoreCheckOutSheet(StoreCartController &controller, QWidget *parent)
    : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("StoreCheckOut"));
    setWindowTitle(localizedString("Check Out"));
    setWindowModality(Qt::WindowModal);
    m_segments = new QTabBar(this);
    m_segments->setAccessibleName(localizedString("Checkout steps"));
    // The tabs, the pages in m_pages and the controller's views from OverviewView on share one
    // order. A tab index plus OverviewView is the view, and showState() subtracts it again to get
    // the page.
    m_segments->addTab(localizedString("Overview"));
    m_segments->addTab(localizedString("Payment"));
    m_segments->addTab(localizedString("Summary"));
    m_segments->setFocusPolicy(Qt::TabFocus);
    m_pages = new QStackedWidget(this);

    // Overview.
    m_items = newItemModel(this);
    // The model just made is shared with the list on the summary page, so one fill updates both.
    auto *overview = new QWidget(m_pages);
    m_overviewList = newItemList(m_items, localizedString("Fonts to buy"), overview);
    m_totals[0] = new QLabel(overview);
    m_totals[0]->setAccessibleName(localizedString("Totals"));
    auto *overviewLayout = new QVBoxLayout(overview);
    overviewLayout->addWidget(m_overviewList, 1);
    overviewLayout->addWidget(m_totals[0]);
    m_pages->addWidget(overview);

    // Card data.
    auto *card = new QWidget(m_pages);
    auto *form = new QFormLayout(card);
    const auto field = [card](const QString &name) {
        auto *edit = new QLineEdit(card);
        edit->setAccessibleName(name);
        return edit;
    };
    m_first = field(localizedString("First name on card"));
    m_last = field(localizedString("Last name on card"));
    m_number = field(localizedString("Card number"));
    // Digits only, at most 16; spaces between groups aren't taken. The empty text is allowed, and
    // whether the number will do is told by the failing fields of the controller's state.
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,16}")), m_number));
    m_code = field(localizedString("Security code"));
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_code));
    m_code->setEchoMode(QLineEdit::Password);
    for (QLineEdit *secret : {m_number, m_code}) {
        // Neither the clipboard nor an input method keeps them.
        secret->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhDigitsOnly);
        secret->setContextMenuPolicy(Qt::NoContextMenu);
    }
    m_type = new QComboBox(card);
    m_type->setAccessibleName(localizedString("Card type"));
    // The number behind each entry is what cardEdited() passes on as the card type, so entries can
    // change places without changing their meaning.
    m_type->addItem(QStringLiteral("Visa"), 1);
    m_type->addItem(QStringLiteral("Mastercard"), 2);
    m_type->addItem(QStringLiteral("American Express"), 3);
    m_month = new QComboBox(card);
    m_month->setAccessibleName(localizedString("Expiry month"));
    // The text is padded to two digits, so March reads "03", while the data holds the plain number
    // 3.
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')), month);
    // The years are filled in by loadContents(), as they depend on the card data of the checkout.
    m_year = new QComboBox(card);
    m_year->setAccessibleName(localizedString("Expiry year"));
    // The order is that of the bits in failingFields: mark i belongs to bit 1 << i. The card
    // number, at index 2, answers to 4. errorMark() and showState() rely on it.
    const char *markNames[] = {"First name is too short", "Last name is too short", "Card number is invalid",
                               "Security code is invalid", "The card has expired"};
    for (int i = 0; i < 5; ++i)
        m_marks[i] = errorMarkLabel(localizedString(markNames[i]), card);
    // Puts a field and its mark side by side under one label. The card type passes no mark, as no
    // failing field belongs to it.
    const auto row = [&](const QString &label, QWidget *widget, QLabel *mark) {
        auto *line = new QHBoxLayout;
        line->addWidget(widget, 1);
        if (mark)
            line->addWidget(mark);
        auto *text = new QLabel(label, card);
        text->setBuddy(widget);
        form->addRow(text, line);
    };
    row(localizedString("&First name:"), m_first, m_marks[0]);
    row(localizedString("&Last name:"), m_last, m_marks[1]);
    row(localizedString("Card &type:"), m_type, nullptr);
    row(localizedString("Card &number:"), m_number, m_marks[2]);
    row(localizedString("Security &code:"), m_code, m_marks[3]);
    auto *expiry = new QWidget(card);
    auto *expiryLayout = new QHBoxLayout(expiry);
    expiryLayout->setContentsMargins(0, 0, 0, 0);
    expiryLayout->addWidget(m_month);
    expiryLayout->addWidget(m_year);
    expiryLayout->addStretch(1);
    row(localizedString("E&xpires:"), expiry, m_marks[4]);
    // The widgets weren't created in the order they are shown: the card type came after the number
    // and the code. Linking each to the next makes Tab follow the form.
    const QList<QWidget *> order{m_first, m_last, m_type, m_number, m_code, m_month, m_year};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    m_pages->addWidget(card);

    // Summary.
    auto *summary = new QWidget(m_pages);
    // The second view on the overview's model; the two can't show different fonts.
    m_summaryList = newItemList(m_items, localizedString("Fonts to buy"), summary);
    m_totals[1] = new QLabel(summary);
    m_totals[1]->setAccessibleName(localizedString("Totals"));
    m_billing = new QLabel(summary);
    m_billing->setAccessibleName(localizedString("Billing address"));
    m_billing->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_cardSummary = new QLabel(summary);
    m_cardSummary->setAccessibleName(localizedString("Payment"));
    m_terms = new QCheckBox(localizedString("I accept the &terms of business"), summary);
    m_eula = new QCheckBox(localizedString("I accept the licence &agreements"), summary);
    auto *showTerms = new QPushButton(localizedString("Terms of Business..."), summary);
    auto *showLicences = new QPushButton(localizedString("Licence Agreements..."), summary);
    auto *addresses = new QHBoxLayout;
    addresses->addWidget(m_billing, 1);
    addresses->addWidget(m_cardSummary, 1);
    auto *terms = new QHBoxLayout;
    terms->addWidget(m_terms);
    terms->addWidget(showTerms);
    terms->addStretch(1);
    auto *eula = new QHBoxLayout;
    eula->addWidget(m_eula);
    eula->addWidget(showLicences);
    eula->addStretch(1);
    auto *summaryLayout = new QVBoxLayout(summary);
    summaryLayout->addWidget(m_summaryList, 1);
    summaryLayout->addWidget(m_totals[1]);
    summaryLayout->addLayout(addresses);
    summaryLayout->addLayout(terms);
    summaryLayout->addLayout(eula);
    m_pages->addWidget(summary);

    m_progress = new QProgressBar(this);
    // Equal minimum and maximum turn the bar into a busy indicator, as there is no percentage to
    // show.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(120);
    m_progress->setAccessibleName(localizedString("Payment progress"));
    m_paymentStatus = new QLabel(this);
    m_paymentStatus->setAccessibleName(localizedString("Payment status"));
    m_back = new QPushButton(localizedString("Go &Back"), this);
    m_cancel = new QPushButton(localizedString("Cancel"), this);
    m_continue = new QPushButton(localizedString("Continue"), this);
    m_continue->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_progress);
    buttons->addWidget(m_paymentStatus, 1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_back);
    buttons->addWidget(m_continue);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_segments);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(620, 460);

    // textEdited comes from the user's typing and not from setText(), so filling the fields in
    // loadContents() doesn't trigger it. The combo boxes below do signal changes made in code, and
    // for them m_loading is needed.
    for (QLineEdit *edit : {m_first, m_last, m_number, m_code})
        connect(edit, &QLineEdit::textEdited, this, &StoreCheckOutSheet::cardEdited);
    for (QComboBox *box : {m_type, m_month, m_year})
        connect(box, &QComboBox::currentIndexChanged, this, &StoreCheckOutSheet::cardEdited);
    // toggled also reports a box ticked in code, so the answer given in the terms or licence
    // window reaches the controller the same way as a click.
    connect(m_terms, &QCheckBox::toggled, &m_controller, &StoreCartController::setTermsAccepted);
    connect(m_eula, &QCheckBox::toggled, &m_controller, &StoreCartController::setLicencesAccepted);
    connect(showTerms, &QPushButton::clicked, this, &StoreCheckOutSheet::showTerms);
    connect(showLicences, &QPushButton::clicked, this, &StoreCheckOutSheet::showLicences);
    // The index is -1 for a click beside the tabs. Otherwise the click goes to the controller as a
    // view: index 1 becomes OverviewView + 1, the payment.
    connect(m_segments, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            m_controller.segmentClicked(StoreCartController::OverviewView + index);
    });
    connect(m_back, &QPushButton::clicked, &m_controller, &StoreCartController::goBack);
    connect(m_continue, &QPushButton::clicked, &m_controller, &StoreCartController::continueClicked);
    // Connected to the sheet's own reject(), so Cancel obeys the same rule as Escape during a
    // payment.
    connect(m_cancel, &QPushButton::clicked, this, &StoreCheckOutSheet::reject);
    connect(&m_controller, &StoreCartController::stateChanged, this, &StoreCheckOutSheet::showState);
    connect(&m_controller, &StoreCartController::checkOutReady, this, &StoreCheckOutSheet::loadContents);
    connect(&m_controller, &StoreCartController::paymentStatus, m_paymentStatus, &QLabel::setText);
    connect(&m_controller, &StoreCartController::checkOutClosed, this, [this] {
        // The card data leave with the sheet.
        for (QLineEdit *edit : {m_first, m_last, m_number, m_code})
            edit->clear();
        // The base version is called on purpose: the checkout is already closed, and the sheet's
        // own reject() would cancel it again or refuse while a payment counts as active.
        QDialog::reject();
    });
    // The checkOutReady that led to this sheet was sent before the connection above existed, so
    // the first load is done here.
    loadContents();
}

// Takes a single bit of failingFields, not an index: 4 gives the mark of the card number. For 0 or
// a mix such as 3 no bit matches and the result is null.
QLabel *StoreCheckOutSheet::errorMark(int field) const
{
    for (int i = 0; i < 5; ++i)
        if (field == 1 << i)
            return m_marks[i];
    return nullptr;
}

void StoreCheckOutSheet::reject()
{
    // While a payment runs the sheet stays open. Escape and the window's close button end up here
    // too, so they are held back like Cancel.
    if (m_controller.paymentActive())
        return;
    m_controller.cancelCheckOut();
    QDialog::reject();
}

void StoreCheckOutSheet::loadContents()
{
    // Filling the combo boxes sends currentIndexChanged several times, and clearing the years
    // leaves no year at all for a moment. The flag keeps cardEdited() from passing such
    // half-filled cards to the controller.
    m_loading = true;
    fillItems(m_items, m_controller.checkOutLines(), m_controller.currency());
    m_totals[0]->setText(totalsText(m_controller));
    m_totals[1]->setText(totalsText(m_controller));
    m_billing->setText(m_controller.billingAddress());
    const StoreCart::CardData &card = m_controller.card();
    m_first->setText(card.firstName);
    m_last->setText(card.lastName);
    m_number->setText(card.number);
    m_code->setText(card.securityCode);
    m_type->setCurrentIndex(0);
    m_year->clear();
    // Seven years are offered, beginning with the card's: from 2030 the list runs to 2036. The
    // list is cleared first, or a second checkout would append them again.
    for (int year = card.year; year < card.year + 7; ++year)
        m_year->addItem(QString::number(year), year);
    m_year->setCurrentIndex(0);
    // The index is the month less one, kept within the list: 12 gives 11, and an unset month of 0
    // gives 0 and not -1.
    m_month->setCurrentIndex(qBound(0, card.month - 1, 11));
    // Each checkout asks for both agreements afresh. toggled is sent only if a box was really
    // ticked, so the controller hears of it just in that case.
    m_terms->setChecked(false);
    m_eula->setChecked(false);
    m_loading = false;
    // With the flag down the finished card is handed over once, which stands in for the signals
    // swallowed while loading.
    cardEdited();
}

void StoreCheckOutSheet::cardEdited()
{
    // After the checkout has closed there is no card to change, and while loading the fields don't
    // fit together yet.
    if (m_loading || m_controller.currentView() == StoreCartController::NoView)
        return;
    // The values go by position. Type, month and year are all integers, so the compiler wouldn't
    // notice two of them changing places.
    m_controller.setCard({m_first->text(), m_last->text(), m_number->text(), m_code->text(),
                          m_type->currentData().toInt(), m_month->currentData().toInt(),
                          m_year->currentData().toInt()});
}

// Brings the whole sheet in line with the controller after each state change; the widgets are set
// from the state and nothing here is decided by what they showed before, except for the focus.
void StoreCheckOutSheet::showState()
{
    const int view = m_controller.currentView();
    // Without a view there is no page to show; the sheet is closed by checkOutClosed or reject(),
    // not from here.
    if (view == StoreCartController::NoView)
        return;
    const StoreCartController::CheckoutState s = m_controller.state();
    const int page = view - StoreCartController::OverviewView;
    // Has to be asked before the page is switched, as afterwards the two are always equal.
    const bool pageChanged = m_pages->currentIndex() != page;
    m_pages->setCurrentIndex(page);
    m_segments->setCurrentIndex(page);
    // The tab of the current page stays enabled whatever the state says, because a tab bar moves
    // on to another tab when its current one is disabled.
    for (int i = 0; i < 3; ++i)
        m_segments->setTabEnabled(i, s.segmentEnabled[i] || i == page);
    m_segments->setVisible(!s.freeCheckOut);
    m_continue->setEnabled(s.continueEnabled);
    m_continue->setText(s.continueTitle);
    m_back->setEnabled(s.backEnabled);
    m_cancel->setVisible(s.cancelVisible);
    m_progress->setVisible(s.progressRunning);
    // The fields and the agreement boxes are locked while work is in progress, so what was
    // confirmed can't change under it.
    m_pages->setEnabled(!s.progressRunning);
    // Each bit shows one mark: with failingFields at 5, which is 1 + 4, the marks of the first
    // name and the card number appear.
    for (int i = 0; i < 5; ++i)
        m_marks[i]->setVisible(s.failingFields & (1 << i));
    // value() gives an empty text for entries the summary lacks, so a short list is fine. All four
    // are put in by one arg() call, which keeps a "%2" typed in a name from being replaced in
    // turn.
    const QStringList summary = m_controller.cardSummary();
    m_cardSummary->setText(localizedString("Name: %1\nCard number: %2\nSecurity code: %3\nExpires: %4")
                               .arg(summary.value(0), summary.value(1), summary.value(2), summary.value(3)));
    // The focus moves only with the page. A state change on the same page leaves it in the field
    // the user is typing in.
    if (pageChanged) {
        if (view == StoreCartController::CardView)
            m_first->setFocus();
        else if (view == StoreCartController::SummaryView)
            m_terms->setFocus();
        else
            m_overviewList->setFocus();
    }
}

namespace {

// "Save As..." of the terms and licence windows: the text in UTF-8, written atomically; a
// failed write leaves no half file behind.
QPushButton *saveButton(QDialog *dialog, const QString &title, const QString &name,
                        std::function<QString()> text)
{
    auto *button = new QPushButton(localizedString("Save As..."), dialog);
    // The lambda keeps copies, since it runs long after this function has returned. The text is a
    // function and is fetched at the click: in the licence window it changes with the selected
    // licence.
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, title, name, text] {
        const QString path = QFileDialog::getSaveFileName(
            dialog, title, QDir::home().filePath(name + QStringLiteral(".txt")),
            localizedString("Text (*.txt)"));
        // The path is empty when the user cancels the file dialog.
        if (path.isEmpty())
            return;
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text().toUtf8());
            // QSaveFile writes beside the target until here; commit() puts the result in its
            // place. Without it the written text would be thrown away.
            file.commit();
        }
    });
    return button;
}

} // namespace

void StoreCheckOutSheet::showTerms()
{
    QDialog dialog(this);
    dialog.setWindowTitle(localizedString("Terms of Business"));
    auto *text = new QTextBrowser(&dialog);
    text->setAccessibleName(localizedString("Terms of Business"));
    text->setPlainText(m_controller.termsText());
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(localizedString("Agree"), QDialogButtonBox::AcceptRole);
    buttons->addButton(localizedString("Decline"), QDialogButtonBox::RejectRole);
    // The action role neither accepts nor rejects, so the window stays open after saving and the
    // question is still to be answered.
    buttons->addButton(saveButton(&dialog, localizedString("Save Terms of Business"),
                                  localizedString("Terms of Business"), [text] { return text->toPlainText(); }),
                       QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(text, 1);
    layout->addWidget(buttons);
    dialog.resize(520, 420);
    // exec() waits for the answer. Agree ticks the box; Decline, Escape and closing the window
    // untick it, even if it was ticked before.
    m_terms->setChecked(dialog.exec() == QDialog::Accepted);
}

void StoreCheckOutSheet::showLicences()
{
    QDialog dialog(this);
    dialog.setWindowTitle(localizedString("Licence Agreements"));
    // The tree has two levels, a licence and below it the fonts it covers.
    auto *model = new QStandardItemModel(&dialog);
    const LicenseItem::Ptr root = m_controller.licences();
    // The root may be null, in which case the tree and the text stay empty.
    for (qint64 i = 0; root && i < root->numberOfItems(); ++i) {
        const LicenseItem::Ptr licence = root->itemAtIndex(i);
        auto *item = new QStandardItem(licence->title());
        item->setData(licence->value(), Qt::UserRole);
        item->setEditable(false);
        for (qint64 j = 0; j < licence->numberOfItems(); ++j) {
            auto *font = new QStandardItem(licence->itemAtIndex(j)->title());
            // Each font carries the text of its licence, so a click on either shows it. A licence
            // with two fonts makes three rows with the same text.
            font->setData(licence->value(), Qt::UserRole);
            font->setEditable(false);
            item->appendRow(font);
        }
        model->appendRow(item);
    }
    auto *tree = new QTreeView(&dialog);
    tree->setHeaderHidden(true);
    tree->setModel(model);
    tree->setAccessibleName(localizedString("Licences"));
    tree->expandAll();
    auto *text = new QTextBrowser(&dialog);
    text->setAccessibleName(localizedString("Licence text"));
    // Connected before the first row is made current below, so that this very change fills in the
    // first text.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, text,
            [text](const QModelIndex &current) {
                const QString wanted = current.data(Qt::UserRole).toString();
                // Setting a text scrolls back to the top. Moving between fonts of one licence
                // leaves the text, and the place reached in it, alone.
                if (text->toPlainText() != wanted)
                    text->setPlainText(wanted);
            });
    if (model->rowCount() > 0)
        tree->setCurrentIndex(model->index(0, 0));
    auto *split = new QSplitter(Qt::Vertical, &dialog);
    split->addWidget(tree);
    split->addWidget(text);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(localizedString("Agree"), QDialogButtonBox::AcceptRole);
    buttons->addButton(localizedString("Decline"), QDialogButtonBox::RejectRole);
    buttons->addButton(saveButton(&dialog, localizedString("Save License"), localizedString("License"),
                                  [text] { return text->toPlainText(); }),
                       QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);
    dialog.resize(520, 460);
    // Same rule as for the terms: whatever isn't Agree unticks the box, and the box tells the
    // controller.
    m_eula->setChecked(dialog.exec() == QDialog::Accepted);
}

// --- The voucher window ---

StoreVoucherWindow::StoreVoucherWindow(StoreCartController &controller, QWidget *parent)
    : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("StoreVoucher"));
    setWindowTitle(localizedString("Voucher"));
    setWindowModality(Qt::ApplicationModal);
    // Page 0 takes a code, page 1 shows the applied voucher. showTab() is called with these
    // numbers, so the pages must be added in this order.
    m_tabs = new QStackedWidget(this);

    auto *enter = new QWidget(m_tabs);
    m_code = new QLineEdit(enter);
    m_code->setAccessibleName(localizedString("Voucher code"));
    auto *codeLabel = new QLabel(localizedString("Voucher &code:"), enter);
    codeLabel->setBuddy(m_code);
    m_redeem = new QPushButton(localizedString("&Redeem"), enter);
    m_redeem->setDefault(true);
    m_cancel = new QPushButton(localizedString("Cancel"), enter);
    auto *enterButtons = new QHBoxLayout;
    enterButtons->addStretch(1);
    enterButtons->addWidget(m_cancel);
    enterButtons->addWidget(m_redeem);
    auto *enterLayout = new QVBoxLayout(enter);
    enterLayout->addWidget(codeLabel);
    enterLayout->addWidget(m_code);
    enterLayout->addStretch(1);
    enterLayout->addLayout(enterButtons);
    m_tabs->addWidget(enter);

    auto *applied = new QWidget(m_tabs);
    m_name = new QLabel(applied);
    m_name->setAccessibleName(localizedString("Applied voucher"));
    m_details = new QLabel(applied);
    m_details->setWordWrap(true);
    m_details->setAccessibleName(localizedString("Voucher details"));
    m_delete = new QPushButton(localizedString("&Delete"), applied);
    m_change = new QPushButton(localizedString("C&hange"), applied);
    m_ok = new QPushButton(localizedString("OK"), applied);
    auto *appliedButtons = new QHBoxLayout;
    appliedButtons->addWidget(m_delete);
    appliedButtons->addWidget(m_change);
    appliedButtons->addStretch(1);
    appliedButtons->addWidget(m_ok);
    auto *caption = new QLabel(localizedString("This voucher is applied to your shopping cart:"), applied);
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *appliedLayout = new QVBoxLayout(applied);
    appliedLayout->addWidget(caption);
    appliedLayout->addWidget(m_name);
    appliedLayout->addWidget(m_details, 1);
    appliedLayout->addLayout(appliedButtons);
    m_tabs->addWidget(applied);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    resize(380, 192);

    // Redeeming doesn't close or switch anything by itself. The outcome comes as a signal:
    // voucherRedeemed turns to page 1, voucherError shows a message and leaves the code in place
    // for another try.
    connect(m_redeem, &QPushButton::clicked, this, [this] { m_controller.redeemVoucher(m_code->text()); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_change, &QPushButton::clicked, this, [this] { showTab(0); });
    // The window closes when voucherDeleted arrives, not at the click, so it stays open if the
    // deletion doesn't come about.
    connect(m_delete, &QPushButton::clicked, &m_controller, &StoreCartController::deleteVoucher);
    // All five buttons are off while the controller is busy, so a second request can't be started
    // by a click before the first is answered.
    connect(&m_controller, &StoreCartController::voucherBusyChanged, this, [this](bool busy) {
        for (QPushButton *button : {m_redeem, m_cancel, m_delete, m_change, m_ok})
            button->setEnabled(!busy);
    });
    connect(&m_controller, &StoreCartController::voucherRedeemed, this, [this] { showTab(1); });
    connect(&m_controller, &StoreCartController::voucherDeleted, this, &QDialog::accept);
    connect(&m_controller, &StoreCartController::voucherError, this, [this](const QString &message) {
        // The window lives on after closing and still gets the signals; an error that arrives
        // while it is hidden raises no message from here.
        if (isVisible())
            Prompt::current().alert(localizedString("Error"), message, {localizedString("OK")},
                                    Prompt::Style::Critical);
    });
}

int StoreVoucherWindow::currentTab() const
{
    return m_tabs->currentIndex();
}

void StoreVoucherWindow::showTab(int tab)
{
    // A new entry starts with an empty field, whether it comes from opening the window or from
    // Change.
    if (tab == 0)
        m_code->clear();
    // Name and details are read from the controller at each switch, so page 1 shows the voucher
    // now in use.
    m_name->setText(m_controller.voucherCode());
    m_details->setText(m_controller.voucherValue());
    m_tabs->setCurrentIndex(tab);
    // The width the user has chosen is kept and only the height follows the page. 192 is also the
    // height the constructor sets.
    resize(width(), tab == 0 ? 192 : 230);
    (tab == 0 ? static_cast<QWidget *>(m_code) : m_ok)->setFocus();
}

void StoreVoucherWindow::showEvent(QShowEvent *event)
{
    // Chosen before the base class handles the event, so a reopened window begins on the page that
    // fits: the applied voucher if there is one, else the code field.
    showTab(m_controller.voucherUsed() ? 1 : 0);
    QDialog::showEvent(event);
}
