// How Jet column types are declared in, and read back from, the file.
//
// Declared types: BIT (Boolean), SHORT (Integer), LONG (Long), TEXT(n) (Text
// of n characters), and TEXT_JET(code) for a column of another Jet type read
// from a Jet file, whose values are text (JetValues.h). Each column carries a
// CHECK constraint that enforces its domain, and text columns compare with
// COLLATE NOCASE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sql/JetSql.h"

namespace dao::schema {

// A quoted SQL identifier: "name", each inner double quote doubled.
std::string QuoteName(std::string_view name);

// The Jet type and size of a declared type (size 0 for TEXT_JET); type 0 for
// any other declaration.
sql::ColumnInfo ParseDeclaredType(std::string name, std::string_view declared);

// CREATE TABLE statement for a table of these columns (names in UTF-8).
std::string CreateTableSql(const sql::TableInfo& table);

// CREATE INDEX statements of the engine's own indexes of `table` (one per
// column named in kIndexedColumns), each IF NOT EXISTS. An index is named
// "table.column": no Jet object can take such a name, as Jet names hold no '.'.
std::vector<std::string> CreateIndexSql(const sql::TableInfo& table);

// True for a valid Jet object name (1 to 64 characters, no leading space, no
// control characters and none of . ! ` [ ]).
bool IsValidName(std::string_view name);

// The name that selects the row key of `table`: rowid, or _rowid_ or oid when
// a column takes that name; empty when all three are taken.
std::string RowKeyName(const sql::TableInfo& table);

}  // namespace dao::schema
