#include "FileOps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string_view>

#include "ErrorMap.h"
#include "FileLayer.h"
#include "VarnelDao/CDaoException.h"
#include "VarnelDao/JetError.h"
#include "VfsFile.h"

namespace dao::files {
namespace {

std::string FolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

bool IsFolder(const std::string& path) noexcept {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Throws `code` when the folder of `path` cannot be reached for want of
// permission (a folder above it that may not be searched), which would
// otherwise read as a missing folder.
void RequireReachableFolder(const std::string& path, std::int32_t code) {
    struct stat st {};
    if (::stat(FolderOf(path).c_str(), &st) != 0 && IsPermissionErrno(errno)) ThrowJetError(code, path);
}

// A name of the shape ".<name>-XXXXXX", six characters of mkstemp's
// alphabet in place of the Xs.
std::string RandomTempName(const std::string& prefix) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += kAlphabet[random() % (sizeof kAlphabet - 1)];
    return name;
}

// Makes a rename in the folder of `path` durable as far as the file system
// can. Called once the new name is in place: the change has happened then,
// and reporting a failure for it would make a retry meet the name (3204), so
// a folder that cannot be opened or synced (network shares among them) is
// left as it is; the rename itself is atomic.
void SyncFolder(const std::string& path) noexcept {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// True for the names of files made and locked as TempFile's are: its own
// "<prefix>XXXXXX", and "<prefix>new-<16 hex digits>", the scratch name under
// which a new share database is built before it is moved into place.
bool IsTempName(const std::string& name, const std::string& prefix) noexcept {
    constexpr std::size_t kSuffix = 6;  // RandomTempName's six characters
    constexpr std::string_view kScratch = "new-";
    constexpr std::size_t kScratchDigits = 16;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    if (rest.size() == kSuffix) return true;
    if (rest.size() != kScratch.size() + kScratchDigits || rest.substr(0, kScratch.size()) != kScratch) return false;
    return rest.substr(kScratch.size()).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Removes the temporary files in `folder` (IsTempName, and their journals)
// whose maker is gone: nobody holds their lock and they are older than
// kStaleTempAge. Only names of exactly those patterns are touched; every
// error just leaves the file. The descriptor opened for the lock test is of
// a file that only its maker's one connection ever opens, so closing it can
// let no other connection in.
void RemoveStaleTemps(const std::string& folder, const std::string& prefix) noexcept {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    const auto now = std::chrono::system_clock::now();
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsTempName(name, prefix)) continue;
        const std::string path = it->path().string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const auto modified = std::chrono::system_clock::from_time_t(st.st_mtime);
        if (now - modified < std::chrono::seconds(kStaleTempAge)) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) RemoveQuietly(path);
        ::close(fd);
    }
}

}  // namespace

void RequireExistingFile(const std::string& path) {
    if (!path.empty()) RequireReachableFolder(path, jet::kCannotOpen);
    if (path.empty() || !IsFolder(FolderOf(path))) ThrowJetError(jet::kInvalidPath, path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) ThrowJetError(jet::kFileNotFound, path);
        ThrowOpenErrno(errno, path);
    }
    // A folder, a FIFO or a device is no database file (and a FIFO would
    // block the open).
    if (!S_ISREG(st.st_mode)) {
        throw CDaoException(jet::kInvalidPath,
                            "'" + path + "' is " + NonRegularKind(path, true) + ", not a database file.");
    }
}

void RequireNewFile(const std::string& path) {
    if (!path.empty()) RequireReachableFolder(path, jet::kReadOnly);
    if (path.empty() || !IsFolder(FolderOf(path)) || path.back() == '/') ThrowJetError(jet::kInvalidPath, path);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) ThrowJetError(jet::kDatabaseExists, path);
}

bool Exists(const std::string& path) noexcept {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void SyncFile(const std::string& path) {
    VfsFile file(path, VfsFile::Mode::ReadWrite);
    file.Sync();
}

void MoveNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) ThrowErrno(errno, to);
        // No atomic no-replace rename on this file system: a hard link fails
        // just as well when the name is taken.
        if (::link(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, to);
        ::unlink(from.c_str());
    }
    SyncFolder(to);
}

void MoveReplace(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, to);
    SyncFolder(to);
}

TempFile::TempFile(const std::string& beside) {
    const std::string prefix = "." + std::filesystem::path(beside).filename().string() + "-";
    const std::string folder = FolderOf(beside);
    RemoveStaleTemps(folder, prefix);
    // Made as open(2) makes any new file, so that it has the mode (0666 less
    // the umask, or the folder's default ACL) and group (a setgid folder's)
    // of a file made there, already before it is moved to its final name.
    for (int attempt = 0;; ++attempt) {
        std::string path = folder + "/" + RandomTempName(prefix);
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST && attempt < kTempAttempts) continue;
            ThrowErrno(errno == ENOENT ? ENOTDIR : errno, beside);
        }
        ::flock(fd, LOCK_EX | LOCK_NB);
        m_lock = fd;
        m_path = std::move(path);
        return;
    }
}

void TempFile::TakeModeAndGroupOf(const std::string& replaced) noexcept {
    struct stat st {};
    if (m_lock < 0 || ::stat(replaced.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // Either may be refused (a group the process is not a member of): the
    // new file then keeps what its folder gave it. The group goes first, as
    // a change of group may clear mode bits.
    const bool groupTaken = ::fchown(m_lock, static_cast<uid_t>(-1), st.st_gid) == 0;
    const bool modeTaken = ::fchmod(m_lock, st.st_mode & 0777) == 0;
    static_cast<void>(groupTaken);
    static_cast<void>(modeTaken);
}

TempFile::~TempFile() {
    // Unlinked before the lock goes, so no sweeper sees it unlocked.
    if (!m_kept) RemoveQuietly(m_path);
    Unlock();
}

void TempFile::Unlock() noexcept {
    if (m_lock >= 0) ::close(m_lock);
    m_lock = -1;
}

void TempFile::Keep() noexcept {
    Unlock();
    m_kept = true;
}

void RemoveQuietly(const std::string& path) noexcept {
    // The journals first: a process killed on the way leaves the file, which
    // a later sweep recognises and removes with them.
    ::unlink((path + "-journal").c_str());
    ::unlink((path + "-wal").c_str());
    ::unlink((path + "-shm").c_str());
    ::unlink(path.c_str());
}

}  // namespace dao::files
