#pragma once

// Registers with TestIsolation what the Qt test programs share between test cases: the
// shared controllers (made afresh on first use in the next case), the default locale, and
// the work still queued for them.
void installQtIsolation();
