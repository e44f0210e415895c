// Feeds arbitrary bytes to the font finder of PDF documents (qpdf's reading and the walk over its objects).
#include "documents/pdffonts.h"
#include "fuzztarget.h"

TYPARIUM_FUZZ_TARGET(documentpdf)
{
    DocumentFonts::fontsInPdf(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
