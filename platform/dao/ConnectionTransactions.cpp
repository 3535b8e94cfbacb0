// The connection's one write transaction, shared by its claims, and its
// read transactions: a scope's, a snapshot's, the stamp read within them,
// and the check a one-query run defers to its first step.
#include "Connection.h"

#include <utility>

#include "RecordsetImpl.h"
#include "VarnelDao/JetError.h"

namespace dao {
namespace {

// SQLite's data version of the main database: it moves whenever a read
// finds the file changed since the connection's previous read (and at the
// connection's own commits). None when SQLite cannot tell.
std::optional<unsigned> FileVersion(sqlite3* db) noexcept {
    unsigned version = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return std::nullopt;
    return version;
}

}  // namespace

void Connection::DeferCheck(const std::string& path) {
    m_path = path;
    m_checkDeferred = true;
}

bool Connection::UnchangedSinceCheck() const noexcept {
    const std::optional<unsigned> now = FileVersion(handle());
    return now && m_checkedFileVersion == now && sqlite3_total_changes64(handle()) == m_checkedChanges;
}

void Connection::CheckInSnapshot() {
    try {
        Reuse(m_path, true);
    } catch (...) {
        m_reusable = false;
        throw;
    }
    // Read within the snapshot, after its first read: the file as checked.
    m_checkedFileVersion = FileVersion(handle());
    m_checkedChanges = sqlite3_total_changes64(handle());
    m_checkDeferred = false;
}

Connection::ReadScope::ReadScope(Connection& connection) {
    if (sqlite3_get_autocommit(connection.handle()) != 0) m_read.emplace(connection);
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
    Statement& st = Cached(FixedSql::kDataVersion);
    StatementReset reset(st);
    if (st.Step()) stamp.dataVersion = st.ColumnInteger(0);
    m_snapshotDataVersion = held ? stamp.dataVersion : -1;
    return stamp;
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

}  // namespace dao
