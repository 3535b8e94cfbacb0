// Values of a row as the engine keeps them, and their conversion to and from
// the variants of the interface, checked against the column's Jet type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Statement.h"
#include "VarnelDao/COleVariant.h"
#include "sql/JetSql.h"

namespace dao {

struct Value {
    enum class Kind : std::uint8_t { Null, Integer, Text };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    std::string text;  // UTF-8, as stored
};

// A value without a copy of its text.
struct ValueView {
    Value::Kind kind = Value::Kind::Null;
    std::int64_t integer = 0;
    std::string_view text;  // UTF-8, as stored
};

// Checks `variant` against the column and converts it for storage:
// 3163 text longer than the column, 3349 integer outside the column's range,
// 3464 a value of the wrong type. Null (and Empty) is always accepted.
Value ToStored(const sql::ColumnInfo& column, const COleVariant& variant);

// The variant for a stored value, typed by the column: VT_BOOL, VT_I2, VT_I4
// or VT_BSTR (code page 1252). A column of another declared type yields VT_I4
// for integers and VT_BSTR for everything else. A stored value outside the
// column's domain (written by another tool) fails with 3349 or 3464.
COleVariant ToVariant(const sql::ColumnInfo& column, ValueView value);
// The number ToVariant(column, integer value n) carries (its VT_I2, VT_I4 or
// VT_BOOL payload), without making the variant; false when that variant is
// not a number or ToVariant would refuse the value.
bool ToNumber(const sql::ColumnInfo& column, std::int64_t n, std::int32_t& number) noexcept;
COleVariant ToVariant(const sql::ColumnInfo& column, const Value& value);

void Bind(Statement& statement, int index, const Value& value);

}  // namespace dao
