// File-system steps of opening, creating and replacing database files.
#pragma once

#include <string>

namespace dao::files {

// Throws 3044 when the folder of `path` is missing or `path` names a folder,
// 3024 when the file is missing, 3051 when permission to reach it is lacking.
void RequireExistingFile(const std::string& path);

// Throws 3044 when the folder of `path` is missing, 3204 when `path` exists,
// 3027 when permission to reach the folder is lacking.
void RequireNewFile(const std::string& path);

bool Exists(const std::string& path) noexcept;

// Makes the file's content durable (fsync); throws the mapped Jet error.
void SyncFile(const std::string& path);

// Moves `from` to `to`, failing with 3204 when `to` exists, and makes the
// move durable.
void MoveNoReplace(const std::string& from, const std::string& to);

// Moves `from` over `to`, replacing it atomically, and makes the move durable.
void MoveReplace(const std::string& from, const std::string& to);

// A new, empty file with a unique hidden name in the folder of `beside`
// (".<name of beside>-XXXXXX"), made as open(2) makes a file there (mode
// 0666 less the umask or the folder's default ACL; a setgid folder's group),
// removed (with any journal SQLite left for it) when this object dies unless
// Keep() was called. The object holds an
// exclusive flock on the file while it lives, so the file of a process that
// was killed is recognisable: making a TempFile first removes the unlocked
// ones for the same `beside` that are at least kStaleTempAge old (the age
// only covers the instant between a file's creation and its lock).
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
    void TakeModeAndGroupOf(const std::string& replaced) noexcept;
    // The file has been moved to its final name: it is neither removed nor
    // locked any more.
    void Keep() noexcept;

private:
    std::string m_path;
    int m_lock = -1;
};

// Seconds an unlocked temporary file must have been left alone before a later
// TempFile removes it.
inline constexpr int kStaleTempAge = 2;

// Names tried for a temporary file before giving up on finding a free one.
inline constexpr int kTempAttempts = 16;

// Removes `path` and its journal; errors are ignored.
void RemoveQuietly(const std::string& path) noexcept;

}  // namespace dao::files
