#include "activation/sharedengine.h"

#include "activation/fontcontroller.h"
#include "activation/fontquerycontroller.h"
#include "activation/nimbrelcontroller.h"

namespace SharedEngine {

void install()
{
    // Asked for each time: the shared ones are made on first use, after the library's
    // folders are known, and tests replace them with fresh ones.
    EngineAccess::setShared([]() -> EngineAccess & { return FontController::sharedController(); });
    RequestRulesAccess::setShared(
        []() -> RequestRulesAccess & { return FontQueryController::sharedController(); });
    StreamingAccess::setShared([]() -> StreamingAccess & { return NimbrelController::sharedController(); });
}

} // namespace SharedEngine
