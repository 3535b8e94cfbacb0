// One open of the share database for all the queries of one operation.
#pragma once

#include <utility>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/CDaoException.h>

namespace varnel::storage {

// While it lives, the handler's database member holds the share database
// open read-only, as one snapshot (one read transaction), and the query
// engine runs every query of the operation on it instead of opening and
// closing the file for each: the operation sees one state of the file. When
// the member is set already, an enclosing operation holds the database and
// nothing is done; when the open fails, nothing is held and every query opens
// on its own, failing as it would have.
template <typename Close>
class HeldDatabase {
public:
    // `open` opens the database into `database` (status 0 when done),
    // `close` closes it.
    template <typename Open>
    HeldDatabase(CDaoDatabase*& database, Open open, Close close) : m_close(std::move(close)) {
        if (database != nullptr || open() != 0) return;
        m_database = database;
        try {
            m_database->BeginSnapshot();
        } catch (CDaoException& e) {
            // Without the snapshot each query still reads in its own.
            e.Delete();
        }
    }
    ~HeldDatabase() {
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
};

}  // namespace varnel::storage
