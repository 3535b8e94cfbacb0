// Composition of the statements the record services hand to the engine.
//
// The texts keep one fixed shape per service, because the engine parses them:
// every literal in them becomes a bound parameter there, so a text value can
// never change what a statement does. Values are nevertheless written as
// well-formed literals (text in double quotes, inner quotes doubled) so that
// the statement means exactly "the column equals this value".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::records {

// "SELECT * FROM [table]": the head of the query engine's and the clearing's
// statements.
inline std::string SelectAllFrom(std::string_view table) {
    std::string sql = "SELECT * FROM [";
    sql += table;
    sql += ']';
    return sql;
}

// "Select * From [table]": the statement of the counter, identifier-list and
// host-station services.
inline std::string SelectAllFromTable(std::string_view table) {
    std::string sql = "Select * From [";
    sql += table;
    sql += ']';
    return sql;
}

// "WHERE table.[field] = value", where value is already a literal.
inline std::string WhereEquals(std::string_view table, std::string_view field, std::string_view literal) {
    std::string clause = "WHERE ";
    clause += table;
    clause += ".[";
    clause += field;
    clause += "] = ";
    clause += literal;
    return clause;
}

// "WHERE table.[field] = number" in decimal, with a minus sign when negative.
inline std::string WhereEquals(std::string_view table, std::string_view field, std::int64_t number) {
    return WhereEquals(table, field, std::to_string(number));
}

// "ORDER BY table.[field]" or "ORDER BY table.[field] DESC".
inline std::string OrderBy(std::string_view table, std::string_view field, bool descending) {
    std::string clause = "ORDER BY ";
    clause += table;
    clause += ".[";
    clause += field;
    clause += ']';
    if (descending) clause += " DESC";
    return clause;
}

inline std::string BooleanLiteral(std::int32_t value) {
    return value != 0 ? "True" : "False";
}

// A text literal: the text in double quotes, each inner double quote doubled.
inline std::string TextLiteral(std::string_view text) {
    std::string literal;
    literal.reserve(text.size() + 2);
    literal += '"';
    for (char c : text) {
        literal += c;
        if (c == '"') literal += '"';
    }
    literal += '"';
    return literal;
}

inline void AppendClause(std::string& sql, const std::string& clause) {
    sql += ' ';
    sql += clause;
}

}  // namespace varnel::records
