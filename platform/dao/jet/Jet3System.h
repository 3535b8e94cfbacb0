// The system tables of a Jet 3.0 file, as a Jet engine makes them in a new
// database: MSysObjects (the catalogue, whose definition is on page 2),
// MSysACEs, MSysQueries and MSysRelationships, with the columns Jet gives
// them, and the catalogue's rows. Used by the writer only (JetWriter.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/Jet3Table.h"

namespace dao::jetfile::jet3 {

// The system tables, MSysObjects first; their definitions go on pages 2 on,
// in this order.
std::vector<Table> SystemTables();

constexpr std::uint32_t kFirstSystemPage = 2;

struct CatalogEntry {
    std::string name;  // code page 1252
    std::uint32_t definitionPage;
};

// The rows of MSysObjects: its containers (Tables, Databases,
// Relationships), the database object MSysDb, the system tables (on pages
// kFirstSystemPage on) and the user tables given, created and updated at
// `now` (a Jet date: days since 1899-12-30).
std::vector<Row> CatalogRows(const std::vector<CatalogEntry>& userTables, double now);

}  // namespace dao::jetfile::jet3
