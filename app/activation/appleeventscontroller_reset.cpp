/*
 * Defines the shared instance pointer, null at first, and deletes the instance on request.
 */
#include "activation/appleeventscontroller.h"

AppleEventsController *AppleEventsController::s_shared = nullptr;

void AppleEventsController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}
