// The statements one connection keeps prepared, by their SQL text.
//
// A statement is prepared on first use and kept until Clear (the schema
// changed) or the cache's end; callers reset what they step (StatementReset).
// References stay valid until Clear.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <sqlite3.h>

#include "Statement.h"

namespace dao {

class StatementCache {
public:
    // The statement of `sql` on `db`, prepared now if it is not kept yet.
    // Throws the mapped error of a failed prepare (and keeps nothing).
    Statement& Get(sqlite3* db, std::string_view sql);
    bool Contains(std::string_view sql) const noexcept { return m_statements.find(sql) != m_statements.end(); }
    void Clear() noexcept { m_statements.clear(); }

private:
    // Looked up by any string type without making a std::string.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::unique_ptr<Statement>, TextHash, std::equal_to<>> m_statements;
};

}  // namespace dao
