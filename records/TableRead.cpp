// Reading rows of any table: by identifier and by a selection and sort (as
// query values, storage/Query.h), and by a caller's statement, all with the
// count protocol.
#include <array>
#include <cstdint>
#include <span>

#include "records/Records.h"
#include "schema/Catalogue.h"
#include "storage/Query.h"
#include "storage/Session.h"
#include "storage/Status.h"

namespace varnel {

Status GetShareDBData(Session& session, std::uint16_t nTableKind, std::uint16_t nIDKind, std::int32_t lID, void* pData,
                      std::int32_t* plCount) {
    auto eField = static_cast<_FieldID>(nIDKind);
    if (!GetFeildIDOfID(nIDKind, &eField)) {
        // The identifier is a number: a text field cannot be compared with it
        // (reading the number as a string would run past its four bytes).
        _STFIELDDATA field{};
        std::int32_t position = 0;
        if (session.GetFieldData(nTableKind, eField, &field, &position) && field.nFieldType == kFieldTypeText)
            return Status::Absent();
    }
    return GetShareDBDataEx(session, nTableKind, eField, &lID, kSortNone, static_cast<_FieldID>(0), pData, plCount);
}

Status GetShareDBDataEx(Session& session, std::uint16_t nTableKind, _FieldID eSelectField, void* pSelectValue,
                        std::int32_t lSortOrder, _FieldID eSortField, void* pData, std::int32_t* plCount) {
    storage::Query query;
    query.table = nTableKind;
    query.sortOrder = lSortOrder;
    query.sortField = eSortField;
    const std::array<const void*, 1> value = {pSelectValue};
    std::span<const void* const> values;
    if (pSelectValue != nullptr) {
        query.keys[0] = eSelectField;
        values = value;
    }
    return storage::ReadRows(session, query, values, pData, plCount);
}

Status GetShareDBDataSQL(Session& session, std::uint16_t nTableKind, const char* szSQL, void* pData,
                         std::int32_t* plCount) {
    return storage::ReadStatementRows(session, nTableKind, szSQL, pData, plCount);
}

}  // namespace varnel
