// Which file systems count as another computer's: by the kernel's magic number, and for FUSE by
// the subtype of the mount that holds the path.
#include "platform/networkfilesystem.h"

#include <gtest/gtest.h>

namespace networkfilesystem_test {

namespace {

const char *const kMountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 0:40 / /home/ada/net rw - nfs4 server:/export rw,vers=4.2\n"
    "31 22 0:41 / /home/ada/sftp rw,nosuid - fuse.sshfs ada@host:/srv rw,user_id=0\n"
    "32 31 0:42 / /home/ada/sftp/local rw - fuse.bindfs /data rw\n"
    "33 22 0:43 / /media/My\\040Share rw shared:7 master:2 - cifs //nas/share rw\n"
    "34 22 0:44 / /home/ada/netting rw - ext4 /dev/sdb1 rw\n"
    "broken line\n";

} // namespace

TEST(NetworkFileSystem, TheMountThatHoldsAPathAndWhetherItIsRemote)
{
    const struct
    {
        const char *path;
        const char *type;
        bool network;
    } cases[] = {
        {"/home/ada/Applications/Typarium", "ext4", false},
        {"/home/ada/net/Typarium", "nfs4", true},
        {"/home/ada/net", "nfs4", true},
        // A folder whose name only begins like a mount point is not inside it.
        {"/home/ada/netting/Typarium", "ext4", false},
        {"/home/ada/sftp/Typarium", "fuse.sshfs", true},
        // The deeper mount holds it: a local FUSE file system inside an sshfs one.
        {"/home/ada/sftp/local/Typarium", "fuse.bindfs", false},
        {"/media/My Share/Typarium", "cifs", true},
    };
    for (const auto &c : cases) {
        const QString type = NetworkFileSystem::mountTypeForPath(QString::fromLatin1(kMountInfo), QString::fromUtf8(c.path));
        EXPECT_EQ(type, QString::fromLatin1(c.type)) << c.path;
        // Told by the mount table alone, as where statfs gives FUSE's own magic.
        EXPECT_EQ(NetworkFileSystem::isNetworkFileSystem(0x65735546, type), c.network) << c.path;
    }
    EXPECT_TRUE(NetworkFileSystem::mountTypeForPath(QString(), QStringLiteral("/x")).isEmpty());

    // The magic numbers of NFS, SMB, CIFS and SMB2 speak for themselves, whatever the table says.
    for (unsigned long magic : {0x6969UL, 0x517BUL, 0xFF534D42UL, 0xFE534D42UL})
        EXPECT_TRUE(NetworkFileSystem::isNetworkFileSystem(magic, QString())) << std::hex << magic;
    EXPECT_FALSE(NetworkFileSystem::isNetworkFileSystem(0xEF53, QStringLiteral("ext4")));
    // This test's own folder lies on the machine's disk.
    EXPECT_FALSE(NetworkFileSystem::isOnNetworkFileSystem(QStringLiteral(".")));
    EXPECT_FALSE(NetworkFileSystem::isOnNetworkFileSystem(QStringLiteral("/no/such/folder")));
}

} // namespace networkfilesystem_test
