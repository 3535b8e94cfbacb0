// Connection settings, read from the environment with safe defaults.
#pragma once

namespace dao {

struct Settings {
    int busyTimeoutMs;
    // Fixed pragma texts chosen from a closed list: no environment text ever
    // reaches SQLite as SQL.
    const char* journalModeSql;  // default rollback journal: "PRAGMA journal_mode=DELETE"
    const char* synchronousSql;  // default "PRAGMA synchronous=FULL"
    bool pool;                   // keep idle connections for reuse; default on

    // True when a connection set up with `other` behaves as one set up now.
    bool SameSetup(const Settings& other) const noexcept;

    // Reads VARNEL_DAO_BUSY_TIMEOUT_MS (0 to 600000), VARNEL_DAO_JOURNAL_MODE
    // (DELETE, TRUNCATE, PERSIST, WAL) and VARNEL_DAO_SYNCHRONOUS (OFF, NORMAL,
    // FULL, EXTRA) and VARNEL_DAO_POOL (0 or 1); a missing or unknown value
    // keeps the default.
    static Settings FromEnvironment();
    // The pool setting alone, as FromEnvironment reads it.
    static bool PoolFromEnvironment();
};

}  // namespace dao
