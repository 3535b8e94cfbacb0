/*
 * Puts a layer between SQLite and its default file system that counts writes, truncations, syncs
 * and deletions and can make one chosen call fail. InstallFaultVfs registers it as the default,
 * after which SQLite enters through Open and Delete, and through the method table Open attaches to
 * each file. The counted calls pass through Faulted, which asks Hit whether to inject the error;
 * everything else goes straight to the real layer. Plan, counters and the set of unsynced journal
 * deletions are global, so one plan serves the whole process.
 */
#include "reliability/FaultVfs.h"

#include <sqlite3.h>

#include "platform/dao/FileLayer.h"
#include "platform/dao/PassThroughFile.h"

#include <cstddef>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace reliability {
namespace {

FaultPlan g_plan;
// Not owned: the caller's counters must outlive every file operation made through this layer.
FaultCounts* g_counts = nullptr;
sqlite3_vfs* g_real = nullptr;
// SQLite keeps the pointer it is given at registration, so this object has to be static.
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

// A file of the layer: a PassThroughFile (whose methods it borrows) and the
// name of a main database file (null for any other), then the real file.
struct FaultFile {
    // Must stay the first member, since SQLite's sqlite3_file pointer is cast to FaultFile.
    sqlite3_file base;
    sqlite3_file* real;
    const char* name;
};
// The borrowed methods find the real file at this offset; a mismatch would make them follow a
// wrong pointer.
static_assert(offsetof(FaultFile, real) == offsetof(dao::files::PassThroughFile, real));

// The databases whose journal's last deletion was not made durable.
std::set<std::string> g_unsyncedDeletions;

// The database `name` is the journal of; empty for any other file.
std::string JournalOf(const char* name) {
    const std::string_view text = name != nullptr ? name : "";
    constexpr std::string_view kSuffix = "-journal";
    // For example, "a.mdb-journal" gives "a.mdb", while "a.mdb" gives an empty string.
    if (text.size() < kSuffix.size() || text.substr(text.size() - kSuffix.size()) != kSuffix) return {};
    return std::string(text.substr(0, text.size() - kSuffix.size()));
}

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<FaultFile*>(file)->real;
}

// True when this call of `step` is the one planned to fail.
bool Hit(FaultStep step) {
    // fetch_add returns the old value, so calls are numbered from 1. With n = 3 only the third
    // call of the step fails; with n = 0 calls are counted and none fails.
    const int call = g_counts->calls[static_cast<int>(step)].fetch_add(1) + 1;
    if (g_plan.n == 0 || step != g_plan.step || call != g_plan.n) return false;
    g_counts->injected = true;
    return true;
}

// Runs `work` with the planned fault around it.
template <typename Work>
int Faulted(FaultStep step, int error, Work work) {
    if (!Hit(step)) return work();
    if (g_plan.when == FaultWhen::Before) return error;
    // The work is done but reported as failed. A real error takes precedence over the planned one.
    const int rc = work();
    return rc == SQLITE_OK ? error : rc;
}

int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    return Faulted(FaultStep::Write, SQLITE_IOERR_WRITE,
                   [&] { return Real(f)->pMethods->xWrite(Real(f), data, amount, offset); });
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    // Counted before the fault is decided, so a cut that is made to fail counts too. A crash at
    // this point could bring the old journal back beside a shortened database.
    if (const char* name = reinterpret_cast<FaultFile*>(f)->name; name != nullptr && g_unsyncedDeletions.contains(name))
        ++g_counts->cutsBesideUnsyncedDeletion;
    return Faulted(FaultStep::Truncate, SQLITE_IOERR_TRUNCATE,
                   [&] { return Real(f)->pMethods->xTruncate(Real(f), size); });
}
int Sync(sqlite3_file* f, int flags) {
    return Faulted(FaultStep::Sync, SQLITE_IOERR_FSYNC, [&] { return Real(f)->pMethods->xSync(Real(f), flags); });
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* own = reinterpret_cast<FaultFile*>(file);
    // The real file's record lies directly behind this one, in the space szOsFile reserves.
    own->real = reinterpret_cast<sqlite3_file*>(own + 1);
    own->name = (flags & SQLITE_OPEN_MAIN_DB) != 0 ? name : nullptr;
    if (const std::string database = JournalOf(name); !database.empty()) g_unsyncedDeletions.erase(database);
    const int rc = g_real->xOpen(g_real, name, own->real, flags, outFlags);
    // Null methods tell SQLite that there is no open file to close.
    own->base.pMethods = rc == SQLITE_OK && own->real->pMethods != nullptr ? &g_methods : nullptr;
    return rc;
}
int Delete(sqlite3_vfs*, const char* name, int syncFolder) {
    const int rc =
        Faulted(FaultStep::Delete, SQLITE_IOERR_DIR_FSYNC, [&] { return g_real->xDelete(g_real, name, syncFolder); });
    // Only a deletion reported as successful changes the set: without a folder sync the database
    // is added, with one it is removed.
    if (const std::string database = JournalOf(name); rc == SQLITE_OK && !database.empty()) {
        if (syncFolder == 0)
            g_unsyncedDeletions.insert(database);
        else
            g_unsyncedDeletions.erase(database);
    }
    return rc;
}
// This and the forwarders below pass g_real, not their own argument, because the real functions
// expect their own sqlite3_vfs.
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return g_real->xFullPathname(g_real, name, size, out);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
    return g_real->xRandomness(g_real, size, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
    return g_real->xSleep(g_real, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* out) {
    return g_real->xCurrentTime(g_real, out);
}
int LastError(sqlite3_vfs*, int size, char* out) {
    return g_real->xGetLastError(g_real, size, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_real->xCurrentTimeInt64(g_real, out);
}

}  // namespace

void InstallFaultVfs(const FaultPlan& plan, FaultCounts* counts) {
    g_plan = plan;
    g_counts = counts;
    // Has to be looked up before the registration below. Afterwards the default is this layer,
    // which would then forward to itself without end, so install it once per process.
    g_real = sqlite3_vfs_find(nullptr);
    if (g_real == nullptr || g_real->iVersion < 2) throw std::runtime_error("no default file layer");
    // Starts from a copy of the pass-through table; only the three methods replaced here can fail
    // or count.
    g_methods = dao::files::PassThroughMethods();
    g_methods.xWrite = Write;
    g_methods.xTruncate = Truncate;
    g_methods.xSync = Sync;
    g_vfs = sqlite3_vfs{};
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "varnel-fault";
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = Sleep;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = LastError;
    g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    if (sqlite3_vfs_register(&g_vfs, 1) != SQLITE_OK) throw std::runtime_error("cannot install the file layer");
    // Comes after the registration, when the default layer is already this one.
    dao::files::DelegateToDefault();
}

}  // namespace reliability
