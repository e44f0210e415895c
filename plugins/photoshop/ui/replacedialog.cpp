/*
 * Lists the offered fonts by PostScript name and leaves the chosen record in selectedFont. Each
 * list item carries its shared record, so no lookup by text is needed afterwards. OK and a double
 * click end in accept(), Cancel in reject(); an accepted dialog may still have no font, so callers
 * test both.
 */
#include "replacedialog.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>

namespace TPX::Photoshop {

ReplaceDialog::ReplaceDialog(QWidget *parent, Qt::WindowFlags flags, TPXFontList fonts)
    : QDialog(parent, flags), fontList(std::move(fonts))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ReplaceDialog"));
    resize(400, 591);
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(290, 552, 90, 23);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(184, 552, 90, 23);
    lstFonts = new QListWidget(this);
    lstFonts->setObjectName(QStringLiteral("lstFonts"));
    lstFonts->setGeometry(20, 28, 360, 512);
    // Set before the list is filled, so items sort themselves as they arrive.
    lstFonts->setSortingEnabled(true);
    setTabOrder(lstFonts, btnCancel);
    setTabOrder(btnCancel, btnOk);
    retranslateUi();
    connect(btnOk, &QPushButton::clicked, this, &ReplaceDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &ReplaceDialog::reject);
    connect(lstFonts, &QListWidget::itemDoubleClicked, this, &ReplaceDialog::accept);
    populateFontList();
    lstFonts->setFocus();
}

void ReplaceDialog::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("ReplaceDialog", "Dialog"));
    btnOk->setText(QCoreApplication::translate("ReplaceDialog", "Ok"));
    btnCancel->setText(QCoreApplication::translate("ReplaceDialog", "Cancel"));
    lstFonts->setAccessibleName(QCoreApplication::translate("ReplaceDialog", "Replacement fonts"));
}

void ReplaceDialog::populateFontList()
{
    // The list widget takes ownership of the items.
    for (const TPXFontInfoPtr &record : fontList)
        lstFonts->addItem(new ReplaceDialogListWidgetItem(QString::fromStdString(record->font.psName), record));
}

void ReplaceDialog::accept()
{
    // An item can be current without being selected, for instance through keyboard focus alone;
    // only both together count as a choice.
    auto *current = dynamic_cast<ReplaceDialogListWidgetItem *>(lstFonts->currentItem());
    if (current && !lstFonts->selectedItems().isEmpty())
        selectedFont = current->font;
    QDialog::accept();
}

void ReplaceDialog::reject()
{
    selectedFont.reset();
    QDialog::reject();
}

} // namespace TPX::Photoshop
