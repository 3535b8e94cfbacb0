/*
 * Puts a thin VFS between SQLite and the platform's own, checking the files of a database as they
 * are opened. EngineVfs registers it once, and SQLite then enters through Open, which checks the
 * name, lets the delegate open the file and, for a hot journal or a WAL, checks the content as
 * well. The other callbacks go straight to the delegate. SQLite can carry only a result code back,
 * so Refuse leaves the full reason in a thread-local, which TakeRefusal must collect on the same
 * thread.
 */
#include "FileLayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "ForeignJournal.h"
#include "PassThroughFile.h"
#include "VarnelDao/JetError.h"

namespace dao::files {
namespace {

// Atomic because DelegateToDefault may swap it while other threads are in SQLite calls.
std::atomic<sqlite3_vfs*> g_delegate{nullptr};
sqlite3_vfs g_vfs;
// Shared by the files opened through the layer, so it is filled before the VFS is registered.
sqlite3_io_methods g_methods;
thread_local std::optional<Refusal> t_refusal;

using LayerFile = PassThroughFile;

sqlite3_vfs* Delegate() noexcept {
    return g_delegate.load(std::memory_order_acquire);
}

int Refuse(int rc, std::int32_t code, std::string message) noexcept {
    try {
        t_refusal = Refusal{rc, code, std::move(message)};
    } catch (...) {
        // Without a record of its own this failure must not pick up the message of an earlier one.
        // The code is returned either way.
        t_refusal.reset();
    }
    return rc;
}

const char* KindOf(mode_t mode) noexcept {
    // Null means a regular file, the one kind that is accepted.
    if (S_ISREG(mode)) return nullptr;
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "no regular file";
}

// The database's name for a journal or WAL name.
std::string DatabaseOf(const char* name, int flags) {
    const std::string side(name);
    // sizeof counts the closing NUL, hence the -1: "-wal" is 4 long, so "a.mdb-wal" gives "a.mdb".
    // A name no longer than the suffix comes back whole.
    const std::size_t suffix = (flags & SQLITE_OPEN_WAL) != 0 ? sizeof "-wal" - 1 : sizeof "-journal" - 1;
    return side.size() > suffix ? side.substr(0, side.size() - suffix) : side;
}

// The check of the name before the delegate opens it: SQLITE_OK when it is a
// regular file or (for a name SQLite may create) none; otherwise the refusal.
int CheckName(const char* name, int flags) noexcept {
    const bool database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    // O_PATH only locates the file, so a FIFO without a writer does not block here. With
    // O_NOFOLLOW added, the descriptor is of the link itself and fstat reports a link.
    const int fd = ::open(name, O_PATH | O_CLOEXEC | (database ? 0 : O_NOFOLLOW));
    if (fd < 0) return SQLITE_OK;  // missing or unreachable: the delegate's open says so
    struct stat st {};
    const int statted = ::fstat(fd, &st);
    ::close(fd);  // an O_PATH descriptor holds no lock: closing it drops none
    if (statted != 0) return SQLITE_OK;
    const char* kind = KindOf(st.st_mode);
    if (kind == nullptr) return SQLITE_OK;
    const char* what = database ? "a database file" : (flags & SQLITE_OPEN_WAL) != 0 ? "a WAL" : "a journal";
    return Refuse(SQLITE_CANTOPEN, jet::kInvalidPath, NotARegularFile(name, kind, what));
}

// The check of a hot journal or a WAL the delegate has opened.
int CheckSideFile(const char* name, int flags, sqlite3_file* real) noexcept {
    // SQLite's C code is the caller's caller, so exceptions end here and become result codes.
    try {
        const std::string database = DatabaseOf(name, flags);
        const std::string reason = (flags & SQLITE_OPEN_WAL) != 0 ? journal::WalRefusal(database, real)
                                                                  : journal::JournalRefusal(database, real);
        if (reason.empty()) return SQLITE_OK;
        return Refuse(SQLITE_CORRUPT, jet::kCorrupt,
                      "Cannot open database '" + database + "'. The " +
                          ((flags & SQLITE_OPEN_WAL) != 0 ? "WAL" : "journal") + " '" + name + "' beside it " + reason +
                          "; it is left as it is.");
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (...) {
        return SQLITE_IOERR;
    }
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    sqlite3_vfs* delegate = Delegate();
    auto* layer = reinterpret_cast<LayerFile*>(file);
    // SQLite calls xClose even after a failed open unless pMethods is null. Cleared first, it
    // keeps a refusal by name from closing a handle that was not opened.
    layer->base.pMethods = nullptr;
    // The delegate's handle lies right behind the layer's in the one block SQLite allocates.
    // Register's szOsFile reserves that room.
    layer->real = reinterpret_cast<sqlite3_file*>(layer + 1);
    // Temporary files and other kinds pass unchecked, as does a file without a name.
    const bool checked =
        name != nullptr && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL));
    // A refusal left by an open whose error SQLite took in its stride is
    // forgotten when a database is opened anew.
    if ((flags & SQLITE_OPEN_MAIN_DB) != 0) t_refusal.reset();
    if (checked) {
        const int rc = CheckName(name, flags);
        if (rc != SQLITE_OK) return rc;
    }
    int rc = delegate->xOpen(delegate, name, layer->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // A failed open may have set the delegate's handle up; SQLite then
        // closes it through ours.
        if (layer->real->pMethods != nullptr) layer->base.pMethods = &g_methods;
        return rc;
    }
    layer->base.pMethods = &g_methods;
    // A journal opened without the right to create it is a hot one, opened to
    // be rolled back; a WAL is checked whenever it holds something.
    const bool hotJournal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0 && (flags & SQLITE_OPEN_CREATE) == 0;
    if (checked && (hotJournal || (flags & SQLITE_OPEN_WAL) != 0)) {
        rc = CheckSideFile(name, flags, layer->real);
        if (rc != SQLITE_OK) {
            // SQLite will not close a file whose pMethods is null, so the delegate's handle is
            // closed here, and the pointer cleared to prevent a second close.
            layer->real->pMethods->xClose(layer->real);
            layer->base.pMethods = nullptr;
            return rc;
        }
    }
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncFolder) {
    // The forwarders pass the delegate its own sqlite3_vfs, not the layer's, since a VFS may reach
    // its private data through that argument.
    return Delegate()->xDelete(Delegate(), name, syncFolder);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return Delegate()->xAccess(Delegate(), name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return Delegate()->xFullPathname(Delegate(), name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) {
    return Delegate()->xDlOpen(Delegate(), name);
}
void DlError(sqlite3_vfs*, int size, char* out) {
    Delegate()->xDlError(Delegate(), size, out);
}
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return Delegate()->xDlSym(Delegate(), handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) {
    Delegate()->xDlClose(Delegate(), handle);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
    return Delegate()->xRandomness(Delegate(), size, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
    return Delegate()->xSleep(Delegate(), microseconds);
}
int CurrentTime(sqlite3_vfs*, double* out) {
    return Delegate()->xCurrentTime(Delegate(), out);
}
int LastError(sqlite3_vfs*, int size, char* out) {
    return Delegate()->xGetLastError(Delegate(), size, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return Delegate()->xCurrentTimeInt64(Delegate(), out);
}

// The largest file of any delegate the layer may be given: SQLite sizes our
// files once, at registration.
constexpr int kMaxDelegateFile = 4096;

void Register() {
    sqlite3_vfs* delegate = sqlite3_vfs_find(nullptr);
    // Version 2 is the first with xCurrentTimeInt64, which the layer forwards. A larger file
    // handle would overrun the room kept behind LayerFile.
    if (delegate == nullptr || delegate->iVersion < 2 || delegate->szOsFile > kMaxDelegateFile) {
        ThrowJetError(jet::kDiskOrNetworkError);
    }
    g_delegate.store(delegate, std::memory_order_release);
    g_methods = PassThroughMethods();
    g_vfs = sqlite3_vfs{};
    // Version 2 tells SQLite not to look for the system call members of version 3, which stay
    // null.
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = static_cast<int>(sizeof(LayerFile)) + kMaxDelegateFile;
    g_vfs.mxPathname = delegate->mxPathname;
    g_vfs.zName = kEngineVfsName;
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xDlOpen = DlOpen;
    g_vfs.xDlError = DlError;
    g_vfs.xDlSym = DlSym;
    g_vfs.xDlClose = DlClose;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = Sleep;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = LastError;
    g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // The 0 keeps the layer from becoming the default. All members are set before this call, as
    // SQLite may use the VFS from then on.
    if (sqlite3_vfs_register(&g_vfs, 0) != SQLITE_OK) ThrowJetError(jet::kDiskOrNetworkError);
}

}  // namespace

sqlite3_vfs* EngineVfs() {
    static std::once_flag once;
    // If Register throws, the flag stays unset and the next call tries again.
    std::call_once(once, Register);
    return &g_vfs;
}

void DelegateToDefault() {
    // Registration stores a delegate too, so it has to happen before the store below, or a later
    // first use would overwrite it.
    EngineVfs();
    sqlite3_vfs* current = sqlite3_vfs_find(nullptr);
    // With the layer as its own delegate, each forwarded call would call itself without end. The
    // size limit still holds because szOsFile was fixed at registration.
    if (current == nullptr || current == &g_vfs || current->szOsFile > kMaxDelegateFile) {
        ThrowJetError(jet::kDiskOrNetworkError);
    }
    g_delegate.store(current, std::memory_order_release);
}

std::optional<Refusal> TakeRefusal(int rc) noexcept {
    // The low byte is the primary code, so an extended code matches too: 526 & 0xff is 14,
    // SQLITE_CANTOPEN. A refusal that does not match stays in place.
    if (!t_refusal || (t_refusal->rc & 0xff) != (rc & 0xff)) return std::nullopt;
    std::optional<Refusal> out = std::move(t_refusal);
    // Moving from an optional leaves it engaged with an emptied value, so it needs the reset.
    t_refusal.reset();
    return out;
}

std::string NonRegularKind(const std::string& path, bool followLinks) {
    struct stat st {};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return {};
    const char* kind = KindOf(st.st_mode);
    return kind != nullptr ? kind : std::string();
}

std::string NotARegularFile(const std::string& name, const std::string& kind, const char* what) {
    // Gives, for example, "'a.mdb-wal' is a FIFO, not a WAL."
    return "'" + name + "' is " + kind + ", not " + what + ".";
}

}  // namespace dao::files
