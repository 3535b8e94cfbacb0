// One open connection to a share database file.
//
// Owns the sqlite3 handle, the statements prepared on it, the table
// descriptions read from the file, and the database properties. A changeable
// recordset holds a claim on the connection's one write transaction: it is
// begun by the first claim and committed when the last is released.
//
// SQLite owns the locks of the file: no code of the engine may close a
// descriptor of a database file that a connection may have open (the rule
// and its means are in FileOps.h).
//
// The class is implemented by concern, one file each:
//   Connection.cpp              opening, creating, reuse, the check that a file is ours
//   ConnectionIdentity.cpp      the stored properties: locale, version, identity, writes
//   ConnectionSettings.cpp      how the settings apply to an open connection
//   ConnectionTransactions.cpp  the shared write transaction, read scopes, snapshots
//   ConnectionStatements.cpp    fixed SQL and the statement cache (StatementCache.h)
//   TableQuery.cpp              queries as values, prepared once (QueryCache.h)
//   ConnectionTables.cpp        table descriptions, translations, columns read
//   ConnectionRecordsets.cpp    open recordsets and the kept last run
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "ProcessId.h"
#include "QueryCache.h"
#include "ResultRows.h"
#include "Settings.h"
#include "Statement.h"
#include "StatementCache.h"
#include "Transaction.h"
#include "sql/JetSql.h"
#include "sql/TranslationCache.h"

namespace dao {

class RecordsetImpl;

class Connection {
public:
    // Opens an existing database of ours. Throws 3044/3024 for a bad path or
    // missing file, 3343 for a file that is not a database of ours, 3049 for
    // a damaged one. A read-only connection refuses every write (3027).
    static std::unique_ptr<Connection> OpenExisting(const std::string& path, bool readOnly);

    // Creates a new, empty database of ours; fails with 3204 when `path`
    // exists (never touching it) and 3044 when its folder does not.
    static std::unique_ptr<Connection> CreateNew(const std::string& path, const std::string& locale,
                                                 std::int32_t version);

    // Makes a new database of ours in memory (never a file, never kept for
    // reuse), named `name` in messages. `fill` builds its content within its
    // first transaction, which a failure rolls back; afterwards every write
    // is refused (3027) when `readOnly`.
    static std::unique_ptr<Connection> CreateInMemory(const std::string& name, const std::string& locale,
                                                      std::int32_t version, bool readOnly,
                                                      const std::function<void(Connection&)>& fill);

    // Opens a database of ours as the source of a copy (VACUUM INTO): the
    // engine refuses writes, and nothing of the file's mode is changed.
    static std::unique_ptr<Connection> OpenSource(const std::string& path);

    // Opens a database of ours strictly read-only: nothing in or beside the
    // file is written, not even the recovery of a crashed writer's journal
    // (such a file is refused). Never kept for reuse.
    static std::unique_ptr<Connection> OpenForInspection(const std::string& path);

    // Opens `path` only if it is a database of ours; nullptr otherwise (also
    // when it is missing). Used to decide how a destination is replaced.
    static std::unique_ptr<Connection> TryOpenOurs(const std::string& path);

    // True when nothing of a caller's use is left on the connection: no
    // transaction, recordset or unfinished statement, no failed last call,
    // and it was opened by this process for a caller (not as a copy source).
    // Only such a connection may be kept idle for the next caller.
    bool ReadyForReuse() const noexcept;

    // Prepares a kept connection for its next caller, who opened `path`:
    // checks the file's marks and re-reads the properties as an open does,
    // and drops the table descriptions and statements when the schema has
    // changed since they were read. Throws what an open would. With
    // `snapshot` (read-only connections) the checks run as the first reads
    // of a snapshot begun for the caller (BeginSnapshot), so that they and
    // the caller's reads share one read transaction; a failure ends it.
    void Reuse(const std::string& path, bool snapshot = false);

    // Hands a kept read-only connection to a caller who opened `path` for one
    // query run, with the checks of Reuse left to that run: CheckDeferred()
    // holds until the run settles them. A run steps once on its own (one
    // statement is its own snapshot) and asks UnchangedSinceCheck(): true,
    // and the step read the file exactly as it was checked (ConfirmCheck);
    // false, and it resets, calls CheckInSnapshot and runs again.
    void DeferCheck(const std::string& path);
    bool CheckDeferred() const noexcept { return m_checkDeferred; }
    // True when no commit reached the file since the last CheckInSnapshot,
    // as of the last read of the connection (SQLite's data version, which
    // moves at the first read that finds the file changed).
    bool UnchangedSinceCheck() const noexcept;
    void ConfirmCheck() noexcept { m_checkDeferred = false; }
    // Reuse(path(), true): the checks as the first reads of a snapshot that
    // the caller's reads then share, until EndUse. A failure leaves the
    // connection unfit for reuse and throws what an open would.
    void CheckInSnapshot();

    // The settings the connection was set up with.
    const Settings& settings() const noexcept { return m_settings; }
    // True in a child process for a connection its parent opened: SQLite
    // forbids using or closing it there.
    bool InheritedOverFork() const noexcept { return m_owner != ProcessId(); }
    // The access it was opened for (not what the file allows).
    bool openedReadOnly() const noexcept { return m_readOnly; }

    // Where the pool found the connection's file when it first kept it: the
    // canonical name of the file SQLite opened, and that file's identity.
    struct KeptFile {
        std::string key;
        dev_t dev = 0;
        ino_t ino = 0;
        // What stat() said of the file when the pool last handed the
        // connection out (checked then as unchanged since the keep before);
        // the connection is kept again with it, so any change since that
        // hand-out makes the next one open anew.
        std::optional<struct stat> handedOut;
    };
    std::optional<KeptFile>& keptFile() noexcept { return m_keptFile; }

    // Only the factories above make connections (the token is private).
    struct Token {
    private:
        Token() = default;
        friend class Connection;
    };
    Connection(Token, std::string path, sqlite3* db, bool readOnly);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const noexcept { return m_db.get(); }
    const std::string& path() const noexcept { return m_path; }
    bool readOnly() const noexcept;

    // Runs fixed engine SQL with no parameters.
    void Exec(const char* sql) const;
    // The same through a statement prepared once (for SQL run again and again).
    void RunCached(const char* sql);

    // Runs `body` so that what it changes stays whole or not at all, inside
    // a transaction as well as outside one (a savepoint).
    template <typename Body>
    void Atomically(Body&& body) {
        Savepoint savepoint(*this);
        body();
        savepoint.Release();
    }

    // A statement prepared once per connection and reused; callers reset it
    // (StatementReset) once done with it.
    Statement& Cached(std::string_view sql);
    Statement& Cached(FixedSql which) { return m_statements.Get(handle(), which); }
    void RunCached(FixedSql which);
    // The queries prepared on the connection (VarnelDao/TableQuery.h), kept
    // as long as the table descriptions.
    QueryCache& Queries() noexcept { return m_queries; }

    // The table of that name (case-insensitive), read from the file once and
    // kept; nullptr when there is none or when the name is reserved (the
    // properties table, sqlite_*). Pointers stay valid for the connection's life.
    const sql::TableInfo* FindTable(std::string_view name);
    // The translation of a caller's Jet SQL (sql::Translate over FindTable),
    // kept by its shape for the next text of that shape.
    sql::Translation Translate(std::string_view jetSql);
    // A caller's mark on a table description (its check of the columns
    // passed), kept as long as the description: until the schema changes.
    bool TableMarked(const sql::TableInfo* table) const noexcept;
    void MarkTable(const sql::TableInfo* table);
    // True when any schema object (table, index, view) is named so.
    bool NameTaken(std::string_view name);
    static bool IsReservedName(std::string_view name) noexcept;

    const std::string& locale() const noexcept { return m_locale; }
    std::int32_t version() const noexcept { return m_version; }
    void SetProperties(const std::string& locale, std::int32_t version);
    // Stores one property (within the caller's transaction, if any).
    void StoreProperty(const char* name, std::int64_t value) const;
    // The identity of the database (ForeignJournal.h); empty when it has none.
    std::string Identity() const;
    // Stores a new identity of the database.
    void StoreIdentity(const std::string& identity);
    // The write counter NoteWrite keeps; 0 when it has none yet.
    std::int64_t WriteCount() const;
    // The first change of every write transaction of the engine: counts it
    // in the properties, so that its journal or WAL holds the page that names
    // the database (ForeignJournal.h). Within the caller's transaction.
    void NoteWrite();

    // A claim on the connection's one shared write transaction (Transaction,
    // Immediate): the first claim begins it (3027 on a read-only connection),
    // and releasing the last commits it; on a failed commit the transaction
    // is rolled back and the mapped error thrown. A claim destroyed while
    // held gives its share up without a commit: the last such rolls back.
    // Claims are made and released only while the connection lives.
    class WriteClaim {
    public:
        WriteClaim() noexcept = default;
        explicit WriteClaim(Connection& connection);
        ~WriteClaim();
        WriteClaim(WriteClaim&& other) noexcept;
        WriteClaim& operator=(WriteClaim&& other) noexcept;

        // Gives the claim up (a claim not held: nothing).
        void Release();
        bool Held() const noexcept { return m_connection != nullptr; }

    private:
        Connection* m_connection = nullptr;
    };

    // Reads of the scope share one read transaction (one lock and one check
    // of the file header instead of one per statement) when no transaction
    // is open yet; otherwise the scope joins the one that is.
    class ReadScope {
    public:
        explicit ReadScope(Connection& connection);
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        std::optional<ReadTransaction> m_read;  // the one it began, if any
    };

    // A snapshot held across recordsets (read-only connections only, 3027
    // otherwise): until the last EndSnapshot every read of the connection
    // belongs to one read transaction, so all of them see the file as it was
    // at the first and lock it once. Writers elsewhere wait for its end, up to
    // their busy timeout. Nests; Close ends it.
    void BeginSnapshot();
    void EndSnapshot() noexcept;

    // True while a snapshot holds the connection's read transaction.
    bool InSnapshot() const noexcept { return m_snapshotClaims > 0; }

    // Which columns recordsets of a statement (translated SQL) read: learned
    // from those that had rows, and only ever growing. nullptr while nothing
    // is learned (read every column).
    const std::vector<char>* ColumnsRead(const std::string& sql) const noexcept;
    void NoteColumnsRead(const std::string& sql, const std::vector<char>& columns);

    // Ends what its caller left on the connection (recordsets, snapshot,
    // the kept last run) before it is closed or kept for the next.
    void EndUse() noexcept;

    // The connection's view of the file now; within a read transaction.
    RowsStamp ReadStamp();

    // The last run of a read-only recordset's statement, kept so that the
    // same statement opened again on an unchanged file takes its rows.
    struct LastRun {
        std::string jetSql;
        std::shared_ptr<const sql::Translation> translation;
        std::shared_ptr<ResultRows> rows;  // never changed once kept
        std::vector<int> slots;            // per table column, its place in the rows; -1 when not read
        RowsStamp stamp;
    };
    // The last run when it was of `jetSql` at `stamp`; nullptr otherwise.
    const LastRun* FindLastRun(std::string_view jetSql, const RowsStamp& stamp) const noexcept;
    void KeepLastRun(LastRun run);
    void ForgetLastRun() noexcept;

    // Recordsets open on this connection, closed with it.
    void Attach(RecordsetImpl* recordset);
    void Detach(RecordsetImpl* recordset) noexcept;
    void CloseRecordsets() noexcept;
    // Called before `changer` changes a row: every other recordset that has
    // not read its rows yet reads them now, as they were at its Open.
    void BeforeChange(const RecordsetImpl* changer);

private:
    struct Closer {
        void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
    };

    enum class Access { Read, Write, Copy, Inspect };
    static std::unique_ptr<Connection> Open(const std::string& path, Access access);
    static std::unique_ptr<Connection> OpenRaw(const std::string& path, bool readOnly, bool strict = false);
    // Journal mode (writers only), query_only (readers), synchronous.
    void ApplySettings(Access access);
    // Reads the file's marks, schema version and properties; throws 3343 / 3049.
    void VerifyOurs();
    // The first column of the first row of a cached statement, 0 without a row.
    std::int64_t CachedInteger(const char* sql);
    void LoadProperties();
    // Marks a new, empty database as ours and stores its properties.
    void InitializeNew(const std::string& locale, std::int32_t version);
    // Gives the tables of a file made before the engine's indexes those
    // indexes, once (recorded in the properties). Never waits for a lock and
    // never fails the open: a file that cannot take them now works without.
    void AddMissingIndexes() noexcept;

    std::string m_path;
    std::unique_ptr<sqlite3, Closer> m_db;  // declared first: destroyed last
    bool m_readOnly;
    bool m_reusable = false;  // opened for a caller, not as a copy source
    pid_t m_owner;            // the process that opened it
    Settings m_settings;
    std::int64_t m_schemaVersion = -1;  // when m_tables and m_statements were valid
    StatementCache m_statements;
    QueryCache m_queries;  // refer to m_statements' schema: cleared with them
    std::map<std::string, std::unique_ptr<sql::TableInfo>> m_tables;   // by lower-case name
    sql::TranslationCache m_translations;                              // refer to m_tables: cleared with them
    std::unordered_map<std::string, std::vector<char>> m_columnsRead;  // by translated SQL; cleared with them
    std::unordered_set<const sql::TableInfo*> m_markedTables;          // of m_tables
    std::string m_locale;
    std::int32_t m_version = 0;
    std::int32_t m_indexRevision = 0;  // kPropertyIndexes; 0 when absent
    bool m_hasIdentity = false;        // kPropertyIdentity is stored
    // The shared write transaction while any WriteClaim holds it, and how
    // many do; only WriteClaim changes them.
    std::optional<Transaction> m_write;
    int m_writeClaims = 0;
    bool m_writeNoted = false;  // NoteWrite done in the write transaction
    // The snapshot's read transaction, from its first BeginSnapshot to the
    // last EndSnapshot (none when it joined one already open).
    std::optional<ReadTransaction> m_snapshotRead;
    int m_snapshotClaims = 0;
    std::int64_t m_snapshotDataVersion = -1;  // data_version within the snapshot, once read
    RowsStamp m_verifiedStamp;                // the file as VerifyOurs last found it
    std::optional<LastRun> m_lastRun;
    std::optional<KeptFile> m_keptFile;
    bool m_checkDeferred = false;  // DeferCheck, until the run settles it
    // SQLite's data version and the changes of the connection at the last
    // CheckInSnapshot; none before the first.
    std::optional<unsigned> m_checkedFileVersion;
    std::int64_t m_checkedChanges = 0;
    std::vector<RecordsetImpl*> m_recordsets;
};

}  // namespace dao
