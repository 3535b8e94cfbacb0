#include "ConnectionPool.h"

#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "Connection.h"
#include "ProcessId.h"
#include "Settings.h"

namespace dao::pool {
namespace {

// What stat() says of a file; any difference means "maybe another file, or
// changed since": the conservative answer is a fresh open.
struct Stamp {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtim;
    timespec ctim;
    mode_t mode;

    bool SameFile(const Stamp& o) const noexcept { return dev == o.dev && ino == o.ino; }
    bool operator==(const Stamp& o) const noexcept {
        return SameFile(o) && size == o.size && mode == o.mode && mtim.tv_sec == o.mtim.tv_sec &&
               mtim.tv_nsec == o.mtim.tv_nsec && ctim.tv_sec == o.ctim.tv_sec && ctim.tv_nsec == o.ctim.tv_nsec;
    }
};

Stamp StampFrom(const struct stat& st) noexcept {
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, st.st_mode};
}

std::optional<struct stat> StatOf(const std::string& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st;
}

std::optional<Stamp> StampOf(const std::string& path) noexcept {
    const std::optional<struct stat> st = StatOf(path);
    if (!st) return std::nullopt;
    return StampFrom(*st);
}

std::optional<std::string> Canonical(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string out(resolved);
    ::free(resolved);
    return out;
}

// True when the file SQLite has open is still the one at the path it opened
// (same inode, not deleted or renamed away); false when it cannot tell.
bool StillAtItsPath(sqlite3* db) noexcept {
    int moved = 1;
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved == 0;
}

struct Entry {
    std::string_view key;  // canonical path of the file: the connection's KeptFile::key
    bool readOnly;
    Stamp stamp;  // taken when the connection was kept
    std::unique_ptr<Connection> connection;
};

std::atomic<std::uint64_t> g_freshOpens{0};

// The lock is never destroyed, so a connection closed by a static object's
// destructor after the pool is gone still finds it. It is held across fork()
// so that a child never starts with it locked by a thread it does not have.
std::mutex* g_mutex = nullptr;
bool g_poolGone = false;  // guarded by the lock

void LockForFork() {
    g_mutex->lock();
}
void UnlockAfterFork() {
    g_mutex->unlock();
}

std::mutex& Mutex() {
    static std::mutex* const mutex = [] {
        g_mutex = new std::mutex;
        ::pthread_atfork(LockForFork, UnlockAfterFork, UnlockAfterFork);
        return g_mutex;
    }();
    return *mutex;
}

// Connections a parent kept, seen in its child: left open and untouched.
// Held here so that they stay reachable rather than leak unseen.
std::vector<Connection*>& Inherited() {
    static auto* const inherited = new std::vector<Connection*>;
    return *inherited;
}

class Pool {
public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Process exit: the kept connections are closed (outside the lock), and
    // later closes by static objects close their connections directly.
    ~Pool() {
        std::vector<Entry> closing;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            ForgetIfForked();
            closing.swap(m_entries);
            g_poolGone = true;
        }
    }

    // Called with the lock held before every use.
    void ForgetIfForked() noexcept {
        if (m_pid == ProcessId()) return;
        for (Entry& e : m_entries) {
            Connection* connection = e.connection.release();
            try {
                Inherited().push_back(connection);
            } catch (...) {
                // Still never closed: only its bookkeeping is lost.
            }
        }
        m_entries.clear();
        m_pid = ProcessId();
    }

    std::vector<Entry>& entries() noexcept { return m_entries; }

private:
    std::vector<Entry> m_entries;  // oldest first
    pid_t m_pid = ProcessId();
};

// Made on first use, under the lock; destroyed at exit.
Pool& ThePool() {
    static Pool pool;
    return pool;
}

// Runs `f` on the pool's entries under the lock; false once the pool is gone.
template <typename F>
bool WithPool(F&& f) {
    std::lock_guard<std::mutex> lock(Mutex());
    if (g_poolGone) return false;
    Pool& pool = ThePool();
    pool.ForgetIfForked();
    f(pool.entries());
    return true;
}

}  // namespace

std::unique_ptr<Connection> Take(const std::string& path, bool readOnly, Check check, const Settings& settings) {
    if (!settings.pool) {
        Clear();
        return nullptr;
    }
    // The file at the caller's path, whatever name it goes by. A kept
    // connection has that very file open only when its identity is the one
    // recorded at the keep: an open file's inode number is never reused.
    const std::optional<struct stat> nowStat = StatOf(path);
    if (!nowStat) return nullptr;
    const std::optional<Stamp> now = StampFrom(*nowStat);

    std::unique_ptr<Connection> found;
    std::vector<std::unique_ptr<Connection>> stale;
    WithPool([&](std::vector<Entry>& entries) {
        // Newest first; entries of the file that no longer fit are closed.
        for (std::size_t i = entries.size(); i-- > 0;) {
            Entry& e = entries[i];
            if (!e.stamp.SameFile(*now) || e.readOnly != readOnly) continue;
            const bool fits = e.stamp == *now && e.connection->settings().SameSetup(settings);
            if (fits && found) continue;
            (fits ? found : stale.emplace_back()) = std::move(e.connection);
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        }
    });
    stale.clear();
    if (!found) return nullptr;
    try {
        if (check == Check::kAtFirstStep && readOnly) {
            found->DeferCheck(path);
        } else {
            found->Reuse(path, check == Check::kInSnapshot && readOnly);
        }
        if (std::optional<Connection::KeptFile>& file = found->keptFile()) file->handedOut = *nowStat;
    } catch (...) {
        return nullptr;  // the fresh open reports what is wrong
    }
    return found;
}

void Give(std::unique_ptr<Connection> connection, bool pool) noexcept {
    if (!connection) return;
    if (connection->InheritedOverFork()) {
        (void)connection.release();
        return;
    }
    try {
        // Only read-only connections are kept: reads are what the library
        // repeats most, and a writer that reopens at once would hold the
        // file's write lock back-to-back and starve other processes' writers.
        if (!connection->openedReadOnly()) return;
        if (!pool || !connection->ReadyForReuse()) return;
        // Keyed by the name SQLite opened (absolute, links resolved), so a
        // change of the working folder since the open does not matter. The
        // first keep confirms it and the identity of the file at it.
        std::optional<Connection::KeptFile>& file = connection->keptFile();
        if (!file) {
            const char* name = sqlite3_db_filename(connection->handle(), "main");
            if (name == nullptr || *name == '\0') return;
            const std::optional<std::string> key = Canonical(name);
            if (!key || *key != name) return;
            // The file at the name is the one the connection has open only
            // when it is there both before and after the stat.
            if (!StillAtItsPath(connection->handle())) return;
            const std::optional<Stamp> first = StampOf(*key);
            if (!first || !StillAtItsPath(connection->handle())) return;
            file = Connection::KeptFile{*key, first->dev, first->ino, std::nullopt};
        }
        // The stamp is of the connection's own file when the identity is its.
        // A connection handed out by the pool is kept with the stamp it was
        // handed out at (no change since then is taken for none).
        const std::optional<Stamp> stamp =
            file->handedOut ? StampFrom(*std::exchange(file->handedOut, std::nullopt)) : StampOf(file->key);
        if (!stamp || stamp->dev != file->dev || stamp->ino != file->ino) return;

        Entry entry{file->key, connection->openedReadOnly(), *stamp, std::move(connection)};
        std::vector<Entry> evicted;
        WithPool([&](std::vector<Entry>& entries) {
            entries.push_back(std::move(entry));
            while (entries.size() > kMaxIdle) {
                evicted.push_back(std::move(entries.front()));
                entries.erase(entries.begin());
            }
        });
        // Evicted connections, or this one when the pool is gone, close here,
        // outside the lock.
    } catch (...) {
        // Not kept: closed on the way out.
    }
}

void Drop(const std::string& path) noexcept {
    try {
        std::optional<std::string> key = Canonical(path);
        if (!key) {
            // A missing file: its name in the canonical folder.
            const std::filesystem::path p(path);
            const std::string name = p.filename().string();
            const std::string folder = p.parent_path().empty() ? std::string(".") : p.parent_path().string();
            const std::optional<std::string> canonicalFolder = Canonical(folder);
            if (name.empty() || !canonicalFolder) {
                Clear();
                return;
            }
            key = *canonicalFolder + "/" + name;
        }
        const std::optional<Stamp> file = StampOf(*key);
        std::vector<Entry> dropped;
        WithPool([&](std::vector<Entry>& entries) {
            for (std::size_t i = entries.size(); i-- > 0;) {
                if (entries[i].key == *key || (file && entries[i].stamp.SameFile(*file))) {
                    dropped.push_back(std::move(entries[i]));
                    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
        });
    } catch (...) {
        Clear();  // when in doubt, keep nothing
    }
}

void Clear() noexcept {
    std::vector<Entry> closing;
    WithPool([&](std::vector<Entry>& entries) { closing.swap(entries); });
}

void NoteFreshOpen() noexcept {
    g_freshOpens.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t FreshOpens() noexcept {
    return g_freshOpens.load(std::memory_order_relaxed);
}

std::size_t IdleCount() noexcept {
    std::size_t count = 0;
    WithPool([&](std::vector<Entry>& entries) { count = entries.size(); });
    return count;
}

std::size_t IdleCount(const std::string& path) {
    const std::optional<std::string> key = Canonical(path);
    std::size_t count = 0;
    if (!key) return count;
    WithPool([&](std::vector<Entry>& entries) {
        for (const Entry& e : entries) count += e.key == *key ? 1 : 0;
    });
    return count;
}

}  // namespace dao::pool
