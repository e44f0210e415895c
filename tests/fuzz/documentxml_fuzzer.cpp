// Feeds arbitrary bytes to the font finder of the XML of Pages and Keynote documents.
#include "documents/textdocuments.h"
#include "fuzztarget.h"

TYPARIUM_FUZZ_TARGET(documentxml)
{
    DocumentFonts::fontsInXml(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
