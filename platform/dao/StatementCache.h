// The statements one connection keeps prepared, by their SQL text.
//
// A statement is prepared on first use and kept until Clear (the schema
// changed) or the cache's end; callers reset what they step (StatementReset).
// References stay valid until Clear.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <sqlite3.h>

#include "Statement.h"

namespace dao {

// The fixed statements run around nearly every read, found without hashing
// their text.
enum class FixedSql : std::uint8_t { kBegin, kBeginImmediate, kCommit, kDataVersion, kCount };

class StatementCache {
public:
    // The statement of `sql` on `db`, prepared now if it is not kept yet.
    // Throws the mapped error of a failed prepare (and keeps nothing).
    Statement& Get(sqlite3* db, std::string_view sql);
    // The same for a fixed statement ("BEGIN", "BEGIN IMMEDIATE", "COMMIT",
    // "PRAGMA data_version").
    Statement& Get(sqlite3* db, FixedSql which);
    bool Contains(std::string_view sql) const noexcept { return m_statements.find(sql) != m_statements.end(); }
    // How many of its statements are active (Statement::CountActiveIn).
    int Active() const noexcept { return m_active; }
    void Clear() noexcept {
        m_fixed = {};
        m_statements.clear();
    }

private:
    // Looked up by any string type without making a std::string.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    int m_active = 0;  // declared first: outlives the statements
    std::unordered_map<std::string, std::unique_ptr<Statement>, TextHash, std::equal_to<>> m_statements;
    // Those of m_statements that are fixed statements, once looked up.
    std::array<Statement*, static_cast<std::size_t>(FixedSql::kCount)> m_fixed{};
};

}  // namespace dao
