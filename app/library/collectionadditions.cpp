/*
 * Answers questions about a whole selection of library objects, gathers distinct values out of
 * maps, and orders maps by one of their values. The activity questions walk the selection once,
 * skip null elements and return at the first element that settles the answer. The comparators read
 * both values as text and leave the ordering to compareNumerically; the path comparator first cuts
 * each path down to its last component. No state is kept between calls.
 */
#include "library/collectionadditions.h"

#include "additions/stringadditions.h"

int stateForContainerActivity(const LibrarySelection &selection)
{
    // An object can only clear these flags. An active object followed by an inactive one clears
    // allInactive, then allActive, so the loop answers mixed at the second; an object that is
    // mixed itself clears both at once.
    bool allActive = true;
    bool allInactive = true;
    bool any = false;
    for (const auto &object : selection) {
        if (!object)
            continue;
        any = true;
        const int state = object->stateForContainerActivity();
        if (state != ContainerActivityStateInactive)
            allInactive = false;
        if (state != ContainerActivityStateActive)
            allActive = false;
        if (!allActive && !allInactive)
            return ContainerActivityStateMixed;
    }
    // With nothing looked at, allActive is still true, so an empty or all-null selection has to be
    // answered before that flag is read.
    if (!any)
        return ContainerActivityStateInactive;
    return allActive ? ContainerActivityStateActive : ContainerActivityStateInactive;
}

bool canActivateOrDeactivateContainedFonts(const LibrarySelection &selection)
{
    for (const auto &object : selection) {
        if (object && object->canActivateOrDeactivateContainedFonts())
            return true;
    }
    return false;
}

bool canActivateContainedFonts(const LibrarySelection &selection)
{
    // One object has to meet both conditions: an inactive one that cannot be switched, beside an
    // active one that can, gives false.
    for (const auto &object : selection) {
        if (object && object->stateForContainerActivity() != ContainerActivityStateActive
            && object->canActivateOrDeactivateContainedFonts())
            return true;
    }
    return false;
}

bool canDeactivateContainedFonts(const LibrarySelection &selection)
{
    for (const auto &object : selection) {
        if (object && !object->isSystemFont()
            && object->stateForContainerActivity() != ContainerActivityStateInactive
            && object->canActivateOrDeactivateContainedFonts())
            return true;
    }
    return false;
}

int typeOfSelection(const LibrarySelection &)
{
    return FontObjectTypeSeveral;
}

QVariantList objectsContainedInSubdictionariesForKey(const QList<QVariantMap> &maps,
                                                     const QString &key)
{
    // QVariant has no hash: bucket by the text form, then compare within the bucket. A number
    // and its text are different values, as they are in a property list.
    QVariantList values;
    // The buckets hold positions in values, so a value itself is stored once.
    QHash<QString, QList<qsizetype>> buckets;
    for (const QVariantMap &map : maps) {
        const auto found = map.constFind(key);
        if (found == map.cend())
            continue;
        const QVariant &value = found.value();
        QList<qsizetype> &bucket = buckets[value.toString()];
        bool seen = false;
        for (const qsizetype index : std::as_const(bucket)) {
            // The type is compared first because QVariant equality converts between number types:
            // the integer 1 and the double 1.0 both have the text "1" and would otherwise count as
            // one value.
            if (values[index].typeId() == value.typeId() && values[index] == value) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            bucket.append(values.size());
            values.append(value);
        }
    }
    return values;
}

namespace {

int compareKey(const QVariantMap &a, const QVariantMap &b, const QString &key)
{
    return compareNumerically(a.value(key).toString(), b.value(key).toString());
}

QString lastComponent(const QString &path)
{
    // Trailing slashes are cut, but one character stays: "/Fonts/A/" gives "A", and "/" gives "/"
    // instead of an empty text.
    QStringView view(path);
    while (view.size() > 1 && view.endsWith(u'/'))
        view.chop(1);
    const qsizetype slash = view.lastIndexOf(u'/');
    return slash < 0 || view.size() == 1 ? view.toString() : view.mid(slash + 1).toString();
}

const QString fontKey = QStringLiteral("font");
const QString appKey = QStringLiteral("app");
const QString ignoreKey = QStringLiteral("ignore");
const QString pathKey = QStringLiteral("path");
const QString nameKey = QStringLiteral("name");

} // namespace

int compareAscUsingFontKey(const QVariantMap &a, const QVariantMap &b) { return compareKey(a, b, fontKey); }
// Negating the result keeps ties at 0, so equal values are equal in both directions.
int compareDescUsingFontKey(const QVariantMap &a, const QVariantMap &b) { return -compareKey(a, b, fontKey); }
int compareAscUsingAppKey(const QVariantMap &a, const QVariantMap &b) { return compareKey(a, b, appKey); }
int compareDescUsingAppKey(const QVariantMap &a, const QVariantMap &b) { return -compareKey(a, b, appKey); }
int compareAscUsingIgnoreKey(const QVariantMap &a, const QVariantMap &b) { return compareKey(a, b, ignoreKey); }
int compareDescUsingIgnoreKey(const QVariantMap &a, const QVariantMap &b) { return -compareKey(a, b, ignoreKey); }

int compareUsingPathKey(const QVariantMap &a, const QVariantMap &b)
{
    return compareNumerically(lastComponent(a.value(pathKey).toString()),
                              lastComponent(b.value(pathKey).toString()));
}

int compareUsingNameKey(const QVariantMap &a, const QVariantMap &b) { return compareKey(a, b, nameKey); }
