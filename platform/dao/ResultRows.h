// The rows one run of a recordset's statement selected, kept in one block,
// and the stamp that tells whether running it again would select the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FieldValue.h"

namespace dao {

// Row keys and values, row after row (`columns` values each). A value is a
// small cell; texts lie in one block, so that reading many rows makes no
// allocation per value.
class ResultRows {
public:
    explicit ResultRows(std::size_t columnCount = 0) : m_columns(columnCount) {}

    std::size_t columns() const noexcept { return m_columns; }
    std::size_t size() const noexcept { return m_rowids.size(); }
    std::int64_t rowid(std::size_t row) const noexcept { return m_rowids[row]; }
    const std::vector<std::int64_t>& rowids() const noexcept { return m_rowids; }

    ValueView At(std::size_t row, std::size_t column) const noexcept {
        const Cell& c = m_cells[row * m_columns + column];
        if (c.kind == Value::Kind::Text) return {c.kind, 0, std::string_view(m_text).substr(c.integer, c.length)};
        return {c.kind, c.integer, {}};
    }
    Value Copy(std::size_t row, std::size_t column) const {
        const ValueView v = At(row, column);
        return Value{v.kind, v.integer, std::string(v.text)};
    }

    // Makes room for `rows` rows without moving what is there.
    void Reserve(std::size_t rows) {
        m_rowids.reserve(rows);
        m_cells.reserve(rows * m_columns);
    }

    // Building: a row key, then its values one by one.
    void BeginRow(std::int64_t rowid) { m_rowids.push_back(rowid); }
    void AddNull() { m_cells.push_back(Cell{}); }
    void AddInteger(std::int64_t n) { m_cells.push_back(Cell{n, 0, Value::Kind::Integer}); }
    void AddText(std::string_view text) {
        m_cells.push_back(
            Cell{static_cast<std::int64_t>(m_text.size()), static_cast<std::uint32_t>(text.size()), Value::Kind::Text});
        m_text.append(text);
    }
    void Add(const Value& v) {
        switch (v.kind) {
            case Value::Kind::Null:
                AddNull();
                break;
            case Value::Kind::Integer:
                AddInteger(v.integer);
                break;
            case Value::Kind::Text:
                AddText(v.text);
                break;
        }
    }
    void AppendRow(std::int64_t rowid, const std::vector<Value>& values) {
        BeginRow(rowid);
        for (const Value& v : values) Add(v);
    }
    // Appends every row of `other` (of as many columns).
    void Append(const ResultRows& other) {
        for (std::size_t r = 0; r < other.size(); ++r) {
            BeginRow(other.rowid(r));
            for (std::size_t c = 0; c < other.m_columns; ++c) {
                const ValueView v = other.At(r, c);
                if (v.kind == Value::Kind::Text)
                    AddText(v.text);
                else
                    m_cells.push_back(Cell{v.integer, 0, v.kind});
            }
        }
    }
    // Replaces the values of a row (a text's old bytes stay unused).
    void SetRow(std::size_t row, const std::vector<Value>& values) {
        for (std::size_t c = 0; c < m_columns && c < values.size(); ++c) {
            const Value& v = values[c];
            Cell& cell = m_cells[row * m_columns + c];
            cell = Cell{v.integer, 0, v.kind};
            if (v.kind == Value::Kind::Text) {
                cell.integer = static_cast<std::int64_t>(m_text.size());
                cell.length = static_cast<std::uint32_t>(v.text.size());
                m_text.append(v.text);
            }
        }
    }

private:
    struct Cell {
        std::int64_t integer = 0;  // the number, or the text's offset in m_text
        std::uint32_t length = 0;  // the text's length in bytes
        Value::Kind kind = Value::Kind::Null;
    };
    std::size_t m_columns;
    std::vector<std::int64_t> m_rowids;
    std::vector<Cell> m_cells;
    std::string m_text;
};

// The state of a connection's view of the file. Two stamps taken within read
// transactions are equal only when no other connection committed and this
// one changed no row in between, so a statement run at both selects the same
// rows in the same order.
struct RowsStamp {
    std::int64_t dataVersion = -1;  // PRAGMA data_version
    std::int64_t changes = -1;      // rows this connection inserted, updated or deleted
    bool operator==(const RowsStamp&) const = default;
};

}  // namespace dao
