/*
 * Destroys the shared controller and clears its pointer, so repeating is harmless.
 */
#include "sets/smartgroupcontroller.h"

SmartGroupController *SmartGroupController::s_shared = nullptr;

void SmartGroupController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}
