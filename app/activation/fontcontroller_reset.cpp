#include "activation/fontcontroller.h"

FontController *FontController::s_shared = nullptr;

void FontController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}
