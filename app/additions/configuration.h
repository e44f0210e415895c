#pragma once

#include <QString>

// Built-in addresses, store request fragments and other fixed values of the application,
// read from the "config.plist" resource rather than compiled in.
namespace Configuration {

// The text under the key, or a null text when the resource or the key is missing.
QString stringForKey(const QString &key);
// Forgets what was read; the next look-up reads the resource again (each test case starts anew).
void reset();

} // namespace Configuration
