#pragma once

#include "library/librarytypes.h"

#include <QStringList>

// The faces and files a list selection stands for, each once and in selection order. Marks or
// sets, not list look-ups: a selection may hold every face of a large library. Main thread.
namespace SelectedFaces {

// The selected faces, then the faces of the selected files that are not among them.
FontList facesOf(const FontList &faces, const FontContainerList &containers);
// The files of the faces, without empty paths.
QStringList pathsOf(const FontList &faces);

} // namespace SelectedFaces
