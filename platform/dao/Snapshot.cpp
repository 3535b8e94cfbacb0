#include "Snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include <sqlite3.h>

#include "Connection.h"
#include "ErrorMap.h"
#include "FileLayer.h"
#include "FileOps.h"
#include "Settings.h"
#include "VarnelDao/CDaoException.h"
#include "VarnelDao/JetError.h"
#include "VfsFile.h"

namespace dao::files {
namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr int kHeaderBytes = 100;  // SQLite's database header
constexpr int kWalVersionByte = 18;
constexpr unsigned char kWalVersion = 2;
constexpr auto kLockRetry = std::chrono::milliseconds(10);

// Writes `count` bytes at `offset` of `fd`; throws the mapped error.
void WriteAll(int fd, const unsigned char* data, std::size_t count, std::uint64_t offset, const std::string& name) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd, data + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ThrowErrno(n < 0 ? errno : ENOSPC, name);
        done += static_cast<std::size_t>(n);
    }
}

// A new file of the private folder, open for writing; owned by the caller.
int CreateCopy(const std::string& path) {
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) ThrowErrno(errno, path);
    return fd;
}

// Copies the whole of the database file (read through SQLite's layer).
void CopyDatabase(VfsFile& file, const std::string& to) {
    const int fd = CreateCopy(to);
    try {
        std::array<unsigned char, kChunk> buffer{};
        const std::uint64_t size = file.Size();
        for (std::uint64_t at = 0; at < size;) {
            const std::size_t n = file.ReadAt(buffer.data(), buffer.size(), at);
            if (n == 0) ThrowJetError(jet::kDiskOrNetworkError, to);
            WriteAll(fd, buffer.data(), n, at, to);
            at += n;
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

// Copies the journal or WAL at `from` (read by path: SQLite locks neither)
// when it is a regular file with content whose first byte is not zero (a
// journal that PERSIST mode zeroed is no hot one); false when it is not.
bool CopySideFile(const std::string& from, const std::string& to) {
    std::optional<ProbedEntry> entry;
    try {
        entry.emplace(ProbeEntry(from, false));
    } catch (const ::CDaoException&) {
        return false;
    }
    // What the next open would refuse, the check refuses too.
    if (const std::string kind = NonRegularKind(from, false); !kind.empty())
        throw ::CDaoException(jet::kInvalidPath,
                              NotARegularFile(from, kind, from.ends_with("-wal") ? "a WAL" : "a journal"));
    if (!entry->IsRegular() || entry->kind().st_size <= 0) return false;
    const int in = entry->Open(O_RDONLY | O_NONBLOCK);
    if (in < 0) ThrowOpenErrno(errno, from);
    std::array<unsigned char, kChunk> buffer{};
    ssize_t n = ::pread(in, buffer.data(), buffer.size(), 0);
    if (n <= 0 || buffer[0] == 0) {
        ::close(in);
        return false;
    }
    const int out = CreateCopy(to);
    std::uint64_t at = 0;
    try {
        for (; n > 0; n = ::pread(in, buffer.data(), buffer.size(), static_cast<off_t>(at))) {
            WriteAll(out, buffer.data(), static_cast<std::size_t>(n), at, to);
            at += static_cast<std::uint64_t>(n);
        }
    } catch (...) {
        ::close(in);
        ::close(out);
        throw;
    }
    ::close(in);
    ::close(out);
    return true;
}

// The database header's WAL mark.
bool InWalMode(VfsFile& file) {
    std::array<unsigned char, kHeaderBytes> header{};
    return file.ReadAt(header.data(), header.size(), 0) == header.size() && header[kWalVersionByte] == kWalVersion;
}

// Copies a WAL-mode file as a strictly read-only connection reads it.
void BackupWalFile(const std::string& path, const std::string& to) {
    auto source = Connection::OpenForInspection(path);
    sqlite3* out = nullptr;
    const int opened = sqlite3_open_v2(to.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(out, sqlite3_close);
    if (opened != SQLITE_OK) ThrowSqliteOn(out, opened, path);
    sqlite3_backup* backup = sqlite3_backup_init(out, "main", source->handle(), "main");
    if (backup == nullptr) ThrowSqliteOn(out, sqlite3_errcode(out), path);
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) ThrowSqlite(stepped, path);
}

std::string PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/varnel-check-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) ThrowErrno(errno, pattern);
    return pattern;
}

// The file a database name leads to, beside which SQLite keeps its journal
// and WAL.
std::string Resolved(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    return ec ? path : target.string();
}

}  // namespace

Snapshot::Snapshot(const std::string& path) {
    VfsFile file(path, VfsFile::Mode::Read);
    m_folder = PrivateFolder();
    m_copy = m_folder + "/" + std::filesystem::path(path).filename().string();
    try {
        if (InWalMode(file)) {
            if (Exists(Resolved(path) + "-wal")) m_side = Resolved(path) + "-wal";
            BackupWalFile(path, m_copy);
            return;
        }
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(Settings::FromEnvironment().busyTimeoutMs);
        while (!file.LockShared()) {
            if (std::chrono::steady_clock::now() >= deadline) ThrowSqlite(SQLITE_BUSY, path);
            std::this_thread::sleep_for(kLockRetry);
        }
        // A journal being written is the writer's, not an interrupted one. A
        // WAL beside a file in rollback mode is taken too: the next open
        // refuses it, and so does the copy's.
        const std::string real = Resolved(path);
        if (!file.WriteLocked() && CopySideFile(real + "-journal", m_copy + "-journal")) {
            m_side = real + "-journal";
            m_interrupted = true;
        }
        if (CopySideFile(real + "-wal", m_copy + "-wal")) m_side = real + "-wal";
        CopyDatabase(file, m_copy);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        throw;
    }
}

Snapshot::~Snapshot() {
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

std::vector<std::string> SetJournalAside(const std::string& path) {
    VfsFile file(path, VfsFile::Mode::Read);
    if (file.WriteLocked()) ThrowJetError(jet::kLockedByOther, path);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y%m%dT%H%M%SZ", &utc);
    std::vector<std::string> moved;
    const std::string real = Resolved(path);
    for (const char* suffix : {"-journal", "-wal"}) {
        const std::string side = real + suffix;
        if (!Exists(side)) continue;
        const std::string aside = side + ".set-aside-" + stamp.data();
        MoveNoReplace(side, aside);
        moved.push_back(aside);
    }
    return moved;
}

}  // namespace dao::files
