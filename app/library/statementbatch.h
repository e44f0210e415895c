#pragma once

#include <QString>

#include <mutex>

// A statement text shared by concurrent workers: each append happens under the text's own
// lock, and the caller runs the whole text as one batch once the workers are done.
class StatementBatch
{
public:
    void append(const QString &statement)
    {
        std::lock_guard guard(m_lock);
        m_text += statement;
    }
    QString text() const
    {
        std::lock_guard guard(m_lock);
        return m_text;
    }
    bool isEmpty() const
    {
        std::lock_guard guard(m_lock);
        return m_text.isEmpty();
    }

private:
    mutable std::mutex m_lock;
    QString m_text;
};
