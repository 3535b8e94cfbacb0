// Whole rows between the packed host records and a recordset.
//
// Each record is walked by its layout (<VarnelNetDB/ShareDBLayouts.h>): its
// members are bound to the fields of its table by field identifier, not by
// position, and read or written in catalogue order, each by the field's
// catalogue description (FieldAccess.h). One walk serves every record type,
// in both directions. The fields are those of the table in the catalogue of
// database kind `dbKind` (the selection); a kind the catalogue lacks binds no
// field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <VarnelNetDB/ShareDBLayouts.h>

#include "schema/Catalogue.h"
#include "storage/Status.h"

class CDaoRecordset;

namespace varnel::storage {

// A member of a record bound to its field: the field's description and
// position in the table, in catalogue order.
struct BoundMember {
    _STFIELDDATA field;
    std::int32_t position;
    std::size_t offset;
};

// The members of `layout` bound to the fields of its table in the catalogue
// of `dbKind`, in catalogue order; a kind the catalogue lacks has none.
const std::vector<BoundMember>& Bindings(std::uint16_t dbKind, const RecordLayout& layout);

// Reads the current row into element `index` of an array of the table's
// record type (at byte index × record size): zeroes the element, then reads
// field after field and stops at the first failure, which it returns;
// fields that are Null, or not reached, stay zero. A table kind without a
// record type succeeds and touches nothing.
Status ReadRecord(std::uint16_t tableKind, void* array, std::int32_t index, CDaoRecordset* recordset,
                  std::uint16_t dbKind);

// Sets the row being added or edited from element `index` of such an array,
// field after field; stops at the first failure and returns it. A table
// kind without a record type succeeds and touches nothing.
Status WriteRecord(std::uint16_t tableKind, void* array, std::int32_t index, CDaoRecordset* recordset,
                   std::uint16_t dbKind);

}  // namespace varnel::storage
