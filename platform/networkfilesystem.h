#pragma once

#include <QString>

// Whether a path lies on a file system served by another computer (NFS, SMB/CIFS, sshfs and
// their kin): the kernel's magic number of its file system, and for FUSE, which serves local
// and remote file systems alike, the subtype that the mount table names.
namespace NetworkFileSystem {

// The type the mount table gives the mount that holds the path ("nfs4", "fuse.sshfs"); empty
// when no mount holds it. `mountInfo` is the text of /proc/self/mountinfo.
QString mountTypeForPath(const QString &mountInfo, const QString &path);
// The magic number (statfs f_type) and the mount table's type of one file system.
bool isNetworkFileSystem(unsigned long magic, const QString &mountType);
// For the path itself; false when it cannot be looked at. `mountInfoFile` replaces
// /proc/self/mountinfo when given.
bool isOnNetworkFileSystem(const QString &path, const QString &mountInfoFile = QString());

} // namespace NetworkFileSystem
