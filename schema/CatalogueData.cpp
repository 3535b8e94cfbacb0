// The schema catalogue: every database the library knows, its tables and
// fields, and the identifier kinds. Nothing about the database's structure
// is written anywhere else.

#include <cstddef>
#include <initializer_list>
#include <iterator>

#include "schema/Catalogue.h"

namespace {

using namespace varnel;

struct FieldShape {
    _FieldID id;
    const char* name;
    std::int16_t type;
    std::int32_t size;
};

constexpr std::int16_t B = kFieldTypeBoolean;
constexpr std::int16_t I = kFieldTypeInteger;
constexpr std::int16_t L = kFieldTypeLong;
constexpr std::int16_t T = kFieldTypeText;

// Every field: a _FieldID has the same name, type and size in every table.
constexpr FieldShape kFieldShapes[] = {
    {FIELD_CPU_ID, "CPU ID", L, 4},
    {FIELD_VALID, "Valid", B, 1},
    {FIELD_CPU_SERIES, "Cpu Series", I, 2},
    {FIELD_CPU_TYPE_NAME, "Cpu Type Name", T, 20},
    {FIELD_RELAY_UNIT_ID, "Relay UNIT ID", L, 4},
    {FIELD_CNCT_STATION_NUMBER, "Cnct Station Number", L, 4},
    {FIELD_MULTI_CPU_NUMBER, "Multi CPU Number", L, 4},
    {FIELD_1ST_CPU_ID, "1st CPU ID", L, 4},
    {FIELD_2ND_CPU_ID, "2nd CPU ID", L, 4},
    {FIELD_3RD_CPU_ID, "3rd CPU ID", L, 4},
    {FIELD_4TH_CPU_ID, "4th CPU ID", L, 4},
    {FIELD_UNIT_ID, "UNIT ID", L, 4},
    {FIELD_LINK_TYPE, "Link Type", L, 4},
    {FIELD_STATION_TYPE, "Station Type", L, 4},
    {FIELD_HEAD_IO_NUMBER, "Head IO Number", L, 4},
    {FIELD_NETWORK_NUMBER, "Network Number", L, 4},
    {FIELD_GROUP_NUMBER, "Group Number", L, 4},
    {FIELD_STATION_NUMBER, "Station Number", L, 4},
    {FIELD_UNIT_NUMBER, "Unit Number", L, 4},
    {FIELD_TOPOLOGY, "Topology", L, 4},
    {FIELD_LIMIT, "Limit", L, 4},
    {FIELD_ALL_STATION_NUMBER, "All Station Number", L, 4},
    {FIELD_ROUTE_RELAY_NW_NUMBER, "Route Relay NW Number", L, 4},
    {FIELD_ROUTE_RELAY_ST_NUMBER, "Route Relay ST Number", L, 4},
    {FIELD_DRIVE_ID, "DRIVE ID", L, 4},
    {FIELD_DRIVE_TYPE, "Drive Type", L, 4},
    {FIELD_CARD_TYPE, "Card Type", L, 4},
    {FIELD_CARD_VOLUME, "Card Volume", L, 4},
    {FIELD_FILE_TYPE, "File Type", L, 4},
    {FIELD_FILE_NAME, "File Name", T, 13},
    {FIELD_PASSWORD, "Password", B, 1},
    {FIELD_LAST_TIME, "Last Time", I, 2},
    {FIELD_LAST_DAY, "Last Day", I, 2},
    {FIELD_FILE_SIZE, "File Size", L, 4},
    {FIELD_FILE_TITLE, "File Title", T, 33},
    {FIELD_STRUCT_SIZE, "Struct Size", L, 4},
    {FIELD_CONNECT_UNIT_NUMBER, "Connect Unit Number", L, 4},
    {FIELD_IO_NUMBER, "IO Number", L, 4},
    {FIELD_CPU_TYPE, "Cpu Type", L, 4},
    {FIELD_UNIT_TYPE, "Unit Type", L, 4},
    {FIELD_PACKET_TYPE, "Packet Type", L, 4},
    {FIELD_PROTOCOL_TYPE, "Protocol Type", L, 4},
    {FIELD_PORT_NUMBER, "Port Number", L, 4},
    {FIELD_BAUD_RATE, "Baud Rate", L, 4},
    {FIELD_DATA_BITS, "Data Bits", L, 4},
    {FIELD_PARITY, "Parity", L, 4},
    {FIELD_STOP_BITS, "Stop Bits", L, 4},
    {FIELD_CONTROL, "Control", L, 4},
    {FIELD_HOST_ADDRESS, "Host Address", L, 4},
    {FIELD_CPU_TIME_OUT, "Cpu Time Out", L, 4},
    {FIELD_TIME_OUT, "Time Out", L, 4},
    {FIELD_BUFFER_SIZE, "Buffer Size", L, 4},
    {FIELD_SUM_CHECK, "Sum Check", L, 4},
    {FIELD_DEVICE_SET, "Device Set", L, 4},
    {FIELD_SOURCE_NETWORK_NUMBER, "Source Network Number", L, 4},
    {FIELD_SOURCE_STATION_NUMBER, "Source Station Number", L, 4},
    {FIELD_DESTINATION_PORT_NUMBER, "Destination Port Number", L, 4},
    {FIELD_DESTINATION_IO_NUMBER, "Destination IO Number", L, 4},
    {FIELD_CONNECT_CHANNEL_NUMBER, "Connect Channel Number", L, 4},
    {FIELD_MULTI_DROP_CHANNEL_NUMBER, "Multi Drop Channel Number", L, 4},
    {FIELD_THROUGH_NETWORK_TYPE, "Through Network Type", L, 4},
    {FIELD_INTELLIGENT_PREFERENCE_BIT, "Intelligent Preference Bit", L, 4},
    {FIELD_DID_PROPERTY_BIT, "Did Property Bit", L, 4},
    {FIELD_DSID_PROPERTY_BIT, "Dsid Property Bit", L, 4},
    {FIELD_IP_ADDRESS, "IP Address", T, 100},
    {FIELD_OVERLAP, "Overlap", L, 4},
};
static_assert(std::size(kFieldShapes) == FIELD_END);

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
    data.eFieldID = shape.id;
    CopyText(data.szFieldName, kFieldNameSize, shape.name);
    data.nFieldType = shape.type;
    data.lFieldSize = shape.size;
    data.lDefaultLong = field.defaultLong;
    return data;
}

constexpr void MakeTable(_STTABLEDATA& table, std::uint16_t kind, const char* name, std::uint16_t idKind,
                         bool hasPassword, bool oneRecord, std::initializer_list<TableField> fields) {
    table.nTableKind = kind;
    CopyText(table.szTableName, kTableNameSize, name);
    table.nIDKind = idKind;
    // The guarded table's password is a setting; the lookup supplies it.
    table.bHasPassword = hasPassword ? 1 : 0;
    table.bOneRecord = oneRecord ? 1 : 0;
    std::size_t position = 0;
    for (const TableField& field : fields) table.stFieldData[position++] = MakeField(field);
    table.stFieldData[position].eFieldID = FIELD_END;
}

constexpr _STDATABASEDATA MakeNetworkInformation() {
    _STDATABASEDATA db{};
    db.nDBKind = kDBNetworkInformation;
    CopyText(db.szDBName, kDBNameSize, "NetworkInformation.mdb");
    MakeTable(db.stTableData[kTableStation], kTableStation, "Station", kIDKindCpu, false, false,
              {{FIELD_CPU_ID}, {FIELD_VALID}, {FIELD_CPU_SERIES}, {FIELD_CPU_TYPE_NAME}, {FIELD_RELAY_UNIT_ID},
               {FIELD_CNCT_STATION_NUMBER}, {FIELD_MULTI_CPU_NUMBER}, {FIELD_1ST_CPU_ID}, {FIELD_2ND_CPU_ID},
               {FIELD_3RD_CPU_ID}, {FIELD_4TH_CPU_ID}});
    MakeTable(db.stTableData[kTableUnit], kTableUnit, "Unit", kIDKindUnit, false, false,
              {{FIELD_UNIT_ID}, {FIELD_CPU_ID}, {FIELD_LINK_TYPE}, {FIELD_STATION_TYPE}, {FIELD_HEAD_IO_NUMBER},
               {FIELD_NETWORK_NUMBER}, {FIELD_GROUP_NUMBER}, {FIELD_STATION_NUMBER}, {FIELD_UNIT_NUMBER},
               {FIELD_MULTI_CPU_NUMBER}, {FIELD_TOPOLOGY}, {FIELD_LIMIT}, {FIELD_ALL_STATION_NUMBER},
               {FIELD_ROUTE_RELAY_NW_NUMBER}, {FIELD_ROUTE_RELAY_ST_NUMBER}});
    MakeTable(db.stTableData[kTableDrive], kTableDrive, "Drive", kIDKindDrive, false, false,
              {{FIELD_DRIVE_ID}, {FIELD_CPU_ID}, {FIELD_DRIVE_TYPE}, {FIELD_CARD_TYPE}, {FIELD_CARD_VOLUME}});
    MakeTable(db.stTableData[kTableFile], kTableFile, "File", kNoKind, false, false,
              {{FIELD_DRIVE_ID}, {FIELD_FILE_TYPE}, {FIELD_FILE_NAME}, {FIELD_PASSWORD}, {FIELD_LAST_TIME},
               {FIELD_LAST_DAY}, {FIELD_FILE_SIZE}, {FIELD_FILE_TITLE}});
    MakeTable(db.stTableData[kTableCnct], kTableCnct, "Cnct", kNoKind, false, false,
              {{FIELD_CPU_ID},
               {FIELD_STRUCT_SIZE},
               {FIELD_NETWORK_NUMBER},
               {FIELD_STATION_NUMBER},
               {FIELD_UNIT_NUMBER},
               {FIELD_CONNECT_UNIT_NUMBER},
               {FIELD_IO_NUMBER},
               {FIELD_CPU_TYPE},
               {FIELD_UNIT_TYPE},
               {FIELD_PACKET_TYPE},
               {FIELD_PROTOCOL_TYPE},
               {FIELD_PORT_NUMBER},
               {FIELD_BAUD_RATE},
               {FIELD_DATA_BITS},
               {FIELD_PARITY},
               {FIELD_STOP_BITS},
               {FIELD_CONTROL},
               {FIELD_HOST_ADDRESS},
               {FIELD_CPU_TIME_OUT},
               {FIELD_TIME_OUT},
               {FIELD_BUFFER_SIZE},
               {FIELD_SUM_CHECK},
               {FIELD_DEVICE_SET},
               {FIELD_SOURCE_NETWORK_NUMBER},
               {FIELD_SOURCE_STATION_NUMBER},
               {FIELD_DESTINATION_PORT_NUMBER},
               {FIELD_DESTINATION_IO_NUMBER},
               {FIELD_CONNECT_CHANNEL_NUMBER},
               {FIELD_MULTI_DROP_CHANNEL_NUMBER},
               {FIELD_THROUGH_NETWORK_TYPE},
               {FIELD_INTELLIGENT_PREFERENCE_BIT},
               {FIELD_DID_PROPERTY_BIT},
               {FIELD_DSID_PROPERTY_BIT},
               {FIELD_IP_ADDRESS}});
    MakeTable(db.stTableData[kTableOverlap], kTableOverlap, "Overlap", kNoKind, false, false,
              {{FIELD_CPU_ID}, {FIELD_OVERLAP}});
    MakeTable(db.stTableData[kTableHost], kTableHost, "Host", kNoKind, false, true, {{FIELD_CPU_ID, -1}});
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
