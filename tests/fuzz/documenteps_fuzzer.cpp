// Feeds arbitrary bytes to the font finder of EPS and PostScript documents.
#include "documents/textdocuments.h"
#include "fuzztarget.h"

TYPARIUM_FUZZ_TARGET(documenteps)
{
    DocumentFonts::fontsInEps(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
