#pragma once

#include "library/librarytypes.h"

#include <QHashFunctions>
#include <QList>

#include <memory>

// Faces are hashed by identity, so that QSet (no node per item) can hold them.
inline size_t qHash(const FontPtr &font, size_t seed = 0) noexcept
{
    return qHash(font.get(), seed);
}

// An ordered list that keeps its first item inline. Most PostScript names and file names of
// a library belong to one face or one container, and those then cost no list of their own.
// Items are never null.
template <typename T>
class CompactList
{
public:
    bool isEmpty() const { return !m_first; }
    const T &first() const { return m_first; }
    void append(const T &item)
    {
        if (!m_first)
            m_first = item;
        else
            m_more.append(item);
    }
    bool removeOne(const T &item)
    {
        if (!m_first || m_first != item)
            return m_more.removeOne(item);
        m_first = m_more.isEmpty() ? T() : m_more.takeFirst();
        return true;
    }
    QList<T> toList() const
    {
        QList<T> list;
        if (!m_first)
            return list;
        list.reserve(1 + m_more.size());
        list.append(m_first);
        list.append(m_more);
        return list;
    }

private:
    T m_first{};
    QList<T> m_more;
};
