// Feeds arbitrary bytes to the font finder of SVG documents.
#include "documents/textdocuments.h"
#include "fuzztarget.h"

TYPARIUM_FUZZ_TARGET(documentsvg)
{
    DocumentFonts::fontsInSvg(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
