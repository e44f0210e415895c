#pragma once

#include "library/librarytypes.h"

#include <QList>

#include <cstdint>
#include <functional>
#include <vector>

// What the information pane counts of a selection of the library list (its faces, their
// files and families), from a table of the rows made once for them: a face is a family
// number and a file number side by side, so that a selection of a whole library, or of all
// of it but a row, is counted without visiting 150,000 faces and hashing their families.
class SelectionTally
{
public:
    struct Counts {
        qint64 fonts = 0;
        qint64 files = 0;
        qint64 families = 0;
        bool allSuitcases = false;
    };

    // The table of `rows` as the list shows them: `faces` gives a top-level row's faces in
    // the order of its children (the same that a selected row stands for).
    void make(const QList<FontBaseContainerPtr> &rows,
              const std::function<const FontList &(const FontBaseContainer &)> &faces);
    void clear();
    bool isMade() const { return m_made; }

    // One count of a selection: each selected top-level row and each selected face of a row
    // that is not selected itself, once; damaged faces left out with `withoutBroken`.
    class Count
    {
    public:
        Count(const SelectionTally &tally, bool withoutBroken);
        void addRow(int top);
        void addFace(int top, int child);
        Counts result() const;

    private:
        void addAt(size_t face);
        const SelectionTally &m_tally;
        const bool m_withoutBroken;
        quint32 m_generation = 0;
        Counts m_counts;
        bool m_nonSuitcase = false;
    };

private:
    // A face's family number (0: none) with the face's damage in the top bit.
    static constexpr quint32 kBroken = 0x80000000u;
    static constexpr quint32 kNoFile = 0xFFFFFFFFu;

    bool m_made = false;
    std::vector<quint32> m_rowBegin; // top-level row r's faces: [m_rowBegin[r], m_rowBegin[r + 1])
    std::vector<quint32> m_family;
    std::vector<quint32> m_file;
    std::vector<bool> m_fileIsSuitcase;
    quint32 m_families = 0;
    // Marks of the count under way: a family or file whose mark is its generation was counted.
    mutable std::vector<quint32> m_familyMarks;
    mutable std::vector<quint32> m_fileMarks;
    mutable quint32 m_generation = 0;
};
