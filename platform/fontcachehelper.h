#pragma once

#include <QString>
#include <QStringList>

// fontconfig's caches of many folders rebuilt by helper processes side by side. Threads of one
// process scanning fonts wait on each other (every font file is mapped into memory and
// unmapped again, and the mappings of one process take turns); processes do not.
namespace FontCacheHelper {

// The helper program: TYPARIUM_FONTCACHE_HELPER in the environment, else the one installed
// beside the application (../libexec/typarium), else the one of the build; empty when none
// can be run.
QString program();

// Rebuilds the caches of the folders in up to `processes` helpers, each given its share, and
// waits for them. Returns the folders of the helpers that could not be started or did not end
// normally, for the caller to rebuild itself.
QStringList rebuild(const QStringList &folders, int processes);

} // namespace FontCacheHelper
