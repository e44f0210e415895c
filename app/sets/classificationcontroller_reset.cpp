/*
 * Defines the shared controller pointer and deletes the object on request.
 */
#include "sets/classificationcontroller.h"

ClassificationController *ClassificationController::s_shared = nullptr;

void ClassificationController::resetShared()
{
    delete s_shared;
    // Without this sharedController() would hand out the deleted object.
    s_shared = nullptr;
}
