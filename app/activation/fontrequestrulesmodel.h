#pragma once

#include "activation/fontquerycontroller.h"

#include <QAbstractTableModel>

// The rules of system font requests as a table (active, application, font, rule) followed by
// the "All Others" row, whose allow-or-ignore choice is the preference
// "fontRequestsAllowOther". Every change is stored at once.
class FontRequestRulesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ActiveColumn, AppColumn, FontColumn, RuleColumn };

    explicit FontRequestRulesModel(QObject *parent = nullptr);

    bool isAllOthers(int row) const { return row == rules().size(); }
    // Saves the sheet: the rule at `row` (the rule count adds one; "All Others" takes only
    // `ignore`). Empty or "any" fields mean any. The refusal, or empty when saved.
    QString saveRule(int row, const QString &app, const QString &font, bool ignore, bool adding);
    // Removes the rules of the rows; the "All Others" row stays.
    void removeRules(QList<int> rows);
    void reload();
    // The name requests carry for the program chosen on disk: a desktop entry's name, or an
    // executable's (the name of the desktop entry that launches it, else its file name).
    // Empty for anything else.
    static QString applicationNameForPath(const QString &path);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QList<FontQueryController::Rule> rules() const;
    void store(const QList<FontQueryController::Rule> &rules);

    int m_sortColumn = AppColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
