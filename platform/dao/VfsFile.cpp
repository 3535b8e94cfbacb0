#include "VfsFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ErrorMap.h"
#include "FileLayer.h"
#include "FileOps.h"
#include "VarnelDao/JetError.h"

namespace dao::files {

VfsFile::VfsFile(const std::string& path, Mode mode) {
    RequireExistingFile(path);
    // The kind is taken of the entry without opening it (nothing blocks);
    // SameEntry below makes sure the file SQLite opened is the one checked.
    const ProbedEntry entry = ProbeEntry(path, true);
    if (!entry.IsRegular()) ThrowJetError(jet::kInvalidPath, path);
    sqlite3_vfs* vfs = EngineVfs();
    if (vfs == nullptr) ThrowJetError(jet::kDiskOrNetworkError, path);
    // The name as SQLite's own open gives it to the layer: links resolved
    // (the layer opens the last name without following it).
    std::string full(static_cast<std::size_t>(vfs->mxPathname) + 1, '\0');
    // (SQLITE_OK_SYMLINK says a link was resolved.)
    if ((vfs->xFullPathname(vfs, path.c_str(), vfs->mxPathname + 1, full.data()) & 0xff) != SQLITE_OK)
        ThrowJetError(jet::kInvalidPath, path);
    m_path = full;
    const auto size = static_cast<std::size_t>(vfs->szOsFile);
    m_storage = std::make_unique<unsigned char[]>(std::max<std::size_t>(size, 1));
    std::memset(m_storage.get(), 0, size);
    auto* file = reinterpret_cast<sqlite3_file*>(m_storage.get());
    const int flags = SQLITE_OPEN_MAIN_DB | (mode == Mode::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    int outFlags = 0;
    const int rc = vfs->xOpen(vfs, m_path.c_str(), file, flags, &outFlags);
    if (rc != SQLITE_OK) {
        // A failed open may still have set up the handle; it is closed then.
        if (file->pMethods != nullptr) file->pMethods->xClose(file);
        ThrowSqlite(rc, path);
    }
    m_file = file;
    m_name = path;
    if (!entry.SameEntry(ProbeEntry(path, true))) ThrowJetError(jet::kInvalidPath, path);
}

VfsFile::~VfsFile() {
    if (m_file == nullptr || m_file->pMethods == nullptr) return;
    if (m_locked) m_file->pMethods->xUnlock(m_file, SQLITE_LOCK_NONE);
    m_file->pMethods->xClose(m_file);
}

bool VfsFile::LockShared() noexcept {
    m_locked = m_locked || m_file->pMethods->xLock(m_file, SQLITE_LOCK_SHARED) == SQLITE_OK;
    return m_locked;
}

bool VfsFile::WriteLocked() noexcept {
    int reserved = 0;
    return m_file->pMethods->xCheckReservedLock(m_file, &reserved) == SQLITE_OK && reserved != 0;
}

std::size_t VfsFile::ReadAt(unsigned char* out, std::size_t count, std::uint64_t offset) noexcept {
    if (count == 0) return 0;
    sqlite3_int64 size = 0;
    if (m_file->pMethods->xFileSize(m_file, &size) != SQLITE_OK || size < 0) return 0;
    if (offset >= static_cast<std::uint64_t>(size)) return 0;
    // Clamped because xRead reports a short read as an error, which would give 0: with size 100,
    // offset 90 and count 32, 10 bytes are asked for.
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, static_cast<std::uint64_t>(size) - offset));
    const int rc =
        m_file->pMethods->xRead(m_file, out, static_cast<int>(available), static_cast<sqlite3_int64>(offset));
    return rc == SQLITE_OK ? available : 0;
}

std::uint64_t VfsFile::Size() {
    sqlite3_int64 size = 0;
    const int rc = m_file->pMethods->xFileSize(m_file, &size);
    if (rc != SQLITE_OK) ThrowSqlite(rc, m_name);
    return static_cast<std::uint64_t>(size);
}

void VfsFile::Sync() {
    const int rc = m_file->pMethods->xSync(m_file, SQLITE_SYNC_FULL);
    if (rc != SQLITE_OK) ThrowSqlite(rc, m_name);
}

}  // namespace dao::files
