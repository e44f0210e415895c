#pragma once
// The fonts a PDF names, embedded or not: every "BaseFont" reachable from its pages, through
// resources, form objects, annotations and the descendants of composite fonts.
#include "documents/documentfontinfo.h"

#include <QByteArrayView>

#include <atomic>

namespace DocumentFonts {

ParseResult fontsInPdf(QByteArrayView data);

// The same for an open file of the given size, read in pieces rather than whole; takes over
// the descriptor. A file that turns out shorter is refused. A set stop flag ends the walk early.
ParseResult fontsInPdfFile(int fd, qint64 size, const std::atomic<bool> *stop = nullptr);

} // namespace DocumentFonts
