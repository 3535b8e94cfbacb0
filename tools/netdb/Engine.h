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

// The tables of the share database that the file lacks, or holds with
// other columns; empty for a sound share database. Opens the file as the
// library would read a copy (a Jet file too) and changes nothing. Throws
// FileError when the file cannot be opened.
std::vector<std::string> MissingTables(const std::string& file);

}  // namespace netdb
