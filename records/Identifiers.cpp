// Identifier allocation from the "ID Master" counters, and identifier lists.
#include <cstdint>

#include "records/Records.h"
#include "schema/Catalogue.h"
#include "storage/Counters.h"
#include "storage/Query.h"
#include "storage/Session.h"
#include "storage/Status.h"

namespace varnel {

Status GetNewID(Session& session, std::uint16_t nIDKind, std::int32_t lNumber, std::int32_t* plID) {
    // The counter column carries the identifier kind's name.
    char idName[kIDNameSize] = {};
    GetIDName(nIDKind, idName);
    return storage::DrawCounter(session, kTableIDMaster, idName, lNumber, plID);
}

Status GetAllID(Session& session, std::uint16_t nIDKind, std::int32_t* plID, std::int32_t* plCount) {
    std::uint16_t tableKind = kNoKind;
    _FieldID idField = FIELD_END;
    if (!session.GetTableKindFromID(nIDKind, &tableKind) || !GetFeildIDOfID(nIDKind, &idField)) return Status::Absent();

    storage::Query query;
    query.table = tableKind;
    query.columns[0] = idField;
    return storage::ReadNumbers(session, query, {}, plID, plCount);
}

}  // namespace varnel
