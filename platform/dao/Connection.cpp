#include "Connection.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "CodePage.h"
#include "ColumnTypes.h"
#include "ConnectionPool.h"
#include "ErrorMap.h"
#include "FileOps.h"
#include "FileSystemKind.h"
#include "ForeignJournal.h"
#include "RecordsetImpl.h"
#include "Settings.h"
#include "VarnelDao/CDaoException.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"

namespace dao {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string PropertiesTable() {
    return schema::QuoteName(kPropertiesTable);
}

// A symbolic link at `path` that leads out of its folder is not written
// through (3044), just as creation refuses any name that is taken: a write
// changes only files inside the folder it was given. Links within the folder
// are followed.
void RequireWritableInPlace(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    if (ec) ThrowJetError(jet::kInvalidPath, path);
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::filesystem::path folder = std::filesystem::canonical(parent.empty() ? "." : parent, ec);
    if (ec || target.parent_path() != folder) ThrowJetError(jet::kInvalidPath, path);
}

}  // namespace

Connection::Connection(Token, std::string path, sqlite3* db, bool readOnly)
    : m_path(std::move(path)),
      m_db(db),
      m_readOnly(readOnly),
      m_owner(ProcessId()),
      m_settings(Settings::FromEnvironment()) {}

Connection::~Connection() {
    CloseRecordsets();
}

std::unique_ptr<Connection> Connection::OpenRaw(const std::string& path, bool readOnly, bool strict) {
    sqlite3* db = nullptr;
    // Opened for writing even when the caller reads only, so that a journal
    // left by a crashed writer can be rolled back; reads-only is enforced by
    // query_only and by the engine's own checks. A strict open writes nothing.
    const int mode = strict ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(path.c_str(), &db, mode | SQLITE_OPEN_NOMUTEX, nullptr);
    auto c = std::make_unique<Connection>(Token(), path, db, readOnly);
    if (rc != SQLITE_OK) ThrowSqliteOn(db, rc, path);
    pool::NoteFreshOpen();
    sqlite3_extended_result_codes(db, 1);
    // Set before the first read: even checking the file's marks waits for a
    // writer that is committing.
    sqlite3_busy_timeout(db, c->m_settings.busyTimeoutMs);
    return c;
}

void Connection::ApplySettings(Access access) {
    const Settings& settings = m_settings;
    if (access == Access::Write && !readOnly()) {
        Statement mode(handle(), settings.JournalModeSqlFor(files::IsOnNetworkFileSystem(m_path)));
        mode.Run();
    } else if (access == Access::Read || access == Access::Inspect) {
        Exec("PRAGMA query_only=1");
    }
    Exec(settings.synchronousSql);
}

std::unique_ptr<Connection> Connection::OpenExisting(const std::string& path, bool readOnly) {
    return Open(path, readOnly ? Access::Read : Access::Write);
}

std::unique_ptr<Connection> Connection::OpenSource(const std::string& path) {
    return Open(path, Access::Copy);
}

std::unique_ptr<Connection> Connection::OpenForInspection(const std::string& path) {
    return Open(path, Access::Inspect);
}

std::unique_ptr<Connection> Connection::Open(const std::string& path, Access access) {
    files::RequireExistingFile(path);
    if (access == Access::Write) {
        RequireWritableInPlace(path);
        // What a killed upload, rebuild or creation left beside the file.
        files::RemoveDeadTemps(path);
    }
    journal::RefuseForeign(path);
    auto c = OpenRaw(path, access != Access::Write, access == Access::Inspect);
    try {
        c->VerifyOurs();
        c->ApplySettings(access);
    } catch (const CDaoException& e) {
        // Name the file in the message, as Jet does.
        ThrowJetError(e.m_pErrorInfo->m_lErrorCode, path);
    }
    if (access == Access::Write) c->AddMissingIndexes();
    c->m_reusable = access != Access::Copy && access != Access::Inspect;
    return c;
}

bool Connection::ReadyForReuse() const noexcept {
    if (!m_reusable || m_owner != ProcessId() || m_writeClaims != 0 || m_snapshotClaims != 0 || !m_recordsets.empty())
        return false;
    if (sqlite3_get_autocommit(handle()) == 0) return false;
    const int last = sqlite3_errcode(handle());
    if (last != SQLITE_OK && last != SQLITE_ROW && last != SQLITE_DONE) return false;
    for (sqlite3_stmt* st = sqlite3_next_stmt(handle(), nullptr); st != nullptr; st = sqlite3_next_stmt(handle(), st)) {
        if (sqlite3_stmt_busy(st)) return false;
    }
    return true;
}

void Connection::Reuse(const std::string& path, bool snapshot) {
    m_path = path;
    // Begun first, so that the check below is the snapshot's first read: the
    // caller's reads then see the file exactly as it was checked.
    if (snapshot) BeginSnapshot();
    try {
        VerifyOurs();
    } catch (const CDaoException& e) {
        if (snapshot) EndSnapshot();
        ThrowJetError(e.m_pErrorInfo->m_lErrorCode, path);
    } catch (...) {
        if (snapshot) EndSnapshot();
        throw;
    }
}

std::unique_ptr<Connection> Connection::TryOpenOurs(const std::string& path) {
    if (!files::Exists(path)) return nullptr;
    try {
        return OpenExisting(path, false);
    } catch (const CDaoException& e) {
        const std::int32_t code = e.m_pErrorInfo->m_lErrorCode;
        if (code == jet::kUnrecognizedFormat || code == jet::kCorrupt || code == jet::kInvalidPath) return nullptr;
        throw;
    }
}

std::unique_ptr<Connection> Connection::CreateNew(const std::string& path, const std::string& locale,
                                                  std::int32_t version) {
    files::RequireNewFile(path);
    // Claim the name atomically: an existing file is never opened, let alone
    // changed. SQLite takes an empty file for an empty database.
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) ThrowErrno(errno == ENOENT ? ENOTDIR : errno, path);
    ::close(fd);
    try {
        auto c = OpenRaw(path, false);
        c->ApplySettings(Access::Write);
        {
            Transaction transaction(*c, Transaction::Kind::Immediate);
            c->InitializeNew(locale, version);
            transaction.Commit();
        }
        c->m_reusable = true;
        return c;
    } catch (...) {
        files::RemoveQuietly(path);
        throw;
    }
}

std::unique_ptr<Connection> Connection::CreateInMemory(const std::string& name, const std::string& locale,
                                                       std::int32_t version, bool readOnly,
                                                       const std::function<void(Connection&)>& fill) {
    auto c = OpenRaw(":memory:", false);
    c->m_path = name;
    c->ApplySettings(Access::Write);
    {
        Transaction transaction(*c, Transaction::Kind::Immediate);
        c->InitializeNew(locale, version);
        fill(*c);
        transaction.Commit();
    }
    if (readOnly) {
        c->Exec("PRAGMA query_only=1");
        c->m_readOnly = true;
    }
    return c;
}

void Connection::InitializeNew(const std::string& locale, std::int32_t version) {
    Exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
    Exec(("PRAGMA user_version=" + std::to_string(kFormatRevision)).c_str());
    Exec(("CREATE TABLE " + PropertiesTable() + " (\"Name\" TEXT PRIMARY KEY NOT NULL, \"Value\" NOT NULL)").c_str());
    SetProperties(locale, version);
    StoreIdentity(journal::NewIdentity());
    // Every table made in it gets the engine's indexes as it is created.
    StoreProperty(kPropertyIndexes, kIndexRevision);
    m_indexRevision = kIndexRevision;
}

Connection::ReadScope::ReadScope(Connection& connection) {
    if (sqlite3_get_autocommit(connection.handle()) != 0) m_read.emplace(connection);
}

void Connection::RunCached(const char* sql) {
    Statement& st = Cached(sql);
    StatementReset reset(st);
    st.Run();
}

std::int64_t Connection::CachedInteger(const char* sql) {
    Statement& st = Cached(sql);
    StatementReset reset(st);
    return st.Step() ? st.ColumnInteger(0) : 0;
}

void Connection::VerifyOurs() {
    ReadScope scope(*this);
    // A read-only connection that finds the file as it last checked it (no
    // commit by another connection since, and none of its own) finds the same
    // marks, schema and properties: one cheap statement instead of the checks.
    const RowsStamp stamp = ReadStamp();
    if (m_readOnly && stamp == m_verifiedStamp) return;
    // Each mark through a plain statement prepared once (the pragma functions
    // would prepare statements of their own on every run).
    const std::int64_t applicationId = CachedInteger("PRAGMA application_id");
    const std::int64_t revision = CachedInteger("PRAGMA user_version");
    const std::int64_t schemaVersion = CachedInteger("PRAGMA schema_version");
    if (applicationId != kApplicationId || revision < 1 || revision > kFormatRevision) {
        ThrowJetError(jet::kUnrecognizedFormat);
    }
    // The table descriptions follow the schema they were read from; no
    // recordset is open while this runs, so none holds one of them.
    if (schemaVersion != m_schemaVersion) {
        m_lastRun.reset();
        m_translations.Clear();
        m_columnsRead.clear();
        m_tables.clear();
        m_markedTables.clear();
        m_statements.clear();
        m_schemaVersion = schemaVersion;
    }
    // Properties change only through commits, which another connection's
    // would have moved data_version (this one's own keep them up to date).
    if (stamp.dataVersion != m_verifiedStamp.dataVersion) LoadProperties();
    m_verifiedStamp = stamp;
}

void Connection::LoadProperties() {
    const std::string sql = "SELECT \"Name\", \"Value\" FROM " + PropertiesTable();
    if (m_statements.find(sql) == m_statements.end()) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(handle(), sql.c_str(), -1, &raw, nullptr);
        sqlite3_finalize(raw);
        // Our marks without our properties table: the file is damaged.
        if (rc == SQLITE_ERROR) ThrowJetError(jet::kCorrupt);
    }
    Statement& st = Cached(sql);
    StatementReset reset(st);
    bool haveLocale = false;
    bool haveVersion = false;
    bool haveIdentity = false;
    while (st.Step()) {
        const std::string_view name = st.ColumnText(0);
        if (name == kPropertyLocale) {
            m_locale = std::string(st.ColumnText(1));
            haveLocale = true;
        } else if (name == kPropertyVersion) {
            m_version = static_cast<std::int32_t>(st.ColumnInteger(1));
            haveVersion = true;
        } else if (name == kPropertyIndexes) {
            m_indexRevision = static_cast<std::int32_t>(st.ColumnInteger(1));
        } else if (name == kPropertyIdentity) {
            haveIdentity = true;
        }
    }
    m_hasIdentity = haveIdentity;
    if (!haveLocale || !haveVersion) ThrowJetError(jet::kCorrupt);
}

void Connection::SetProperties(const std::string& locale, std::int32_t version) {
    Statement st(handle(), "INSERT OR REPLACE INTO " + PropertiesTable() + " (\"Name\", \"Value\") VALUES (?1, ?2)");
    st.BindText(1, kPropertyLocale);
    st.BindText(2, locale);
    st.Run();
    m_locale = locale;
    StoreProperty(kPropertyVersion, version);
    m_version = version;
}

void Connection::StoreIdentity(const std::string& identity) {
    Statement st(handle(), "INSERT OR REPLACE INTO " + PropertiesTable() + " (\"Name\", \"Value\") VALUES (?1, ?2)");
    st.BindText(1, kPropertyIdentity);
    st.BindText(2, identity);
    st.Run();
    m_hasIdentity = true;
}

std::string Connection::Identity() {
    Statement st(handle(), "SELECT \"Value\" FROM " + PropertiesTable() + " WHERE \"Name\" = ?1");
    st.BindText(1, kPropertyIdentity);
    return st.Step() ? std::string(st.ColumnText(0)) : std::string();
}

void Connection::NoteWrite() {
    // Before any other change, so that the journal's first page is the one
    // that names the database (a file made before the identity gets one).
    if (!m_hasIdentity) StoreIdentity(journal::NewIdentity());
    RunCached(("INSERT INTO " + PropertiesTable() + " (\"Name\", \"Value\") VALUES ('" + kPropertyWrites +
               "', 1) ON CONFLICT (\"Name\") DO UPDATE SET \"Value\" = \"Value\" + 1")
                  .c_str());
}

void Connection::StoreProperty(const char* name, std::int64_t value) {
    Statement st(handle(), "INSERT OR REPLACE INTO " + PropertiesTable() + " (\"Name\", \"Value\") VALUES (?1, ?2)");
    st.BindText(1, name);
    st.BindInteger(2, value);
    st.Run();
}

void Connection::AddMissingIndexes() noexcept {
    if (m_indexRevision >= kIndexRevision || readOnly()) return;
    // Another writer holding the file: no waiting, the next open tries again.
    sqlite3_busy_timeout(handle(), 0);
    try {
        Atomically([this] {
            std::map<std::string, sql::TableInfo> tables;
            {
                Statement st(handle(),
                             "SELECT t.name, c.name FROM sqlite_schema AS t, pragma_table_info(t.name) AS c "
                             "WHERE t.type = 'table' ORDER BY t.name, c.cid");
                while (st.Step()) {
                    const std::string table(st.ColumnText(0));
                    if (IsReservedName(table)) continue;
                    sql::TableInfo& info = tables[table];
                    info.name = table;
                    info.columns.push_back(sql::ColumnInfo{std::string(st.ColumnText(1)), 0, 0});
                }
            }
            for (const auto& [name, table] : tables) {
                for (const std::string& index : schema::CreateIndexSql(table)) Exec(index.c_str());
            }
            StoreProperty(kPropertyIndexes, kIndexRevision);
        });
        m_indexRevision = kIndexRevision;
    } catch (...) {
        // Left without them: every result is the same, only slower.
    }
    sqlite3_busy_timeout(handle(), m_settings.busyTimeoutMs);
}

bool Connection::readOnly() const noexcept {
    return m_readOnly || sqlite3_db_readonly(handle(), "main") == 1;
}

void Connection::Exec(const char* sql) {
    const int rc = sqlite3_exec(handle(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) ThrowSqliteOn(handle(), rc);
}

Statement& Connection::Cached(std::string_view sql) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        auto statement = std::make_unique<Statement>(handle(), sql, true);
        it = m_statements.emplace(std::string(sql), std::move(statement)).first;
    }
    return *it->second;
}

bool Connection::IsReservedName(std::string_view name) noexcept {
    if (name.size() == std::char_traits<char>::length(kPropertiesTable) &&
        strncasecmp(name.data(), kPropertiesTable, name.size()) == 0) {
        return true;
    }
    return name.size() >= 7 && strncasecmp(name.data(), "sqlite_", 7) == 0;
}

const sql::TableInfo* Connection::FindTable(std::string_view cp1252Name) {
    const std::string name = codepage::Cp1252ToUtf8(cp1252Name);
    if (IsReservedName(name)) return nullptr;
    const std::string key = Lower(name);
    if (auto it = m_tables.find(key); it != m_tables.end()) return it->second.get();

    auto table = std::make_unique<sql::TableInfo>();
    {
        Statement& st = Cached("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
        StatementReset reset(st);
        st.BindText(1, name);
        if (!st.Step()) return nullptr;
        table->name = std::string(st.ColumnText(0));
    }
    {
        Statement& st = Cached("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid");
        StatementReset reset(st);
        st.BindText(1, table->name);
        while (st.Step()) {
            table->columns.push_back(schema::ParseDeclaredType(std::string(st.ColumnText(0)), st.ColumnText(1)));
        }
    }
    const sql::TableInfo* result = table.get();
    m_tables.emplace(key, std::move(table));
    return result;
}

sql::Translation Connection::Translate(std::string_view jetSql) {
    return m_translations.Get(jetSql, [this](std::string_view name) { return FindTable(name); });
}

bool Connection::TableMarked(const sql::TableInfo* table) const noexcept {
    return m_markedTables.count(table) != 0;
}

void Connection::MarkTable(const sql::TableInfo* table) {
    m_markedTables.insert(table);
}

bool Connection::NameTaken(std::string_view utf8Name) {
    Statement& st = Cached("SELECT 1 FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
    StatementReset reset(st);
    st.BindText(1, utf8Name);
    return st.Step();
}

Connection::WriteClaim::WriteClaim(Connection& connection) {
    if (!connection.m_write) {
        if (connection.readOnly()) ThrowJetError(jet::kReadOnly);
        connection.m_write.emplace(connection, Transaction::Kind::Immediate);
        connection.m_writeNoted = false;
    }
    ++connection.m_writeClaims;
    m_connection = &connection;
}

Connection::WriteClaim::~WriteClaim() {
    if (m_connection != nullptr && --m_connection->m_writeClaims == 0) m_connection->m_write.reset();
}

Connection::WriteClaim::WriteClaim(WriteClaim&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr)) {}

Connection::WriteClaim& Connection::WriteClaim::operator=(WriteClaim&& other) noexcept {
    if (this != &other) {
        WriteClaim gone(std::move(*this));
        m_connection = std::exchange(other.m_connection, nullptr);
    }
    return *this;
}

void Connection::WriteClaim::Release() {
    Connection* connection = std::exchange(m_connection, nullptr);
    if (connection == nullptr || --connection->m_writeClaims > 0) return;
    // Over once the commit has run, whatever it reports.
    std::optional<Transaction>& write = connection->m_write;
    try {
        write->Commit();
    } catch (...) {
        write.reset();
        throw;
    }
    write.reset();
}

void Connection::BeginSnapshot() {
    if (!readOnly()) ThrowJetError(jet::kReadOnly);
    if (m_snapshotClaims == 0 && sqlite3_get_autocommit(handle()) != 0) m_snapshotRead.emplace(*this);
    ++m_snapshotClaims;
}

void Connection::EndSnapshot() noexcept {
    if (m_snapshotClaims == 0 || --m_snapshotClaims > 0) return;
    m_snapshotDataVersion = -1;
    // Recordsets that read only some columns read the others now, while the
    // file is still as they saw it.
    for (RecordsetImpl* r : m_recordsets) r->ReadAllColumns();
    m_snapshotRead.reset();
}

const std::vector<char>* Connection::ColumnsRead(const std::string& sql) const noexcept {
    const auto it = m_columnsRead.find(sql);
    return it != m_columnsRead.end() ? &it->second : nullptr;
}

void Connection::NoteColumnsRead(const std::string& sql, const std::vector<char>& columns) {
    auto it = m_columnsRead.find(sql);
    if (it == m_columnsRead.end()) {
        // As many statements as the translations keep shapes.
        if (m_columnsRead.size() >= sql::TranslationCache::kMaxShapes) m_columnsRead.clear();
        m_columnsRead.emplace(sql, columns);
        return;
    }
    for (std::size_t c = 0; c < columns.size() && c < it->second.size(); ++c) it->second[c] |= columns[c];
}

void Connection::EndUse() noexcept {
    CloseRecordsets();
    if (m_snapshotClaims > 0) {
        m_snapshotClaims = 1;
        EndSnapshot();
    }
    ForgetLastRun();
}

RowsStamp Connection::ReadStamp() {
    RowsStamp stamp;
    stamp.changes = sqlite3_total_changes64(handle());
    // Within a snapshot's read transaction no other connection commits: its
    // first reading holds while that transaction is open.
    const bool held = m_snapshotClaims > 0 && sqlite3_get_autocommit(handle()) == 0;
    if (held && m_snapshotDataVersion >= 0) {
        stamp.dataVersion = m_snapshotDataVersion;
        return stamp;
    }
    Statement& st = Cached("PRAGMA data_version");
    StatementReset reset(st);
    if (st.Step()) stamp.dataVersion = st.ColumnInteger(0);
    m_snapshotDataVersion = held ? stamp.dataVersion : -1;
    return stamp;
}

const Connection::LastRun* Connection::FindLastRun(std::string_view jetSql, const RowsStamp& stamp) const noexcept {
    if (m_lastRun && m_lastRun->stamp == stamp && m_lastRun->jetSql == jetSql) return &*m_lastRun;
    return nullptr;
}

void Connection::KeepLastRun(LastRun run) {
    m_lastRun = std::move(run);
}

void Connection::ForgetLastRun() noexcept {
    m_lastRun.reset();
}

void Connection::BeforeChange(const RecordsetImpl* changer) {
    // The transaction's first change: it names the database in the journal
    // (a transaction that changes nothing leaves the file as it was).
    if (m_write && !m_writeNoted) {
        NoteWrite();
        m_writeNoted = true;
    }
    for (RecordsetImpl* r : m_recordsets) {
        if (r != changer) r->LoadDeferred();
    }
}

void Connection::Attach(RecordsetImpl* recordset) {
    m_recordsets.push_back(recordset);
}

void Connection::Detach(RecordsetImpl* recordset) noexcept {
    std::erase(m_recordsets, recordset);
}

void Connection::CloseRecordsets() noexcept {
    const std::vector<RecordsetImpl*> open = m_recordsets;
    for (RecordsetImpl* r : open) r->CloseQuietly();
    m_recordsets.clear();
}

}  // namespace dao
