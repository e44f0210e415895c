#include "additions/systeminfo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QStringList>

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#ifndef TYPARIUM_VERSION
#define TYPARIUM_VERSION ""
#endif
#ifndef TYPARIUM_BUILD_NUMBER
#define TYPARIUM_BUILD_NUMBER ""
#endif

namespace {

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(64 * 1024);
}

QString osReleaseValue(const QByteArray &osRelease, const QByteArray &key)
{
    for (const QByteArray &rawLine : osRelease.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith(key + '='))
            continue;
        QByteArray value = line.mid(key.size() + 1).trimmed();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    return QString();
}

QString kernelRelease()
{
    struct utsname names {};
    if (uname(&names) != 0)
        return QString();
    return QString::fromLocal8Bit(names.release);
}

// Fixed key of this application, so that the hash says nothing about the machine id to
// anyone else and differs from what other programs derive from it.
constexpr char kMachineKey[] = "com.velmora.Typarium machine serial 8f1c2d4e";

} // namespace

namespace SystemInfoDetail {

QString systemVersionFrom(const QByteArray &osRelease, const QString &kernel)
{
    QString name = osReleaseValue(osRelease, "NAME");
    const QString versionId = osReleaseValue(osRelease, "VERSION_ID");
    QString version = name;
    if (!versionId.isEmpty())
        version = name.isEmpty() ? versionId : name + QLatin1Char(' ') + versionId;
    if (version.isEmpty())
        return QStringLiteral("");
    if (kernel.isEmpty())
        return version;
    return QStringLiteral("%1 (%2)").arg(version, kernel);
}

QString machineSerialFrom(const QByteArray &machineId)
{
    const QByteArray id = machineId.trimmed();
    if (id.isEmpty())
        return QStringLiteral("");
    const QByteArray mac = QMessageAuthenticationCode::hash(QByteArray(kMachineKey), id,
                                                            QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toHex().left(24)).toUpper();
}

QString langInfoFrom(const QStringList &languages)
{
    return languages.mid(0, 3).join(QStringLiteral(", "));
}

} // namespace SystemInfoDetail

QString systemVersion()
{
    QByteArray osRelease = readSmallFile(QStringLiteral("/etc/os-release"));
    if (osRelease.isEmpty())
        osRelease = readSmallFile(QStringLiteral("/usr/lib/os-release"));
    return SystemInfoDetail::systemVersionFrom(osRelease, kernelRelease());
}

QString osVersionInfo()
{
    return systemVersion();
}

unsigned _busSpeed()
{
    return 0;
}

QString busSpeedInfo()
{
    return QStringLiteral("%1 MHz").arg(_busSpeed());
}

unsigned _cpuSpeed()
{
    // The highest frequency the first processor may run at, in kHz.
    bool ok = false;
    const qulonglong khz = readSmallFile(
        QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")).trimmed()
        .toULongLong(&ok);
    if (ok && khz > 0)
        return unsigned(khz / 1000);
    for (const QByteArray &line : readSmallFile(QStringLiteral("/proc/cpuinfo")).split('\n')) {
        if (!line.startsWith("cpu MHz"))
            continue;
        const int colon = line.indexOf(':');
        const double mhz = line.mid(colon + 1).trimmed().toDouble(&ok);
        if (ok && mhz > 0)
            return unsigned(mhz);
    }
    return 0;
}

QString cpuInfo()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return QStringLiteral("%1 x %2 MHz").arg(count > 0 ? count : 0).arg(_cpuSpeed());
}

QString ramInfo()
{
    struct sysinfo info {};
    unsigned megabytes = 0;
    if (sysinfo(&info) == 0)
        megabytes = unsigned((quint64(info.totalram) * info.mem_unit) >> 20);
    return QStringLiteral("%1 MB").arg(megabytes);
}

QString langInfo()
{
    return SystemInfoDetail::langInfoFrom(QLocale::system().uiLanguages());
}

QString archInfo()
{
    struct utsname names {};
    if (uname(&names) != 0)
        return QStringLiteral("");
    return QString::fromLatin1(names.machine);
}

QString machineSerialNumber()
{
    QByteArray id = readSmallFile(QStringLiteral("/etc/machine-id"));
    if (id.trimmed().isEmpty())
        id = readSmallFile(QStringLiteral("/var/lib/dbus/machine-id"));
    return SystemInfoDetail::machineSerialFrom(id);
}

QString appShortVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(TYPARIUM_VERSION) : version;
}

QString appBundleVersion()
{
    return QStringLiteral(TYPARIUM_BUILD_NUMBER);
}
