#include "additions/userdefaults.h"

UserDefaults *UserDefaults::s_shared = nullptr;

void UserDefaults::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}
