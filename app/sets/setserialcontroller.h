#pragma once

#include "sets/sourceitem.h"

#include <QHash>

#include <mutex>

// The set registry: serial number to source item. Serial numbers of stored items are random,
// non-zero 64-bit numbers; the "Sets" group is registered under 0.
class SetSerialController
{
public:
    static SetSerialController &sharedController();

    SourceItemPtr fontSetForSerialID(quint64 serialID) const;
    // Registers an item under a serial number, replacing a placeholder or earlier entry.
    void setFontSet(const SourceItemPtr &item, quint64 serialID);
    // Unregisters the number; nothing for 0.
    void removeFontSet(quint64 serialID);
    // A random non-zero number not registered yet, reserved at once with a placeholder.
    quint64 unusedSerialID();
    bool isRegistered(quint64 serialID) const;
    // Drops every entry; tests start from none.
    void removeAllFontSets();

private:
    mutable std::mutex m_lock;
    // A reserved number holds an empty pointer until its item registers.
    QHash<quint64, std::weak_ptr<SourceItem>> m_items;
};
