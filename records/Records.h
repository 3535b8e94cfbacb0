// The record services over one session: reading rows with the count
// protocol (the query engine), writing record arrays, clearing tables, the
// identifier counters and the host station.
//
// The query engine (GetShareDBData, GetShareDBDataEx, GetShareDBDataSQL) is
// also what the topology services build on: it returns every failure, engine
// errors included, as its Status. The other services return their outcome
// too, but an engine error raised while their session is open passes to the
// caller, with the session closed; the boundary turns it into the status.
// Count protocol: *plCount is the capacity of pData on entry (read only
// when pData is not null) and the number of rows found on return.
#pragma once

#include <cstdint>

#include <VarnelNetDB/ShareDBRecords.h>

#include "storage/Session.h"
#include "storage/Status.h"

namespace varnel {

// Rows of a table whose identifier column (by identifier kind; a kind
// outside the identifier kinds names its field directly) equals lID.
Status GetShareDBData(Session& session, std::uint16_t nTableKind, std::uint16_t nIDKind, std::int32_t lID, void* pData,
                      std::int32_t* plCount);
// Rows of a table selected by one field's value (pSelectValue null: every
// row), sorted by one field (lSortOrder kSortNone: stored order).
Status GetShareDBDataEx(Session& session, std::uint16_t nTableKind, _FieldID eSelectField, void* pSelectValue,
                        std::int32_t lSortOrder, _FieldID eSortField, void* pData, std::int32_t* plCount);
// Rows of a ready statement over the table. Runs on the session's database
// when one is held open (storage/HeldDatabase.h), else opens its own.
Status GetShareDBDataSQL(Session& session, std::uint16_t nTableKind, const char* szSQL, void* pData,
                         std::int32_t* plCount);

// Adds lCount records as rows (one-record tables: overwrites their row).
Status SetShareDBData(Session& session, std::uint16_t nTableKind, void* pData, std::int32_t lCount);
// Removes the rows carrying lID in the identifier kind's column, or every
// row for lID -1. A guarded table needs its password (NotPermitted).
Status ClearShareDBData(Session& session, std::uint16_t nTableKind, const char* szPassword, std::uint16_t nIDKind,
                        std::int32_t lID);
// Reserves lNumber identifiers; *plID receives the first. Atomic.
Status GetNewID(Session& session, std::uint16_t nIDKind, std::int32_t lNumber, std::int32_t* plID);
// The identifiers of the kind's table, by the count protocol.
Status GetAllID(Session& session, std::uint16_t nIDKind, std::int32_t* plID, std::int32_t* plCount);
Status GetHostStation(Session& session, std::int32_t* plCpuID);
Status ChangeHostStation(Session& session, std::int32_t lCpuID);

}  // namespace varnel
