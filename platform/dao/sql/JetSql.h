// Translation of the Jet SQL subset callers pass into SQLite SQL.
//
// Accepted: SELECT * FROM table [WHERE condition] [ORDER BY col [ASC|DESC], ...]
// Conditions: comparisons (=, <>, <, >, <=, >=) of columns and literals,
// combined with AND, OR, NOT and parentheses. Names are [bracketed] or bare,
// optionally qualified by the table (Unit.[CPU ID], [Unit].[CPU ID]).
// Literals: integers with optional sign, "double" or 'single' quoted text
// (a doubled quote inside is one quote), True, False, Null. Keywords are
// case-insensitive. No text of the caller ever reaches SQLite as SQL: every
// literal becomes a bound parameter and every name is checked against the
// table's columns and re-quoted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dao::sql {

struct ColumnInfo {
    std::string name;        // as created (UTF-8 == ASCII for our names)
    std::int16_t jetType;    // 1 Boolean, 3 Integer, 4 Long, 10 Text
    std::int32_t size;
};

struct TableInfo {
    std::string name;
    std::vector<ColumnInfo> columns;  // in creation order
};

// Finds a table by name, case-insensitively; nullptr when there is none
// (or when the name is one the engine keeps for itself).
using TableResolver = std::function<const TableInfo*(std::string_view name)>;

struct Parameter {
    enum class Kind { Null, Integer, Text };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    std::string text;  // code page 1252 bytes, exactly as the caller wrote them
};

struct Translation {
    const TableInfo* table = nullptr;
    // SELECT rowid, "col1", "col2", ... FROM "table" [WHERE ...]
    // ORDER BY [keys,] rowid  -- insertion order breaks every tie.
    std::string sql;
    std::vector<Parameter> parameters;  // bound as ?1, ?2, ... in order
};

// Translates `jetSql`; throws CDaoException with the Jet error number:
// not a SELECT / trailing text / other syntax 3075, 3131, 3138, 3145 as fits;
// unknown table 3078; unknown column 3061.
Translation Translate(std::string_view jetSql, const TableResolver& resolve);

}  // namespace dao::sql
