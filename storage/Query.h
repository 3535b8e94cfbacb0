// Reads of one catalogue table described as values: the table, the fields
// matched, the order and the fields read, all by catalogue identifier. The
// engine prepares each shape once per connection and steps its rows
// straight into the records, converting each field as a recordset's field
// read does (storage/FieldAccess.h): the same values, Nulls, ranges, text
// widths and statuses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <VarnelNetDB/ShareDBRecords.h>

#include "schema/Catalogue.h"
#include "storage/Status.h"

namespace varnel {
class Session;
}

namespace varnel::storage {

struct Query {
    static constexpr std::size_t kMaxKeys = 3;
    static constexpr std::size_t kMaxColumns = 2;

    std::uint16_t table = kNoKind;
    // The rows whose fields equal the values given to the read, all of them.
    std::array<_FieldID, kMaxKeys> keys{FIELD_END, FIELD_END, FIELD_END};
    // kSortNone (stored order), kSortAscending or kSortDescending on sortField;
    // ties in stored order.
    std::int32_t sortOrder = kSortNone;
    _FieldID sortField = FIELD_END;
    // The fields of the record read (the others stay zero); none listed: all.
    std::array<_FieldID, kMaxColumns> columns{FIELD_END, FIELD_END};

    std::size_t keyCount() const noexcept;
    std::size_t columnCount() const noexcept;
};

// The rows of `query` on `session`'s share database into an array of the
// table's record type, by the count protocol: with an array, at most
// *count (its capacity) records filled, each zeroed first; *count returns
// the number of rows. `values` point at one value per key, in memory as the
// key field's catalogue type lays it out (Long 32-bit, Integer 16-bit taken
// unsigned, Boolean 32-bit, Text NUL-terminated).
//
// Runs on the database an operation holds (storage/HeldDatabase.h), or opens
// and closes it read-only. Absent for a key or sort field the table lacks or
// a key of a type without a value form; otherwise Ok or the engine's error
// (the first failing row ends the read, *count then counts the rows before).
Status ReadRows(Session& session, const Query& query, std::span<const void* const> values, void* array,
                std::int32_t* count);

// The same reading the query's first column into 32-bit numbers (`ids`, may
// be null; a Null reads as 0).
Status ReadNumbers(Session& session, const Query& query, std::span<const void* const> values, std::int32_t* ids,
                   std::int32_t* count);

// The rows of a caller's Jet SQL statement over table kind `table` (a
// read-only recordset; the engine's refusal of the text is its status), as
// ReadRows delivers them.
Status ReadStatementRows(Session& session, std::uint16_t table, const char* jetSql, void* array, std::int32_t* count);

// The row a freshly opened read-only recordset over `jetSql` stands on, into
// element 0 of an array of table kind `table`'s record type (zeroed first),
// as ReadRows converts it; the engine's error when there is no row.
Status ReadCurrentRecord(Session& session, std::uint16_t table, const char* jetSql, void* record);

// The query as the Jet SQL text a recordset over it would be opened on, with
// the values in: the head "SELECT * FROM [table]" (kTitle: "Select * From
// [table]"), one key as " WHERE table.[field] = value", more as " WHERE
// (((table.[field])=value) AND ...)", and " ORDER BY table.[field]" (with
// " DESC"). The fields read do not show: a recordset reads every column.
// Empty when a name is not in the catalogue of `dbKind` or a value has no
// literal form.
enum class JetHead { kUpper, kTitle };
std::string JetSql(std::uint16_t dbKind, const Query& query, std::span<const void* const> values,
                   JetHead head = JetHead::kUpper);

}  // namespace varnel::storage
