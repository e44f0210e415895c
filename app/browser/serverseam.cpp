/*
 * Hands out the registered seam, which stays the caller's property, or a plain default object.
 */
#include "browser/serverseam.h"

#include <atomic>

namespace {
std::atomic<ServerSeam *> g_current{nullptr};
}

ServerSeam &ServerSeam::current()
{
    static ServerSeam fallback;
    ServerSeam *seam = g_current.load();
    return seam ? *seam : fallback;
}

void ServerSeam::setCurrent(ServerSeam *seam) { g_current.store(seam); }
