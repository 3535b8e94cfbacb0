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
// ("Host", "ID Master"), which must give every field.
std::vector<TableRows> TablesFromJson(const Json& document);

// Writes the tables in one transaction: all or nothing. Rows are appended,
// or with `replace` take the place of the rows the tables held; the one-row
// tables are replaced whenever the document gives them a row. Tables the
// document does not name are left as they are.
void WriteAllTables(const std::string& file, const std::vector<TableRows>& tables, bool replace);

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
