// Journals and WALs that are not the database's own.
//
// SQLite applies any hot journal and any WAL it finds beside a database file
// (a rollback of another database's pages, another project's rows), since
// nothing in them names the file they belong to. The engine therefore names
// each database (the property kPropertyIdentity, on the properties table's
// root page, page 2 of every file it makes) and changes that page first in
// every write transaction, so that every journal and WAL it writes holds an
// image of the page. Before SQLite opens a file, the journal or WAL beside it
// is checked against the file:
//   - a hot rollback journal, or a WAL frame, whose image of page 2 names
//     another database is refused;
//   - a WAL with content beside a file whose header says it is in rollback
//     journal mode is refused (SQLite leaves a WAL only while a file is in
//     WAL mode);
//   - anything else is left to SQLite: a file or a journal that names no
//     database (made before the identity, or written by another program)
//     cannot be told from the file's own.
#pragma once

#include <string>

namespace dao::journal {

// Throws 3049 naming `path` when the journal or WAL beside the database file
// at `path` is refused (both files are left untouched). Reads the journal and
// WAL by path (SQLite holds no lock on them) and the database file through
// SQLite's file layer.
void RefuseForeign(const std::string& path);

// A new identity for a database: 32 hexadecimal digits.
std::string NewIdentity();

}  // namespace dao::journal
