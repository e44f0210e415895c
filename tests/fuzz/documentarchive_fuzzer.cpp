// Feeds arbitrary bytes to the in-memory unpacking of document archives (IDML, zipped Pages and
// Keynote documents, gzipped SVG), and what it unpacks to the parser that reads it.
#include "documents/documentarchive.h"
#include "documents/xmpfonts.h"
#include "fuzztarget.h"

TYPARIUM_FUZZ_TARGET(documentarchive)
{
    // Small caps, so that a bomb is met within the fuzzer's memory limit.
    constexpr qint64 cap = 4 << 20;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    if (const auto member = DocumentFonts::zipMember(bytes, QStringLiteral("META-INF/metadata.xml"),
                                                     cap, &error))
        DocumentFonts::fontsInXmp(*member);
    DocumentFonts::gunzip(bytes, cap, &error);
    return 0;
}
