// The recordsets open on a connection and the last run kept for the next.
#include "Connection.h"

#include <algorithm>

#include "RecordsetImpl.h"

namespace dao {

// Recordsets go first, so EndSnapshot finds none left to fill. Setting the count to 1 makes its
// single decrement end the snapshot however many claims were open: 3 becomes 1, then 0.
void Connection::EndUse() noexcept {
    CloseRecordsets();
    if (m_snapshotClaims > 0) {
        m_snapshotClaims = 1;
        EndSnapshot();
    }
    ForgetLastRun();
}

const Connection::LastRun* Connection::FindLastRun(std::string_view jetSql, const RowsStamp& stamp) const noexcept {
    // The stamp must match as well as the text. The pointer holds until KeepLastRun or
    // ForgetLastRun.
    if (m_lastRun && m_lastRun->stamp == stamp && m_lastRun->jetSql == jetSql) return &*m_lastRun;
    return nullptr;
}

void Connection::KeepLastRun(LastRun run) {
    m_lastRun = std::move(run);
}

void Connection::ForgetLastRun() noexcept {
    m_lastRun.reset();
}

void Connection::Attach(RecordsetImpl* recordset) {
    m_recordsets.push_back(recordset);
}

void Connection::Detach(RecordsetImpl* recordset) noexcept {
    std::erase(m_recordsets, recordset);
}

void Connection::CloseRecordsets() noexcept {
    // A copy, so that a Detach during the loop cannot upset the iteration.
    const std::vector<RecordsetImpl*> open = m_recordsets;
    for (RecordsetImpl* r : open) r->CloseQuietly();
    m_recordsets.clear();
}

}  // namespace dao
