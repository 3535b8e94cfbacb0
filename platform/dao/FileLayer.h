// The engine's file layer under SQLite: a VFS over the one that was SQLite's
// default when the layer was first asked for, through which every connection
// of the engine and every VfsFile opens its files. It passes every call on,
// and decides at SQLite's own open of a database, its rollback journal or its
// WAL (not by path beforehand):
//   - the name is first opened with O_PATH (the database's name following
//     links, the journal's and WAL's not) and fstat'ed: anything but a regular
//     file (a FIFO, a socket, a device, a folder, a symbolic link) is refused
//     with a message naming the file and what it is, before any open that
//     could block or that could take the file for a database;
//   - a journal that SQLite opens to roll it back (a hot journal) and a WAL
//     with content are refused when they are not the database's own
//     (ForeignJournal.h), and left as they are.
// A refusal is reported to SQLite as an error code; the Jet error and message
// meant for the caller are kept for the thread (TakeRefusal), where the
// engine's error translation (ErrorMap.h) finds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <sqlite3.h>

namespace dao::files {

inline constexpr const char* kEngineVfsName = "varnel";

// The layer; registered (not as SQLite's default) at the first call.
sqlite3_vfs* EngineVfs();

// Makes the layer pass its calls, from now on, to the VFS that is SQLite's
// default now: for a test's own layer installed after the engine's first
// open. Files open already keep theirs.
void DelegateToDefault();

// Why the layer refused a file: the Jet error for the caller, with its
// message, and the SQLite code the layer returned for it.
struct Refusal {
    int rc = SQLITE_OK;
    std::int32_t code = 0;
    std::string message;
};

// The thread's last refusal when SQLite's failure `rc` (primary or extended)
// is the one it returned; cleared by the call.
std::optional<Refusal> TakeRefusal(int rc) noexcept;

// What the file at `path` is when it is no regular file ("a FIFO", "a
// folder"); empty for a regular file or one that cannot be examined.
// `followLinks` false: a symbolic link is "a symbolic link".
std::string NonRegularKind(const std::string& path, bool followLinks);

// The message that refuses `name` for being `kind` (as NonRegularKind gives
// it) where `what` ("a journal", "a database file") was to be.
std::string NotARegularFile(const std::string& name, const std::string& kind, const char* what);

}  // namespace dao::files
