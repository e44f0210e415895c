// Feeds arbitrary text to the handling of a host program's request, as it arrives over the
// bus, against an empty library.
#include "activation/appleeventscontroller.h"
#include "fuzzapp.h"
#include "fuzztarget.h"
#include "library/dbcontroller.h"

TYPARIUM_FUZZ_TARGET(host)
{
    FuzzSupport::ensureApplication();
    static const bool library = [] {
        DBController &db = DBController::sharedController();
        db.checkIfIsFirstStart();
        if (db.transactionIsRunning())
            db.commitTransaction();
        return true;
    }();
    (void)library;
    AppleEventsController::sharedController().handleAppleEvent(
        QStringLiteral("VTPX"), QStringLiteral("****"),
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
