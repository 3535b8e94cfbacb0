// Writes of whole records and of one field, each over one changeable
// recordset in one write transaction, which the close commits (a failed
// commit is the write's failure).
#pragma once

#include <cstdint>

#include <VarnelNetDB/ShareDBRecords.h>

#include "storage/Status.h"

namespace varnel {
class Session;
}

namespace varnel::storage {

// Each of the `count` records of the array (of the table's record type)
// becomes a new row of table kind `table`, or, in a one-record table,
// overwrites its single row. The first failing record ends the write, its
// row discarded; the rows before it stay written.
Status WriteRecords(Session& session, std::uint16_t table, void* array, std::int32_t count);

// Sets field `field` of table kind `table` to `value` in the rows of the
// Jet SQL statement `jetSql`: in every row with `allRows` (no transaction
// undoes the rows done before a failure), otherwise in the first row only
// (the engine's error when there is none, nothing written).
Status WriteField(Session& session, std::uint16_t table, const char* jetSql, _FieldID field, std::int32_t value,
                  bool allRows);

// Deletes the rows of the Jet SQL statement `jetSql` over table kind
// `table` (`wholeTable`: every row). A one-record table keeps exactly one
// row: when none is left it gets one of the catalogue's defaults, in the
// same write transaction, so that no other process sees it empty.
Status DeleteRows(Session& session, std::uint16_t table, const char* jetSql, bool wholeTable);

}  // namespace varnel::storage
