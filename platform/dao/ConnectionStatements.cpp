// Fixed engine SQL run on the connection, and the statements it keeps prepared.
#include "Connection.h"

#include "ErrorMap.h"

namespace dao {

void Connection::RunCached(const char* sql) {
    Statement& st = Cached(sql);
    // Declared before the run, so the guard also covers a Run that throws.
    StatementReset reset(st);
    st.Run();
}

void Connection::RunCached(FixedSql which) {
    Statement& st = Cached(which);
    StatementReset reset(st);
    st.Run();
}

std::int64_t Connection::CachedInteger(const char* sql) {
    Statement& st = Cached(sql);
    StatementReset reset(st);
    // No row gives 0, which a caller cannot tell from a stored 0. The column is read before the
    // guard goes out of scope.
    return st.Step() ? st.ColumnInteger(0) : 0;
}

void Connection::Exec(const char* sql) const {
    const int rc = sqlite3_exec(handle(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) ThrowSqliteOn(handle(), rc);
}

Statement& Connection::Cached(std::string_view sql) {
    // The reference is to a statement m_statements keeps, not to one the caller owns.
    return m_statements.Get(handle(), sql);
}

}  // namespace dao
