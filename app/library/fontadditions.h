#pragma once

#include "library/librarytypes.h"
#include "platform/fontmanager.h"

#include <QRawFont>
#include <QString>

#include <optional>

class Font;

// Platform font objects of one library face made straight from its font file, without the
// fonts registered for other programs, and the descriptors that enable or disable a face.
namespace FontAdditions {

// The platform font of exactly that face at the size (pixels; 12 when 0), from the file at
// `path` or, when empty, the face's container path. Null for a broken face, a face without a
// PostScript name, a missing or damaged file, or a file that now holds another font.
QRawFont fontWithFont(const FontPtr &font, const QString &path, double size);

// Names the file and, for a face of a container of two or more faces, the face in it.
std::optional<FontFileDescriptor> fontDescriptorWithURL(const QString &path, const Font &font);

// The file and the PostScript name (none: the file alone).
FontFileDescriptor fontDescriptorForEnablingOrDisablingWithPath(const QString &path,
                                                                const QString &psName);

// The PostScript name (name id 6) and full name (name id 4) of a platform font.
QString postScriptNameOfRawFont(const QRawFont &font);
QString fullNameOfRawFont(const QRawFont &font);

} // namespace FontAdditions
