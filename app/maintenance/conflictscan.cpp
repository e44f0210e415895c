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

#include <algorithm>

namespace ConflictScan {

namespace {

// Walks the containers with the cancellation test before each one and the progress step
// after every 1/101 of them.
template <typename Visit>
void walk(const FontContainerList &containers, const Control &control, bool withProgress,
          Visit visit)
{
    const qsizetype count = containers.size();
    const qsizetype step = count < 101 ? 1 : count / 101;
    for (qsizetype i = 0; i < count; ++i) {
        if (control.cancel && control.cancel->load(std::memory_order_relaxed))
            return;
        visit(containers[i]);
        if (withProgress && control.step && i % step == 0)
            control.step();
    }
}

QString duplicateKey(const FontContainer &container, const DuplicateCriteria &criteria)
{
    QString key;
    const bool all = criteria.strict;
    if (all || criteria.sameFormat)
        key += QString::number(container.formatType());
    key += QChar(1);
    if (all || criteria.sameVendor)
        key += QString::number(container.vendorID());
    key += QChar(1);
    if (all || criteria.sameVersion)
        key += container.version();
    key += QChar(1);
    key += QString::number(container.fonts().size());
    for (const FontPtr &font : container.fonts()) {
        key += QChar(0);
        key += font->psName();
    }
    return key;
}

QByteArray digestOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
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
        if (sameSize.size() < 2)
            continue;
        QHash<QByteArray, FontContainerList> byDigest;
        QList<QByteArray> digestOrder;
        for (const FontContainerPtr &container : sameSize) {
            const QByteArray digest = digestOfFile(container->path());
            if (digest.isEmpty())
                continue;
            if (!byDigest.contains(digest))
                digestOrder.append(digest);
            byDigest[digest].append(container);
        }
        for (const QByteArray &digest : std::as_const(digestOrder)) {
            FontContainerList rest = byDigest[digest];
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

} // namespace

bool isGroupKind(int kind) { return kind == MultipleActivatedPsNames || kind == Duplicates; }

GroupList duplicates(const FontContainerList &containers, const DuplicateCriteria &criteria,
                     const Control &control)
{
    // Buckets in the order of their first member, so groups come out as a pairwise walk
    // in library order would find them.
    QHash<QString, qsizetype> bucketOfKey;
    QList<FontContainerList> buckets;
    walk(containers, control, true, [&](const FontContainerPtr &container) {
        if (!container)
            return;
        const QString key = duplicateKey(*container, criteria);
        auto it = bucketOfKey.constFind(key);
        if (it == bucketOfKey.cend()) {
            bucketOfKey.insert(key, buckets.size());
            buckets.append({container});
        } else {
            buckets[*it].append(container);
        }
    });
    GroupList groups;
    for (const FontContainerList &bucket : std::as_const(buckets)) {
        if (bucket.size() < 2)
            continue;
        if (criteria.strict) {
            for (const FontContainerList &run : byteIdenticalRuns(bucket))
                groups.append(FontConflictCollection::collectionWithDupliacteContainers(run));
        } else {
            groups.append(FontConflictCollection::collectionWithDupliacteContainers(bucket));
        }
    }
    return groups;
}

int placeOfPath(const QString &path)
{
    const QStringList folders = Paths::systemFontDirectories();
    for (int i = 0; i < folders.size(); ++i) {
        if (FileManager::pathIsInsideFolder(path, folders[i]))
            return std::min(i, 2); // both of the user's folders are one place
    }
    return 3;
}

GroupList multipleActivatedPsNames(const FontContainerList &containers, bool onlyWithinOnePlace)
{
    QHash<QString, FontList> facesOfName;
    QList<QString> order;
    for (const FontContainerPtr &container : containers) {
        if (!container || !container->isActive())
            continue;
        for (const FontPtr &font : container->fonts()) {
            if (!font->isActive())
                continue;
            FontList &faces = facesOfName[font->psName()];
            if (faces.isEmpty())
                order.append(font->psName());
            faces.append(font);
        }
    }
    GroupList groups;
    for (const QString &name : std::as_const(order)) {
        const FontList &faces = facesOfName[name];
        if (faces.size() < 2)
            continue;
        if (onlyWithinOnePlace) {
            int counts[4] = {0, 0, 0, 0};
            for (const FontPtr &font : faces) {
                const FontContainerPtr container = font->container();
                ++counts[placeOfPath(container ? container->path() : font->path())];
            }
            if (std::none_of(std::begin(counts), std::end(counts), [](int n) { return n >= 2; }))
                continue;
        }
        groups.append(FontConflictCollection::collectionWithMultipleActivatedFonts(faces));
    }
    return groups;
}

FontContainerList missingMainFile(const FontContainerList &containers, const Control &control)
{
    FontContainerList found;
    walk(containers, control, true, [&](const FontContainerPtr &container) {
        if (!container || container->isNimbrel())
            return;
        container->fixPathUsingAliasIfNeeded();
        if (!QFileInfo::exists(container->path()))
            found.append(container);
    });
    return found;
}

FontContainerList missingPrinterFile(const FontContainerList &containers, const Control &control)
{
    FontContainerList found;
    walk(containers, control, true, [&](const FontContainerPtr &container) {
        if (!container || container->formatType() != kFormatPostScriptMac
            || !QFileInfo::exists(container->path()))
            return;
        if (container->_isBrokenValue()) {
            found.append(container);
            return;
        }
        for (const FontPtr &font : container->fonts()) {
            if (font->_isBroken() || !QFileInfo::exists(font->path())) {
                found.append(container);
                return;
            }
        }
    });
    return found;
}

FontContainerList expiredNimbrel(const FontContainerList &containers, const Control &control)
{
    FontContainerList found;
    walk(containers, control, false, [&](const FontContainerPtr &container) {
        if (container && container->isNimbrel() && !QFileInfo::exists(container->path()))
            found.append(container);
    });
    return found;
}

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
