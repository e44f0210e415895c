#pragma once

#include <QDialog>
#include <QWidget>

class FontRequestRulesModel;
class QComboBox;
class QPushButton;
class QTableView;

// The sheet that adds or changes one rule of system font requests.
class FontRequestRuleSheet : public QDialog
{
    Q_OBJECT
public:
    // `row` is the rule changed, -1 to add one.
    FontRequestRuleSheet(FontRequestRulesModel *model, int row, QWidget *parent = nullptr);

    QComboBox *appBox() const { return m_app; }
    QComboBox *fontBox() const { return m_font; }
    QComboBox *ruleBox() const { return m_rule; }
    QPushButton *chooseButton() const { return m_choose; }
    // Puts the name of the program at the path into the application box; a file that names
    // no program leaves "any" and beeps.
    void chooseApplication(const QString &path);
    void accept() override;

private:
    FontRequestRulesModel *m_model;
    int m_row;
    QComboBox *m_app;
    QComboBox *m_font;
    QComboBox *m_rule;
    QPushButton *m_choose;
};

// The rules of system font requests: the table and its buttons.
class FontRequestRulesEditor : public QWidget
{
    Q_OBJECT
public:
    explicit FontRequestRulesEditor(QWidget *parent = nullptr);

    QTableView *table() const { return m_table; }
    FontRequestRulesModel *model() const { return m_model; }
    FontRequestRuleSheet *openSheet(int row);
    void removeSelectedRules();
    void restoreDefaultRules();

private:
    void updateButtons();

    FontRequestRulesModel *m_model;
    QTableView *m_table;
    QPushButton *m_edit;
    QPushButton *m_remove;
};
