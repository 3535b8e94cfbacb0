// Which file systems keep the rollback journal even when WAL is asked for.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "FileSystemKind.h"
#include "Settings.h"
#include "TempDir.h"

namespace {

TEST(FileSystemKind, NetworkAndClusterFileSystemsAreNotLocal) {
    struct Case {
        long long type;
        bool network;
    };
    const Case cases[] = {
        {0x6969, true},       // NFS
        {0xFF534D42, true},   // CIFS
        {0xFE534D42, true},   // SMB2
        {0x517B, true},       // SMB
        {0x65735546, true},   // FUSE (sshfs and the like)
        {0x00C36400, true},   // Ceph
        {0x01021997, true},   // 9P
        {0xEF53, false},      // ext2/3/4
        {0x58465342, false},  // XFS
        {0x9123683E, false},  // Btrfs
        {0x01021994, false},  // tmpfs
        {0x794C7630, false},  // overlayfs
    };
    for (const Case& c : cases) EXPECT_EQ(dao::files::IsNetworkFileSystemType(c.type), c.network) << std::hex << c.type;
    TempDir dir;
    EXPECT_FALSE(dao::files::IsOnNetworkFileSystem(dir.file("missing.mdb")));
}

TEST(FileSystemKind, WalIsRefusedOnANetworkFileSystemOnly) {
    ::setenv("VARNEL_DAO_JOURNAL_MODE", "WAL", 1);
    const dao::Settings wal = dao::Settings::FromEnvironment();
    ::setenv("VARNEL_DAO_JOURNAL_MODE", "TRUNCATE", 1);
    const dao::Settings truncate = dao::Settings::FromEnvironment();
    ::unsetenv("VARNEL_DAO_JOURNAL_MODE");
    EXPECT_STREQ(wal.JournalModeSqlFor(false), "PRAGMA journal_mode=WAL");
    EXPECT_STREQ(wal.JournalModeSqlFor(true), "PRAGMA journal_mode=DELETE");
    EXPECT_STREQ(truncate.JournalModeSqlFor(true), "PRAGMA journal_mode=TRUNCATE");
}

}  // namespace
