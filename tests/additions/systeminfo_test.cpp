/*
 * Checks the system description texts in two ways. The SystemInfoDetail functions get fixed input
 * and must return exact text, while the public functions read the real machine, so their results
 * are matched by form.
 */
#include "additions/systeminfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace systeminfo_test {

TEST(SystemInfo, SystemVersionFromOsRelease)
{
    // The expected text drops "(bookworm)", so the one pair of parentheses left holds the build.
    const QByteArray debian = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                              "VERSION_ID=\"12\"\nID=debian\n";
    EXPECT_EQ(SystemInfoDetail::systemVersionFrom(debian, "6.1.0-18-amd64"),
              "Debian GNU/Linux 12 (6.1.0-18-amd64)");
    // Without a build the version stands alone; without a version the text is empty.
    EXPECT_EQ(SystemInfoDetail::systemVersionFrom(debian, ""), "Debian GNU/Linux 12");
    // There is no VERSION_ID or PRETTY_NAME here, so NAME alone has to do.
    EXPECT_EQ(SystemInfoDetail::systemVersionFrom("NAME=Arch\n", "6.8"), "Arch (6.8)");
    EXPECT_EQ(SystemInfoDetail::systemVersionFrom("", "6.8"), "");
    EXPECT_FALSE(systemVersion().isNull());
}

TEST(SystemInfo, MachineSerialIsAnApplicationHashNotTheId)
{
    const QByteArray id = "0123456789abcdef0123456789abcdef\n";
    const QString serial = SystemInfoDetail::machineSerialFrom(id);
    EXPECT_EQ(serial, SystemInfoDetail::machineSerialFrom(id.trimmed()));
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{24}$").match(serial).hasMatch()) << serial.toStdString();
    // Guards against a serial that is merely a piece of the id in upper case.
    EXPECT_FALSE(QString::fromLatin1(id).toUpper().contains(serial.left(8)));
    EXPECT_NE(serial, SystemInfoDetail::machineSerialFrom("fedcba9876543210fedcba9876543210"));
    EXPECT_EQ(SystemInfoDetail::machineSerialFrom(""), "");
    // QString compares null and empty as equal, so the line above cannot tell them apart.
    EXPECT_FALSE(SystemInfoDetail::machineSerialFrom("").isNull());

    QFile machineId("/etc/machine-id");
    if (machineId.open(QIODevice::ReadOnly)) {
        const QString raw = QString::fromLatin1(machineId.readAll().trimmed());
        // Every string contains the empty one, so an empty id file must be excluded first.
        EXPECT_FALSE(!raw.isEmpty() && machineSerialNumber().contains(raw, Qt::CaseInsensitive));
    }
}

TEST(SystemInfo, TextsHaveTheirForms)
{
    // Four languages go in and the first three come out.
    EXPECT_EQ(SystemInfoDetail::langInfoFrom({"de", "en", "fr", "it"}), "de, en, fr");
    EXPECT_EQ(SystemInfoDetail::langInfoFrom({}), "");
    EXPECT_TRUE(QRegularExpression("^\\d+ x \\d+ MHz$").match(cpuInfo()).hasMatch()) << cpuInfo().toStdString();
    EXPECT_TRUE(QRegularExpression("^[1-9]\\d* MB$").match(ramInfo()).hasMatch());
    EXPECT_EQ(busSpeedInfo(), "0 MHz");
    EXPECT_FALSE(archInfo().isEmpty());
    EXPECT_FALSE(appShortVersion().isEmpty());
}

} // namespace systeminfo_test
