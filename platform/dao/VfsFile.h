// A database file opened by path through SQLite's own file layer (its
// default VFS), for the engine's reads and syncs beside its connections.
//
// On Linux, closing any descriptor of a file drops every POSIX lock the
// process holds on it, also the locks of SQLite's connections to that file
// on other threads. SQLite's file layer knows the locks of all its handles
// of a file in the process and closes a handle's descriptor only once none
// is left, so a file opened here may be closed at any moment. A descriptor of
// a database file (or of one that may be) opened with plain open() may not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sqlite3.h>

#include "FileOps.h"

namespace dao::files {

class VfsFile {
public:
    enum class Mode { Read, ReadWrite };

    // Opens the regular file at `path` (symbolic links followed). Throws
    // 3044 when it is a folder or no regular file (a FIFO, a device: checked
    // before the open, so nothing blocks), 3024 when it is missing, and the
    // mapped error when it cannot be opened.
    VfsFile(const std::string& path, Mode mode);
    ~VfsFile();
    VfsFile(const VfsFile&) = delete;
    VfsFile& operator=(const VfsFile&) = delete;

    // Reads up to `count` bytes from `offset`; the number read (fewer at the
    // end of the file, 0 on a failed read).
    std::size_t ReadAt(unsigned char* out, std::size_t count, std::uint64_t offset) noexcept;
    // The file's size; throws the mapped error.
    std::uint64_t Size();
    // Makes the file's content durable; throws the mapped error.
    void Sync();
    // Takes SQLite's shared lock on the file (no writer commits while it is
    // held) without waiting; false when a writer is committing. Given up by
    // the destructor.
    bool LockShared() noexcept;
    // True when a connection holds the file's write lock (a write is under
    // way, and its journal is no interrupted one).
    bool WriteLocked() noexcept;

private:
    std::string m_path;  // SQLite keeps a pointer to it while the file is open
    std::string m_name;  // for messages
    std::unique_ptr<unsigned char[]> m_storage;
    sqlite3_file* m_file = nullptr;
    bool m_locked = false;
};

}  // namespace dao::files
