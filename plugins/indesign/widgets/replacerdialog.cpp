/*
 * Lets the user pick one font name from the host's list and returns it as a string. choose()
 * builds the dialog, runs it modally and reads result() afterwards. The constructor fills the list
 * and wires the buttons; OK and a double click both go through applyOK(), which stores the name
 * and the flag that result() depends on.
 */
#include "replacerdialog.h"

#include "dialogcontrollers.h"
#include "idhelpers.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace TPX {

ReplacerDialog::ReplacerDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TypariumReplacerDialog"));
    setWindowTitle(tr("Replace Font"));
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(tr("&Replace with:"), this);
    layout->addWidget(caption);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("fontList"));
    m_list->setAccessibleName(tr("Replacement font"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(true);
    m_list->setMinimumSize(320, 300);
    caption->setBuddy(m_list);
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    // The pick is stored before accept() closes the dialog, so it is ready when exec() returns.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        applyOK();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        m_chosen = false;
        reject();
    });
    // A double click presses the default button with the clicked name selected.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // Extended selection may still hold other rows. Without clearing them, applyOK() could
        // take an earlier row than the one clicked.
        m_list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
        applyOK();
        accept();
    });
    layout->addWidget(buttons);
    synchronizeDialog();
}

void ReplacerDialog::synchronizeDialog()
{
    ID::ISession *session = Helpers::session();
    std::vector<std::string> names;
    // Without a session or names the list stays as it is, which is empty when called from the
    // constructor.
    if (!session || !replacerNames(session->fontManager(), names))
        return;
    QStringList items;
    items.reserve(qsizetype(names.size()));
    for (const std::string &name : names)
        items.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
    m_list->clear();
    m_list->addItems(items);
}

void ReplacerDialog::applyOK()
{
    // The first selected row in the list's order counts.
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->isSelected()) {
            m_name = m_list->item(row)->text().toStdString();
            m_chosen = true;
            return;
        }
    }
    // OK with nothing selected still closes the dialog, and result() is then empty, just as after
    // Cancel.
    m_name.clear();
    m_chosen = false;
}

std::string ReplacerDialog::choose(QWidget *parent)
{
    ReplacerDialog dialog(parent);
    // The return code of exec() is not needed: only applyOK() sets m_chosen, so closing the window
    // any other way gives an empty name.
    dialog.exec();
    return dialog.result();
}

} // namespace TPX
