// Opening, creating and reusing connections, and the check that a file is ours.
#include "Connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "ConnectionPool.h"
#include "ErrorMap.h"
#include "FileLayer.h"
#include "FileOps.h"
#include "ForeignJournal.h"
#include "Settings.h"
#include "VarnelDao/CDaoException.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"

namespace dao {
namespace {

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
    const int rc = sqlite3_open_v2(path.c_str(), &db, mode | SQLITE_OPEN_NOMUTEX, files::EngineVfs()->zName);
    auto c = std::make_unique<Connection>(Token(), path, db, readOnly);
    if (rc != SQLITE_OK) ThrowSqliteOn(db, rc, path);
    pool::NoteFreshOpen();
    sqlite3_extended_result_codes(db, 1);
    // Set before the first read: even checking the file's marks waits for a
    // writer that is committing.
    sqlite3_busy_timeout(db, c->m_settings.busyTimeoutMs);
    return c;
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
    auto c = OpenRaw(path, access != Access::Write, access == Access::Inspect);
    try {
        c->VerifyOurs();
        c->ApplySettings(access);
    } catch (const CDaoException& e) {
        // Name the file in the message, as Jet does (the file layer's
        // refusals name theirs already).
        if (e.m_pErrorInfo->m_strDescription.find(path) != std::string::npos) throw;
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
    // The statements kept on the connection count themselves while active;
    // any other left active holds the file in a read, which SQLite tells.
    return m_statements.Active() == 0 && m_queries.Active() == 0 &&
           sqlite3_txn_state(handle(), nullptr) == SQLITE_TXN_NONE;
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
        m_statements.Clear();
        m_queries.Clear();
        m_schemaVersion = schemaVersion;
    }
    // Properties change only through commits, which another connection's
    // would have moved data_version (this one's own keep them up to date).
    if (stamp.dataVersion != m_verifiedStamp.dataVersion) LoadProperties();
    m_verifiedStamp = stamp;
}

bool Connection::readOnly() const noexcept {
    return m_readOnly || sqlite3_db_readonly(handle(), "main") == 1;
}

}  // namespace dao
