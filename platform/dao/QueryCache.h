// The queries one connection keeps prepared, by their key (TableQuery.h).
//
// A query is prepared at its first run and kept until Clear (the schema
// changed) or the cache's end.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Statement.h"
#include "VarnelDao/TableQuery.h"
#include "sql/JetSql.h"

namespace dao {

class Connection;

// One shape prepared on one connection: its statement and the description
// of each column it reads, by which the values are converted.
class PreparedQuery {
public:
    // Resolves and checks the shape on the connection, then prepares it;
    // raises what QueryRun documents. Its statement counts as active in
    // `*active` (QueryCache::Active).
    PreparedQuery(Connection& connection, const QueryShape& shape, int* active);

    Statement& statement() const noexcept { return m_statement; }
    const sql::ColumnInfo& column(int i) const noexcept { return m_columns[static_cast<std::size_t>(i)]; }
    std::size_t keyCount() const noexcept { return m_booleanKeys.size(); }
    // Whether key `k` is a Boolean column, which stores Jet's True (-1) as 1.
    bool booleanKey(std::size_t k) const noexcept { return m_booleanKeys[k]; }

private:
    mutable Statement m_statement;
    std::vector<sql::ColumnInfo> m_columns;  // per column read
    std::vector<bool> m_booleanKeys;         // per key
};

class QueryCache {
public:
    // The query of `key`, or nullptr when it is not prepared yet.
    const PreparedQuery* Find(const QueryKey& key) const noexcept {
        for (const auto& [k, query] : m_queries) {
            if (k == key) return query.get();
        }
        return nullptr;
    }
    const PreparedQuery& Add(const QueryKey& key, std::unique_ptr<PreparedQuery> query) {
        m_queries.emplace_back(key, std::move(query));
        return *m_queries.back().second;
    }
    void Clear() noexcept { m_queries.clear(); }
    // How many of its statements are active; their counter.
    int Active() const noexcept { return m_active; }
    int* ActiveCounter() noexcept { return &m_active; }

private:
    int m_active = 0;  // declared first: outlives the statements
    // Few shapes per connection: a linear search beats hashing the key.
    std::vector<std::pair<QueryKey, std::unique_ptr<PreparedQuery>>> m_queries;
};

}  // namespace dao
