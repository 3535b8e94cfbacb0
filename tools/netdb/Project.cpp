/*
 * Copies tables out of the database into packed byte buffers, through the session's handler.
 * ReadProject goes over the tables, ReadAll chooses which identifiers reach a table's rows, AllIds
 * lists those and ReadRows fetches the records of each, which are joined in that order. Lists are
 * read in two calls, the first with a null buffer for the count and the second to fill it. A
 * nonzero status leaves as StatusError, so no partial result is returned.
 */
#include "Project.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace netdb {
namespace {

Rows Empty(const TableDesc& table) {
    return Rows{&table, {}};
}

// Both sides must belong to the same table: the bytes carry no record boundaries, and Rows finds
// them from the table's record size alone.
void Append(Rows& into, const Rows& from) {
    into.bytes.insert(into.bytes.end(), from.bytes.begin(), from.bytes.end());
}

Rows ReadCounters(Session& session) {
    const TableDesc& table = *FindTable("ID Master");
    CounterRow row{ReadCounter(session, kIDKindCpu), ReadCounter(session, kIDKindUnit),
                   ReadCounter(session, kIDKindDrive)};
    Rows rows = Empty(table);
    // The result is one record whose bytes are a CounterRow, the struct from which the table's
    // column offsets are taken.
    rows.bytes.resize(sizeof row);
    std::memcpy(rows.bytes.data(), &row, sizeof row);
    return rows;
}

Rows ReadHost(Session& session) {
    const TableDesc& table = *FindTable("Host");
    // The row keeps -1 if the call succeeds without storing an identifier.
    _STDBHOSTINFO host{-1};
    Session::Check("GetHostStation", session.h().GetHostStation(&host.lCpuID));
    Rows rows = Empty(table);
    rows.bytes.resize(sizeof host);
    std::memcpy(rows.bytes.data(), &host, sizeof host);
    return rows;
}

}  // namespace

std::vector<std::int32_t> AllIds(Session& session, std::uint16_t idKind) {
    std::int32_t count = 0;
    Session::Check("GetAllID", session.h().GetAllID(idKind, nullptr, &count));
    // A negative count would become a huge size once converted, so it is treated as none.
    std::vector<std::int32_t> ids(static_cast<std::size_t>(std::max(count, 0)));
    if (!ids.empty()) {
        std::int32_t read = count;
        Session::Check("GetAllID", session.h().GetAllID(idKind, ids.data(), &read));
        // The list can change between the calls. With 5 slots, a second count of 7 keeps 5
        // identifiers and a count of 3 keeps 3.
        ids.resize(std::min(ids.size(), static_cast<std::size_t>(std::max(read, 0))));
    }
    std::unordered_set<std::int32_t> seen;
    // A repeated identifier would make ReadAll fetch and append the same rows twice.
    std::erase_if(ids, [&](std::int32_t id) { return !seen.insert(id).second; });
    return ids;
}

Rows ReadRows(Session& session, const TableDesc& table, std::uint16_t idKind, std::int32_t id) {
    if (table.access != Access::Records) throw ToolError(std::string("\"") + table.name + "\" has no record type");
    std::int32_t count = 0;
    Session::Check("GetShareDBData", session.h().GetShareDBData(table.kind, idKind, id, nullptr, &count));
    Rows rows = Empty(table);
    if (count <= 0) return rows;
    // With 12-byte records and a count of 4 this makes 48 bytes; if the second call then reports
    // 3, the buffer is cut to 36.
    rows.bytes.assign(static_cast<std::size_t>(count) * table.recordSize, std::byte{0});
    std::int32_t read = count;
    Session::Check("GetShareDBData", session.h().GetShareDBData(table.kind, idKind, id, rows.bytes.data(), &read));
    // Rows added between the two calls are counted but not stored.
    rows.bytes.resize(std::min(static_cast<std::size_t>(count), static_cast<std::size_t>(std::max(read, 0))) *
                      table.recordSize);
    return rows;
}

Rows ReadAll(Session& session, const TableDesc& table) {
    const std::string name = table.name;
    if (table.access == Access::Counters) return ReadCounters(session);
    // "Host" also has Access::Records, so it must be caught by name before the lookup by
    // identifiers, which would take it for a table keyed by drive.
    if (name == "Host") return ReadHost(session);
    if (table.access != Access::Records) throw ToolError("\"" + name + "\" cannot be read through the interface");
    Rows rows = Empty(table);
    std::uint16_t keyKind = kIDKindCpu;
    std::vector<std::int32_t> keys;
    if (name == "Station" || name == "Cnct") {
        keys = AllIds(session, kIDKindCpu);
    } else if (name == "Unit") {
        keyKind = kIDKindUnit;
        keys = AllIds(session, kIDKindUnit);
    } else {  // "Drive", "File"
        // Any other table with records lands here, so a new one needs its own branch unless the
        // drive identifier is its key.
        keyKind = kIDKindDrive;
        keys = AllIds(session, kIDKindDrive);
    }
    for (std::int32_t key : keys) Append(rows, ReadRows(session, table, keyKind, key));
    return rows;
}

std::vector<Rows> ReadProject(Session& session) {
    std::vector<Rows> project;
    for (const TableDesc& table : AllTables())
        if (table.access != Access::None) project.push_back(ReadAll(session, table));
    return project;
}

std::int32_t ReadCounter(Session& session, std::uint16_t idKind) {
    std::int32_t value = 0;
    Session::Check("GetNewID", session.h().GetNewID(idKind, 0, &value));
    return value;
}

}  // namespace netdb
