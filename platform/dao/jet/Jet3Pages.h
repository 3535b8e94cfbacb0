// The pages of a Jet 3.0 file other than table definitions: the database
// definition page, data pages, and the usage maps that say which pages a
// table owns. Used by the writer only (JetWriter.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/Jet3Table.h"

namespace dao::jetfile::jet3 {

// Page 0: the signature, version 3.0, and the header region (from 0x18 on,
// masked with Jet's fixed RC4 key stream) naming the general sort order and
// code page 1252, no database key and no password.
std::string DatabasePage();

// Rows packed into data pages of one table, in order, each page as full as
// it can be.
class DataPages {
public:
    explicit DataPages(std::uint32_t definitionPage) : m_owner(definitionPage) {}
    void Add(const std::string& row);
    // The pages, the last one closed.
    std::vector<std::string> Finish();

private:
    void Close();
    std::uint32_t m_owner;
    std::vector<std::string> m_pages;
    std::vector<std::string> m_rows;  // of the page being filled
    std::size_t m_used = 0;
};

// The row of a usage map (133 bytes) naming `pages` (ascending): a bitmap
// in the row when they lie within its reach, otherwise a list of bitmap
// pages (type 5), which are appended to `bitmapPages` and numbered from
// `nextPage` on (advanced past them).
std::string UsageMapRow(const std::vector<std::uint32_t>& pages, std::uint32_t& nextPage,
                        std::vector<std::string>& bitmapPages);

// Usage-map rows packed into data pages that belong to no table, as Jet
// keeps them: 15 to a page.
constexpr std::size_t kMapRowsPerPage = 15;
std::string MapHolderPage(const std::vector<std::string>& rows);

// Page 1: the map of the file's free pages (none of the file's own, every
// page past its end up to what the map reaches).
std::string FreePagesPage(std::uint32_t pageCount);

}  // namespace dao::jetfile::jet3
