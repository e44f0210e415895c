#pragma once
// The fonts a PDF names, embedded or not: every "BaseFont" reachable from its pages, through
// resources, form objects, annotations and the descendants of composite fonts.
#include "documents/documentfontinfo.h"

#include <QByteArrayView>

#include <atomic>

namespace DocumentFonts {

ParseResult fontsInPdf(QByteArrayView data);

// The same for an open file, read in pieces rather than whole; takes over the descriptor. A
// set stop flag ends the walk early.
ParseResult fontsInPdfFile(int fd, const std::atomic<bool> *stop = nullptr);

} // namespace DocumentFonts
