// One field of the current row of a recordset, to and from plain memory, for
// a field whose catalogue description and position are already known: the
// conversion of GetDataFromField and SetDataToField without their lookup.
#pragma once

#include <cstddef>
#include <cstdint>

#include <VarnelNetDB/ShareDBRecords.h>

#include "schema/Catalogue.h"
#include "storage/Status.h"

class CDaoRecordset;

namespace varnel::storage {

// The width in bytes of a text member of this field.
inline std::size_t TextWidth(const _STFIELDDATA& field) {
    return field.lFieldSize > 0 ? static_cast<std::size_t>(field.lFieldSize) : 0;
}

// Stores a number into the memory of a Boolean (0 or 1), Integer (16 bits)
// or Long field; a field of another type is left as it is.
void StoreNumber(const _STFIELDDATA& field, std::int32_t value, void* pData);

// Reads column `position` of the current row into `pData` by the field's
// catalogue type; a Null leaves `pData` as it was. Ok, or the engine's error.
Status ReadField(const _STFIELDDATA& field, std::int32_t position, void* pData, CDaoRecordset* recordset);

// Sets column `position` of the row being edited from `pData` by the field's
// catalogue type. Ok, 3163 for a text member without its NUL (or too narrow
// for the empty-text rule), or the engine's error.
Status WriteField(const _STFIELDDATA& field, std::int32_t position, void* pData, CDaoRecordset* recordset);

}  // namespace varnel::storage
