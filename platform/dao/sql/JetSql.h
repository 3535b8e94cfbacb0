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
    std::string name;      // as created (UTF-8 == ASCII for our names)
    std::int16_t jetType;  // 1 Boolean, 3 Integer, 4 Long, 10 Text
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
    // ORDER BY [keys,] rowid  -- insertion order breaks every tie. Columns in
    // table order, so column i of a row is result column i + 1.
    std::string sql;
    std::vector<Parameter> parameters;  // bound as ?1, ?2, ... in order
    std::string_view rowid = "rowid";   // the name the row key is selected by
    std::size_t clauses = 0;            // where in `sql` the text after the table's name starts
};

// The translation's statement selecting the row key and only the columns
// (table positions, ascending) given: the same rows in the same order, and
// the same parameters. Result column i + 1 is then columns[i].
std::string SelectColumns(const Translation& translation, const std::vector<std::size_t>& columns);

// Translates `jetSql`. Throws CDaoException carrying the Jet error number:
//   3131  syntax error in FROM clause: the text does not start with
//         SELECT * FROM table (empty text, another statement, a column list,
//         a missing or malformed table name), text follows the table name that
//         is neither WHERE nor ORDER BY, or anything follows the optional
//         closing ';' (a second statement);
//   3145  syntax error in WHERE clause: WHERE with no condition;
//   3075  syntax error in the condition: a malformed or unbalanced
//         expression, an unterminated quote or bracket, an integer beyond 64
//         bits, nesting deeper than 200 parentheses and NOTs, a column or
//         literal standing alone where a truth value is needed;
//   3138  syntax error in ORDER BY clause;
//   3078  unknown table;
//   3061  unknown column, or a qualifier other than the FROM table ("Too few
//         parameters. Expected 1.": Jet takes an unknown name for a parameter);
//   3464  a literal compared with a value of the other kind, text against
//         number (Null compares with anything; two columns compare by
//         SQLite's affinity rules).
// Syntax errors win over the others, whatever their place in the text; then
// 3078, then 3061, then 3464.
//
// Semantics kept from Jet: a comparison with Null is never true (it binds
// NULL); True is -1 and False 0, but compared with a Boolean column (stored
// as 1 and 0) the value and the operator are turned so that the result is
// Jet's (True and False then bind as 1 and 0), and a Boolean sort key sorts
// True first, as Jet's -1 does. Text compares by the column's collation.
// Names resolve case-insensitively; the output uses the names as created.
// The row key is selected as rowid (as _rowid_ or oid if a column takes that
// name; a table with columns named all three is refused with 3131).
//
// With `sources`, also says where each parameter's value came from, so that a
// text of the same shape (TranslationCache.h) takes this translation with its
// own literals.
struct ParameterSource {
    int literal = -1;     // the Integer or Text literal (0-based, in text order); -1: a constant
    bool stored = false;  // an Integer compared with a Boolean column: StoredBooleanOperand of it
};
Translation Translate(std::string_view jetSql, const TableResolver& resolve,
                      std::vector<ParameterSource>* sources = nullptr);

// A number n compared with a stored Boolean b means (-b op n), written as
// (b mirror(op) StoredBooleanOperand(n)).
std::int64_t StoredBooleanOperand(std::int64_t n) noexcept;

}  // namespace dao::sql
