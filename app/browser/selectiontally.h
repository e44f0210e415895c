#pragma once

#include "library/librarytypes.h"

#include <QList>
#include <QStringList>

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
    // How many tables this process has made: each is a walk of every row and face.
    static quint64 madeCount();

    // A selection as the faces of the table it stands for: runs [first, end) in the table's
    // order, apart. A selected top-level row stands for its faces; a selected face counts
    // unless its row is selected.
    struct Span {
        quint32 first = 0;
        quint32 end = 0;
    };
    using Spans = std::vector<Span>;
    // Appends top-level rows `first` to `last`, or faces `first` to `last` of row `top`.
    void appendRows(Spans &spans, int first, int last) const;
    void appendFaces(Spans &spans, int top, int first, int last) const;
    // Whether spans stand for every file of what they select: no file row without faces.
    bool spansHoldEveryFile() const { return !m_emptyFileRows; }

    // The counts of the selection `spans`, as a Count of its rows and faces gives them. A
    // selection that differs from the one counted before by fewer faces than it holds (a
    // Ctrl+click, a Shift+arrow) is counted from that one, by the faces that differ.
    Counts countOf(Spans spans, bool withoutBroken) const;
    // What Files answers of the files of `spans`, but the paths.
    struct FileKinds {
        bool any = false;
        bool canDeactivate = false;
        bool canActivate = false;
        bool someNotOnServer = false;
    };
    FileKinds fileKindsOf(Spans spans) const;

    // One count of a selection: each selected top-level row and each selected face of a row
    // that is not selected itself, once; damaged faces left out with `withoutBroken`.
    class Count
    {
    public:
        Count(const SelectionTally &tally, bool withoutBroken);
        void addRow(int top);
        void addFace(int top, int child);
        void addSpan(const Span &span);
        Counts result() const;

    private:
        void addAt(size_t face);
        const SelectionTally &m_tally;
        const bool m_withoutBroken;
        quint32 m_generation = 0;
        Counts m_counts;
        bool m_nonSuitcase = false;
    };


    // What the menus ask of the selected files, read from a byte a file kept beside the
    // table (remade when a file's state changed since, by `FontContainer::stateStamp()`).
    // Each selected top-level row gives its file, or the files of its faces; a selected face
    // its file unless its row is selected. A file is looked at again only when another came
    // between, as a walk of the rows does.
    class Files
    {
    public:
        Files(const SelectionTally &tally, int mostRevealable, bool activationKnown);
        // False once nothing more can change the answer.
        bool addRow(int top);
        bool addFace(int top, int child);
        bool any = false;
        bool canDeactivate = false;
        bool canActivate = false;
        bool someNotOnServer = false;
        QStringList revealable;

    private:
        bool note(quint32 file);
        bool done() const;
        const SelectionTally &m_tally;
        const int m_revealable;
        const bool m_activationKnown;
        quint32 m_last;
    };

private:
    enum FileFlag : quint8 { FileActive = 1, FileInSystemFolder = 2, FileOnServer = 4, FileNimbrel = 8 };
    void readFileFlags() const;

    // The selection counted last (with damaged faces or without): how many of its faces each
    // file and family holds, so that faces leaving or coming change the counts alone.
    struct Kept {
        bool valid = false;
        Spans spans;
        std::vector<quint32> fileFaces;
        std::vector<quint32> familyFaces;
        Counts counts;
        qint64 nonSuitcaseFiles = 0;
        // The selected files by what they allow, by the file bytes of `kindsStamp`.
        bool kindsValid = false;
        quint64 kindsStamp = 0;
        qint64 activeOutsideSystem = 0;
        qint64 inactive = 0;
        qint64 notOnServer = 0;
    };
    Kept &keptFor(Spans spans, bool withoutBroken) const;
    void changeKept(Kept &kept, const Span &span, bool withoutBroken, bool add) const;
    void countKinds(Kept &kept) const;

    // A face's family number (0: none) with the face's damage in the top bit.
    static constexpr quint32 kBroken = 0x80000000u;
    static constexpr quint32 kNoFile = 0xFFFFFFFFu;

    bool m_made = false;
    std::vector<quint32> m_rowBegin; // top-level row r's faces: [m_rowBegin[r], m_rowBegin[r + 1])
    std::vector<quint32> m_family;
    std::vector<quint32> m_file;
    std::vector<bool> m_fileIsSuitcase;
    std::vector<quint32> m_rowFile; // a file row's file, else kNoFile
    std::vector<const FontContainer *> m_files;
    // The files of grouping rows' faces, which hold them only weakly.
    std::vector<FontContainerPtr> m_heldFiles;
    mutable std::vector<quint8> m_fileFlags;
    mutable quint64 m_fileFlagsStamp = 0;
    mutable bool m_fileFlagsRead = false;
    quint32 m_families = 0;
    // Marks of the count under way: a family or file whose mark is its generation was counted.
    mutable std::vector<quint32> m_familyMarks;
    mutable std::vector<quint32> m_fileMarks;
    mutable quint32 m_generation = 0;
    bool m_emptyFileRows = false;
    mutable Kept m_kept[2];
};
