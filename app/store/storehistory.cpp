/*
 * Keeps the states in one vector and moves m_current through it; the returned pointers go into
 * that vector, so addItem can leave them dangling.
 */
#include "store/storehistory.h"

void StoreHistory::addItem(const StoreInterfaceState &state)
{
    if (m_current >= 0 && m_current < int(m_items.size()) - 1)
        m_items.erase(m_items.begin() + m_current + 1, m_items.end());
    // With 25 states the oldest goes first, so the new one becomes index 24.
    if (int(m_items.size()) >= kMaximum && m_current > 0) {
        m_items.erase(m_items.begin());
        --m_current;
    }
    m_items.push_back(state);
    m_current = int(m_items.size()) - 1;
}

void StoreHistory::updateCurrent(const StoreInterfaceState &state)
{
    if (m_current >= 0)
        m_items[size_t(m_current)] = state;
}

const StoreInterfaceState *StoreHistory::goBack()
{
    if (!canGoBack())
        return nullptr;
    return &m_items[size_t(--m_current)];
}

const StoreInterfaceState *StoreHistory::goForward()
{
    if (!canGoForward())
        return nullptr;
    return &m_items[size_t(++m_current)];
}
