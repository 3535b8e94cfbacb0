// Reads over a recordset of a Jet SQL statement (storage/Query.h).
#include <cstdint>
#include <utility>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>

#include "schema/Catalogue.h"
#include "storage/Query.h"
#include "storage/Session.h"
#include "storage/Status.h"

namespace varnel::storage {

namespace {

// The recordset of one query, and the database too unless an operation
// holds it open for all its queries: closed on every path, once.
class QueryCloser {
public:
    QueryCloser(Session& session, bool held) : m_session(&session), m_held(held) {}
    ~QueryCloser() { (void)Close(Status::Ok()); }
    QueryCloser(const QueryCloser&) = delete;
    QueryCloser& operator=(const QueryCloser&) = delete;

    Status Close(Status status) {
        Session* session = std::exchange(m_session, nullptr);
        if (session == nullptr) return status;
        if (!m_held) return session->CloseSession(status);
        return FirstFailure(status, session->CloseRecordset());
    }

private:
    Session* m_session;
    bool m_held;
};

}  // namespace

Status ReadStatementRows(Session& session, std::uint16_t table, const char* jetSql, void* array, std::int32_t* count) {
    // An operation that holds the share database open for all its queries
    // (storage/HeldDatabase.h) has it in the session: the query runs there,
    // and only the recordset is opened and closed.
    const bool held = session.m_pDataBase != nullptr;
    const Status opened = held ? session.OpenRecordset(jetSql, kOpenSnapshot, kOptionReadOnly)
                               : session.OpenSession(1, jetSql, kOpenSnapshot, kOptionReadOnly);
    if (!opened.ok()) return opened;
    QueryCloser closer(session, held);

    // The capacity is the caller's only when there is an array to fill.
    const std::int32_t capacity = array != nullptr ? *count : 0;
    CDaoRecordset& recordset = *session.m_pRecordset;
    const Status status = Attempt([&] {
        recordset.Requery();
        Status read;
        std::int32_t rows = 0;
        while (!recordset.IsEOF()) {
            if (rows < capacity) {
                read = session.GetData(table, array, rows, &recordset);
                if (!read.ok()) break;
            }
            ++rows;
            recordset.MoveNext();
        }
        *count = rows;
        return read;
    });
    return closer.Close(status);
}

Status ReadCurrentRecord(Session& session, std::uint16_t table, const char* jetSql, void* record) {
    if (const Status status = session.OpenSession(1, jetSql, kOpenDynaset, kOptionReadOnly); !status.ok())
        return status;
    SessionCloser closer(session);
    const Status status = Attempt([&] {
        session.m_pRecordset->Requery();
        return session.GetData(table, record, 0, session.m_pRecordset);
    });
    return closer.Close(status);
}

}  // namespace varnel::storage
