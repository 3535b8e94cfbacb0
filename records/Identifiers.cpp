// Identifier allocation from the "ID Master" counters, and identifier lists.
#include <cstdint>
#include <limits>
#include <string>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/JetError.h>

#include "records/Records.h"
#include "records/Statement.h"
#include "schema/Catalogue.h"
#include "storage/FieldAccess.h"
#include "storage/Query.h"
#include "storage/Session.h"
#include "storage/Status.h"

namespace varnel {

// The counter is read and advanced inside one changeable dynaset on a
// database opened for writing; the engine holds a write transaction from its
// Open to its Close, so processes sharing the file never draw the same
// identifier. A reservation that would carry the counter outside the 32-bit
// range is refused with the engine's numeric-overflow error and leaves the
// counter as it was. A number of 0 changes nothing, so it only reads: the
// database and the dynaset are opened read-only, and a process that may not
// write the file reads the counter all the same.
Status GetNewID(Session& session, std::uint16_t nIDKind, std::int32_t lNumber, std::int32_t* plID) {
    char tableName[kTableNameSize] = {};
    session.GetTableName(kTableIDMaster, tableName);
    const std::string sql = records::SelectAllFromTable(tableName);
    const bool readOnly = lNumber == 0;

    const Status opened = readOnly ? session.OpenSession(1, sql.c_str(), kOpenDynaset, kOptionReadOnly)
                                   : session.OpenSession(0, sql.c_str(), kOpenDynaset, kOptionInconsistent);
    if (!opened.ok()) return opened;
    SessionCloser closer(session);

    const Status status = [&]() -> Status {
        CDaoRecordset& recordset = *session.m_pRecordset;
        recordset.Requery();

        // The counter column carries the identifier kind's name; a kind
        // without a counter is absent.
        char idName[kIDNameSize] = {};
        GetIDName(nIDKind, idName);
        _STFIELDDATA counter{};
        std::int32_t position = 0;
        if (!session.GetFieldData(kTableIDMaster, idName, &counter, &position)) return Status::Absent();

        const Status read = session.GetDataFromField(kTableIDMaster, counter.eFieldID, plID, &recordset);
        if (!read.ok() || readOnly) return read;

        const std::int64_t next = static_cast<std::int64_t>(*plID) + lNumber;
        if (next > std::numeric_limits<std::int32_t>::max() || next < std::numeric_limits<std::int32_t>::min())
            return Status::Engine(dao::jet::kNumericOverflow);
        std::int32_t nextValue = static_cast<std::int32_t>(next);

        recordset.Edit();
        const Status written = session.SetDataToField(kTableIDMaster, counter.eFieldID, &nextValue, &recordset);
        if (written.ok()) recordset.Update();
        return written;
    }();
    return closer.Close(status);
}

Status GetAllID(Session& session, std::uint16_t nIDKind, std::int32_t* plID, std::int32_t* plCount) {
    // Only a kind with both an identified table and an identifier field can
    // be listed.
    std::uint16_t tableKind = kNoKind;
    _FieldID idField = FIELD_END;
    if (!session.GetTableKindFromID(nIDKind, &tableKind) || !GetFeildIDOfID(nIDKind, &idField)) return Status::Absent();

    // Every row in stored order, its identifier field only; a Null
    // identifier is listed as 0.
    storage::Query query;
    query.table = tableKind;
    query.columns[0] = idField;
    return storage::ReadNumbers(session, query, {}, plID, plCount);
}

}  // namespace varnel
