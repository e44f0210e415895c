#pragma once

#include <QString>

// Short texts that describe the computer and the application, read from the system at the
// moment of the call. None of them fails: what cannot be read is 0 or the empty text.

// "Debian GNU/Linux 12 (6.1.0-18-amd64)": the system's name and version from os-release,
// the kernel release as the build; the version alone without a kernel release.
QString systemVersion();
QString osVersionInfo();
// Bus frequency in MHz; Linux does not report one, so 0.
unsigned _busSpeed();
QString busSpeedInfo();
// Processor frequency in MHz.
unsigned _cpuSpeed();
// "8 x 2400 MHz"
QString cpuInfo();
// "16000 MB"
QString ramInfo();
// The first three preferred languages joined with ", ".
QString langInfo();
QString archInfo();
// An application-specific hash of /etc/machine-id; the raw id never leaves the machine.
QString machineSerialNumber();
QString appShortVersion();
QString appBundleVersion();

namespace SystemInfoDetail {
// Exposed for tests: the same texts from given file contents.
QString systemVersionFrom(const QByteArray &osRelease, const QString &kernelRelease);
QString machineSerialFrom(const QByteArray &machineId);
QString langInfoFrom(const QStringList &languages);
}
