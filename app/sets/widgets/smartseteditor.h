#pragma once

#include <functional>

#include "inspect/featureselector.h"
#include "sets/fontset.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SmartSetEditor;

// One rule row: the base criterion, the comparison (or the value itself) and the value
// control the criterion needs. Rules this row cannot edit are shown in words and kept as
// they are.
class CriteriaRow : public QWidget
{
    Q_OBJECT
public:
    CriteriaRow(const SmartGroupRuleDict &rule, SmartSetEditor *editor);

    SmartGroupRuleDict criteria() const;
    int baseCriteria() const;
    void setBaseCriteria(int base);
    void setSecondTag(qint64 tag);
    void setRemoveButtonEnabled(bool enabled);
    // Single-use criteria chosen in other rows cannot be chosen here.
    void setUsedElsewhere(const QSet<int> &bases);

    QComboBox *baseBox() const { return m_base; }
    QComboBox *secondBox() const { return m_second; }
    QLineEdit *textField() const { return m_text; }
    QSpinBox *ratingBox() const { return m_rating; }
    QSpinBox *countBox() const { return m_count; }
    QDateEdit *dateEdit() const { return m_date; }
    QComboBox *labelBox() const { return m_label; }
    // Usage, theme and category tags; languages; OpenType features.
    QTreeWidget *tagList() const { return m_tags; }
    QTreeWidget *languageList() const { return m_languages; }
    QTreeWidget *featureList() const { return m_features; }
    QToolButton *addButton() const { return m_add; }
    QToolButton *removeButton() const { return m_remove; }

signals:
    void addRequested(CriteriaRow *row);
    void removeRequested(CriteriaRow *row);
    void baseChanged();

private:
    void criteriaChanged();
    void updateDateVisibility();
    void fillTags(int type);
    void reloadFeatureChecks();

    SmartSetEditor *m_editor;
    SmartGroupRuleDict m_keptRule; // a rule this row shows in words only
    QComboBox *m_base;
    QComboBox *m_second;
    QStackedWidget *m_values;
    QLineEdit *m_text;
    QSpinBox *m_rating;
    QSpinBox *m_count;
    QDateEdit *m_date;
    QComboBox *m_label;
    QLabel *m_kept;
    QTreeWidget *m_tags;
    QTreeWidget *m_languages;
    QPlainTextEdit *m_languageDescription;
    QTreeWidget *m_features;
    QVariantMap m_featureChoices; // the feature groups record into it; nobody reads it
    QList<OpenTypeFeatureGroup> m_featureGroups;
    bool m_reloadingFeatures = false;
    QToolButton *m_add;
    QToolButton *m_remove;
};

// The sheet that creates or changes a local smart set: name, match mode, rule rows.
class SmartSetEditor : public QDialog
{
    Q_OBJECT
public:
    // `sets` is the source list's "Sets" item (the set menu of the reference rules);
    // `destination` takes a new smart set; `editing` is the smart set changed, or null.
    SmartSetEditor(SourceItem *sets, SourceItem *destination, const FontSet::Ptr &editing,
                   QWidget *parent = nullptr);

    SmartGroupRuleDicts criterias() const;
    bool mustMatchAll() const;
    const QList<CriteriaRow *> &rows() const { return m_rows; }
    QLineEdit *nameField() const { return m_name; }
    QComboBox *matchModeBox() const { return m_matchMode; }
    FontSet::Ptr savedSet() const { return m_saved; }
    SourceItem *setsItem() const { return m_sets; }
    const FontSet *editedSet() const { return m_editing.get(); }
    // A server's smart set offers the criteria its server evaluates.
    bool isServerSmartSet() const;

    CriteriaRow *addRowAfter(CriteriaRow *row, const SmartGroupRuleDict &rule = {});
    void removeRow(CriteriaRow *row);
    void generateName();
    void accept() override;
    // Saves somewhere else than the library (a server's smart set); a null answer keeps the
    // editor open, the reason having been shown.
    using Saver = std::function<FontSet::Ptr(const QString &title, const SmartGroupRuleDicts &rules, bool matchAll)>;
    void setSaver(Saver saver) { m_saver = std::move(saver); }

private:
    void updateRows();

    SourceItem *m_sets;
    SourceItem *m_destination;
    FontSet::Ptr m_editing;
    FontSet::Ptr m_saved;
    Saver m_saver;
    QLineEdit *m_name;
    QComboBox *m_matchMode;
    QVBoxLayout *m_rowLayout;
    QList<CriteriaRow *> m_rows;
};
