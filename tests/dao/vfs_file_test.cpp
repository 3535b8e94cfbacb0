// Files read and synced by path beside the engine's connections: the locks
// of a connection to the file survive them, and only regular files open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <VarnelDao/JetError.h>

#include "DaoTestSupport.h"
#include "FileOps.h"
#include "TempDir.h"
#include "VfsFile.h"
#include "jet/JetHeader.h"

namespace {

using daotest::InChild;
using daotest::JetCode;

// True when another process sees no lock on SQLite's reserved byte of the
// file, i.e. could take its write lock now. Asked of the kernel directly: a
// forked child's SQLite would answer from the parent's bookkeeping.
bool WritableElsewhere(const std::string& path) {
    constexpr off_t kReservedByte = 0x40000000 + 1;  // SQLite's pending byte + 1
    return InChild([&] {
               const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
               if (fd < 0) return 2;
               struct flock probe {};
               probe.l_type = F_WRLCK;
               probe.l_whence = SEEK_SET;
               probe.l_start = kReservedByte;
               probe.l_len = 1;
               const int rc = ::fcntl(fd, F_GETLK, &probe);
               return rc == 0 && probe.l_type == F_UNLCK ? 0 : 1;
           }) == 0;
}

TEST(VfsFile, ReadingOrSyncingAFileKeepsTheLocksOfItsConnections) {
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> steps = {
        {"Jet signature", [](const std::string& path) { EXPECT_FALSE(dao::jetfile::HasJetSignature(path)); }},
        {"Jet header",
         [](const std::string& path) {
             EXPECT_EQ(JetCode([&] { dao::jetfile::ReadJetHeader(path); }), dao::jet::kUnrecognizedFormat);
         }},
        {"sync", [](const std::string& path) { dao::files::SyncFile(path); }},
    };
    TempDir dir;
    const std::string path = dir.file("db.mdb");
    daotest::CreateSample(path, 3);
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        // A connection of this process holds the file's write lock.
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_FALSE(WritableElsewhere(path));
        step(path);
        EXPECT_FALSE(WritableElsewhere(path)) << "the connection's lock was dropped";
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    }
}

TEST(VfsFile, OnlyRegularFilesOpenAndNothingBlocks) {
    TempDir dir;
    const std::string fifo = dir.file("fifo.mdb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(JetCode([&] { dao::files::VfsFile file(fifo, dao::files::VfsFile::Mode::Read); }),
              dao::jet::kInvalidPath);
    EXPECT_EQ(JetCode([&] { dao::files::RequireExistingFile(fifo); }), dao::jet::kInvalidPath);
    EXPECT_FALSE(dao::jetfile::HasJetSignature(fifo));
    EXPECT_EQ(JetCode([&] { dao::files::VfsFile file(dir.path(), dao::files::VfsFile::Mode::Read); }),
              dao::jet::kInvalidPath);
    EXPECT_EQ(JetCode([&] { dao::files::VfsFile file(dir.file("missing"), dao::files::VfsFile::Mode::Read); }),
              dao::jet::kFileNotFound);
}

}  // namespace
