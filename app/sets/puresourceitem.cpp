/*
 * Decodes one database row of texts into typed fields, reading missing columns as null texts and
 * so as zero, false or empty.
 */
#include "sets/puresourceitem.h"

PureSourceItemPtr PureSourceItem::pureSourceItemWithPlainArray(const QStringList &row)
{
    return std::make_shared<PureSourceItem>(row);
}

quint64 PureSourceItem::serialFromText(const QString &text)
{
    // The signed read comes first: "-1" gives 18446744073709551615. Only a text it refuses, such
    // as "9223372036854775808", goes to the unsigned read, and a text that is no number ends as 0.
    bool ok = false;
    const qint64 signedValue = text.trimmed().toLongLong(&ok);
    if (ok)
        return quint64(signedValue);
    return text.trimmed().toULongLong();
}

PureSourceItem::PureSourceItem(const QStringList &row)
{
    const auto column = [&row](int i) { return i < row.size() ? row.at(i) : QString(); };
    m_serialID = serialFromText(column(0));
    m_type = column(1).toInt();
    m_title = column(2).isNull() ? QString(QLatin1String("")) : column(2);
    m_labelColorID = column(3).toInt();
    m_sortDirection = column(4).toLongLong() > 0;
    m_specialFlag = serialFromText(column(5));
    m_selectedColumnIdentifier = column(6);
    m_comment = column(7);
    m_parentSerialID = serialFromText(column(8));
    // The tenth column counts for type 122 alone; for other types the flag stays false.
    if (m_type == 122 && row.size() > 9)
        m_isGlobalServerSmartSet = column(9).toLongLong() != 0;
}

QString PureSourceItem::description() const
{
    return QStringLiteral("<PureSourceItem %1>: %2: Rules: %3, Containers: %4")
        .arg(QString::number(quintptr(this), 16), m_title,
             QString::number(m_smartGroupRules.size()), QString::number(m_containers.size()));
}
