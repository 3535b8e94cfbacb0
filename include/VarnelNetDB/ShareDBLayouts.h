// Where each field of the share database lies in the row records of
// <VarnelNetDB/ShareDBRecords.h>, described once: every field's column name,
// kind and column size, and for each of the six records, member by member,
// the field the member holds, its offset, size and kind. The library reads
// and writes records by these tables and lists the fields of the six
// records' tables from them; a host may walk a record with them. Like every
// public header it keeps to C++14.
#pragma once

#include <cstddef>
#include <cstdint>

#include <VarnelNetDB/ShareDBKinds.h>
#include <VarnelNetDB/ShareDBRecords.h>

namespace varnel {

// How a field is stored in the file and held in a record member.
enum class FieldKind : std::uint8_t {
    Boolean,  // column size 1; a 32-bit member
    Integer,  // column size 2; a 16-bit member
    Long,     // column size 4; a 32-bit signed member
    Text      // column size = width; a char array of that width
};

// A field as every table that carries it has it.
struct FieldShape {
    _FieldID eFieldID;
    const char* szName;  // the column name
    FieldKind eKind;
    std::int32_t lSize;  // the column size: 1, 2, 4, or the text width
};

// Every field, at the index of its _FieldID.
constexpr FieldShape kFieldShapes[FIELD_END] = {
    {FIELD_CPU_ID, "CPU ID", FieldKind::Long, 4},
    {FIELD_VALID, "Valid", FieldKind::Boolean, 1},
    {FIELD_CPU_SERIES, "Cpu Series", FieldKind::Integer, 2},
    {FIELD_CPU_TYPE_NAME, "Cpu Type Name", FieldKind::Text, 20},
    {FIELD_RELAY_UNIT_ID, "Relay UNIT ID", FieldKind::Long, 4},
    {FIELD_CNCT_STATION_NUMBER, "Cnct Station Number", FieldKind::Long, 4},
    {FIELD_MULTI_CPU_NUMBER, "Multi CPU Number", FieldKind::Long, 4},
    {FIELD_1ST_CPU_ID, "1st CPU ID", FieldKind::Long, 4},
    {FIELD_2ND_CPU_ID, "2nd CPU ID", FieldKind::Long, 4},
    {FIELD_3RD_CPU_ID, "3rd CPU ID", FieldKind::Long, 4},
    {FIELD_4TH_CPU_ID, "4th CPU ID", FieldKind::Long, 4},
    {FIELD_UNIT_ID, "UNIT ID", FieldKind::Long, 4},
    {FIELD_LINK_TYPE, "Link Type", FieldKind::Long, 4},
    {FIELD_STATION_TYPE, "Station Type", FieldKind::Long, 4},
    {FIELD_HEAD_IO_NUMBER, "Head IO Number", FieldKind::Long, 4},
    {FIELD_NETWORK_NUMBER, "Network Number", FieldKind::Long, 4},
    {FIELD_GROUP_NUMBER, "Group Number", FieldKind::Long, 4},
    {FIELD_STATION_NUMBER, "Station Number", FieldKind::Long, 4},
    {FIELD_UNIT_NUMBER, "Unit Number", FieldKind::Long, 4},
    {FIELD_TOPOLOGY, "Topology", FieldKind::Long, 4},
    {FIELD_LIMIT, "Limit", FieldKind::Long, 4},
    {FIELD_ALL_STATION_NUMBER, "All Station Number", FieldKind::Long, 4},
    {FIELD_ROUTE_RELAY_NW_NUMBER, "Route Relay NW Number", FieldKind::Long, 4},
    {FIELD_ROUTE_RELAY_ST_NUMBER, "Route Relay ST Number", FieldKind::Long, 4},
    {FIELD_DRIVE_ID, "DRIVE ID", FieldKind::Long, 4},
    {FIELD_DRIVE_TYPE, "Drive Type", FieldKind::Long, 4},
    {FIELD_CARD_TYPE, "Card Type", FieldKind::Long, 4},
    {FIELD_CARD_VOLUME, "Card Volume", FieldKind::Long, 4},
    {FIELD_FILE_TYPE, "File Type", FieldKind::Long, 4},
    {FIELD_FILE_NAME, "File Name", FieldKind::Text, 13},
    {FIELD_PASSWORD, "Password", FieldKind::Boolean, 1},
    {FIELD_LAST_TIME, "Last Time", FieldKind::Integer, 2},
    {FIELD_LAST_DAY, "Last Day", FieldKind::Integer, 2},
    {FIELD_FILE_SIZE, "File Size", FieldKind::Long, 4},
    {FIELD_FILE_TITLE, "File Title", FieldKind::Text, 33},
    {FIELD_STRUCT_SIZE, "Struct Size", FieldKind::Long, 4},
    {FIELD_CONNECT_UNIT_NUMBER, "Connect Unit Number", FieldKind::Long, 4},
    {FIELD_IO_NUMBER, "IO Number", FieldKind::Long, 4},
    {FIELD_CPU_TYPE, "Cpu Type", FieldKind::Long, 4},
    {FIELD_UNIT_TYPE, "Unit Type", FieldKind::Long, 4},
    {FIELD_PACKET_TYPE, "Packet Type", FieldKind::Long, 4},
    {FIELD_PROTOCOL_TYPE, "Protocol Type", FieldKind::Long, 4},
    {FIELD_PORT_NUMBER, "Port Number", FieldKind::Long, 4},
    {FIELD_BAUD_RATE, "Baud Rate", FieldKind::Long, 4},
    {FIELD_DATA_BITS, "Data Bits", FieldKind::Long, 4},
    {FIELD_PARITY, "Parity", FieldKind::Long, 4},
    {FIELD_STOP_BITS, "Stop Bits", FieldKind::Long, 4},
    {FIELD_CONTROL, "Control", FieldKind::Long, 4},
    {FIELD_HOST_ADDRESS, "Host Address", FieldKind::Long, 4},
    {FIELD_CPU_TIME_OUT, "Cpu Time Out", FieldKind::Long, 4},
    {FIELD_TIME_OUT, "Time Out", FieldKind::Long, 4},
    {FIELD_BUFFER_SIZE, "Buffer Size", FieldKind::Long, 4},
    {FIELD_SUM_CHECK, "Sum Check", FieldKind::Long, 4},
    {FIELD_DEVICE_SET, "Device Set", FieldKind::Long, 4},
    {FIELD_SOURCE_NETWORK_NUMBER, "Source Network Number", FieldKind::Long, 4},
    {FIELD_SOURCE_STATION_NUMBER, "Source Station Number", FieldKind::Long, 4},
    {FIELD_DESTINATION_PORT_NUMBER, "Destination Port Number", FieldKind::Long, 4},
    {FIELD_DESTINATION_IO_NUMBER, "Destination IO Number", FieldKind::Long, 4},
    {FIELD_CONNECT_CHANNEL_NUMBER, "Connect Channel Number", FieldKind::Long, 4},
    {FIELD_MULTI_DROP_CHANNEL_NUMBER, "Multi Drop Channel Number", FieldKind::Long, 4},
    {FIELD_THROUGH_NETWORK_TYPE, "Through Network Type", FieldKind::Long, 4},
    {FIELD_INTELLIGENT_PREFERENCE_BIT, "Intelligent Preference Bit", FieldKind::Long, 4},
    {FIELD_DID_PROPERTY_BIT, "Did Property Bit", FieldKind::Long, 4},
    {FIELD_DSID_PROPERTY_BIT, "Dsid Property Bit", FieldKind::Long, 4},
    {FIELD_IP_ADDRESS, "IP Address", FieldKind::Text, 100},
    {FIELD_OVERLAP, "Overlap", FieldKind::Long, 4},
};

// Bytes a member holding a field of this shape takes in a record.
constexpr std::size_t MemberSize(const FieldShape& field) {
    return field.eKind == FieldKind::Boolean ? 4u : static_cast<std::size_t>(field.lSize);
}

// One member of a row record.
struct RecordMember {
    _FieldID eFieldID;   // the field it holds
    std::size_t offset;  // from the start of the record
    std::size_t size;    // bytes
    FieldKind eKind;
};

// A row record: its table, its size (the stride of its arrays) and its
// members in member order, which is the catalogue order of the table.
struct RecordLayout {
    std::uint16_t nTableKind;
    std::size_t size;
    const RecordMember* members;
    std::size_t memberCount;
};

namespace layout_detail {

constexpr RecordMember Member(_FieldID field, std::size_t offset) {
    return RecordMember{field, offset, MemberSize(kFieldShapes[field]), kFieldShapes[field].eKind};
}

template <typename Record, std::size_t N>
constexpr RecordLayout Layout(std::uint16_t tableKind, const RecordMember (&members)[N]) {
    return RecordLayout{tableKind, sizeof(Record), members, N};
}

#define VARNEL_MEMBER(Record, member, field) Member(field, offsetof(Record, member))

constexpr RecordMember kStationMembers[] = {
    VARNEL_MEMBER(_STDBSTATIONINFO, lCpuID, FIELD_CPU_ID),
    VARNEL_MEMBER(_STDBSTATIONINFO, bValid, FIELD_VALID),
    VARNEL_MEMBER(_STDBSTATIONINFO, nCpuSeries, FIELD_CPU_SERIES),
    VARNEL_MEMBER(_STDBSTATIONINFO, szCpuTypeName, FIELD_CPU_TYPE_NAME),
    VARNEL_MEMBER(_STDBSTATIONINFO, lRelayUnitID, FIELD_RELAY_UNIT_ID),
    VARNEL_MEMBER(_STDBSTATIONINFO, lCnctStationNumber, FIELD_CNCT_STATION_NUMBER),
    VARNEL_MEMBER(_STDBSTATIONINFO, lMultiCpuNumber, FIELD_MULTI_CPU_NUMBER),
    VARNEL_MEMBER(_STDBSTATIONINFO, l1stCpuID, FIELD_1ST_CPU_ID),
    VARNEL_MEMBER(_STDBSTATIONINFO, l2ndCpuID, FIELD_2ND_CPU_ID),
    VARNEL_MEMBER(_STDBSTATIONINFO, l3rdCpuID, FIELD_3RD_CPU_ID),
    VARNEL_MEMBER(_STDBSTATIONINFO, l4thCpuID, FIELD_4TH_CPU_ID),
};

constexpr RecordMember kUnitMembers[] = {
    VARNEL_MEMBER(_STDBUNITINFO, lUnitID, FIELD_UNIT_ID),
    VARNEL_MEMBER(_STDBUNITINFO, lCpuID, FIELD_CPU_ID),
    VARNEL_MEMBER(_STDBUNITINFO, lLinkType, FIELD_LINK_TYPE),
    VARNEL_MEMBER(_STDBUNITINFO, lStationType, FIELD_STATION_TYPE),
    VARNEL_MEMBER(_STDBUNITINFO, lHeadIONumber, FIELD_HEAD_IO_NUMBER),
    VARNEL_MEMBER(_STDBUNITINFO, lNetworkNumber, FIELD_NETWORK_NUMBER),
    VARNEL_MEMBER(_STDBUNITINFO, lGroupNumber, FIELD_GROUP_NUMBER),
    VARNEL_MEMBER(_STDBUNITINFO, lStationNumber, FIELD_STATION_NUMBER),
    VARNEL_MEMBER(_STDBUNITINFO, lUnitNumber, FIELD_UNIT_NUMBER),
    VARNEL_MEMBER(_STDBUNITINFO, lMultiCpuNumber, FIELD_MULTI_CPU_NUMBER),
    VARNEL_MEMBER(_STDBUNITINFO, lTopology, FIELD_TOPOLOGY),
    VARNEL_MEMBER(_STDBUNITINFO, lLimit, FIELD_LIMIT),
    VARNEL_MEMBER(_STDBUNITINFO, lAllStationNumber, FIELD_ALL_STATION_NUMBER),
    VARNEL_MEMBER(_STDBUNITINFO, lRouteRelayNWNumber, FIELD_ROUTE_RELAY_NW_NUMBER),
    VARNEL_MEMBER(_STDBUNITINFO, lRouteRelaySTNumber, FIELD_ROUTE_RELAY_ST_NUMBER),
};

constexpr RecordMember kDriveMembers[] = {
    VARNEL_MEMBER(_STDBDRIVEINFO, lDriveID, FIELD_DRIVE_ID),
    VARNEL_MEMBER(_STDBDRIVEINFO, lCpuID, FIELD_CPU_ID),
    VARNEL_MEMBER(_STDBDRIVEINFO, lDriveType, FIELD_DRIVE_TYPE),
    VARNEL_MEMBER(_STDBDRIVEINFO, lCardType, FIELD_CARD_TYPE),
    VARNEL_MEMBER(_STDBDRIVEINFO, lCardVolume, FIELD_CARD_VOLUME),
};

constexpr RecordMember kFileMembers[] = {
    VARNEL_MEMBER(_STDBFILEINFO, lDriveID, FIELD_DRIVE_ID),
    VARNEL_MEMBER(_STDBFILEINFO, lFileType, FIELD_FILE_TYPE),
    VARNEL_MEMBER(_STDBFILEINFO, szFileName, FIELD_FILE_NAME),
    VARNEL_MEMBER(_STDBFILEINFO, bPassword, FIELD_PASSWORD),
    VARNEL_MEMBER(_STDBFILEINFO, nLastTime, FIELD_LAST_TIME),
    VARNEL_MEMBER(_STDBFILEINFO, nLastDay, FIELD_LAST_DAY),
    VARNEL_MEMBER(_STDBFILEINFO, lFileSize, FIELD_FILE_SIZE),
    VARNEL_MEMBER(_STDBFILEINFO, szFileTitle, FIELD_FILE_TITLE),
};

constexpr RecordMember kCnctMembers[] = {
    VARNEL_MEMBER(_STDBCNCTINFO, lCpuID, FIELD_CPU_ID),
    VARNEL_MEMBER(_STDBCNCTINFO, lStructSize, FIELD_STRUCT_SIZE),
    VARNEL_MEMBER(_STDBCNCTINFO, lNetworkNumber, FIELD_NETWORK_NUMBER),
    VARNEL_MEMBER(_STDBCNCTINFO, lStationNumber, FIELD_STATION_NUMBER),
    VARNEL_MEMBER(_STDBCNCTINFO, lUnitNumber, FIELD_UNIT_NUMBER),
    VARNEL_MEMBER(_STDBCNCTINFO, lConnectUnitNumber, FIELD_CONNECT_UNIT_NUMBER),
    VARNEL_MEMBER(_STDBCNCTINFO, lIONumber, FIELD_IO_NUMBER),
    VARNEL_MEMBER(_STDBCNCTINFO, lCpuType, FIELD_CPU_TYPE),
    VARNEL_MEMBER(_STDBCNCTINFO, lUnitType, FIELD_UNIT_TYPE),
    VARNEL_MEMBER(_STDBCNCTINFO, lPacketType, FIELD_PACKET_TYPE),
    VARNEL_MEMBER(_STDBCNCTINFO, lProtocolType, FIELD_PROTOCOL_TYPE),
    VARNEL_MEMBER(_STDBCNCTINFO, lPortNumber, FIELD_PORT_NUMBER),
    VARNEL_MEMBER(_STDBCNCTINFO, lBaudRate, FIELD_BAUD_RATE),
    VARNEL_MEMBER(_STDBCNCTINFO, lDataBits, FIELD_DATA_BITS),
    VARNEL_MEMBER(_STDBCNCTINFO, lParity, FIELD_PARITY),
    VARNEL_MEMBER(_STDBCNCTINFO, lStopBits, FIELD_STOP_BITS),
    VARNEL_MEMBER(_STDBCNCTINFO, lControl, FIELD_CONTROL),
    VARNEL_MEMBER(_STDBCNCTINFO, lHostAddress, FIELD_HOST_ADDRESS),
    VARNEL_MEMBER(_STDBCNCTINFO, lCpuTimeOut, FIELD_CPU_TIME_OUT),
    VARNEL_MEMBER(_STDBCNCTINFO, lTimeOut, FIELD_TIME_OUT),
    VARNEL_MEMBER(_STDBCNCTINFO, lBufferSize, FIELD_BUFFER_SIZE),
    VARNEL_MEMBER(_STDBCNCTINFO, lSumCheck, FIELD_SUM_CHECK),
    VARNEL_MEMBER(_STDBCNCTINFO, lDeviceSet, FIELD_DEVICE_SET),
    VARNEL_MEMBER(_STDBCNCTINFO, lSourceNetworkNumber, FIELD_SOURCE_NETWORK_NUMBER),
    VARNEL_MEMBER(_STDBCNCTINFO, lSourceStationNumber, FIELD_SOURCE_STATION_NUMBER),
    VARNEL_MEMBER(_STDBCNCTINFO, lDestinationPortNumber, FIELD_DESTINATION_PORT_NUMBER),
    VARNEL_MEMBER(_STDBCNCTINFO, lDestinationIONumber, FIELD_DESTINATION_IO_NUMBER),
    VARNEL_MEMBER(_STDBCNCTINFO, lConnectChannelNumber, FIELD_CONNECT_CHANNEL_NUMBER),
    VARNEL_MEMBER(_STDBCNCTINFO, lMultiDropChannelNumber, FIELD_MULTI_DROP_CHANNEL_NUMBER),
    VARNEL_MEMBER(_STDBCNCTINFO, lThroughNetworkType, FIELD_THROUGH_NETWORK_TYPE),
    VARNEL_MEMBER(_STDBCNCTINFO, lIntelligentPreferenceBit, FIELD_INTELLIGENT_PREFERENCE_BIT),
    VARNEL_MEMBER(_STDBCNCTINFO, lDidPropertyBit, FIELD_DID_PROPERTY_BIT),
    VARNEL_MEMBER(_STDBCNCTINFO, lDsidPropertyBit, FIELD_DSID_PROPERTY_BIT),
    VARNEL_MEMBER(_STDBCNCTINFO, szIPAddress, FIELD_IP_ADDRESS),
};

constexpr RecordMember kHostMembers[] = {
    VARNEL_MEMBER(_STDBHOSTINFO, lCpuID, FIELD_CPU_ID),
};

#undef VARNEL_MEMBER

}  // namespace layout_detail

// The six records in table-kind order. "Overlap" and "ID Master" have none.
constexpr RecordLayout kRecordLayouts[] = {
    layout_detail::Layout<_STDBSTATIONINFO>(kTableStation, layout_detail::kStationMembers),
    layout_detail::Layout<_STDBUNITINFO>(kTableUnit, layout_detail::kUnitMembers),
    layout_detail::Layout<_STDBDRIVEINFO>(kTableDrive, layout_detail::kDriveMembers),
    layout_detail::Layout<_STDBFILEINFO>(kTableFile, layout_detail::kFileMembers),
    layout_detail::Layout<_STDBCNCTINFO>(kTableCnct, layout_detail::kCnctMembers),
    layout_detail::Layout<_STDBHOSTINFO>(kTableHost, layout_detail::kHostMembers),
};

// The record of a table kind; null for a table without one.
constexpr const RecordLayout* FindRecordLayout(std::uint16_t tableKind) {
    for (const RecordLayout& layout : kRecordLayouts) {
        if (layout.nTableKind == tableKind) return &layout;
    }
    return nullptr;
}

namespace layout_detail {

constexpr bool ShapesInFieldOrder() {
    for (int id = 0; id < FIELD_END; ++id) {
        if (kFieldShapes[id].eFieldID != id) return false;
    }
    return true;
}

// Whether every record's members follow one another without a gap and fill
// the record exactly.
constexpr bool MembersFillTheirRecords() {
    for (const RecordLayout& layout : kRecordLayouts) {
        std::size_t next = 0;
        for (std::size_t i = 0; i < layout.memberCount; ++i) {
            if (layout.members[i].offset != next) return false;
            next += layout.members[i].size;
        }
        if (next != layout.size) return false;
    }
    return true;
}

}  // namespace layout_detail

static_assert(layout_detail::ShapesInFieldOrder(), "kFieldShapes is indexed by _FieldID");
static_assert(layout_detail::MembersFillTheirRecords(), "record layout");

}  // namespace varnel
