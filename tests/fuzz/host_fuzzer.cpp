// Feeds arbitrary text to the handling of a host program's request, as it arrives over the
// bus, against an empty library.
#include "activation/appleeventscontroller.h"
#include "fuzzapp.h"
#include "fuzztarget.h"
#include "library/dbcontroller.h"

TYPARIUM_FUZZ_TARGET(host)
{
    FuzzSupport::ensureLibrary();
    AppleEventsController::sharedController().handleAppleEvent(
        QStringLiteral("VTPX"), QStringLiteral("****"),
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
