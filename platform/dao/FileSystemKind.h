// Whether a database file lies on a file system shared over a network.
#pragma once

#include <string>

namespace dao::files {

// True for the statfs(2) type of a network or cluster file system (NFS,
// SMB/CIFS, AFS, Ceph, 9P, Coda, NCP, OCFS2, GFS2, Lustre, GPFS) or of FUSE,
// behind which such a file system often lies and which cannot be told local.
// The shared memory of a write-ahead log works only between processes of one
// machine, so such a file keeps the rollback journal.
bool IsNetworkFileSystemType(long long type) noexcept;

// The same for the file system holding `path` (or, for a path that does not
// exist yet, its folder); false when it cannot be told.
bool IsOnNetworkFileSystem(const std::string& path) noexcept;

}  // namespace dao::files
