// A table as a Jet 3.0 file holds it: its definition page and its rows, as
// bytes. Used by the writer only (JetWriter.h).
//
// Columns are fixed (Boolean, Byte, Integer, Long, Date/Time) or variable
// (Text, Binary, Memo, OLE). Boolean values live in the row's null mask; a
// Memo or OLE value is always Null here (the writer stores none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dao::jetfile::jet3 {

constexpr std::size_t kPageSize = 2048;
// A data page: type, 1, free space (2), table definition page (4), row
// count (2), then one 2-byte offset per row; rows fill the page from its end.
constexpr std::size_t kDataHeader = 10;
// The longest row a data page can take (with its offset).
constexpr std::size_t kMaxRowBytes = kPageSize - kDataHeader - 2;

struct Column {
    std::string name;         // code page 1252
    std::uint8_t type;        // Jet type code
    std::uint16_t size;       // bytes (characters for Text; 0 for Memo and OLE)
    bool securityId = false;  // holds a security identifier (system tables)
};

struct Value {
    bool null = true;
    std::int64_t integer = 0;  // Boolean, Byte, Integer, Long
    double real = 0;           // Date/Time
    std::string bytes;         // Text (code page 1252), Binary
};

using Row = std::vector<Value>;

struct Table {
    std::string name;  // code page 1252
    std::vector<Column> columns;
    bool system = false;
};

// Where a table's two usage maps are: a row of a page.
struct RowRef {
    std::uint32_t page = 0;
    std::uint8_t row = 0;
};

// The bytes of rows of one table.
class RowEncoder {
public:
    explicit RowEncoder(const Table& table);
    // The row as stored. Throws 3047 when it is longer than a page allows,
    // 3464 for a Null Boolean (Jet's Booleans have no Null).
    std::string Encode(const Row& row) const;

private:
    const Table& m_table;
    std::vector<std::uint16_t> m_fixedOffset;  // per column; fixed ones only
    std::size_t m_fixedBytes = 0;
    std::size_t m_varCount = 0;
};

// The table's definition page. Throws 3047 when it does not fit one page.
std::string DefinitionPage(const Table& table, std::uint32_t rowCount, RowRef used, RowRef free);

// True for the types stored in the fixed part of a row.
bool IsFixed(std::uint8_t type) noexcept;

}  // namespace dao::jetfile::jet3
