/*
 * Maps serial numbers to source items through weak pointers, so being registered keeps no item
 * alive. A new item first reserves a number with unusedSerialID and then fills the entry with
 * setFontSet. One mutex guards every access to the map.
 */
#include "sets/setserialcontroller.h"

#include <QRandomGenerator>

SetSerialController &SetSerialController::sharedController()
{
    static SetSerialController shared;
    return shared;
}

SourceItemPtr SetSerialController::fontSetForSerialID(quint64 serialID) const
{
    std::lock_guard guard(m_lock);
    const auto it = m_items.constFind(serialID);
    // Null for an unknown number, for a reserved one and for an item that has died in the
    // meantime.
    return it == m_items.cend() ? nullptr : it->lock();
}

void SetSerialController::setFontSet(const SourceItemPtr &item, quint64 serialID)
{
    std::lock_guard guard(m_lock);
    m_items.insert(serialID, item);
}

void SetSerialController::removeFontSet(quint64 serialID)
{
    if (serialID == 0)
        return;
    std::lock_guard guard(m_lock);
    m_items.remove(serialID);
}

quint64 SetSerialController::unusedSerialID()
{
    std::lock_guard guard(m_lock);
    for (;;) {
        const quint64 candidate = QRandomGenerator::system()->generate64();
        // Stored as SQLite INTEGER (signed 64 bits): keep the top bit clear so the number
        // reads back unchanged.
        const quint64 serial = candidate & 0x7fffffffffffffffULL;
        // Test and reservation happen under one lock, so two threads cannot be given the same
        // number. Zero is passed over because it has its own meaning in the registry.
        if (serial != 0 && !m_items.contains(serial)) {
            m_items.insert(serial, std::weak_ptr<SourceItem>());
            return serial;
        }
    }
}

bool SetSerialController::isRegistered(quint64 serialID) const
{
    std::lock_guard guard(m_lock);
    // True for a reserved number too, although fontSetForSerialID answers null for it.
    return m_items.contains(serialID);
}

void SetSerialController::removeAllFontSets()
{
    std::lock_guard guard(m_lock);
    m_items.clear();
}
