// Translation of SQLite result codes and system errors into Jet error numbers.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace dao {

// The Jet error number for a failing SQLite result code (primary or extended).
std::int32_t JetCodeForSqlite(int rc) noexcept;

// The Jet error number for a failing system call's errno.
std::int32_t JetCodeForErrno(int error) noexcept;

// Throws the Jet error for a failing SQLite result code. SQLITE_NOMEM becomes
// std::bad_alloc: exhausted memory is not an engine error.
[[noreturn]] void ThrowSqlite(int rc, const std::string& detail = {});

// Throws the Jet error for a failing system call.
[[noreturn]] void ThrowErrno(int error, const std::string& detail = {});

}  // namespace dao
