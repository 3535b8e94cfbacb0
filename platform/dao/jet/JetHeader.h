// Recognising a Jet database file by its header, before any reader sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dao::jetfile {

struct JetHeader {
    unsigned char version = 0;  // jetformat::kVersionJet3 or kVersionJet4
    std::size_t pageSize = 0;
    std::uint64_t pageCount = 0;  // of the file as it is
    std::uint16_t codePage = 0;   // of Jet 3.0 text
    std::uint16_t sortOrder = 0;  // LCID; the general order when the header names none
};

// True when the file at `path` opens with the Jet signature (whatever else
// it holds). False for a missing or unreadable file, one that is not a
// regular file, or any other content. Both read the file through SQLite's
// file layer (VfsFile.h): it may be a database that connections have open.
bool HasJetSignature(const std::string& path) noexcept;

// Checks the header of a file that has the signature: version 3.0 or 4.0,
// a size that is a whole number of that version's pages and holds at least
// the system table's page. Throws 3343 otherwise (3024 / 3044 when the file
// cannot be found or is no regular file).
JetHeader ReadJetHeader(const std::string& path);

// The engine's locale text for a sort order and code page
// (";LANGID=0x0409;CP=1252;COUNTRY=0").
std::string LocaleOf(std::uint16_t sortOrder, std::uint16_t codePage);

}  // namespace dao::jetfile
