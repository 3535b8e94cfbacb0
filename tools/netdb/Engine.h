// The share database's eight tables read and written through our engine
// directly, by the table descriptors, not through the host interface: the
// interface has no record type for "Overlap", no "all rows" query (rows that
// no listed identifier reaches stay hidden from it) and no NULL. These are
// what a complete export and its import need.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <VarnelDao/COleVariant.h>

#include "Convert.h"
#include "Project.h"
#include "Records.h"

namespace netdb {

// Every row of every table of the file, in table-kind order and each
// table's stored order, keyed by field name; NULL is null. The file is
// opened read-only and read in one snapshot. Throws FileError naming the
// file and the cause (missing, not a share database, a table or column
// missing).
Json ReadAllTables(const std::string& file);

// The rows of the named tables (each with a record type) as the packed
// records of the host interface, in one read-only pass: what a whole-table
// read through the interface does with one query per identifier. A NULL
// reads as 0 or the empty text, as the library reads it into a zeroed
// record. Throws as ReadAllTables.
std::vector<Rows> ReadRecords(const std::string& file, const std::vector<const TableDesc*>& tables);

// The row count of every table, in table-kind order (as ReadAllTables).
std::vector<std::size_t> CountAllRows(const std::string& file);

// One table's rows to write: a value (or Null) per field, in field order.
struct TableRows {
    const TableDesc* table = nullptr;
    std::vector<std::vector<COleVariant>> rows;
};

// Checks the whole document against the descriptors before anything is
// written; throws ImportError naming the table, row and field of the first
// bad value. A field left out of a row is NULL, except in the one-row tables
// ("Host", "ID Master"), which must give every field and at most one row.
std::vector<TableRows> TablesFromJson(const Json& document);

// What an import does with a row whose identifier is already stored (the
// table's own "CPU ID", "UNIT ID" or "DRIVE ID"; for "File", "Cnct" and
// "Overlap" the identifier of the row they belong to).
enum class ImportMode {
    Refuse,          // refuse the import, naming the first such row
    Upsert,          // the stored rows of that identifier are replaced
    IgnoreExisting,  // the stored rows are kept, the file's left out
    Replace,         // every stored row of the tables the file names goes
};

// What an import changed (or, dry, would change) in one table.
struct TableChange {
    const TableDesc* table = nullptr;
    std::size_t added = 0;     // rows the file adds
    std::size_t replaced = 0;  // of those, rows taking a stored identifier's place
    std::size_t removed = 0;   // stored rows deleted
    std::size_t kept = 0;      // rows of the file left out: their identifier is stored
};

// Writes the tables in one transaction: all or nothing. Tables the
// document does not name are left as they are. The one-row tables end with
// exactly one row: a row the document gives replaces theirs, and an import
// that would leave them with none or more is refused (ImportError). With
// `dry`, the file is only read. Throws ImportError for a refused import,
// FileError for the file's own failures.
std::vector<TableChange> WriteAllTables(const std::string& file, const std::vector<TableRows>& tables, ImportMode mode,
                                        bool dry);

// What the import would do to a folder without a share database.
std::vector<TableChange> ChangesIntoEmpty(const std::vector<TableRows>& tables);

// What a check finds of a file, read through a private copy of it as the
// next open would find it (CDaoDatabase::OpenForInspection): the file and
// its journal are never changed.
struct Inspection {
    bool interruptedWrite = false;           // a crashed writer's journal lies beside it
    bool opens = false;                      // it opens as a share database and is undamaged
    std::string refusedJournal;              // the journal or WAL the engine refuses, if any
    std::string cause;                       // why it does not open; empty when it does
    std::vector<std::string> missingTables;  // the share tables it lacks
    std::vector<std::string> mismatches;     // per share table it holds otherwise, why
};
Inspection Inspect(const std::string& file);

}  // namespace netdb
