#pragma once

#include "tpxfontinfo.h"

#include <QDialog>
#include <QListWidgetItem>

class QListWidget;
class QPushButton;

namespace TPX::Photoshop {

// Picks the font that replaces the fonts selected in the missing-fonts dialog.
class ReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    class ReplaceDialogListWidgetItem : public QListWidgetItem
    {
    public:
        ReplaceDialogListWidgetItem(const QString &text, TPXFontInfoPtr record)
            : QListWidgetItem(text, nullptr, 0), font(std::move(record))
        {
        }
        TPXFontInfoPtr font;
    };

    ReplaceDialog(QWidget *parent, Qt::WindowFlags flags, TPXFontList fonts);

    // Set by an OK with a current, selected font; null otherwise.
    TPXFontInfoPtr selectedFont;
    TPXFontList fontList;

    QListWidget *lstFonts = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    void accept() override;
    void reject() override;

private:
    void retranslateUi();
    void populateFontList();
};

} // namespace TPX::Photoshop
