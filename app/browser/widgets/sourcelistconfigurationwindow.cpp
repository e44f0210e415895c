/*
 * Builds a two-column tree, titles on the left and check boxes on the right, from the items a
 * SourceListConfiguration hands out. The constructor opens the configuration first, then reload()
 * fills the tree through addChildren() and showState(). A click on a box goes back to the
 * configuration, and refreshStates() then redraws the boxes from its answers.
 */
#include "browser/widgets/sourcelistconfigurationwindow.h"

#include "additions/localization.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Column 0 keeps a plain pointer to the row's item under this role. The row doesn't own the item,
// so the pointer is good only while the item lives.
constexpr int kItemRole = Qt::UserRole + 1;
}

SourceListConfigurationWindow::SourceListConfigurationWindow(SourcesController &sources, bool storeAllowed,
                                                             QWidget *parent)
    : QDialog(parent), m_configuration(sources), m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("sourceListConfigWindow"));
    setWindowTitle(localizedString("Configure Source List"));
    setWindowModality(Qt::WindowModal);
    m_tree->setObjectName(QStringLiteral("outlineView"));
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false); // the tree stays fully open
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *row, int column) {
        // itemChanged also fires when the code itself sets texts, data or check states. Without
        // the flag, refreshStates() would toggle items as if they had been clicked.
        if (m_reloading || column != 1)
            return;
        const auto *item = static_cast<const SourceItem *>(row->data(0, kItemRole).value<void *>());
        if (item)
            m_configuration.toggleVisibleItem(*item);
        // The boxes show the preferences again (also for an item without an action); the
        // rows stay, as the click is still being delivered to one of them.
        refreshStates();
    });

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *done = buttons->addButton(localizedString("Done"), QDialogButtonBox::AcceptRole);
    done->setDefault(true);
    buttons->addButton(localizedString("Reset"), QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_configuration.close();
        accept();
    });
    // A button with ResetRole emits neither accepted nor rejected, so it is picked out by role
    // from all clicks.
    connect(buttons, &QDialogButtonBox::clicked, this, [this, buttons](QAbstractButton *button) {
        if (buttons->buttonRole(button) == QDialogButtonBox::ResetRole)
            reject();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(buttons);
    resize(360, 380);

    m_configuration.open(storeAllowed);
    reload();
}

// Goes depth first: a null parent asks for the top-level items, a null into makes top-level rows.
void SourceListConfigurationWindow::addChildren(const SourceItem *parent, QTreeWidgetItem *into)
{
    for (const SourceItemPtr &item : m_configuration.children(parent)) {
        auto *row = into ? new QTreeWidgetItem(into) : new QTreeWidgetItem(m_tree);
        row->setText(0, item->title());
        row->setData(0, kItemRole, QVariant::fromValue(static_cast<void *>(item.get())));
        row->setData(0, Qt::UserRole, item->type());
        showState(row, *item);
        addChildren(item.get(), row);
    }
}

void SourceListConfigurationWindow::showState(QTreeWidgetItem *row, const SourceItem &item)
{
    const int state = m_configuration.checkboxState(item);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Without this flag the box is still drawn, but a click doesn't change it.
    if (m_configuration.checkboxEnabled(item))
        flags |= Qt::ItemIsUserCheckable;
    row->setFlags(flags);
    row->setCheckState(1, state == 1 ? Qt::Checked : state < 0 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void SourceListConfigurationWindow::refreshStates()
{
    // The former value is put back, not false, so that a call during a reload wouldn't lift the
    // guard early.
    const bool wasReloading = m_reloading;
    m_reloading = true;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (const auto *item = static_cast<const SourceItem *>((*it)->data(0, kItemRole).value<void *>()))
            showState(*it, *item);
    m_reloading = wasReloading;
}

void SourceListConfigurationWindow::reload()
{
    m_reloading = true;
    // clear() deletes the rows, so the current one is remembered by its item's type and looked up
    // again among the new rows.
    const int current = m_tree->currentItem() ? m_tree->currentItem()->data(0, Qt::UserRole).toInt() : -1;
    m_tree->clear();
    addChildren(nullptr, nullptr);
    m_tree->expandAll();
    if (QTreeWidgetItem *row = rowOfType(current))
        m_tree->setCurrentItem(row);
    m_reloading = false;
}

QTreeWidgetItem *SourceListConfigurationWindow::rowOfType(int type) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == type)
            return *it;
    return nullptr;
}

void SourceListConfigurationWindow::reject()
{
    // The changes are undone before the dialog closes.
    m_configuration.resetAndClose();
    QDialog::reject();
}
