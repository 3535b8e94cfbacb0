// RAII owner of one prepared SQLite statement.
#pragma once

#include <cstdint>
#include <string_view>

#include <sqlite3.h>

namespace dao {

class Statement {
public:
    Statement() = default;
    // Prepares `sql` (fixed engine text or translated SQL, never a caller's
    // text); throws the mapped Jet error on failure. `persistent` hints that
    // the statement will be reused many times.
    Statement(sqlite3* db, std::string_view sql, bool persistent = false);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are 1-based, as in SQL text (?1, ?2, ...).
    void BindNull(int index);
    void BindInteger(int index, std::int64_t value);
    void BindText(int index, std::string_view utf8);  // copied by SQLite

    // Runs to the next row: true with a row, false when done. Throws the
    // mapped Jet error (the statement is reset first).
    bool Step();
    // Runs a statement that returns no rows to completion.
    void Run();
    // Makes the statement ready to run again, with no parameters bound.
    void Reset() noexcept;

    int ColumnCount() const noexcept { return sqlite3_column_count(m_stmt); }
    int ColumnType(int column) const noexcept { return sqlite3_column_type(m_stmt, column); }
    std::int64_t ColumnInteger(int column) const noexcept { return sqlite3_column_int64(m_stmt, column); }
    std::string_view ColumnText(int column) const noexcept;

    sqlite3_stmt* get() const noexcept { return m_stmt; }

    // Counts the statement in `*active` (which must outlive it) while it is
    // active: from a step that gives a row until the step that ends it, a
    // reset, or its end. Only steps through Step() make it active.
    void CountActiveIn(int* active) noexcept { m_activeCount = active; }

private:
    static void Check(int rc);
    void SetActive(bool active) noexcept {
        if (active == m_active) return;
        m_active = active;
        if (m_activeCount != nullptr) *m_activeCount += active ? 1 : -1;
    }
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    int* m_activeCount = nullptr;
    bool m_active = false;
};

// Resets a statement at scope exit, so a cached statement never stays active.
class StatementReset {
public:
    explicit StatementReset(Statement& statement) noexcept : m_statement(statement) {}
    ~StatementReset() { m_statement.Reset(); }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    Statement& m_statement;
};

}  // namespace dao
