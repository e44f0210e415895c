#include "platform/fontmanager.h"

FontManager *FontManager::s_shared = nullptr;

void FontManager::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}
