#pragma once

// Long texts that a library holds for every container (copyrights, licences, descriptions,
// URLs) but reads only where they are shown or searched. Each is kept once in one shared
// store, as Latin-1 bytes where the text allows (nearly always) and as UTF-16 otherwise, and
// an object holds a 4-byte handle instead of a QString. Equal texts share one entry, so a
// handle compares equal exactly when its text does. The store only grows: an entry may be
// read from any thread as long as a handle to it exists.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>

class CompactText
{
public:
    CompactText() = default; // the empty text
    CompactText(const QString &text) : m_id(idFor(text)) {}
    CompactText &operator=(const QString &text)
    {
        m_id = idFor(text);
        return *this;
    }
    // A column text of a database row (UTF-8 or null): null or invalid gives the empty
    // text, as RowValues::text does.
    static CompactText fromUtf8(const char *value);
    // Takes the value; false when it was there already (a null text always takes it).
    bool replace(const QString &value)
    {
        const CompactText replacement(value);
        if (!isNull() && m_id == replacement.m_id)
            return false;
        m_id = replacement.m_id;
        return true;
    }

    QString toString() const;
    operator QString() const { return toString(); }
    bool isEmpty() const { return m_id == kEmpty; }
    bool isNull() const { return m_id == kNull; }
    friend bool operator==(CompactText a, CompactText b) { return a.m_id == b.m_id; }
    friend bool operator!=(CompactText a, CompactText b) { return a.m_id != b.m_id; }

private:
    friend class CompactPath;
    static constexpr uint32_t kEmpty = 0;
    static constexpr uint32_t kNull = 0xFFFFFFFFu;
    // What a lookup that adds nothing answers for a text never kept (no handle is this).
    static constexpr uint32_t kMissing = 0xFFFFFFFEu;
    static uint32_t idFor(const QString &text);
    // Never null; with insert false, kMissing for a text never kept.
    static uint32_t idForView(QStringView text, bool insert);
    static uint32_t intern(const void *bytes, size_t length, bool wide, bool insert = true);

    uint32_t m_id = kEmpty;
};
