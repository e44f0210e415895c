// Feeds arbitrary bytes to the reader of the licence agreement's RTF text.
#include "additions/rtftext.h"
#include "fuzztarget.h"

TYPARIUM_FUZZ_TARGET(licencertf)
{
    const QString text = plainTextFromRtf(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    (void)text.size();
    return 0;
}
