#pragma once
// The fonts a PDF names, embedded or not: every "BaseFont" reachable from its pages, through
// resources, form objects, annotations and the descendants of composite fonts.
#include "documents/documentfontinfo.h"

#include <QByteArrayView>

#include <atomic>
#include <chrono>

namespace DocumentFonts {

// A document past one of the caps of documentfontinfo.h is refused whole, with what was too
// large. The program reads files (below); the fuzzer and the tests hand bytes in here.
ParseResult fontsInPdf(QByteArrayView data);

// The same for an open file of the given size, read in pieces rather than whole; takes over
// the descriptor. A file that turns out shorter is refused. A set stop flag ends the reading
// early, with a reason.
ParseResult fontsInPdfFile(int fd, qint64 size, const std::atomic<bool> *stop = nullptr);

// The processor time one document may take: kMaxPdfSeconds and a little for each object it
// lists, unless a test sets the whole of it (zero puts it back). Not thread-safe; set it while no
// scan runs.
void setPdfTimeBudgetForTesting(std::chrono::milliseconds budget);

} // namespace DocumentFonts
