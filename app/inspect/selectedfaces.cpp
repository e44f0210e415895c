#include "inspect/selectedfaces.h"

#include "library/font.h"
#include "library/fontcontainer.h"

#include <QSet>

namespace SelectedFaces {

FontList facesOf(const FontList &faces, const FontContainerList &containers)
{
    FontList result;
    result.reserve(faces.size());
    QSet<const Font *> seen;
    seen.reserve(faces.size());
    const auto add = [&](const FontPtr &face) {
        if (face && !seen.contains(face.get())) {
            seen.insert(face.get());
            result.append(face);
        }
    };
    for (const FontPtr &face : faces)
        add(face);
    for (const FontContainerPtr &container : containers)
        if (container)
            for (const FontPtr &face : container->fonts())
                add(face);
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
