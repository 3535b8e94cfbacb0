// The schema catalogue: every database the library knows, its tables and
// fields, and the identifier kinds. The fields' names, types and sizes, and
// the field lists of the tables that have a record type, come from the
// record layouts (<VarnelNetDB/ShareDBLayouts.h>); nothing else about the
// database's structure is written anywhere but here.

#include <cstddef>
#include <initializer_list>
#include <iterator>

#include <VarnelNetDB/ShareDBLayouts.h>

#include "schema/Catalogue.h"

namespace {

using namespace varnel;

// The engine's type code of a field kind.
constexpr std::int16_t TypeOf(FieldKind kind) {
    switch (kind) {
        case FieldKind::Boolean:
            return kFieldTypeBoolean;
        case FieldKind::Integer:
            return kFieldTypeInteger;
        case FieldKind::Long:
            return kFieldTypeLong;
        case FieldKind::Text:
            return kFieldTypeText;
    }
    return 0;
}

// A field of a table, with the Long default where it is not 0.
struct TableField {
    _FieldID id;
    std::int32_t defaultLong = 0;
};

constexpr void CopyText(char* target, std::size_t width, const char* text) {
    std::size_t i = 0;
    for (; text[i] != '\0' && i + 1 < width; ++i) target[i] = text[i];
    for (; i < width; ++i) target[i] = '\0';
}

constexpr _STFIELDDATA MakeField(const TableField& field) {
    _STFIELDDATA data{};
    const FieldShape& shape = kFieldShapes[field.id];
    data.eFieldID = shape.eFieldID;
    CopyText(data.szFieldName, kFieldNameSize, shape.szName);
    data.nFieldType = TypeOf(shape.eKind);
    data.lFieldSize = shape.lSize;
    data.lDefaultLong = field.defaultLong;
    return data;
}

constexpr void MakeTable(_STTABLEDATA& table, std::uint16_t tableKind, const char* name, std::uint16_t idKind,
                         bool hasPassword, bool oneRecord, std::initializer_list<TableField> fields) {
    table.nTableKind = tableKind;
    CopyText(table.szTableName, kTableNameSize, name);
    table.nIDKind = idKind;
    // The guarded table's password is a setting; the lookup supplies it.
    table.bHasPassword = hasPassword ? 1 : 0;
    table.bOneRecord = oneRecord ? 1 : 0;
    std::size_t position = 0;
    for (const TableField& field : fields) table.stFieldData[position++] = MakeField(field);
    table.stFieldData[position].eFieldID = FIELD_END;
}

// A table with a record type: its fields are the record's members, in
// member order; `defaults` gives the Long defaults that are not 0.
constexpr void MakeRecordTable(_STTABLEDATA& table, std::uint16_t tableKind, const char* name, std::uint16_t idKind,
                               bool oneRecord, std::initializer_list<TableField> defaults = {}) {
    MakeTable(table, tableKind, name, idKind, false, oneRecord, {});
    const RecordLayout& layout = *FindRecordLayout(tableKind);
    for (std::size_t position = 0; position < layout.memberCount; ++position) {
        TableField field{layout.members[position].eFieldID};
        for (const TableField& given : defaults) {
            if (given.id == field.id) field = given;
        }
        table.stFieldData[position] = MakeField(field);
    }
    table.stFieldData[layout.memberCount].eFieldID = FIELD_END;
}

constexpr _STDATABASEDATA MakeNetworkInformation() {
    _STDATABASEDATA db{};
    db.nDBKind = kDBNetworkInformation;
    CopyText(db.szDBName, kDBNameSize, "NetworkInformation.mdb");
    MakeRecordTable(db.stTableData[kTableStation], kTableStation, "Station", kIDKindCpu, false);
    MakeRecordTable(db.stTableData[kTableUnit], kTableUnit, "Unit", kIDKindUnit, false);
    MakeRecordTable(db.stTableData[kTableDrive], kTableDrive, "Drive", kIDKindDrive, false);
    MakeRecordTable(db.stTableData[kTableFile], kTableFile, "File", kNoKind, false);
    MakeRecordTable(db.stTableData[kTableCnct], kTableCnct, "Cnct", kNoKind, false);
    MakeTable(db.stTableData[kTableOverlap], kTableOverlap, "Overlap", kNoKind, false, false,
              {{FIELD_CPU_ID}, {FIELD_OVERLAP}});
    MakeRecordTable(db.stTableData[kTableHost], kTableHost, "Host", kNoKind, true, {{FIELD_CPU_ID, -1}});
    MakeTable(db.stTableData[kTableIDMaster], kTableIDMaster, "ID Master", kNoKind, true, true,
              {{FIELD_CPU_ID, 1}, {FIELD_UNIT_ID, 1}, {FIELD_DRIVE_ID, 1}});
    db.stTableData[kTableIDMaster + 1].nTableKind = kNoKind;
    return db;
}

constexpr _STDATABASEDATA MakeEndDatabase() {
    _STDATABASEDATA db{};
    db.nDBKind = kNoKind;
    return db;
}

}  // namespace

constinit const _STDATABASEDATA varnel::kDataBaseData[varnel::kMaxDatabases] = {MakeNetworkInformation(),
                                                                                MakeEndDatabase()};

const _STIDDATA varnel::kIDData[] = {
    {varnel::kIDKindCpu, "CPU ID", FIELD_CPU_ID},
    {varnel::kIDKindUnit, "UNIT ID", FIELD_UNIT_ID},
    {varnel::kIDKindDrive, "DRIVE ID", FIELD_DRIVE_ID},
    {varnel::kNoKind, "", FIELD_CPU_ID},
};
