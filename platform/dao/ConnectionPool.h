// Idle connections kept for the next open of the same file.
//
// Opening a connection costs a schema parse and the checks of an open; the
// library opens and closes the database for nearly every call. A read-only
// connection its caller closes is therefore kept idle (at most kMaxIdle in all, the
// oldest evicted first) when it is ready for reuse, with the canonical path
// and the identity of its file and the access it was opened for.
//
// A kept connection is handed out again, for any name of its file, only when
// the file at the caller's path is the one it has open and is unchanged since
// it was kept (device, inode, size, times and mode as stat() gives them), the caller's
// settings are those it was set up with, and the checks of an open pass
// on it again. Anything else closes it and the caller opens anew. A process
// never uses or closes a connection kept by its parent before a fork.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace dao {

class Connection;
struct Settings;

namespace pool {

constexpr std::size_t kMaxIdle = 4;

// When a kept connection handed out has the checks of an open run on it.
enum class Check {
    kNow,         // before it is handed out, in a read of its own
    kInSnapshot,  // read-only: inside a snapshot begun for the caller (Connection::Reuse)
    // Read-only, for one query run only (dao::QueryRun): at the query's first
    // step, and only when the file changed since the last check
    // (Connection::DeferCheck).
    kAtFirstStep,
};

// A kept connection to the file at `path` for that access, checked as an
// open checks it at the time `check` says; nullptr when there is none to
// reuse (open anew). `settings` are the caller's (its workspace's); a kept
// connection set up otherwise is closed.
std::unique_ptr<Connection> Take(const std::string& path, bool readOnly, Check check, const Settings& settings);

// Keeps `connection` idle when the pool is on (`pool`, the caller's setting)
// and the connection is ready for reuse; closes it otherwise. One inherited
// over a fork is neither kept nor closed.
void Give(std::unique_ptr<Connection> connection, bool pool) noexcept;

// Closes the kept connections to the file at `path` (by canonical path, and
// by identity for other names of the same file). Called before a file is
// replaced or rewritten by this process.
void Drop(const std::string& path) noexcept;

// Closes every kept connection.
void Clear() noexcept;

// Counts a new sqlite3 connection (for tests: whether reuse happened).
void NoteFreshOpen() noexcept;
std::uint64_t FreshOpens() noexcept;

// The number of connections kept idle by this process: all, or those for
// the file at `path`.
std::size_t IdleCount() noexcept;
std::size_t IdleCount(const std::string& path);

}  // namespace pool
}  // namespace dao
