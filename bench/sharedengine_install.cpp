// Every benchmark over the library asks the engine as the application does: linked into each
// of them, it installs the shared engine before main() runs.
#include "activation/sharedengine.h"

namespace {
const bool installed = (SharedEngine::install(), true);
}
