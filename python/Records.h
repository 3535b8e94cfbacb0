// Row records as Python objects: one class per record layout of
// <VarnelNetDB/ShareDBLayouts.h> (Station, Unit, Drive, File, Cnct, Host),
// made from that table when the module is loaded. A record holds its packed
// bytes; its attributes are the snake-case names of its fields ("Cpu Type
// Name" -> cpu_type_name, "1st CPU ID" -> first_cpu_id), record["CPU ID"]
// reaches a field by its own name, and as_dict() gives the fields as
// `netdb show --json` does. Every assignment checks the value as the library
// would: 3349 for a number outside its field's range, 3163 for a text too
// long for its field.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <VarnelNetDB/ShareDBKinds.h>
#include <VarnelNetDB/ShareDBLayouts.h>

namespace varnelpy {

struct Record {
    const varnel::RecordLayout* layout;
    std::vector<std::byte> bytes;  // layout->size bytes
};

// The table's name ("Station", "ID Master") by its kind; null for none.
const char* TableName(std::uint16_t kind);

// A table given as its name ("Unit"; letter case and spaces ignored), as a
// Table constant or as a record class. TypeError or ValueError otherwise.
std::uint16_t TableKind(pybind11::handle table);
// An identifier kind given as its name ("cpu", "CPU ID"), an IdKind constant
// or its number.
std::uint16_t IdKind(pybind11::handle kind);

// The layout of a table with a record; ValueError for "Overlap", "ID Master".
const varnel::RecordLayout& LayoutOf(std::uint16_t tableKind);

// Records end to end, as the library hands them over, into Python objects.
pybind11::list ToPython(const varnel::RecordLayout& layout, const std::byte* records, std::size_t count);
pybind11::object ToPython(const varnel::RecordLayout& layout, const std::byte* record);

// Appends the packed bytes of `row` (a record of the layout's class, or a
// mapping keyed by field names or attribute names) to `out`.
void AppendPacked(const varnel::RecordLayout& layout, pybind11::handle row, std::vector<std::byte>& out);

void RegisterRecords(pybind11::module_& module);

}  // namespace varnelpy
