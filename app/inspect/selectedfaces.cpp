#include "inspect/selectedfaces.h"

#include "library/font.h"
#include "library/fontcontainer.h"

#include <QSet>

namespace SelectedFaces {

FontList facesOf(const FontList &faces, const FontContainerList &containers)
{
    // Each face taken is marked with a fresh generation, so a whole library's selection is
    // told apart without a set. The selected faces mostly come without repeats: then the
    // list itself is shared, not copied.
    const quint32 generation = Font::nextSelectionGeneration();
    const auto take = [generation](const FontPtr &face) {
        if (!face)
            return false;
        quint32 &mark = face->_selectionMark();
        if (mark == generation)
            return false;
        mark = generation;
        return true;
    };
    FontList result;
    bool copied = false;
    for (qsizetype i = 0; i < faces.size(); ++i) {
        const FontPtr &face = faces.at(i);
        const bool taken = take(face);
        if (copied) {
            if (taken)
                result.append(face);
        } else if (!taken) {
            result.reserve(faces.size());
            result.append(faces.first(i));
            copied = true;
        }
    }
    if (!copied)
        result = faces;
    for (const FontContainerPtr &container : containers)
        if (container)
            for (const FontPtr &face : container->fonts())
                if (take(face))
                    result.append(face);
    return result;
}

QStringList pathsOf(const FontList &faces)
{
    QStringList paths;
    QSet<QString> seen;
    // Faces of one file mostly follow each other: no hash for a repeat.
    QString last;
    for (const FontPtr &face : faces) {
        const QString path = face->path();
        if (path.isEmpty() || path == last)
            continue;
        last = path;
        if (seen.contains(path))
            continue;
        seen.insert(path);
        paths.append(path);
    }
    return paths;
}

} // namespace SelectedFaces
