#pragma once

#include <QImage>
#include <QString>

// Icons of the source list's fixed items that the bundle does not carry, drawn as vectors at
// ratio 2 (16 points) and kept once made; null for names it does not know.
namespace SourceIcons {

QImage drawnIcon(const QString &name);

} // namespace SourceIcons
