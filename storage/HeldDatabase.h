// One open of the share database for all the queries of one operation.
#pragma once

#include <cstdint>
#include <utility>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/CDaoException.h>

#include "storage/Session.h"
#include "storage/Status.h"

namespace varnel::storage {

// The status of a held open that failed, while the operation that tried it
// runs on this thread, with the database member it was for (0 otherwise).
struct FailedHold {
    CDaoDatabase* const* member = nullptr;
    Status status;
};
inline thread_local FailedHold t_failedHold;

// The status every open of the share database into `member` gives at once
// while the operation's held open has failed: waiting again for a file that
// was busy would double the busy timeout of one call. Ok when none failed.
inline Status FailedHoldStatus(CDaoDatabase* const* member) noexcept {
    return t_failedHold.member == member ? t_failedHold.status : Status::Ok();
}

// While it lives, the session's database member holds the share database
// open read-only, as one snapshot (one read transaction), and the query
// engine runs every query of the operation on it instead of opening and
// closing the file for each: the operation sees one state of the file. When
// the member is set already, an enclosing operation holds the database and
// nothing is done; when the open fails, nothing is held and every query of
// the operation fails at once with the open's status (FailedHoldStatus).
template <typename Close>
class HeldDatabase {
public:
    // `open` opens the database into `database` (a Status, Ok when done),
    // `close` closes it.
    template <typename Open>
    HeldDatabase(CDaoDatabase*& database, Open open, Close close) : m_close(std::move(close)) {
        if (database != nullptr) return;
        if (const Status status = open(); !status.ok()) {
            m_outer = t_failedHold;
            t_failedHold = FailedHold{&database, status};
            m_failed = true;
            return;
        }
        m_database = database;
        try {
            m_database->BeginSnapshot();
        } catch (CDaoException& e) {
            // Without the snapshot each query still reads in its own.
            e.Delete();
        }
    }
    ~HeldDatabase() {
        if (m_failed) t_failedHold = m_outer;
        if (m_database == nullptr) return;
        try {
            m_database->EndSnapshot();
        } catch (CDaoException& e) {
            e.Delete();
        }
        m_close();
    }
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

private:
    CDaoDatabase* m_database = nullptr;
    Close m_close;
    bool m_failed = false;
    FailedHold m_outer;  // restored when this one ends
};

// Holds the share database of `session` open read-only, as one snapshot, for
// the operation, unless an enclosing operation holds it already.
inline auto HoldShareDatabase(Session& session) {
    return HeldDatabase(
        session.m_pDataBase, [&session] { return session.OpenDataBase(1, Session::ReadUse::kSnapshot); },
        [&session] { (void)session.CloseDataBase(); });
}

}  // namespace varnel::storage
