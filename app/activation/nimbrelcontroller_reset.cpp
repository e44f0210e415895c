/*
 * Keeps the shared controller's pointer, null whenever none exists.
 */
#include "activation/nimbrelcontroller.h"

NimbrelController *NimbrelController::s_shared = nullptr;

void NimbrelController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}
