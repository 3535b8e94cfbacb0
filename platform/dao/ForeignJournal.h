// Hot journals and WALs vouched for: applied only when they are the
// database's own, of the state the file is in, and whole.
//
// SQLite applies any hot journal and any WAL it finds beside a database file
// (a rollback of another database's pages, another project's rows), since
// nothing in them names the file they belong to. The engine therefore names
// each database (the property kPropertyIdentity, on the properties table's
// root page, page 2 of every file it makes) and changes that page first in
// every write transaction, so that every journal and WAL it writes holds an
// image of the page. When SQLite opens a hot journal or a WAL (FileLayer.h),
// it is checked against the file:
//   - a hot rollback journal that is not whole by SQLite's documented format
//     (a segment with fewer page records than its header counts, a record
//     whose checksum fails, a damaged header) is refused: SQLite would roll
//     back what is there and delete it, keeping half a transaction;
//   - a hot rollback journal, or a WAL frame, whose image of page 2 names
//     another database is refused;
//   - a hot rollback journal whose image of page 2 holds a write counter
//     (kPropertyWrites) that the file's is neither equal to nor one above is
//     refused: it undoes a transaction of an earlier state of the file (a
//     journal copied aside and put back after later commits);
//   - a WAL with content beside a file whose header says it is in rollback
//     journal mode is refused (SQLite leaves a WAL only while a file is in
//     WAL mode);
//   - anything else is left to SQLite: a file or a journal that names no
//     database (made before the identity, or written by another program)
//     cannot be told from the file's own.
#pragma once

#include <string>

#include <sqlite3.h>

namespace dao::journal {

// The reason why the hot journal `journal` beside the database at `database`
// may not be rolled back into it ("belongs to another database", "is cut
// short (...)", "is stale: ..."), or empty when it may. The journal is read through the file layer's open handle, the
// database through VfsFile; neither is changed.
std::string JournalRefusal(const std::string& database, sqlite3_file* journal);

// The same for a WAL beside the database.
std::string WalRefusal(const std::string& database, sqlite3_file* wal);

// A new identity for a database: 32 hexadecimal digits.
std::string NewIdentity();

}  // namespace dao::journal
