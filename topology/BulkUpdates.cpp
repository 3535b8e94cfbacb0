// Single-field updates of the topology's working values: "Limit" and
// "All Station Number" of units, "Relay UNIT ID" of stations, on one row or
// on every row of the table.
#include <cstdint>
#include <string>

#include "records/Statement.h"
#include "schema/Catalogue.h"
#include "schema/Lookups.h"
#include "storage/Session.h"
#include "storage/Status.h"
#include "storage/Writes.h"
#include "topology/Topology.h"

using varnel::Status;

Status varnel::SetDataToLimitInUnit(Session& session, std::int32_t lUnitID, std::int32_t lLimit) {
    return SetDataToFieldByID(session, varnel::kTableUnit, varnel::kIDKindUnit, FIELD_LIMIT, lUnitID, lLimit);
}

Status varnel::SetDataToAllStationNumberInUnit(Session& session, std::int32_t lUnitID, std::int32_t lAllStationNumber) {
    return SetDataToFieldByID(session, varnel::kTableUnit, varnel::kIDKindUnit, FIELD_ALL_STATION_NUMBER, lUnitID,
                              lAllStationNumber);
}

Status varnel::SetDataToRlyUnitIDInStation(Session& session, std::int32_t lCpuID, std::int32_t lRlyUnitID) {
    return SetDataToFieldByID(session, varnel::kTableStation, varnel::kIDKindCpu, FIELD_RELAY_UNIT_ID, lCpuID,
                              lRlyUnitID);
}

// Every value is stored unchanged; only the key -1 (every row) is special.
// A key that no row carries gives the engine's refusal of the edit, with
// nothing written (storage/Writes.h).
Status varnel::SetDataToFieldByID(Session& session, std::uint16_t nTableKind, std::uint16_t nIDKind, _FieldID eFieldID,
                                  std::int32_t lID, std::int32_t lValue) {
    char tableName[varnel::kTableNameSize] = {};
    session.GetTableName(nTableKind, tableName);

    // The key is a number: the engine takes it as a bound parameter.
    std::string sql = varnel::records::SelectAllFrom(tableName);
    if (lID != varnel::kAllRows) {
        char idName[varnel::kIDNameSize] = {};
        varnel::GetIDName(nIDKind, idName);
        varnel::records::AppendClause(sql, varnel::records::WhereEquals(tableName, idName, lID));
    }

    return varnel::storage::WriteField(session, nTableKind, sql.c_str(), eFieldID, lValue, lID == varnel::kAllRows);
}
