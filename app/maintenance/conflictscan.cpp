/*
 * Finds the conflicts in a list of containers and returns them as groups or as plain container
 * lists. The group scans work in two passes: they sort (hash, index) pairs so that equal hashes
 * become neighbours, then split each run by comparing the real values, so a hash collision can't
 * join unrelated fonts. Strict duplicate scans go on to compare file contents, and each duplicate
 * group gets a preselected container whose file can be read, if there is one. The file scans share
 * walk(), which handles cancellation and progress. The sort functions at the end order finished
 * results in place.
 */
#include "maintenance/conflictscan.h"

#include "additions/fileadditions.h"
#include "fontfile/fontformatfilter.h"
#include "library/font.h"
#include "library/fontconflictcollection.h"
#include "library/fontcontainer.h"
#include "platform/paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace ConflictScan {

namespace {

// A plain stat: the scans ask this for every container.
bool fileExists(const QString &path)
{
    // stat follows symbolic links, so a link whose target is gone counts as missing. Folders pass
    // as well; isReadableFile() is the stricter test.
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// Walks the containers with the cancellation test before each one and the progress step
// after every 1/101 of them.
template <typename Visit>
void walk(const FontContainerList &containers, const Control &control, bool withProgress,
          Visit visit)
{
    const qsizetype count = containers.size();
    // With 50 containers every one gives a step; with 1010 the step is 10, so i = 0, 10, ... 1000
    // give 101 calls. The lower bound of 1 also keeps the modulo below from dividing by zero.
    const qsizetype step = count < 101 ? 1 : count / 101;
    for (qsizetype i = 0; i < count; ++i) {
        // A cancelled walk simply ends early, so the scan's result then covers only the containers
        // visited up to that point.
        if (control.cancel && control.cancel->load(std::memory_order_relaxed))
            return;
        visit(containers[i]);
        if (withProgress && control.step && i % step == 0)
            control.step();
    }
}

// A hash of what must be equal; equal hashes are confirmed by sameDuplicateKey.
quint64 duplicateHash(const FontContainer &container, const DuplicateCriteria &criteria)
{
    const bool all = criteria.strict;
    size_t seed = qHash(container.fonts().size());
    if (all || criteria.sameFormat)
        seed = qHashMulti(seed, container.formatType());
    if (all || criteria.sameVendor)
        seed = qHashMulti(seed, container.vendorID());
    if (all || criteria.sameVersion)
        seed = qHashMulti(seed, container.version());
    // Names are mixed in by position, so the same faces in another order give another hash, in
    // line with the pairwise comparison in sameDuplicateKey().
    for (const FontPtr &font : container.fonts())
        seed = qHashMulti(seed, font->psName());
    return seed;
}

bool sameDuplicateKey(const FontContainer &a, const FontContainer &b,
                      const DuplicateCriteria &criteria)
{
    const bool all = criteria.strict;
    if (((all || criteria.sameFormat) && a.formatType() != b.formatType())
        || ((all || criteria.sameVendor) && a.vendorID() != b.vendorID())
        || ((all || criteria.sameVersion) && a.version() != b.version())
        || a.fonts().size() != b.fonts().size())
        return false;
    for (qsizetype i = 0; i < a.fonts().size(); ++i)
        if (a.fonts()[i]->psName() != b.fonts()[i]->psName())
            return false;
    return true;
}

// Splits a bucket of equal hashes into runs of equal keys (one run unless hashes collide).
template <typename T, typename Same>
QList<QList<T>> equalRuns(const QList<T> &bucket, Same same)
{
    QList<QList<T>> runs;
    for (const T &item : bucket) {
        // Comparing with the first member is enough as long as the test is a true equality, where
        // whatever equals the first also equals the rest.
        auto run = std::find_if(runs.begin(), runs.end(),
                                [&](const QList<T> &r) { return same(r.first(), item); });
        if (run == runs.end())
            runs.append({item});
        else
            run->append(item);
    }
    return runs;
}

// An empty result means the file could not be opened or read; a real SHA-256 digest is never
// empty.
QByteArray digestOfFile(const QString &path)
{
    QFile file;
    if (!FileManager::openRegularFile(file, path))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

// Splits candidates that share names into runs of byte-identical files: size first, then
// a digest of the main file, then the container's own comparison (forks, printer files).
QList<FontContainerList> byteIdenticalRuns(const FontContainerList &candidates)
{
    QHash<QString, FontContainerList> bySizeAndDigest;
    QList<QString> order;
    QHash<qint64, FontContainerList> bySize;
    // The order lists keep sizes and digests in the order they were first met, because iterating a
    // QHash gives no stable order and the groups would change places between scans.
    QList<qint64> sizeOrder;
    for (const FontContainerPtr &container : candidates) {
        const qint64 size = QFileInfo(container->path()).size();
        if (!bySize.contains(size))
            sizeOrder.append(size);
        bySize[size].append(container);
    }
    QList<FontContainerList> runs;
    for (qint64 size : std::as_const(sizeOrder)) {
        const FontContainerList &sameSize = bySize[size];
        // A file with a size of its own can't have a twin, so it is never read. This spares
        // hashing most files when sizes differ.
        if (sameSize.size() < 2)
            continue;
        QHash<QByteArray, FontContainerList> byDigest;
        QList<QByteArray> digestOrder;
        for (const FontContainerPtr &container : sameSize) {
            const QByteArray digest = digestOfFile(container->path());
            // Unreadable files must drop out here, or they would all share the empty digest and
            // look identical.
            if (digest.isEmpty())
                continue;
            if (!byDigest.contains(digest))
                digestOrder.append(digest);
            byDigest[digest].append(container);
        }
        for (const QByteArray &digest : std::as_const(digestOrder)) {
            FontContainerList rest = byDigest[digest];
            // Each pass removes the first entry and those equal to it, so the loop ends. With A,
            // B, C, D where A equals C and B equals D, the first pass yields {A, C} and leaves {B,
            // D}, which the second pass turns into its own run.
            while (rest.size() >= 2) {
                const FontContainerPtr first = rest.takeFirst();
                FontContainerList run{first};
                FontContainerList left;
                for (const FontContainerPtr &other : std::as_const(rest))
                    (first->isBytewiseEqualToFontAtPath(other->path()) ? run : left).append(other);
                if (run.size() >= 2)
                    runs.append(run);
                rest = left;
            }
        }
    }
    return runs;
}

// Entries that are one file are one member: the first of them stands for the others.
FontContainerList oneEntryPerFile(const FontContainerList &run)
{
    FontContainerList members;
    QSet<QString> seen;
    for (const FontContainerPtr &container : run) {
        const QString identity = fileIdentity(container->path());
        // A file that can't be examined has no identity. Such entries are all kept, since an empty
        // identity says nothing about being the same file.
        if (!identity.isEmpty()) {
            if (seen.contains(identity))
                continue;
            seen.insert(identity);
        }
        members.append(container);
    }
    return members;
}

// The usual preselection, unless its file is missing or unreadable: then the first member
// whose file can be read is kept, or none.
std::shared_ptr<FontConflictCollection> duplicateGroup(const FontContainerList &members)
{
    auto group = FontConflictCollection::collectionWithDupliacteContainers(members);
    const FontContainerPtr kept = group->selectedContainer();
    // Returns early when the usual choice is usable, leaving it untouched.
    if (kept && isReadableFile(kept->path()))
        return group;
    FontContainerPtr readable;
    for (qsizetype i = 0; i < group->count() && !readable; ++i)
        if (isReadableFile(group->containerAtIndex(i)->path()))
            readable = group->containerAtIndex(i);
    // If no member can be read this passes null, which clears the preselection instead of keeping
    // a file that can't be used.
    group->setSelectedContainer(readable);
    return group;
}

} // namespace

// Device and inode number together name one file, so hard links and symbolic links to it give the
// same text, such as "2049:131". The result is empty when the path is empty or stat fails.
QString fileIdentity(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

// The type is tested as well as the permission, because access() alone would also accept a
// readable folder.
bool isReadableFile(const QString &path)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    return !path.isEmpty() && ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode)
           && ::access(name.constData(), R_OK) == 0;
}

bool isGroupKind(int kind) { return kind == MultipleActivatedPsNames || kind == Duplicates; }

// Runs of equal hashes in a list of (hash, index) pairs, each run in index order.
template <typename Visit>
void forEachRunOfEqualHashes(std::vector<std::pair<size_t, qsizetype>> &entries, Visit visit)
{
    // Pairs sort by hash first and index second, which is what puts equal hashes side by side and
    // keeps list order within a run. The caller's vector is reordered.
    std::sort(entries.begin(), entries.end());
    for (size_t begin = 0; begin < entries.size();) {
        size_t end = begin + 1;
        while (end < entries.size() && entries[end].first == entries[begin].first)
            ++end;
        // Runs are half-open, from begin up to but not including end. A single entry has no
        // partner and is skipped: hashes 5, 7, 7, 9 lead to one visit with begin 1 and end 3.
        if (end - begin >= 2)
            visit(begin, end);
        begin = end;
    }
}

// Walks once to hash, then groups the runs. Strict mode both demands equal format, vendor and
// version and requires the files to match byte for byte; otherwise the chosen criteria and the
// face names decide alone.
GroupList duplicates(const FontContainerList &containers, const DuplicateCriteria &criteria,
                     const Control &control)
{
    // Sorting hashes beats a hash table of lists here: no allocation per container.
    std::vector<std::pair<size_t, qsizetype>> entries;
    entries.reserve(size_t(containers.size()));
    qsizetype index = 0;
    walk(containers, control, true, [&](const FontContainerPtr &container) {
        if (container)
            entries.emplace_back(duplicateHash(*container, criteria), index);
        // Counts null containers too, so that the stored index still points at the right place in
        // containers.
        ++index;
    });
    GroupList groups;
    forEachRunOfEqualHashes(entries, [&](size_t begin, size_t end) {
        FontContainerList bucket;
        for (size_t i = begin; i < end; ++i)
            bucket.append(containers[entries[i].second]);
        const auto runs = equalRuns(bucket, [&](const FontContainerPtr &a, const FontContainerPtr &b) {
            return sameDuplicateKey(*a, *b, criteria);
        });
        for (const FontContainerList &found : runs) {
            // Has to come before the size test: two entries that lead to one file shrink to a
            // single member and are no duplicate.
            const FontContainerList run = oneEntryPerFile(found);
            if (run.size() < 2)
                continue;
            if (!criteria.strict) {
                groups.append(duplicateGroup(run));
                continue;
            }
            for (const FontContainerList &same : byteIdenticalRuns(run))
                groups.append(duplicateGroup(same));
        }
    });
    return groups;
}

// Maps a path to 0, 1 or 2 by the first system font folder that contains it, or to 3 when none
// does. Folder indexes 2 and 3 both give 2, so the result always fits the four counters in
// multipleActivatedPsNames().
int placeOfPath(const QString &path)
{
    const QStringList folders = Paths::systemFontDirectories();
    for (int i = 0; i < folders.size(); ++i) {
        if (FileManager::pathIsInsideFolder(path, folders[i]))
            return std::min(i, 2); // both of the user's folders are one place
    }
    return 3;
}

// Groups active faces that share a PostScript name. The container and the face must both be
// active, as one container can hold faces in either state.
GroupList multipleActivatedPsNames(const FontContainerList &containers, bool onlyWithinOnePlace)
{
    FontList active;
    std::vector<std::pair<size_t, qsizetype>> entries;
    for (const FontContainerPtr &container : containers) {
        if (!container || !container->isActive())
            continue;
        for (const FontPtr &font : container->fonts()) {
            if (!font->isActive())
                continue;
            // The size before the append is the index the face is about to get, which ties each
            // hash to its face in active.
            entries.emplace_back(qHash(font->psName()), active.size());
            active.append(font);
        }
    }
    GroupList groups;
    forEachRunOfEqualHashes(entries, [&](size_t begin, size_t end) {
        FontList bucket;
        for (size_t i = begin; i < end; ++i)
            bucket.append(active[entries[i].second]);
        const auto runs = equalRuns(bucket, [](const FontPtr &a, const FontPtr &b) {
            return a->psName() == b->psName();
        });
        for (const FontList &faces : runs) {
            if (faces.size() < 2)
                continue;
            if (onlyWithinOnePlace) {
                // Counts the faces per place and drops the group unless one place holds two or
                // more. One face in place 0 and one in place 2 give {1, 0, 1, 0} and are skipped;
                // two in place 2 give {0, 0, 2, 0} and are reported.
                int counts[4] = {0, 0, 0, 0};
                for (const FontPtr &font : faces) {
                    const FontContainerPtr container = font->container();
                    ++counts[placeOfPath(container ? container->path() : font->path())];
                }
                if (std::none_of(std::begin(counts), std::end(counts),
                                 [](int n) { return n >= 2; }))
                    continue;
            }
            groups.append(FontConflictCollection::collectionWithMultipleActivatedFonts(faces));
        }
    });
    return groups;
}

// Nimbrel containers are left out here because expiredNimbrel() reports those whose file is gone.
FontContainerList missingMainFile(const FontContainerList &containers, const Control &control)
{
    FontContainerList found;
    walk(containers, control, true, [&](const FontContainerPtr &container) {
        if (!container || container->isNimbrel() || fileExists(container->path()))
            return;
        // A file moved within its folder is found again through its stored reference.
        container->fixPathUsingAliasIfNeeded();
        // Tested again because the call above may have given the container a new path. The scan
        // can therefore change containers, not just read them.
        if (!fileExists(container->path()))
            found.append(container);
    });
    return found;
}

// Considers only Mac PostScript containers whose main file exists; without that file the container
// belongs to missingMainFile() instead.
FontContainerList missingPrinterFile(const FontContainerList &containers, const Control &control)
{
    FontContainerList found;
    walk(containers, control, true, [&](const FontContainerPtr &container) {
        if (!container || container->formatType() != kFormatPostScriptMac
            || !fileExists(container->path()))
            return;
        if (container->_isBrokenValue()) {
            found.append(container);
            return;
        }
        for (const FontPtr &font : container->fonts()) {
            if (font->_isBroken() || !fileExists(font->path())) {
                found.append(container);
                // Leaves the visit at the first bad face, so a container with several of them is
                // listed once.
                return;
            }
        }
    });
    return found;
}

// Runs without progress steps, unlike the other walks, so a caller can't count on the step
// callback here.
FontContainerList expiredNimbrel(const FontContainerList &containers, const Control &control)
{
    FontContainerList found;
    walk(containers, control, false, [&](const FontContainerPtr &container) {
        if (container && container->isNimbrel() && !fileExists(container->path()))
            found.append(container);
    });
    return found;
}

// Stable, so containers that compare equal keep their order when ascending. Descending reverses
// the finished list, which turns the order of equal ones around too.
void sortContainers(FontContainerList &containers, bool descending)
{
    std::stable_sort(containers.begin(), containers.end(),
                     [](const FontContainerPtr &a, const FontContainerPtr &b) {
                         return a->compare(*b) < 0;
                     });
    if (descending)
        std::reverse(containers.begin(), containers.end());
}

void sortGroups(GroupList &groups, bool descending)
{
    std::stable_sort(groups.begin(), groups.end(),
                     [](const std::shared_ptr<FontConflictCollection> &a,
                        const std::shared_ptr<FontConflictCollection> &b) {
                         return a->compareNumerically(*b) < 0;
                     });
    if (descending)
        std::reverse(groups.begin(), groups.end());
}

} // namespace ConflictScan
