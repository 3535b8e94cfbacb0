// Whole rows between the packed host records and a recordset.
//
// Each record is walked by its layout (<VarnelNetDB/ShareDBLayouts.h>): its
// members are bound to the fields of its table by field identifier, not by
// position, and read or written in catalogue order, each by the field's
// catalogue description (FieldAccess.h). One walk serves every record type,
// in both directions.
#pragma once

#include <cstdint>
#include <functional>

#include "schema/Catalogue.h"
#include "storage/Status.h"

class CDaoRecordset;

namespace varnel::storage {

// The selected database's catalogue as a record walk asks it. The walk asks
// only for a table kind that has a record type, and asks for field
// descriptions only the first time it meets a database and table kind: the
// catalogue is constant, so the binding serves every row after.
struct SelectedCatalogue {
    std::function<std::uint16_t()> databaseKind;
    std::function<std::int32_t()> fieldCount;
    std::function<bool(std::int32_t position, _STFIELDDATA* field)> fieldAt;
};

// Reads the current row into element `index` of an array of the table's
// record type (at byte index × record size): zeroes the element, then reads
// field after field and stops at the first failure, which it returns;
// fields that are Null, or not reached, stay zero. A table kind without a
// record type succeeds and touches nothing.
Status ReadRecord(std::uint16_t tableKind, void* array, std::int32_t index, CDaoRecordset* recordset,
                  const SelectedCatalogue& catalogue);

// Sets the row being added or edited from element `index` of such an array,
// field after field; stops at the first failure and returns it. A table
// kind without a record type succeeds and touches nothing.
Status WriteRecord(std::uint16_t tableKind, void* array, std::int32_t index, CDaoRecordset* recordset,
                   const SelectedCatalogue& catalogue);

}  // namespace varnel::storage
