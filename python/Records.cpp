#include "Records.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "CodePage.h"
#include "Errors.h"

namespace py = pybind11;

namespace varnelpy {
namespace {

using varnel::FieldKind;
using varnel::RecordLayout;
using varnel::RecordMember;

constexpr std::size_t kLayoutCount = std::size(varnel::kRecordLayouts);

struct TableEntry {
    std::uint16_t kind;
    const char* name;
    const char* constant;  // the Table constant's name
};

// The share database's tables by kind; the six with a record are those of
// kRecordLayouts.
constexpr std::array<TableEntry, 8> kTables{{
    {varnel::kTableStation, "Station", "STATION"},
    {varnel::kTableUnit, "Unit", "UNIT"},
    {varnel::kTableDrive, "Drive", "DRIVE"},
    {varnel::kTableFile, "File", "FILE"},
    {varnel::kTableCnct, "Cnct", "CNCT"},
    {varnel::kTableOverlap, "Overlap", "OVERLAP"},
    {varnel::kTableHost, "Host", "HOST"},
    {varnel::kTableIDMaster, "ID Master", "ID_MASTER"},
}};

struct IdKindEntry {
    std::uint16_t kind;
    _FieldID field;
    const char* constant;
};

constexpr std::array<IdKindEntry, 3> kIdKinds{{
    {varnel::kIDKindCpu, FIELD_CPU_ID, "CPU"},
    {varnel::kIDKindUnit, FIELD_UNIT_ID, "UNIT"},
    {varnel::kIDKindDrive, FIELD_DRIVE_ID, "DRIVE"},
}};

enum class TableConstant : std::uint16_t {};
enum class IdKindConstant : std::uint16_t {};

// What the module derives from a layout once: the Python class and the
// attribute name of every member.
struct LayoutInfo {
    py::object cls;
    std::vector<std::string> attributes;
};
std::array<LayoutInfo, kLayoutCount> g_layouts;

std::size_t IndexOf(const RecordLayout& layout) {
    return static_cast<std::size_t>(&layout - varnel::kRecordLayouts);
}

const char* FieldName(const RecordMember& member) {
    return varnel::kFieldShapes[member.eFieldID].szName;
}

std::string Folded(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "Cpu Type Name" -> cpu_type_name; a leading ordinal is spelled out.
std::string AttributeName(std::string_view field) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kOrdinals{
        {{"1st ", "first "}, {"2nd ", "second "}, {"3rd ", "third "}, {"4th ", "fourth "}}};
    std::string text(field);
    for (const auto& [ordinal, word] : kOrdinals)
        if (field.substr(0, ordinal.size()) == ordinal)
            text = std::string(word) + std::string(field.substr(ordinal.size()));
    for (char& c : text) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

template <typename T>
T Load(const std::byte* record, const RecordMember& member) {
    T value;
    std::memcpy(&value, record + member.offset, sizeof value);
    return value;
}

template <typename T>
void Store(std::byte* record, const RecordMember& member, T value) {
    std::memcpy(record + member.offset, &value, sizeof value);
}

std::string_view TextOf(const std::byte* record, const RecordMember& member) {
    const char* text = reinterpret_cast<const char*>(record + member.offset);
    return {text, strnlen(text, member.size)};
}

// The member's value; Boolean as bool (`asNumber`: 0 or 1, as netdb's JSON).
py::object Get(const std::byte* record, const RecordMember& member, bool asNumber) {
    switch (member.eKind) {
        case FieldKind::Boolean: {
            const bool set = Load<std::int32_t>(record, member) != 0;
            return asNumber ? py::object(py::int_(set ? 1 : 0)) : py::object(py::bool_(set));
        }
        case FieldKind::Integer:
            return py::int_(Load<std::int16_t>(record, member));
        case FieldKind::Long:
            return py::int_(Load<std::int32_t>(record, member));
        case FieldKind::Text:
            return py::str(dao::codepage::Cp1252ToUtf8(TextOf(record, member)));
    }
    return py::none();
}

std::string Where(const RecordLayout& layout, const RecordMember& member) {
    return std::string(TableName(layout.nTableKind)) + "." + FieldName(member);
}

std::int64_t Integer(const RecordLayout& layout, const RecordMember& member, py::handle value, std::int64_t low,
                     std::int64_t high) {
    // Integers of other kinds (numpy's, as pandas hands them back) count;
    // floats and texts do not.
    if (!PyLong_Check(value.ptr()) && !PyIndex_Check(value.ptr()))
        throw py::type_error(Where(layout, member) + " takes an int, not " +
                             std::string(py::str(py::type::of(value).attr("__name__"))));
    PyObject* index = PyNumber_Index(value.ptr());
    if (index == nullptr) throw py::error_already_set();
    const auto integer = py::reinterpret_steal<py::object>(index);
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
    if (overflow != 0 || number < low || number > high)
        throw StatusError(ErrorKind::General, Where(layout, member), kStatusNumericOverflow,
                          Where(layout, member) + ": " + std::string(py::repr(value)) + " is outside " +
                              std::to_string(low) + ".." + std::to_string(high) + " (status 3349)");
    return number;
}

void StoreText(std::byte* record, const RecordLayout& layout, const RecordMember& member, py::handle value) {
    if (!PyUnicode_Check(value.ptr()))
        throw py::type_error(Where(layout, member) + " takes a str, not " +
                             std::string(py::str(py::type::of(value).attr("__name__"))));
    const auto codePoints = value.cast<std::u32string>();
    std::string bytes;
    for (char32_t cp : codePoints) {
        const int byte = cp == 0 ? -1 : dao::codepage::FromUnicode(cp);
        if (byte < 0)
            throw py::value_error(Where(layout, member) + ": " + std::string(py::repr(value)) +
                                  " holds a character that code page 1252 lacks");
        bytes += static_cast<char>(byte);
    }
    if (bytes.size() + 1 > member.size)
        throw StatusError(ErrorKind::General, Where(layout, member), kStatusFieldTooSmall,
                          Where(layout, member) + ": " + std::to_string(bytes.size()) + " characters do not fit in " +
                              std::to_string(member.size - 1) + " (status 3163)");
    std::memset(record + member.offset, 0, member.size);
    std::memcpy(record + member.offset, bytes.data(), bytes.size());
}

void Set(std::byte* record, const RecordLayout& layout, const RecordMember& member, py::handle value) {
    switch (member.eKind) {
        case FieldKind::Boolean:
            Store<std::int32_t>(record, member,
                                Integer(layout, member, value, std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::max()) != 0);
            return;
        case FieldKind::Integer:
            Store(record, member,
                  static_cast<std::int16_t>(Integer(layout, member, value, std::numeric_limits<std::int16_t>::min(),
                                                    std::numeric_limits<std::int16_t>::max())));
            return;
        case FieldKind::Long:
            Store(record, member,
                  static_cast<std::int32_t>(Integer(layout, member, value, std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max())));
            return;
        case FieldKind::Text:
            StoreText(record, layout, member, value);
            return;
    }
}

// The member named by a field name or an attribute name; null for none.
const RecordMember* FindMember(const RecordLayout& layout, std::string_view name, bool fieldNameOnly) {
    const auto& attributes = g_layouts[IndexOf(layout)].attributes;
    for (std::size_t i = 0; i < layout.memberCount; ++i) {
        if (name == FieldName(layout.members[i])) return &layout.members[i];
        if (!fieldNameOnly && name == attributes[i]) return &layout.members[i];
    }
    return nullptr;
}

bool SameValue(const std::byte* a, const std::byte* b, const RecordMember& member) {
    switch (member.eKind) {
        case FieldKind::Boolean:
            return (Load<std::int32_t>(a, member) != 0) == (Load<std::int32_t>(b, member) != 0);
        case FieldKind::Text:
            return TextOf(a, member) == TextOf(b, member);
        default:
            return std::memcmp(a + member.offset, b + member.offset, member.size) == 0;
    }
}

Record Blank(const RecordLayout& layout) {
    return Record{&layout, std::vector<std::byte>(layout.size, std::byte{0})};
}

void Fill(Record& record, py::handle mapping, bool attributeNamesOnly) {
    for (auto item : py::reinterpret_borrow<py::dict>(mapping)) {
        const auto key = py::str(item.first).cast<std::string>();
        const RecordMember* member = nullptr;
        if (attributeNamesOnly) {
            const auto& attributes = g_layouts[IndexOf(*record.layout)].attributes;
            for (std::size_t i = 0; i < record.layout->memberCount; ++i)
                if (key == attributes[i]) member = &record.layout->members[i];
        } else {
            member = FindMember(*record.layout, key, false);
        }
        if (member == nullptr)
            throw py::type_error(std::string(TableName(record.layout->nTableKind)) + " has no field \"" + key + "\"");
        Set(record.bytes.data(), *record.layout, *member, item.second);
    }
}

py::dict AsDict(const Record& r) {
    py::dict out;
    for (std::size_t i = 0; i < r.layout->memberCount; ++i)
        out[FieldName(r.layout->members[i])] = Get(r.bytes.data(), r.layout->members[i], true);
    return out;
}

std::string Repr(const Record& r) {
    std::string out = std::string(TableName(r.layout->nTableKind)) + "(";
    const auto& attributes = g_layouts[IndexOf(*r.layout)].attributes;
    for (std::size_t i = 0; i < r.layout->memberCount; ++i) {
        if (i) out += ", ";
        out += attributes[i] + "=" + std::string(py::repr(Get(r.bytes.data(), r.layout->members[i], false)));
    }
    return out + ")";
}

const RecordMember& ItemMember(const Record& r, const std::string& name) {
    const RecordMember* member = FindMember(*r.layout, name, true);
    if (member == nullptr) throw py::key_error(name);
    return *member;
}

// A class per layout: RecordOf<I> is the C++ type behind the I-th one.
template <std::size_t I>
struct RecordOf : Record {};

template <std::size_t I>
void RegisterLayout(py::module_& module) {
    const RecordLayout& layout = varnel::kRecordLayouts[I];
    const char* name = TableName(layout.nTableKind);
    LayoutInfo& info = g_layouts[I];
    py::class_<RecordOf<I>, Record> cls(module, name, ("A row of the table \"" + std::string(name) + "\".").c_str());
    cls.def(py::init([](const py::kwargs& values) {
                RecordOf<I> record{Blank(varnel::kRecordLayouts[I])};
                Fill(record, values, true);
                return record;
            }),
            "Every field zero or empty, then the keywords (attribute names) assigned.");
    cls.def_static(
        "from_dict",
        [](const py::dict& values) {
            RecordOf<I> record{Blank(varnel::kRecordLayouts[I])};
            Fill(record, values, false);
            return record;
        },
        py::arg("values"), "A record from a mapping keyed by field names or attribute names.");
    py::list fields;
    for (std::size_t m = 0; m < layout.memberCount; ++m) {
        const RecordMember* member = &layout.members[m];
        info.attributes.push_back(AttributeName(FieldName(*member)));
        fields.append(FieldName(*member));
        cls.def_property(
            info.attributes.back().c_str(), [member](const Record& r) { return Get(r.bytes.data(), *member, false); },
            [member](Record& r, py::handle value) { Set(r.bytes.data(), *r.layout, *member, value); },
            FieldName(*member));
    }
    cls.attr("fields") = py::tuple(fields);
    cls.attr("table") = name;
    info.cls = cls;
}

template <std::size_t... I>
void RegisterLayouts(py::module_& module, std::index_sequence<I...>) {
    (RegisterLayout<I>(module), ...);
}

// An int or an object with __index__ (an enum constant) as a number.
long long AsIndex(py::handle value) {
    PyObject* number = PyNumber_Index(value.ptr());
    if (number == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::int_>(number).cast<long long>();
}

}  // namespace

const char* TableName(std::uint16_t kind) {
    for (const TableEntry& t : kTables)
        if (t.kind == kind) return t.name;
    return nullptr;
}

std::uint16_t TableKind(py::handle table) {
    if (PyUnicode_Check(table.ptr())) {
        const std::string folded = Folded(table.cast<std::string>());
        for (const TableEntry& t : kTables)
            if (folded == Folded(t.name)) return t.kind;
        throw py::value_error("no table \"" + table.cast<std::string>() + "\"");
    }
    if (PyType_Check(table.ptr())) {
        for (std::size_t i = 0; i < kLayoutCount; ++i)
            if (g_layouts[i].cls.is(table)) return varnel::kRecordLayouts[i].nTableKind;
        throw py::type_error("not a record class: " + std::string(py::repr(table)));
    }
    if (PyLong_Check(table.ptr()) || py::hasattr(table, "__index__")) {
        const auto kind = AsIndex(table);
        for (const TableEntry& t : kTables)
            if (kind == t.kind) return t.kind;
        throw py::value_error("no table of kind " + std::to_string(kind));
    }
    throw py::type_error("a table is a name, a Table constant or a record class");
}

std::uint16_t IdKind(py::handle kind) {
    if (PyUnicode_Check(kind.ptr())) {
        const std::string folded = Folded(kind.cast<std::string>());
        for (const IdKindEntry& k : kIdKinds)
            if (folded == Folded(k.constant) || folded == Folded(varnel::kFieldShapes[k.field].szName)) return k.kind;
        throw py::value_error("no identifier kind \"" + kind.cast<std::string>() + "\" (cpu, unit or drive)");
    }
    if (PyLong_Check(kind.ptr()) || py::hasattr(kind, "__index__")) {
        const auto number = AsIndex(kind);
        for (const IdKindEntry& k : kIdKinds)
            if (number == k.kind) return k.kind;
        throw py::value_error("no identifier kind " + std::to_string(number));
    }
    throw py::type_error("an identifier kind is a name (cpu, unit, drive) or an IdKind constant");
}

const RecordLayout& LayoutOf(std::uint16_t tableKind) {
    const RecordLayout* layout = varnel::FindRecordLayout(tableKind);
    if (layout == nullptr)
        throw py::value_error(std::string("\"") + TableName(tableKind) + "\" has no record in the host interface");
    return *layout;
}

py::object ToPython(const RecordLayout& layout, const std::byte* record) {
    py::object object = g_layouts[IndexOf(layout)].cls();
    auto& target = object.cast<Record&>();
    std::memcpy(target.bytes.data(), record, layout.size);
    return object;
}

py::list ToPython(const RecordLayout& layout, const std::byte* records, std::size_t count) {
    py::list out;
    for (std::size_t i = 0; i < count; ++i) out.append(ToPython(layout, records + i * layout.size));
    return out;
}

void AppendPacked(const RecordLayout& layout, py::handle row, std::vector<std::byte>& out) {
    if (!py::isinstance<Record>(row) && py::hasattr(row, "keys")) {
        Record record = Blank(layout);
        Fill(record, py::dict(py::reinterpret_borrow<py::object>(row)), false);
        out.insert(out.end(), record.bytes.begin(), record.bytes.end());
        return;
    }
    if (!py::isinstance(row, g_layouts[IndexOf(layout)].cls))
        throw py::type_error(std::string("a row of \"") + TableName(layout.nTableKind) + "\" is a " +
                             TableName(layout.nTableKind) + " or a dict, not " + std::string(py::repr(row)));
    const auto& record = row.cast<const Record&>();
    out.insert(out.end(), record.bytes.begin(), record.bytes.end());
}

void RegisterRecords(py::module_& module) {
    py::enum_<TableConstant> tables(module, "Table", py::arithmetic(), "The tables, by their kinds.");
    for (const TableEntry& t : kTables) tables.value(t.constant, static_cast<TableConstant>(t.kind));
    py::enum_<IdKindConstant> kinds(module, "IdKind", py::arithmetic(), "The identifier kinds.");
    for (const IdKindEntry& k : kIdKinds) kinds.value(k.constant, static_cast<IdKindConstant>(k.kind));

    py::class_<Record> base(module, "Record", "A row record; its class names its table.");
    base.def("as_dict", &AsDict, "The fields by their names, as `netdb show --json` gives them.")
        .def("__getitem__",
             [](const Record& r, const std::string& name) { return Get(r.bytes.data(), ItemMember(r, name), false); })
        .def("__setitem__", [](Record& r, const std::string& name,
                               py::handle value) { Set(r.bytes.data(), *r.layout, ItemMember(r, name), value); })
        .def("__eq__",
             [](const Record& a, py::handle other) -> py::object {
                 if (!py::isinstance<Record>(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                 const auto& b = other.cast<const Record&>();
                 if (a.layout != b.layout) return py::bool_(false);
                 for (std::size_t i = 0; i < a.layout->memberCount; ++i)
                     if (!SameValue(a.bytes.data(), b.bytes.data(), a.layout->members[i])) return py::bool_(false);
                 return py::bool_(true);
             })
        .def("__repr__", &Repr)
        .def("__copy__", [](const Record& r) { return ToPython(*r.layout, r.bytes.data()); })
        .def("__deepcopy__", [](const Record& r, py::handle) { return ToPython(*r.layout, r.bytes.data()); });
    base.attr("__hash__") = py::none();
    RegisterLayouts(module, std::make_index_sequence<kLayoutCount>{});
}

}  // namespace varnelpy
