/*
 * Shows the controller's node tree as rows and hands selections, button presses and notices back
 * to the controller, which decides what changes. Each row holds the bare address of its node, so
 * the rows must be filled again whenever the model is rebuilt. Filling replaces all rows and loses
 * the selection, which is why selectionSync follows it. The listener delivers notices from the
 * first showing until done().
 */
#include "fontsdialog.h"

#include "dialogsupport.h"
#include "fonttreeviews.h"
#include "replacerdialog.h"

#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace TPX {

namespace {

// Column 0 also carries a line count under FontTreeRows::LinesRole, so the two roles must stay
// different.
constexpr int kNodeRole = Qt::UserRole + 1;

// Gives null for a null item. The address is good only as long as the model keeps that node, so a
// result must not be held across a rebuild.
const TreeViewDataNode *nodeOf(const QTreeWidgetItem *item)
{
    return item ? reinterpret_cast<const TreeViewDataNode *>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

QString qt(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

FontsDialog::FontsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TypariumFontsDialog"));
    setWindowTitle(tr("Missing Fonts"));
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(tr("These fonts are missing in the document:"), this);
    layout->addWidget(caption);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("fontTree"));
    m_tree->setAccessibleName(tr("Missing fonts"));
    m_tree->setColumnCount(4);
    m_tree->setHeaderLabels({tr("Font"), tr("Style"), tr("Technology"), tr("Status")});
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Candidate rows can hold several lines of text, so one height for all rows would not fit.
    m_tree->setUniformRowHeights(false);
    m_tree->setWordWrap(true);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Fixed widths that fit the longest texts, so that no row needs measuring to lay out.
    const QFontMetrics metrics(m_tree->font());
    const int padding = metrics.horizontalAdvance(QLatin1Char('M')) * 2;
    m_tree->header()->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("Bold Condensed Italic")) + padding);
    m_tree->header()->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("OpenType PostScript")) + padding);
    m_tree->header()->resizeSection(3, metrics.horizontalAdvance(QStringLiteral("Available")) + 2 * padding);
    m_tree->setMinimumSize(560, 260);
    // The rows are drawn by the plug-in's own views.
    m_tree->setItemDelegate(new FontTreeRows(m_tree));
    caption->setBuddy(m_tree);
    layout->addWidget(m_tree, 1);

    auto *actions = new QHBoxLayout;
    auto makeButton = [&](const char *name, const QString &text, TypariumDialogController::Widget widget) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press one of these instead of OK.
        button->setAutoDefault(false);
        actions->addWidget(button);
        // The widget is captured by value because the connection outlives this call.
        connect(button, &QPushButton::clicked, this, [this, widget] { press(widget); });
        return button;
    };
    m_info = makeButton("infoButton", tr("&Info"), TypariumDialogController::Widget::Info);
    m_buy = makeButton("buyButton", tr("&Buy"), TypariumDialogController::Widget::Buy);
    // The caption depends on the selection, so selectionSync fills it in.
    m_activate = makeButton("activateButton", QString(), TypariumDialogController::Widget::Activate);
    m_replace = makeButton("replaceButton", tr("&Replace…"), TypariumDialogController::Widget::Replace);
    actions->addStretch(1);
    layout->addLayout(actions);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    // The press comes first because it needs the rows and their nodes, which closing clears. It
    // turns a standard exception into an alert, so the dialog still closes after a failed OK.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        press(TypariumDialogController::Widget::OK);
        closeOnce(QDialog::Accepted);
    });
    // Cancel closes without a press, so the controller is not asked to apply anything.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { closeOnce(QDialog::Rejected); });
    layout->addWidget(buttons);

    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &FontsDialog::selectionSync);
    // The user's opening and closing of a font's row is kept in its record for the next rows.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        spanCandidates(item);
        if (const TreeViewDataNode *node = nodeOf(item))
            if (const TPXFontInfoPtr record = node->GetData())
                record->isCollapsed = false;
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem *item) {
        if (const TreeViewDataNode *node = nodeOf(item))
            if (const TPXFontInfoPtr record = node->GetData())
                record->isCollapsed = true;
    });

    // The callback captures this dialog, which is sound because the controller is its member and
    // dies with it.
    m_controller.replacerDialog = [this] { return ReplacerDialog::choose(this); };
    m_listener = new DialogListener(this, [this] { onNotice(); });
    // The tree starts empty; the first synchronisation builds it.
    m_tree->clear();
    synchronize(false);
}

// The listener is a child object, deleted by the QObject base after this class's members are gone.
// Detaching here keeps a notice from reaching a half-destroyed dialog; the listener's own later
// detach then does nothing.
FontsDialog::~FontsDialog() { m_listener->AutoDetach(); }

void FontsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once while open; attaching again has no effect.
    m_listener->AutoAttach();
}

// Escape and the window's close button arrive here through reject() without passing closeOnce, so
// the detaching belongs here.
void FontsDialog::done(int result)
{
    m_listener->AutoDetach();
    QDialog::done(result);
}

std::vector<const TreeViewDataNode *> FontsDialog::selectedNodes() const
{
    std::vector<const TreeViewDataNode *> nodes;
    // In the tree's order, not the order of clicking.
    for (QTreeWidgetItemIterator it(m_tree, QTreeWidgetItemIterator::Selected); *it; ++it)
        nodes.push_back(nodeOf(*it));
    return nodes;
}

void FontsDialog::synchronize(bool force)
{
    if (force) {
        m_controller.model().Rebuild();
    } else if (!m_controller.synchronizeDialog(false)) {
        return;
    }
    fillTree();
    selectionSync();
}

void FontsDialog::fillTree()
{
    // Clearing and expanding would otherwise run the handlers on a half-built tree and overwrite
    // isCollapsed in the records. With the signals blocked, the spans have to be set by hand
    // below, and the callers have to refresh the buttons.
    const QSignalBlocker blocker(m_tree);
    m_tree->clear();
    const TreeViewDataNode *root = m_controller.model().GetRootNode();
    if (!root)
        return;
    QList<QTreeWidgetItem *> rows;
    rows.reserve(root->ChildCount());
    for (int i = 0; i < root->ChildCount(); ++i) {
        const TreeViewDataNode *font = root->GetNthChild(i);
        auto *item = new QTreeWidgetItem;
        fillFontRow(item, *font);
        for (int c = 0; c < font->ChildCount(); ++c) {
            auto *candidate = new QTreeWidgetItem(item);
            fillCandidateRow(candidate, *font->GetNthChild(c));
        }
        rows.append(item);
    }
    // The finished rows go in together, so the view handles one insertion. They must be in the
    // tree before the next loops, since expanding or spanning an item without a tree does nothing.
    m_tree->addTopLevelItems(rows);
    // Rows open while the view's layout is still pending, which costs nothing per row; a
    // candidate row spans its columns once its font row is open (see spanCandidates).
    for (QTreeWidgetItem *item : std::as_const(rows)) {
        // Every font node needs a record here, as it is dereferenced unchecked. A result that is
        // neither Expand nor Collapse leaves the new row closed, as it was created.
        const Expansion expansion = expansionFor(*nodeOf(item)->GetData());
        if (expansion == Expansion::Expand)
            item->setExpanded(true);
        else if (expansion == Expansion::Collapse && item->isExpanded())
            item->setExpanded(false);
    }
    for (QTreeWidgetItem *item : std::as_const(rows))
        if (item->isExpanded())
            spanCandidates(item);
}

// Lets each candidate's text, kept in column 0, use the full row. Rows already spanned are
// skipped, so each opening of a font's row can call this again.
void FontsDialog::spanCandidates(QTreeWidgetItem *item)
{
    // In the view's order, where the view finds each row next to the last one.
    for (int c = 0; c < item->childCount(); ++c)
        if (!item->child(c)->isFirstColumnSpanned())
            item->child(c)->setFirstColumnSpanned(true);
}

void FontsDialog::fillFontRow(QTreeWidgetItem *item, const TreeViewDataNode &node)
{
    // The address of the reference is stored, so the caller must pass the model's own node and not
    // a copy.
    item->setData(0, kNodeRole, QVariant::fromValue(quintptr(&node)));
    const TPXFontInfoPtr record = node.GetData();
    item->setText(0, qt(record->documentFontName));
    item->setText(1, qt(record->font.styleName));
    item->setText(2, qt(record->getTechnology()));
    const RowStatus status = rowStatus(*record);
    item->setText(3, status.key.empty() ? QString() : qt(Helpers::text(status.key)));
    // The status colours are fractions from 0 to 1, as fromRgbF expects.
    item->setForeground(3, QColor::fromRgbF(float(status.red), float(status.green), float(status.blue)));
}

void FontsDialog::fillCandidateRow(QTreeWidgetItem *item, const TreeViewDataNode &node)
{
    item->setData(0, kNodeRole, QVariant::fromValue(quintptr(&node)));
    const TPXFontInfoPtr record = node.GetData();
    const Helpers::Measure measure = [this](const std::u32string &piece) { return measureText(piece); };
    QStringList lines;
    // Lines are broken at the fixed kTextViewWidth, not at the column's present width, so resizing
    // the dialog does not break them anew.
    for (const std::u32string &line : candidateLineTexts(*record, node.GetContainerID(), kTextViewWidth, measure))
        lines.append(QString::fromUcs4(line.data(), qsizetype(line.size())));
    item->setText(0, lines.join(QLatin1Char('\n')));
    // The delegate gets the number of lines along with the joined text.
    item->setData(0, FontTreeRows::LinesRole, int(lines.size()));
}

double FontsDialog::measureText(const std::u32string &piece)
{
    // The sum of the characters' own advances is close to the shaped width; only where it is
    // near the line width does the decision need the text shaped.
    if (!m_metrics || m_metricsFont != m_tree->font()) {
        // Both the metrics and the cached advances belong to one font, so a changed tree font
        // discards them together.
        m_metricsFont = m_tree->font();
        m_metrics = std::make_unique<QFontMetricsF>(m_metricsFont);
        m_advances.clear();
    }
    double estimate = 0;
    for (char32_t code : piece) {
        // Line breaking measures many overlapping pieces of the same text; with the cache each
        // character is measured once per font and later pieces cost only lookups.
        auto found = m_advances.constFind(code);
        if (found == m_advances.constEnd())
            found = m_advances.insert(code, m_metrics->horizontalAdvance(QString::fromUcs4(&code, 1)));
        estimate += found.value();
    }
    // Were the width 400, sums below 320 or above 500 would be returned as they are, while 450
    // would be shaped. The answer to "does it reach the width" stays right as long as shaping
    // changes a sum by no more than a fifth. The result therefore serves for comparing with
    // kTextViewWidth, not as an exact width.
    if (estimate < 0.8 * kTextViewWidth || estimate > 1.25 * kTextViewWidth)
        return estimate;
    return m_metrics->horizontalAdvance(QString::fromUcs4(piece.data(), qsizetype(piece.size())));
}

void FontsDialog::selectionSync()
{
    const TypariumDialogController::ButtonStates states = m_controller.selectionSync(selectedNodes());
    m_buy->setEnabled(states.buy);
    m_replace->setEnabled(states.replace);
    m_info->setEnabled(states.info);
    m_activate->setEnabled(states.activate);
    m_activate->setText(qt(Helpers::text(states.activateCaptionKey)));
}

void FontsDialog::press(TypariumDialogController::Widget widget)
{
    try {
        // True means the rows have to be filled again. The buttons are refreshed in either case,
        // since the press may have changed what they allow.
        if (m_controller.ApplyDialogFields(widget, selectedNodes())) {
            fillTree();
        }
        selectionSync();
    } catch (const std::exception &e) {
        // The exception is stopped here because Qt does not support exceptions leaving a slot.
        Helpers::showErrorMessage(e.what());
    }
}

void FontsDialog::onNotice()
{
    switch (m_controller.OnTPXNotify()) {
    case TypariumDialogController::NoticeOutcome::Close:
        // This detaches the listener in the middle of its own notice. The loop that delivers
        // notices walks a copy of its list and checks each entry, so the removal does not disturb
        // it.
        closeOnce(QDialog::Accepted);
        break;
    case TypariumDialogController::NoticeOutcome::Rebuilt:
        fillTree();
        selectionSync();
        break;
    case TypariumDialogController::NoticeOutcome::Unchanged:
        break;
    }
}

void FontsDialog::closeOnce(int result)
{
    // If a notice has already closed the dialog when the OK handler gets here, the first result
    // stands.
    if (m_closing)
        return;
    // The flag is not cleared again, so closeOnce works for one closing in the object's life.
    m_closing = true;
    // No row may outlive the tree it points into.
    m_tree->clear();
    done(result);
}

} // namespace TPX
