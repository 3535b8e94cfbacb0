// Rows of the share database, reached only through the library's services.
//
// The interface has no "all rows" query, so whole tables are enumerated:
// "Station", "Unit", "Drive" by the identifiers that GetAllID lists; "File"
// by the DRIVE ID of every drive; "Cnct" by the CPU ID of every station;
// "Host" through GetHostStation; the counters through GetNewID(kind, 0),
// which reads without changing. Rows that no listed identifier reaches (a
// file of a drive that has no "Drive" row, a "Cnct" row of a CPU without a
// "Station" row) are therefore not seen. "Overlap" has no record type and is
// neither read nor written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Convert.h"
#include "Library.h"
#include "Records.h"

namespace netdb {

// Packed records of one table, end to end.
struct Rows {
    const TableDesc* table = nullptr;
    std::vector<std::byte> bytes;

    std::size_t count() const { return table->recordSize ? bytes.size() / table->recordSize : 0; }
    const std::byte* at(std::size_t i) const { return bytes.data() + i * table->recordSize; }
    std::byte* at(std::size_t i) { return bytes.data() + i * table->recordSize; }
    template <typename Record>
    Record record(std::size_t i) const;
};

// The identifiers of the kind's table, in the engine's order, duplicates
// removed (first place kept).
std::vector<std::int32_t> AllIds(Session& session, std::uint16_t idKind);

// The rows whose identifier column of the kind holds `id` (GetShareDBData).
Rows ReadRows(Session& session, const TableDesc& table, std::uint16_t idKind, std::int32_t id);
// Every row the enumeration above reaches.
Rows ReadAll(Session& session, const TableDesc& table);

// Every readable table, in table-kind order ("Overlap" left out).
std::vector<Rows> ReadProject(Session& session);

// The counter of the identifier kind, read through GetNewID(kind, 0).
std::int32_t ReadCounter(Session& session, std::uint16_t idKind);

template <typename Record>
Record Rows::record(std::size_t i) const {
    Record r;
    static_assert(std::is_trivially_copyable_v<Record>);
    std::memcpy(&r, at(i), sizeof r);
    return r;
}

}  // namespace netdb
