// Feeds arbitrary bytes to the font finder of RTF documents.
#include "documents/textdocuments.h"
#include "fuzztarget.h"

TYPARIUM_FUZZ_TARGET(documentrtf)
{
    DocumentFonts::fontsInRtf(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
