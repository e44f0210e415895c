// Feeds arbitrary bytes to the font finder of InDesign, InCopy and Illustrator documents (their XMP font lists).
#include "documents/xmpfonts.h"
#include "fuzztarget.h"

TYPARIUM_FUZZ_TARGET(documentxmp)
{
    DocumentFonts::fontsInXmp(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
