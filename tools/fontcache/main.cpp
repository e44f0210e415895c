// typarium-fontcache: rebuilds fontconfig's caches of the folders it is given, scanning every
// font in them as fc-cache -f does, without fc-cache's pause at the end. The application runs
// several side by side when a change touches many of its activation folders.
//
//   typarium-fontcache FOLDER...
//
// Exits with 1 when fontconfig cannot be set up, 2 for a wrong command line. A folder that
// cannot be read is passed over, as the application's own rebuild does.
#include <fontconfig/fontconfig.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: typarium-fontcache FOLDER...\n", stderr);
        return 2;
    }
    FcConfig *config = FcInitLoadConfig();
    if (!config)
        return 1;
    for (int i = 1; i < argc; ++i) {
        // A forced read scans the folder and writes its cache.
        if (FcCache *cache = FcDirCacheRead(reinterpret_cast<const FcChar8 *>(argv[i]), FcTrue, config))
            FcDirCacheUnload(cache);
    }
    FcConfigDestroy(config);
    return 0;
}
