#pragma once
// The fonts a PDF names, embedded or not: every "BaseFont" reachable from its pages, through
// resources, form objects, annotations and the descendants of composite fonts.
#include "documents/documentfontinfo.h"

#include <QByteArrayView>

namespace DocumentFonts {

ParseResult fontsInPdf(QByteArrayView data);

} // namespace DocumentFonts
