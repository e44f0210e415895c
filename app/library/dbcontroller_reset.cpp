/*
 * Deletes the shared controller and nulls its pointer, allowing repeated calls.
 */
#include "library/dbcontroller.h"

DBController *DBController::s_shared = nullptr;

void DBController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}
