#pragma once
// The XMP Paged-Text font lists of InDesign, InCopy and Illustrator documents and of the
// metadata of IDML packages, found by searching the document's bytes: the packet need not
// be well formed, and the rest of the document is never parsed.
#include "documents/documentfontinfo.h"

#include <QByteArrayView>

namespace DocumentFonts {

ParseResult fontsInXmp(QByteArrayView data);

} // namespace DocumentFonts
