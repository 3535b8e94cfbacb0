/*
 * Wraps the life of a prepared statement, from preparing and binding through stepping to
 * finalizing, and turns SQLite's error codes into exceptions. Step keeps the active flag, and with
 * it the shared counter, in line with whether a row is current; Reset, destruction and move
 * assignment drop it again. Bind before the first Step, and Reset before binding anew.
 */
#include "Statement.h"

#include <utility>

#include "ErrorMap.h"

namespace dao {

Statement::Statement(sqlite3* db, std::string_view sql, bool persistent) : m_db(db) {
    const unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run when a constructor throws, so cleanup happens here.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        ThrowSqlite(rc);
    }
}

Statement::~Statement() {
    SetActive(false);
    sqlite3_finalize(m_stmt);
}

// The flag moves together with its counter, so the count stays unchanged and the emptied source
// cannot lower it a second time.
Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)),
      m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_activeCount(std::exchange(other.m_activeCount, nullptr)),
      m_active(std::exchange(other.m_active, false)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        SetActive(false);
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_activeCount = std::exchange(other.m_activeCount, nullptr);
        m_active = std::exchange(other.m_active, false);
    }
    return *this;
}

void Statement::Check(int rc) {
    if (rc != SQLITE_OK) ThrowSqlite(rc);
}

void Statement::BindNull(int index) {
    Check(sqlite3_bind_null(m_stmt, index));
}

void Statement::BindInteger(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(m_stmt, index, static_cast<sqlite3_int64>(value)));
}

void Statement::BindText(int index, std::string_view utf8) {
    Check(sqlite3_bind_text64(m_stmt, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

bool Statement::Step() {
    const int rc = sqlite3_step(m_stmt);
    // Set before the branches, so that finishing and failing both end the active state.
    SetActive(rc == SQLITE_ROW);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(m_stmt);
    ThrowSqlite(rc);
}

void Statement::Run() {
    while (Step()) {
    }
}

void Statement::Reset() noexcept {
    if (m_stmt == nullptr) return;
    SetActive(false);
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps the bound values, so they are cleared separately.
    sqlite3_clear_bindings(m_stmt);
}

std::string_view Statement::ColumnText(int column) const noexcept {
    // The text is fetched before its size, because fetching may convert the value and change its
    // byte count. The view lasts only until the next step, reset or finalize; NULL reads as empty,
    // which ColumnType can tell apart.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (text == nullptr) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))};
}

}  // namespace dao
