#pragma once

#include "library/librarytypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// A smart-set rule in its stored form: "BaseCriteria", "SubCriteria", "Value".
using SmartGroupRuleDict = QVariantMap;
using SmartGroupRuleDicts = QList<QVariantMap>;

// The decoded row of one stored source item, from which the item is rebuilt.
class PureSourceItem
{
public:
    // Row columns as texts: serialID, type, title, labelColorID, sortDirection, specialFlag,
    // selectedColumnIdentifier, comment, parentSerialID and, for type 122, isGlobal.
    static std::shared_ptr<PureSourceItem> pureSourceItemWithPlainArray(const QStringList &row);
    explicit PureSourceItem(const QStringList &row);

    int type() const { return m_type; }
    quint64 serialID() const { return m_serialID; }
    const QString &title() const { return m_title; }
    const QString &comment() const { return m_comment; }
    int labelColorID() const { return m_labelColorID; }
    quint64 parentSerialID() const { return m_parentSerialID; }
    const QString &selectedColumnIdentifier() const { return m_selectedColumnIdentifier; }
    bool sortDirection() const { return m_sortDirection; }
    bool expanded() const { return m_specialFlag != 0; }
    bool mustMatchAllSmartGroupCriterias() const { return m_specialFlag != 0; }
    bool isGlobalServerSmartSet() const { return m_isGlobalServerSmartSet; }
    FontContainerList &containers() { return m_containers; }
    const FontContainerList &containers() const { return m_containers; }
    const SmartGroupRuleDicts &smartGroupRules() const { return m_smartGroupRules; }
    void addSmartGroupRule(const SmartGroupRuleDict &rule) { m_smartGroupRules.append(rule); }
    QString description() const;

    // Serial numbers as stored: SQLite keeps them signed, so a negative text is the same
    // 64 bits.
    static quint64 serialFromText(const QString &text);

private:
    quint64 m_serialID = 0;
    int m_type = 0;
    QString m_title;
    int m_labelColorID = 0;
    bool m_sortDirection = false;
    quint64 m_specialFlag = 0;
    QString m_selectedColumnIdentifier;
    QString m_comment;
    quint64 m_parentSerialID = 0;
    bool m_isGlobalServerSmartSet = false;
    FontContainerList m_containers;
    SmartGroupRuleDicts m_smartGroupRules;
};
using PureSourceItemPtr = std::shared_ptr<PureSourceItem>;
