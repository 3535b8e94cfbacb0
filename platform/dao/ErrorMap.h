// Translation of SQLite result codes and system errors into Jet error numbers.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace dao {

// The Jet error number for a failing SQLite result code (primary or extended).
std::int32_t JetCodeForSqlite(int rc) noexcept;

// The same, told by the system's errno of the failing call where SQLite's
// code alone cannot tell (a file it could not open for want of permission).
std::int32_t JetCodeForSqlite(int rc, int systemError) noexcept;

// The Jet error number for a failing system call's errno (a permission
// failure is 3027: a write met a file or folder it may not change).
std::int32_t JetCodeForErrno(int error) noexcept;

// EACCES, EPERM, EROFS.
bool IsPermissionErrno(int error) noexcept;

// Throws the Jet error for a failing SQLite result code. SQLITE_NOMEM becomes
// std::bad_alloc: exhausted memory is not an engine error.
[[noreturn]] void ThrowSqlite(int rc, const std::string& detail = {});

// As ThrowSqlite, told by the system's errno of the failing call (see
// JetCodeForSqlite above): given, or `db`'s last.
[[noreturn]] void ThrowSqliteWithErrno(int rc, int systemError, const std::string& detail = {});
[[noreturn]] void ThrowSqliteOn(sqlite3* db, int rc, const std::string& detail = {});

// Throws the Jet error for a failing system call.
[[noreturn]] void ThrowErrno(int error, const std::string& detail = {});

// As ThrowErrno for a call that opens or finds a file to open it: a
// permission failure is 3051 (the file cannot be opened for the access asked).
[[noreturn]] void ThrowOpenErrno(int error, const std::string& detail = {});

}  // namespace dao
