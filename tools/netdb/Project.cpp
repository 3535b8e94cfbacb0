#include "Project.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace netdb {
namespace {

Rows Empty(const TableDesc& table) { return Rows{&table, {}}; }

void Append(Rows& into, const Rows& from) { into.bytes.insert(into.bytes.end(), from.bytes.begin(), from.bytes.end()); }

Rows ReadCounters(Session& session) {
    const TableDesc& table = *FindTable("ID Master");
    CounterRow row{ReadCounter(session, kIDKindCpu), ReadCounter(session, kIDKindUnit), ReadCounter(session, kIDKindDrive)};
    Rows rows = Empty(table);
    rows.bytes.resize(sizeof row);
    std::memcpy(rows.bytes.data(), &row, sizeof row);
    return rows;
}

Rows ReadHost(Session& session) {
    const TableDesc& table = *FindTable("Host");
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
    std::vector<std::int32_t> ids(static_cast<std::size_t>(std::max(count, 0)));
    if (!ids.empty()) {
        std::int32_t read = count;
        Session::Check("GetAllID", session.h().GetAllID(idKind, ids.data(), &read));
        ids.resize(std::min(ids.size(), static_cast<std::size_t>(std::max(read, 0))));
    }
    std::unordered_set<std::int32_t> seen;
    std::erase_if(ids, [&](std::int32_t id) { return !seen.insert(id).second; });
    return ids;
}

Rows ReadRows(Session& session, const TableDesc& table, std::uint16_t idKind, std::int32_t id) {
    if (table.access != Access::Records) throw ToolError(std::string("\"") + table.name + "\" has no record type");
    std::int32_t count = 0;
    Session::Check("GetShareDBData", session.h().GetShareDBData(table.kind, idKind, id, nullptr, &count));
    Rows rows = Empty(table);
    if (count <= 0) return rows;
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

Json ProjectToJson(const std::vector<Rows>& project) {
    Json document = Json::object();
    for (const Rows& rows : project) {
        Json array = Json::array();
        for (std::size_t i = 0; i < rows.count(); ++i) array.push_back(RecordToJson(*rows.table, rows.at(i)));
        document[rows.table->name] = std::move(array);
    }
    return document;
}

std::vector<Rows> ProjectFromJson(const Json& document) {
    if (!document.is_object()) throw ImportError("the file must hold one object with an array per table");
    std::vector<Rows> project;
    for (const auto& [name, array] : document.items()) {
        const TableDesc* table = FindTable(name);
        if (!table || name != table->name) throw ImportError(name, "no such table");
        if (table->access == Access::None)
            throw ImportError(name, "this table has no record type and cannot be written through the interface");
        if (!array.is_array()) throw ImportError(name, "expected an array of rows");
        if (table->oneRecord && array.size() > 1) throw ImportError(name, "this table holds at most one row");
        Rows rows = Empty(*table);
        rows.bytes.assign(array.size() * table->recordSize, std::byte{0});
        for (std::size_t i = 0; i < array.size(); ++i) {
            if (table->oneRecord) {
                // The single row is set, not added to: a field left out
                // would silently become 0.
                for (const FieldDesc& f : table->fields)
                    if (!array[i].is_object() || !array[i].contains(f.name))
                        throw ImportError(name, i + 1, f.name, "missing (every field of this table must be given)");
            }
            JsonToRecord(*table, array[i], i + 1, rows.at(i));
        }
        project.push_back(std::move(rows));
    }
    // Write in table-kind order, whatever the file's order.
    std::sort(project.begin(), project.end(), [](const Rows& a, const Rows& b) { return a.table->kind < b.table->kind; });
    return project;
}

void WriteProject(Session& session, const std::vector<Rows>& project) {
    for (const Rows& rows : project) {
        if (rows.count() == 0) continue;
        const std::string name = rows.table->name;
        if (rows.table->access == Access::Counters) {
            const auto row = rows.record<CounterRow>(0);
            SetCounter(session, kIDKindCpu, row.lCpuID);
            SetCounter(session, kIDKindUnit, row.lUnitID);
            SetCounter(session, kIDKindDrive, row.lDriveID);
        } else if (name == "Host") {
            Session::Check("ChangeHostStation", session.h().ChangeHostStation(rows.record<_STDBHOSTINFO>(0).lCpuID));
        } else {
            if (rows.count() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
                throw ToolError("too many rows for \"" + name + "\"");
            // The library takes a writable array; hand it a copy so the
            // project stays as read.
            std::vector<std::byte> copy = rows.bytes;
            Session::Check("SetShareDBData", session.h().SetShareDBData(rows.table->kind, copy.data(),
                                                                        static_cast<std::int32_t>(rows.count())));
        }
    }
}

std::int32_t ReadCounter(Session& session, std::uint16_t idKind) {
    std::int32_t value = 0;
    Session::Check("GetNewID", session.h().GetNewID(idKind, 0, &value));
    return value;
}

void SetCounter(Session& session, std::uint16_t idKind, std::int32_t value) {
    // GetNewID advances the counter by a 32-bit step; the steps stay between
    // the current value and the target, so no sum overflows.
    std::int64_t current = ReadCounter(session, idKind);
    while (current != value) {
        const std::int64_t step = std::clamp<std::int64_t>(value - current, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max());
        std::int32_t before = 0;
        Session::Check("GetNewID", session.h().GetNewID(idKind, static_cast<std::int32_t>(step), &before));
        current = static_cast<std::int64_t>(before) + step;
    }
}

}  // namespace netdb
