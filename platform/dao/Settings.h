// Connection settings, read from the environment with safe defaults.
#pragma once

namespace dao {

struct Settings {
    int busyTimeoutMs;
    // Fixed pragma texts chosen from a closed list: no environment text ever
    // reaches SQLite as SQL.
    const char* journalModeSql;  // default rollback journal: "PRAGMA journal_mode=DELETE"
    // Default "PRAGMA synchronous=EXTRA": a rollback journal's commit is its
    // unlink, which only a sync of the folder makes durable (FULL leaves it
    // to the file system, and a power cut soon after may bring the journal
    // back and undo the commit).
    const char* synchronousSql;
    bool pool;  // keep idle connections for reuse; default on

    // The journal mode for a file on a network file system or not: WAL needs
    // shared memory between all the processes that use the file, which only
    // one machine's have, so there the rollback journal (DELETE) is kept.
    const char* JournalModeSqlFor(bool networkFileSystem) const noexcept;

    // True when a connection set up with `other` behaves as one set up now.
    bool SameSetup(const Settings& other) const noexcept;

    // Reads VARNEL_DAO_BUSY_TIMEOUT_MS (0 to 600000), VARNEL_DAO_JOURNAL_MODE
    // (DELETE, TRUNCATE, PERSIST, WAL) and VARNEL_DAO_SYNCHRONOUS (OFF, NORMAL,
    // FULL, EXTRA) and VARNEL_DAO_POOL (0 or 1); a missing or unknown value
    // keeps the default.
    static Settings FromEnvironment();
};

// The format of copies for others: kVersion30 (a Jet 3.0 file) when
// VARNEL_DAO_COPY_FORMAT is jet3, 0 (a database of ours) when it is sqlite,
// missing or unknown.
int CopyFormatFromEnvironment();

}  // namespace dao
