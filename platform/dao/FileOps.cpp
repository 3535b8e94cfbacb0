#include "FileOps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string_view>

#include "ErrorMap.h"
#include "FileLayer.h"
#include "FileSystemKind.h"
#include "ProcessId.h"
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

// After a move: the folder that gained the name, and the one that lost it
// when that is another (a move between folders is durable only with both).
void SyncFolders(const std::string& from, const std::string& to) noexcept {
    SyncFolder(to);
    if (FolderOf(from) != FolderOf(to)) SyncFolder(from);
}

// The maker's process id that a temporary file's name carries; 0 for none.
// Names of files made and locked as TempFile's are: its own
// "<prefix><pid>-XXXXXX" and "<prefix>new-<pid>-<16 hex digits>" (the scratch
// name under which a new share database is built before it is moved into
// place), and the same without the process id, as earlier versions made them.
struct TempName {
    bool matches = false;
    pid_t maker = 0;
};

// `text` as a process id when it is one ("123"); 0 otherwise.
pid_t ProcessIdIn(std::string_view text) noexcept {
    constexpr std::size_t kMaxDigits = 10;
    if (text.empty() || text.size() > kMaxDigits || text.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    long long value = 0;
    for (const char c : text) value = value * 10 + (c - '0');
    return value > 0 && value <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(value) : 0;
}

// Splits an optional "<pid>-" off the front of `rest` into `name`.
std::string_view TakeMaker(std::string_view rest, TempName& name) noexcept {
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return rest;
    const pid_t maker = ProcessIdIn(rest.substr(0, dash));
    if (maker == 0) return rest;
    name.maker = maker;
    return rest.substr(dash + 1);
}

TempName ParseTempName(const std::string& name, const std::string& prefix) noexcept {
    constexpr std::size_t kSuffix = 6;  // RandomTempName's six characters
    constexpr std::string_view kScratch = "new-";
    constexpr std::size_t kScratchDigits = 16;
    TempName parsed;
    if (name.compare(0, prefix.size(), prefix) != 0) return parsed;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    const bool scratch = rest.substr(0, kScratch.size()) == kScratch;
    if (scratch) rest.remove_prefix(kScratch.size());
    rest = TakeMaker(rest, parsed);
    if (!scratch) {
        parsed.matches = rest.size() == kSuffix && rest.find('-') == std::string_view::npos;
        return parsed;
    }
    parsed.matches =
        rest.size() == kScratchDigits && rest.find_first_not_of("0123456789abcdef") == std::string_view::npos;
    return parsed;
}

// True when the process `maker` is provably gone: it exists nowhere on this
// machine. A file on a network file system may have been made on another
// machine, whose processes this one cannot see: never proof there.
bool MakerGone(pid_t maker, bool networkFileSystem) noexcept {
    return maker != 0 && !networkFileSystem && ::kill(maker, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files in `folder` (ParseTempName, and their
// journals) whose maker is provably gone: nobody holds the file's lock, and
// the process its name carries no longer exists or the file is older than
// kStaleTempAge (the age covers the instant between a file's creation and
// its lock, for a name without a process id or on a network file system).
// Only names of exactly those patterns are touched; every error just leaves
// the file. The descriptor opened for the lock test is of a file that only
// its maker's one connection ever opens, so closing it can let no other
// connection in.
void RemoveStaleTemps(const std::string& folder, const std::string& prefix) noexcept {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    std::filesystem::directory_iterator end;
    const auto now = std::chrono::system_clock::now();
    const bool network = IsOnNetworkFileSystem(folder);
    for (; !ec && it != end; it.increment(ec)) {
        const TempName parsed = ParseTempName(it->path().filename().string(), prefix);
        if (!parsed.matches) continue;
        const std::string path = it->path().string();
        try {
            const ProbedEntry entry = ProbeEntry(path, false);
            if (!entry.IsRegular()) continue;
            const auto modified = std::chrono::system_clock::from_time_t(entry.kind().st_mtime);
            const bool old = now - modified >= std::chrono::seconds(kStaleTempAge);
            if (!old && !MakerGone(parsed.maker, network)) continue;
            const int fd = entry.Open(O_RDONLY | O_NONBLOCK);
            if (fd < 0) continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) RemoveQuietly(path);
            ::close(fd);
        } catch (const CDaoException&) {
            continue;  // gone or unreachable meanwhile: left
        }
    }
}

std::string TempPrefix(const std::string& beside) {
    return "." + std::filesystem::path(beside).filename().string() + "-";
}

}  // namespace

ProbedEntry::ProbedEntry(int fd, const struct stat& st)
    : m_fd(fd), m_stat(st), m_name("/proc/self/fd/" + std::to_string(fd)) {}

ProbedEntry::ProbedEntry(ProbedEntry&& other) noexcept
    : m_fd(other.m_fd), m_stat(other.m_stat), m_name(std::move(other.m_name)) {
    other.m_fd = -1;
}

ProbedEntry::~ProbedEntry() {
    // An O_PATH descriptor holds no lock: closing it takes none away.
    if (m_fd >= 0) ::close(m_fd);
}

int ProbedEntry::Open(int flags) const noexcept {
    if ((flags & O_CREAT) != 0) {
        errno = EINVAL;
        return -1;
    }
    return ::open(m_name.c_str(), flags | O_CLOEXEC);
}

ProbedEntry ProbeEntry(const std::string& path, bool followLinks) {
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (errno == ENOENT && !IsFolder(FolderOf(path))) ThrowJetError(jet::kInvalidPath, path);
        if (errno == ENOENT) ThrowJetError(jet::kFileNotFound, path);
        ThrowOpenErrno(errno, path);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        ThrowOpenErrno(error, path);
    }
    return ProbedEntry(fd, st);
}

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
        throw CDaoException(jet::kInvalidPath, NotARegularFile(path, NonRegularKind(path, true), "a database file"));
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
    SyncFolders(from, to);
}

void MoveReplace(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, to);
    SyncFolders(from, to);
}

void RemoveDeadTemps(const std::string& beside) noexcept {
    RemoveStaleTemps(FolderOf(beside), TempPrefix(beside));
}

TempFile::TempFile(const std::string& beside) {
    const std::string prefix = TempPrefix(beside) + std::to_string(ProcessId()) + "-";
    const std::string folder = FolderOf(beside);
    RemoveDeadTemps(beside);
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

void TempFile::TakeModeAndGroupOf(const std::string& replaced) const noexcept {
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
