// Record and field writes over a changeable recordset (storage/Writes.h).
#include "storage/Writes.h"

#include <memory>
#include <string>

#include <VarnelDao/CDaoRecordset.h>

#include "schema/Catalogue.h"
#include "storage/Query.h"
#include "storage/Session.h"

namespace varnel::storage {

Status WriteRecords(Session& session, std::uint16_t table, void* array, std::int32_t count) {
    Query whole;
    whole.table = table;
    const std::string sql = JetSql(session.GetShareDBKind(), whole, {});
    if (const Status status = session.OpenSession(0, sql.c_str(), kOpenDynaset, kOptionInconsistent); !status.ok())
        return status;
    SessionCloser closer(session);

    const bool oneRecord = session.IsOneRecordTable(table) != 0;
    CDaoRecordset& recordset = *session.m_pRecordset;
    const Status status = Attempt([&] {
        for (std::int32_t index = 0; index < count; ++index) {
            if (oneRecord)
                recordset.Edit();
            else
                recordset.AddNew();
            // A failed record leaves its row unfinished; closing discards it.
            if (const Status written = session.SetData(table, array, index, &recordset); !written.ok()) return written;
            recordset.Update();
        }
        return Status::Ok();
    });
    return closer.Close(status);
}

Status WriteField(Session& session, std::uint16_t table, const char* jetSql, _FieldID field, std::int32_t value,
                  bool allRows) {
    if (const Status status = session.OpenSession(0, jetSql, kOpenDynaset, kOptionInconsistent); !status.ok())
        return status;
    SessionCloser closer(session);

    CDaoRecordset& recordset = *session.m_pRecordset;
    const Status status = Attempt([&] {
        if (allRows) return session.SetSameDataToField(table, field, &value, &recordset);
        recordset.Edit();
        const Status written = session.SetDataToField(table, field, &value, &recordset);
        if (written.ok()) recordset.Update();
        return written;
    });
    // Closing discards a row left in edit mode by a failed field write.
    return closer.Close(status);
}

Status DeleteRows(Session& session, std::uint16_t table, const char* jetSql, bool wholeTable) {
    if (const Status status = session.OpenSession(0, jetSql, kOpenDynaset, kOptionInconsistent); !status.ok())
        return status;
    SessionCloser closer(session);

    const Status status = Attempt([&]() -> Status {
        CDaoRecordset& recordset = *session.m_pRecordset;
        while (!recordset.IsEOF()) {
            recordset.Delete();
            recordset.MoveNext();
        }
        if (!session.IsOneRecordTable(table)) return Status::Ok();

        // A one-record table keeps exactly one row: after a selective clear
        // it is refilled only when no row is left. The whole table is
        // looked at through a second recordset opened while the first is
        // still open, so both share one write transaction and no other
        // process ever sees the table empty.
        std::unique_ptr<CDaoRecordset> whole;
        CDaoRecordset* refill = &recordset;
        if (!wholeTable) {
            whole = std::make_unique<CDaoRecordset>(session.m_pDataBase);
            Query all;
            all.table = table;
            const std::string wholeSql = JetSql(session.GetShareDBKind(), all, {});
            whole->Open(kOpenDynaset, wholeSql.c_str(), kOptionInconsistent | kOptionSeeChanges);
            if (!whole->IsEOF()) return Status::Ok();
            refill = whole.get();
        }
        refill->AddNew();
        const Status filled = session.SetDefaultData(table, refill);
        if (filled.ok()) refill->Update();
        return filled;
    });
    return closer.Close(status);
}

}  // namespace varnel::storage
