/*
 * Describes the tables and their columns as compile-time constants and looks them up by name or
 * kind. Column names, types, sizes and offsets are taken from the library's own shapes and record
 * layouts, so they follow those definitions instead of repeating them. The lookups return pointers
 * and references to static data, which stay valid for the whole run; Rows relies on this by
 * keeping only a pointer to its table.
 */
#include "Records.h"

#include <VarnelNetDB/ShareDBLayouts.h>

#include <array>
#include <cctype>
#include <stdexcept>
#include <string>

namespace netdb {
namespace {

// The descriptor of a field at `offset` in its record: name, type and size
// as every table that carries the field has them.
constexpr FieldDesc Column(_FieldID field, std::size_t offset) {
    // The field's identifier is the index itself, so the shapes must be stored in the order of
    // _FieldID.
    const varnel::FieldShape& shape = varnel::kFieldShapes[field];
    return FieldDesc{shape.szName, shape.eKind, shape.lSize, offset};
}

// The descriptors of a table with a record type, from its record's layout.
template <std::uint16_t Kind>
constexpr auto RecordColumns() {
    // This is evaluated while compiling, so a Kind for which the lookup yields null is a build
    // error. It also lets memberCount serve as the array's size.
    constexpr const varnel::RecordLayout& layout = *varnel::FindRecordLayout(Kind);
    std::array<FieldDesc, layout.memberCount> fields{};
    for (std::size_t i = 0; i < layout.memberCount; ++i)
        fields[i] = Column(layout.members[i].eFieldID, layout.members[i].offset);
    return fields;
}

constexpr auto kStation = RecordColumns<varnel::kTableStation>();
constexpr auto kUnit = RecordColumns<varnel::kTableUnit>();
constexpr auto kDrive = RecordColumns<varnel::kTableDrive>();
constexpr auto kFile = RecordColumns<varnel::kTableFile>();
constexpr auto kCnct = RecordColumns<varnel::kTableCnct>();
constexpr auto kHost = RecordColumns<varnel::kTableHost>();

// "Overlap" has no record type: its columns serve `tables`, export and import,
// which read and write it through the engine (the offsets are never used).
constexpr std::array kOverlap{Column(FIELD_CPU_ID, 0), Column(FIELD_OVERLAP, 4)};

// ReadCounters copies a whole CounterRow into its buffer; taking the offsets from the same struct
// keeps the columns aligned with those bytes.
constexpr std::array kCounters{
    Column(FIELD_CPU_ID, offsetof(CounterRow, lCpuID)),
    Column(FIELD_UNIT_ID, offsetof(CounterRow, lUnitID)),
    Column(FIELD_DRIVE_ID, offsetof(CounterRow, lDriveID)),
};

// AllTables exposes this order and ReadProject returns its results in it. The record size of 0 for
// "Overlap" makes Rows::count answer 0 instead of dividing by it.
constexpr std::array<TableDesc, 8> kTables{{
    {"Station", varnel::kTableStation, Access::Records, sizeof(_STDBSTATIONINFO), false, false, kStation},
    {"Unit", varnel::kTableUnit, Access::Records, sizeof(_STDBUNITINFO), false, false, kUnit},
    {"Drive", varnel::kTableDrive, Access::Records, sizeof(_STDBDRIVEINFO), false, false, kDrive},
    {"File", varnel::kTableFile, Access::Records, sizeof(_STDBFILEINFO), false, false, kFile},
    {"Cnct", varnel::kTableCnct, Access::Records, sizeof(_STDBCNCTINFO), false, false, kCnct},
    {"Overlap", varnel::kTableOverlap, Access::None, 0, false, false, kOverlap},
    {"Host", varnel::kTableHost, Access::Records, sizeof(_STDBHOSTINFO), true, false, kHost},
    {"ID Master", varnel::kTableIDMaster, Access::Counters, sizeof(CounterRow), true, true, kCounters},
}};

// "ID Master" becomes "idmaster", so "id master" and "IDMASTER" compare equal to it. Only spaces
// are dropped, not tabs or hyphens. The cast to unsigned char is needed because tolower is
// undefined for negative values other than EOF.
std::string Folded(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

const char* IdName(std::uint16_t idKind) {
    switch (idKind) {
        case kIDKindCpu:
            return varnel::kFieldShapes[FIELD_CPU_ID].szName;
        case kIDKindUnit:
            return varnel::kFieldShapes[FIELD_UNIT_ID].szName;
        case kIDKindDrive:
            return varnel::kFieldShapes[FIELD_DRIVE_ID].szName;
        default:
            // An unknown kind gets a string, not null, because HasIdColumn passes the result on as
            // a string_view, which cannot be built from a null pointer.
            return "";
    }
}

std::span<const TableDesc> AllTables() {
    return kTables;
}

// An exact name wins over a loose one, since the folded comparison starts only after the first
// pass has failed. "idmaster" therefore misses in the first loop and finds "ID Master" in the
// second. An unknown name gives null, which callers must test unless the name is known to be
// listed.
const TableDesc* FindTable(std::string_view name) {
    for (const TableDesc& t : kTables)
        if (name == t.name) return &t;
    const std::string folded = Folded(name);
    for (const TableDesc& t : kTables)
        if (folded == Folded(t.name)) return &t;
    return nullptr;
}

// The kind is compared, not used as an index, so the array's order does not matter here. Unlike
// FindTable it throws when nothing matches, so the reference is always valid.
const TableDesc& TableByKind(std::uint16_t kind) {
    for (const TableDesc& t : kTables)
        if (t.kind == kind) return t;
    throw std::out_of_range("no table of kind " + std::to_string(kind));
}

// Matches case and spaces exactly, unlike FindTable.
const FieldDesc* FindField(const TableDesc& table, std::string_view name) {
    for (const FieldDesc& f : table.fields)
        if (name == f.name) return &f;
    return nullptr;
}

// "Overlap", for instance, carries the CPU identifier but neither the unit nor the drive one.
bool HasIdColumn(const TableDesc& table, std::uint16_t idKind) {
    return FindField(table, IdName(idKind)) != nullptr;
}

const char* TypeName(FieldType type) {
    switch (type) {
        case FieldType::Boolean:
            return "Boolean";
        case FieldType::Integer:
            return "Integer";
        case FieldType::Long:
            return "Long";
        case FieldType::Text:
            return "Text";
    }
    // The switch has no default, so compilers can warn when a new FieldType lacks a case; a value
    // outside the enumerators ends up here.
    return "?";
}

}  // namespace netdb
