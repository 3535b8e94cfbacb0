// Record and field writes over a changeable recordset (storage/Writes.h).
#include "storage/Writes.h"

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

}  // namespace varnel::storage
