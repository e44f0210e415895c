#pragma once

// The fonts dialog: the document's missing fonts in a tree with their library candidates,
// and Info, Buy, Activate and Replace for the selected ones. OK applies the replacements.
#include "dialogcontrollers.h"

#include <QDialog>
#include <QFontMetricsF>
#include <QHash>

#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace TPX {

class DialogListener;

class FontsDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit FontsDialog(QWidget *parent = nullptr);
    ~FontsDialog() override;

    TypariumDialogController &controller() { return m_controller; }
    QTreeWidget *tree() const { return m_tree; }
    // The selected rows' nodes, in the tree's order.
    std::vector<const TreeViewDataNode *> selectedNodes() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void synchronize(bool force);
    void fillTree();
    void fillFontRow(QTreeWidgetItem *item, const TreeViewDataNode &node);
    void fillCandidateRow(QTreeWidgetItem *item, const TreeViewDataNode &node);
    void spanCandidates(QTreeWidgetItem *item);
    // The width of a piece of row text in the tree's font.
    double measureText(const std::u32string &piece);
    void selectionSync();
    void press(TypariumDialogController::Widget widget);
    void onNotice();
    void closeOnce(int result);

    TypariumDialogController m_controller;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_info = nullptr;
    QPushButton *m_buy = nullptr;
    QPushButton *m_activate = nullptr;
    QPushButton *m_replace = nullptr;
    DialogListener *m_listener = nullptr;
    bool m_closing = false;
    QFont m_metricsFont;
    std::unique_ptr<QFontMetricsF> m_metrics;
    QHash<char32_t, double> m_advances;
};

} // namespace TPX
