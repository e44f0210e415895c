#pragma once

// fontconfig's configuration of this process, loaded on a thread of its own as the start
// begins. With a cold cache that load scans every font folder and writes the caches; done
// once here, Qt's font list and the library's reconciliation read the caches instead of each
// scanning the folders, and the start's other work runs beside the scan.
namespace FontconfigWarmup {

// Starts the load once per process.
void start();
// Blocks until the load has ended; returns at once when it was never started. Call it before
// the first text is laid out: Qt would otherwise start a scan of its own beside this one.
void wait();

} // namespace FontconfigWarmup
