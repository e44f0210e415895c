#pragma once

#include "library/librarytypes.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class FontConflictCollection;

// The five scans of the conflicts view over a list of library containers. Each runs in
// time linear in the library: containers are bucketed by what must be equal, never
// compared pairwise; only strict duplicates read files, and only where sizes agree.
namespace ConflictScan {

enum Kind {
    MultipleActivatedPsNames = 0,
    MissingMainFile = 2,
    MissingPrinterFile = 3,
    ExpiredNimbrel = 4,
    Duplicates = 11,
};

bool isGroupKind(int kind);

struct DuplicateCriteria
{
    bool sameFormat = false;
    bool sameVendor = false;
    bool sameVersion = false;
    // All three criteria and equal bytes.
    bool strict = true;
};

// Cancellation flag (may be null) and a progress step, called after about every 1/101 of
// the containers (the scans that report progress).
struct Control
{
    const std::atomic_bool *cancel = nullptr;
    std::function<void()> step;
};

using GroupList = QList<std::shared_ptr<FontConflictCollection>>;

GroupList duplicates(const FontContainerList &containers, const DuplicateCriteria &criteria,
                     const Control &control = {});
// Active faces sharing a PostScript name. With onlyWithinOnePlace a name is listed only when
// two of its faces lie in the same place (system, local, the user's font folders, elsewhere).
GroupList multipleActivatedPsNames(const FontContainerList &containers, bool onlyWithinOnePlace);
FontContainerList missingMainFile(const FontContainerList &containers, const Control &control = {});
FontContainerList missingPrinterFile(const FontContainerList &containers,
                                     const Control &control = {});
FontContainerList expiredNimbrel(const FontContainerList &containers, const Control &control = {});

// The file behind a path ("device:inode", links followed), so that entries that are one file
// (a symbolic link, a hard link, the same canonical path) are told apart from copies; empty
// when there is no such file.
QString fileIdentity(const QString &path);
// A regular file that can be read: only such a file may be the version that is kept.
bool isReadableFile(const QString &path);

// The place rule of the filtered multi-activation scan: 0 the system's font folder, 1 the
// local one, 2 the user's, 3 anywhere else.
int placeOfPath(const QString &path);

// The result order of the view: containers by compare(), groups by compareNumerically();
// reversed when descending.
void sortContainers(FontContainerList &containers, bool descending);
void sortGroups(GroupList &groups, bool descending);

} // namespace ConflictScan
