// Catalogue lookups: linear walks in list order that stop at the first
// match or at the first end record. The table and field lookups read the
// tables of database kind `dbKind` (the selection). 1 found, 0 not found; a
// miss leaves every out-argument as it was.
#pragma once

#include <cstdint>

#include <VarnelNetDB/ShareDBRecords.h>

#include "schema/Catalogue.h"

namespace varnel {

int GetDBName(std::uint16_t nDBKind, char* szName);
// The number of tables of a database kind; 0 for a kind the catalogue lacks.
std::int32_t GetTableCount(std::uint16_t nDBKind);
int GetTableName(std::uint16_t dbKind, std::uint16_t nTableKind, char* szName);
int GetIDName(std::uint16_t nIDKind, char* szName);
int GetFeildIDOfID(std::uint16_t nIDKind, _FieldID* peFieldID);
// The number of fields of a table; 0 for a table the catalogue lacks.
std::int32_t GetFieldCount(std::uint16_t dbKind, std::uint16_t nTableKind);
int GetFieldData(std::uint16_t dbKind, std::uint16_t nTableKind, std::int32_t lPosition, _STFIELDDATA* pstFieldData);
int GetFieldData(std::uint16_t dbKind, std::uint16_t nTableKind, const char* szFieldName, _STFIELDDATA* pstFieldData,
                 std::int32_t* plPosition);
int GetFieldData(std::uint16_t dbKind, std::uint16_t nTableKind, _FieldID eFieldID, _STFIELDDATA* pstFieldData,
                 std::int32_t* plPosition);
int GetTableKindFromID(std::uint16_t dbKind, std::uint16_t nIDKind, std::uint16_t* pnTableKind);
// Whether the table is guarded (its value); szPassword receives the
// clearing password of a guarded table, else the catalogue's (empty) one.
int IsTablePassword(std::uint16_t dbKind, std::uint16_t nTableKind, char* szPassword);
int IsOneRecordTable(std::uint16_t dbKind, std::uint16_t nTableKind);

}  // namespace varnel
