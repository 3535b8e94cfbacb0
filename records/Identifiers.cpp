// Identifier allocation from the "ID Master" counters, and identifier lists.
#include <cstdint>
#include <limits>
#include <string>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/JetError.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "records/Session.h"
#include "records/Statement.h"
#include "schema/Catalogue.h"
#include "storage/FieldAccess.h"
#include "storage/Status.h"

using varnel::records::ScopeExit;

// The counter is read and advanced inside one changeable dynaset on a
// database opened for writing; the engine holds a write transaction from its
// Open to its Close, so processes sharing the file never draw the same
// identifier. A reservation that would carry the counter outside the 32-bit
// range is refused with the engine's numeric-overflow error and leaves the
// counter as it was. A number of 0 changes nothing, so it only reads: the
// database and the dynaset are opened read-only, and a process that may not
// write the file reads the counter all the same.
std::uint32_t GCVarnelShareDBHandler::GetNewID(std::uint16_t nIDKind, std::int32_t lNumber, std::int32_t* plID) {
    char tableName[varnel::kTableNameSize] = {};
    GetTableName(varnel::kTableIDMaster, tableName);
    const std::string sql = varnel::records::SelectAllFromTable(tableName);
    const bool readOnly = lNumber == 0;

    ScopeExit closeAll([this] { CloseSession(0); });
    std::uint32_t status =
        readOnly ? OpenSession(1, sql.c_str(), varnel::kOpenDynaset, varnel::kOptionReadOnly)
                 : OpenSession(0, sql.c_str(), varnel::kOpenDynaset, varnel::kOptionInconsistent);
    if (status != 0) return status;

    try {
        status = [&]() -> std::uint32_t {
            m_pRecordset->Requery();

            // The counter column carries the identifier kind's name.
            char idName[varnel::kIDNameSize] = {};
            GetIDName(nIDKind, idName);
            _STFIELDDATA counter{};
            std::int32_t position = 0;
            if (!GetFieldData(varnel::kTableIDMaster, idName, &counter, &position)) return 1;

            status = GetDataFromField(varnel::kTableIDMaster, counter.eFieldID, plID, m_pRecordset);
            if (status != 0 || readOnly) return status;

            const std::int64_t next = static_cast<std::int64_t>(*plID) + lNumber;
            if (next > std::numeric_limits<std::int32_t>::max() || next < std::numeric_limits<std::int32_t>::min())
                return static_cast<std::uint32_t>(dao::jet::kNumericOverflow);
            std::int32_t nextValue = static_cast<std::int32_t>(next);

            m_pRecordset->Edit();
            status = SetDataToField(varnel::kTableIDMaster, counter.eFieldID, &nextValue, m_pRecordset);
            if (status == 0) m_pRecordset->Update();
            return status;
        }();
    } catch (const CDaoException& e) {
        status = varnel::StatusOf(e);
    }
    return CloseSession(status);
}

std::uint32_t GCVarnelShareDBHandler::GetAllID(std::uint16_t nIDKind, std::int32_t* plID, std::int32_t* plCount) {
    // Only a kind with both an identified table and an identifier field can
    // be listed.
    std::uint16_t tableKind = varnel::kNoKind;
    _FieldID idField = FIELD_END;
    if (!GetTableKindFromID(nIDKind, &tableKind) || !GetFeildIDOfID(nIDKind, &idField)) return 1;

    char tableName[varnel::kTableNameSize] = {};
    GetTableName(tableKind, tableName);
    const std::string sql = varnel::records::SelectAllFromTable(tableName);

    ScopeExit closeAll([this] { CloseSession(0); });
    std::uint32_t status = OpenSession(1, sql.c_str(), varnel::kOpenDynaset, varnel::kOptionReadOnly);
    if (status != 0) return status;

    const std::int32_t capacity = plID != nullptr ? *plCount : 0;
    // The identifier field is looked up once for all rows; a table without
    // it fails at its first row, as a lookup per row would.
    _STFIELDDATA field{};
    std::int32_t position = 0;
    const bool known = GetFieldData(tableKind, idField, &field, &position) != 0;
    try {
        m_pRecordset->Requery();
        std::int32_t rows = 0;
        while (!m_pRecordset->IsEOF()) {
            // A Null identifier leaves the value as set here: it is listed as 0.
            std::int32_t id = 0;
            status = known ? varnel::storage::ReadField(field, position, &id, m_pRecordset) : 1;
            if (status != 0) break;
            if (rows < capacity) plID[rows] = id;
            ++rows;
            m_pRecordset->MoveNext();
        }
        *plCount = rows;
    } catch (const CDaoException& e) {
        status = varnel::StatusOf(e);
    }
    return CloseSession(status);
}
