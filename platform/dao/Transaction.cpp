#include "Transaction.h"

#include <sqlite3.h>

#include "Connection.h"
#include "ErrorMap.h"
#include "Statement.h"

namespace dao {
namespace {

// A failing step's result code and the system error behind it.
struct Failure {
    int rc = SQLITE_OK;
    int systemError = 0;
};

// Runs `sql` (no rows) through the connection's statement prepared once; the
// failure, read before anything else runs on the connection.
template <typename Sql>
Failure Run(Connection& connection, Sql sql) {
    Statement& st = connection.Cached(sql);
    const int rc = sqlite3_step(st.get());
    Failure failure;
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) failure = {rc, sqlite3_system_errno(connection.handle())};
    st.Reset();
    return failure;
}

bool InTransaction(Connection& connection) noexcept {
    return sqlite3_get_autocommit(connection.handle()) == 0;
}

// Rolling back is the way out of a failure: its own failure is not reported.
void RollBack(Connection& connection, const char* sql) noexcept {
    sqlite3_exec(connection.handle(), sql, nullptr, nullptr, nullptr);
}

}  // namespace

Transaction::Transaction(Connection& connection, Kind kind) : m_connection(connection) {
    connection.RunCached(kind == Kind::Immediate ? FixedSql::kBeginImmediate : FixedSql::kBegin);
}

Transaction::~Transaction() {
    if (m_open && InTransaction(m_connection)) RollBack(m_connection, "ROLLBACK");
}

void Transaction::Commit() {
    if (!m_open) return;
    if (!InTransaction(m_connection)) {
        m_open = false;
        return;
    }
    const Failure failure = Run(m_connection, FixedSql::kCommit);
    m_open = false;
    if (failure.rc == SQLITE_OK) return;
    RollBack(m_connection, "ROLLBACK");
    ThrowSqliteWithErrno(failure.rc, failure.systemError);
}

ReadTransaction::ReadTransaction(Connection& connection) : m_connection(connection) {
    connection.RunCached(FixedSql::kBegin);
}

void ReadTransaction::End() noexcept {
    if (!m_open) return;
    m_open = false;
    if (!InTransaction(m_connection)) return;
    try {
        if (Run(m_connection, FixedSql::kCommit).rc == SQLITE_OK) return;
    } catch (...) {
        // Not even prepared: rolled back below.
    }
    RollBack(m_connection, "ROLLBACK");
}

Savepoint::Savepoint(Connection& connection) : m_connection(connection) {
    connection.RunCached("SAVEPOINT varnel_atomic");
}

Savepoint::~Savepoint() {
    if (m_open) RollBack(m_connection, "ROLLBACK TO varnel_atomic; RELEASE varnel_atomic");
}

void Savepoint::Release() {
    const Failure failure = Run(m_connection, "RELEASE varnel_atomic");
    if (failure.rc != SQLITE_OK) ThrowSqliteWithErrno(failure.rc, failure.systemError);
    m_open = false;
}

}  // namespace dao
