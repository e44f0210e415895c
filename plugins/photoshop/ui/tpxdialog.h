#pragma once

#include "missingfonts.h"
#include "tpxnotifyhandler.h"

#include <QDialog>
#include <QItemDelegate>

#include <functional>
#include <map>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace TPX::Photoshop {

// Every row 16 pixels high.
class ItemDelegate : public QItemDelegate
{
public:
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {50, 16}; }
};

// The document's missing fonts and the library fonts found for them, shown while the host
// opens the document. Follows the library's change notices and closes itself, accepted, once
// nothing is missing any more.
class TPXDialog : public QDialog, public ITPXChangeNotifier
{
    Q_OBJECT
public:
    TPXDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~TPXDialog() override;

    void setFontData(const TPXFontList &fonts);
    // The fonts the replace dialog offers.
    void setReplacementFonts(const TPXFontList &fonts) { m_replacementFonts = fonts; }
    // Where errors of the application's replies are told (the host's log).
    void setErrorSink(std::function<void(const std::string &)> sink) { m_errorSink = std::move(sink); }

    const ReplacementMap &replacements() const;
    const MissingFontsController *controller() const { return m_controller.get(); }

    void OnTPXNotify(const std::string &notice) override;

    QLabel *lblStatus = nullptr;
    QLabel *lblStyle = nullptr;
    QLabel *lblType = nullptr;
    QLabel *lblName = nullptr;
    QTreeWidget *treeWidget = nullptr;
    QPushButton *btnBuy = nullptr;
    QPushButton *btnInfo = nullptr;
    QPushButton *btnActivate = nullptr;
    QPushButton *btnReplace = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    void activate();
    void buy();
    void info();
    void replace();
    void updateFontList();

protected:
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslateUi();
    void synchronizeDialog();
    std::vector<const MissingFontsController::Row *> selectedRows() const;
    // Runs a request of the dialog; a reply that cannot be read is told and changes nothing.
    void guarded(const std::function<void()> &work);

    int timerId = 0;
    bool m_registered = false;
    std::unique_ptr<MissingFontsController> m_controller;
    std::vector<MissingFontsController::Row> m_rows;
    std::map<const QTreeWidgetItem *, const MissingFontsController::Row *> rowData;
    TPXFontList m_replacementFonts;
    std::function<void(const std::string &)> m_errorSink;
    ItemDelegate m_delegate;
};

} // namespace TPX::Photoshop
