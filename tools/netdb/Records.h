// The host's view of the share database's tables: one descriptor per table
// naming every field (database field name, type, width, member offset in the
// packed record), in the schema catalogue's order, taken from the record
// layouts of <VarnelNetDB/ShareDBLayouts.h>. Every command that moves
// rows (show, export, import, csv, json) is driven by these descriptors,
// never by hand-written record code; export and import check them against
// the file's own tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <VarnelNetDB/ShareDBKinds.h>
#include <VarnelNetDB/ShareDBLayouts.h>

namespace netdb {

// Boolean, Integer, Long or Text, as the record layouts name them.
using FieldType = varnel::FieldKind;

struct FieldDesc {
    const char* name;  // the database field name, also the JSON key
    FieldType type;
    std::int32_t size;   // database size: 1, 2, 4, or the text column width
    std::size_t offset;  // member offset in the packed record
};

// How a table's rows are reached through the host interface.
enum class Access {
    Records,   // GetShareDBData / SetShareDBData with a record type
    Counters,  // "ID Master": read and set through GetNewID
    None       // "Overlap": no record type; only the engine reaches it (Engine.h)
};

struct TableDesc {
    const char* name;
    std::uint16_t kind;  // table kind of the host interface
    Access access;
    std::size_t recordSize;  // stride of the record array
    bool oneRecord;          // "Host", "ID Master"
    bool guarded;            // clearing needs the password
    std::span<const FieldDesc> fields;
};

// The characters a text field holds: its width less the terminator that
// the library's readers need room for.
constexpr std::int32_t TextCapacity(const FieldDesc& field) {
    return field.size - 1;
}

// Kinds of the host interface.
using varnel::kDBNetworkInformation;
using varnel::kIDKindCpu;
using varnel::kIDKindDrive;
using varnel::kIDKindUnit;

// The database field name of each identifier kind ("CPU ID", ...).
const char* IdName(std::uint16_t idKind);

// Every table in table-kind order, "Overlap" included (with Access::None).
std::span<const TableDesc> AllTables();

// The table with this name: exact, or ignoring letter case and spaces
// ("idmaster" finds "ID Master"). Null when none matches.
const TableDesc* FindTable(std::string_view name);

const TableDesc& TableByKind(std::uint16_t kind);

// The field of this name in the table, or null.
const FieldDesc* FindField(const TableDesc& table, std::string_view name);

// Whether the table has the identifier column of the kind.
bool HasIdColumn(const TableDesc& table, std::uint16_t idKind);

const char* TypeName(FieldType type);

// The counters row as the tool holds it; "ID Master" has no record type in
// the host interface, so the tool lays it out itself.
#pragma pack(push, 1)
struct CounterRow {
    std::int32_t lCpuID;
    std::int32_t lUnitID;
    std::int32_t lDriveID;
};
#pragma pack(pop)

}  // namespace netdb
