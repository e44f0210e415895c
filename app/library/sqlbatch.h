#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class DBController;
class SQLiteDB;

// The statements of one change, each with its bound values, run together in one
// transaction (or inside the one already running on the connection).
class SqlBatch
{
public:
    void add(const QString &sql, const QVariantList &values = {});
    void append(const SqlBatch &other) { m_statements += other.m_statements; }
    bool isEmpty() const { return m_statements.isEmpty(); }
    qsizetype size() const { return m_statements.size(); }

    // All of it or, when a statement fails, none of it. An empty batch does nothing.
    bool run(DBController &db) const;
    bool run(SQLiteDB &db) const;

private:
    struct Statement
    {
        QString sql;
        QVariantList values;
    };
    QList<Statement> m_statements;
};
