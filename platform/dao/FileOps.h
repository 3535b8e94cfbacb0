// File-system steps of opening, creating and replacing database files.
//
// The rule for every step that touches a database file by path while a
// connection of this process may have it open: never close a descriptor of
// it behind SQLite's back. On Linux, closing any descriptor of a file drops
// every POSIX lock the process holds on it, also those of SQLite's
// connections on other threads and of the idle kept ones, and the file is
// then corrupted by the next writer that believes itself alone. So:
//   - read or sync a database file through VfsFile (SQLite's own file layer,
//     which defers the close while locks are held), never with open();
//   - a descriptor of our own (a TempFile's lock) is closed before the file
//     takes a name that connections may open (TempFile::Unlock);
//   - journals and WALs may be read by path: SQLite locks neither;
//   - only regular files are opened (a FIFO would block the open).
#pragma once

#include <sys/stat.h>

#include <string>

namespace dao::files {

// The entry at a path, held by an O_PATH descriptor: taking and closing one
// neither blocks (a FIFO) nor drops any POSIX lock of the process (unlike a
// descriptor of open()), so it may be taken of any database file at any
// moment. What it names is fixed once taken: a later rename of the path
// does not change it. The way every descriptor of a database file, journal
// or copy by path starts:
//   - ProbeEntry, then kind() (from fstat) decides whether it is opened;
//   - a database file is then opened by path through SQLite's file layer
//     (VfsFile), and a second probe's SameEntry confirms that the file
//     opened is the one checked;
//   - any other file (a journal, a copy being written, a temporary file)
//     is opened by Open(), which opens this very inode.
class ProbedEntry {
public:
    ProbedEntry(ProbedEntry&& other) noexcept;
    ProbedEntry& operator=(ProbedEntry&&) = delete;
    ProbedEntry(const ProbedEntry&) = delete;
    ~ProbedEntry();

    const struct stat& kind() const noexcept { return m_stat; }
    bool IsRegular() const noexcept { return S_ISREG(m_stat.st_mode); }
    // True when `other` is the same file (device and inode).
    bool SameEntry(const ProbedEntry& other) const noexcept {
        return m_stat.st_dev == other.m_stat.st_dev && m_stat.st_ino == other.m_stat.st_ino;
    }
    // open(2) of this very inode ("/proc/self/fd/N") with `flags` (O_CLOEXEC
    // added; O_CREAT refused):
    // a descriptor the caller owns, or -1 with errno set. Never for a
    // database file that a connection of this process may have open.
    int Open(int flags) const noexcept;

private:
    friend ProbedEntry ProbeEntry(const std::string& path, bool followLinks);
    ProbedEntry(int fd, const struct stat& st);
    int m_fd;
    struct stat m_stat;
    std::string m_name;
};

// The entry at `path` (the last name followed when it is a symbolic link and
// `followLinks`). Throws the mapped open error (3024 for a missing entry,
// 3044 for a missing folder, 3051 for a permission lacking).
ProbedEntry ProbeEntry(const std::string& path, bool followLinks);

// Throws 3044 when the folder of `path` is missing or `path` names anything
// but a regular file (a folder, a FIFO, a device), 3024 when the file is
// missing, 3051 when permission to reach it is lacking.
void RequireExistingFile(const std::string& path);

// Throws 3044 when the folder of `path` is missing, 3204 when `path` exists,
// 3027 when permission to reach the folder is lacking.
void RequireNewFile(const std::string& path);

bool Exists(const std::string& path) noexcept;

// Makes the file's content durable (fsync, through SQLite's file layer, so
// that connections to it keep their locks); throws the mapped Jet error.
void SyncFile(const std::string& path);

// Moves `from` to `to`, failing with 3204 when `to` exists, and makes the
// move durable where the folder can be synced (a failing folder sync after
// the move is not reported: the move has happened).
void MoveNoReplace(const std::string& from, const std::string& to);

// Moves `from` over `to`, replacing it atomically; durable as MoveNoReplace.
void MoveReplace(const std::string& from, const std::string& to);

// A new, empty file with a unique hidden name in the folder of `beside`
// (".<name of beside>-<process id>-XXXXXX"), made as open(2) makes a file there (mode
// 0666 less the umask or the folder's default ACL; a setgid folder's group),
// removed (with any journal SQLite left for it) when this object dies unless
// Keep() was called. The object holds an
// exclusive flock on the file while it lives, so the file of a process that
// was killed is recognisable: making a TempFile first removes the dead ones
// for the same `beside` (RemoveDeadTemps).
class TempFile {
public:
    explicit TempFile(const std::string& beside);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const noexcept { return m_path; }
    // Gives the file the permission bits and group of the regular file at
    // `replaced`, as far as the process may set them; otherwise it keeps
    // what its folder gave it. For a file that is to take another's place.
    void TakeModeAndGroupOf(const std::string& replaced) const noexcept;
    // Gives the lock up before the file is moved to its final name: once it
    // is there, other connections may lock it, and closing the lock's
    // descriptor would drop their locks too. (Removal on failure stays.)
    void Unlock() noexcept;
    // The file has been moved to its final name: it is neither removed nor
    // locked any more.
    void Keep() noexcept;

private:
    std::string m_path;
    int m_lock = -1;
    bool m_kept = false;
};

// Removes the temporary files (TempFile's, and the scratch databases named
// ".<name>-new-<process id>-<16 hex digits>") left beside `beside` by makers
// that are provably gone: nobody holds the file's lock, and the process whose
// id the name carries no longer exists (on a local file system) or the file
// is at least kStaleTempAge old. Their journals go with them; errors leave a
// file. Called before each temporary file is made and at each write open.
void RemoveDeadTemps(const std::string& beside) noexcept;

// Seconds an unlocked temporary file must have been left alone before a later
// TempFile removes it (when its name carries no process id to ask).
inline constexpr int kStaleTempAge = 2;

// Names tried for a temporary file before giving up on finding a free one.
inline constexpr int kTempAttempts = 16;

// Removes `path` and its journal; errors are ignored.
void RemoveQuietly(const std::string& path) noexcept;

}  // namespace dao::files
