#include "Records.h"

#include <VarnelNetDB/ShareDBRecords.h>

#include <array>
#include <cctype>
#include <stdexcept>
#include <string>

namespace netdb {
namespace {

using FT = FieldType;

constexpr std::int32_t WidthOf(FT type, std::int32_t textWidth) {
    switch (type) {
        case FT::Boolean: return 1;
        case FT::Integer: return 2;
        case FT::Long: return 4;
        case FT::Text: return textWidth;
    }
    return 0;
}

// Bytes a field occupies in its record: Booleans are 32-bit members.
constexpr std::size_t MemberBytes(const FieldDesc& f) {
    switch (f.type) {
        case FT::Boolean: return 4;
        case FT::Integer: return 2;
        case FT::Long: return 4;
        case FT::Text: return static_cast<std::size_t>(f.size);
    }
    return 0;
}

#define NETDB_FIELD(Record, member, name, type, width) \
    FieldDesc { name, type, WidthOf(type, width), offsetof(Record, member) }

constexpr std::array kStation{
    NETDB_FIELD(_STDBSTATIONINFO, lCpuID, "CPU ID", FT::Long, 0),
    NETDB_FIELD(_STDBSTATIONINFO, bValid, "Valid", FT::Boolean, 0),
    NETDB_FIELD(_STDBSTATIONINFO, nCpuSeries, "Cpu Series", FT::Integer, 0),
    NETDB_FIELD(_STDBSTATIONINFO, szCpuTypeName, "Cpu Type Name", FT::Text, 20),
    NETDB_FIELD(_STDBSTATIONINFO, lRelayUnitID, "Relay UNIT ID", FT::Long, 0),
    NETDB_FIELD(_STDBSTATIONINFO, lCnctStationNumber, "Cnct Station Number", FT::Long, 0),
    NETDB_FIELD(_STDBSTATIONINFO, lMultiCpuNumber, "Multi CPU Number", FT::Long, 0),
    NETDB_FIELD(_STDBSTATIONINFO, l1stCpuID, "1st CPU ID", FT::Long, 0),
    NETDB_FIELD(_STDBSTATIONINFO, l2ndCpuID, "2nd CPU ID", FT::Long, 0),
    NETDB_FIELD(_STDBSTATIONINFO, l3rdCpuID, "3rd CPU ID", FT::Long, 0),
    NETDB_FIELD(_STDBSTATIONINFO, l4thCpuID, "4th CPU ID", FT::Long, 0),
};

constexpr std::array kUnit{
    NETDB_FIELD(_STDBUNITINFO, lUnitID, "UNIT ID", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lCpuID, "CPU ID", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lLinkType, "Link Type", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lStationType, "Station Type", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lHeadIONumber, "Head IO Number", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lNetworkNumber, "Network Number", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lGroupNumber, "Group Number", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lStationNumber, "Station Number", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lUnitNumber, "Unit Number", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lMultiCpuNumber, "Multi CPU Number", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lTopology, "Topology", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lLimit, "Limit", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lAllStationNumber, "All Station Number", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lRouteRelayNWNumber, "Route Relay NW Number", FT::Long, 0),
    NETDB_FIELD(_STDBUNITINFO, lRouteRelaySTNumber, "Route Relay ST Number", FT::Long, 0),
};

constexpr std::array kDrive{
    NETDB_FIELD(_STDBDRIVEINFO, lDriveID, "DRIVE ID", FT::Long, 0),
    NETDB_FIELD(_STDBDRIVEINFO, lCpuID, "CPU ID", FT::Long, 0),
    NETDB_FIELD(_STDBDRIVEINFO, lDriveType, "Drive Type", FT::Long, 0),
    NETDB_FIELD(_STDBDRIVEINFO, lCardType, "Card Type", FT::Long, 0),
    NETDB_FIELD(_STDBDRIVEINFO, lCardVolume, "Card Volume", FT::Long, 0),
};

constexpr std::array kFile{
    NETDB_FIELD(_STDBFILEINFO, lDriveID, "DRIVE ID", FT::Long, 0),
    NETDB_FIELD(_STDBFILEINFO, lFileType, "File Type", FT::Long, 0),
    NETDB_FIELD(_STDBFILEINFO, szFileName, "File Name", FT::Text, 13),
    NETDB_FIELD(_STDBFILEINFO, bPassword, "Password", FT::Boolean, 0),
    NETDB_FIELD(_STDBFILEINFO, nLastTime, "Last Time", FT::Integer, 0),
    NETDB_FIELD(_STDBFILEINFO, nLastDay, "Last Day", FT::Integer, 0),
    NETDB_FIELD(_STDBFILEINFO, lFileSize, "File Size", FT::Long, 0),
    NETDB_FIELD(_STDBFILEINFO, szFileTitle, "File Title", FT::Text, 33),
};

constexpr std::array kCnct{
    NETDB_FIELD(_STDBCNCTINFO, lCpuID, "CPU ID", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lStructSize, "Struct Size", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lNetworkNumber, "Network Number", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lStationNumber, "Station Number", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lUnitNumber, "Unit Number", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lConnectUnitNumber, "Connect Unit Number", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lIONumber, "IO Number", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lCpuType, "Cpu Type", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lUnitType, "Unit Type", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lPacketType, "Packet Type", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lProtocolType, "Protocol Type", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lPortNumber, "Port Number", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lBaudRate, "Baud Rate", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lDataBits, "Data Bits", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lParity, "Parity", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lStopBits, "Stop Bits", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lControl, "Control", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lHostAddress, "Host Address", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lCpuTimeOut, "Cpu Time Out", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lTimeOut, "Time Out", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lBufferSize, "Buffer Size", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lSumCheck, "Sum Check", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lDeviceSet, "Device Set", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lSourceNetworkNumber, "Source Network Number", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lSourceStationNumber, "Source Station Number", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lDestinationPortNumber, "Destination Port Number", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lDestinationIONumber, "Destination IO Number", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lConnectChannelNumber, "Connect Channel Number", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lMultiDropChannelNumber, "Multi Drop Channel Number", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lThroughNetworkType, "Through Network Type", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lIntelligentPreferenceBit, "Intelligent Preference Bit", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lDidPropertyBit, "Did Property Bit", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, lDsidPropertyBit, "Dsid Property Bit", FT::Long, 0),
    NETDB_FIELD(_STDBCNCTINFO, szIPAddress, "IP Address", FT::Text, 100),
};

// "Overlap" has no record type: its columns serve `tables`, export and import,
// which read and write it through the engine (the offsets are never used).
constexpr std::array kOverlap{
    FieldDesc{"CPU ID", FT::Long, 4, 0},
    FieldDesc{"Overlap", FT::Long, 4, 4},
};

constexpr std::array kHost{
    NETDB_FIELD(_STDBHOSTINFO, lCpuID, "CPU ID", FT::Long, 0),
};

constexpr std::array kCounters{
    NETDB_FIELD(CounterRow, lCpuID, "CPU ID", FT::Long, 0),
    NETDB_FIELD(CounterRow, lUnitID, "UNIT ID", FT::Long, 0),
    NETDB_FIELD(CounterRow, lDriveID, "DRIVE ID", FT::Long, 0),
};

#undef NETDB_FIELD

// The descriptors must cover their record exactly, member after member: a
// wrong offset or width would move bytes into the wrong field.
template <std::size_t N>
constexpr bool CoversRecord(const std::array<FieldDesc, N>& fields, std::size_t recordSize) {
    std::size_t next = 0;
    for (const FieldDesc& f : fields) {
        if (f.offset != next) return false;
        next += MemberBytes(f);
    }
    return next == recordSize;
}
static_assert(CoversRecord(kStation, sizeof(_STDBSTATIONINFO)));
static_assert(CoversRecord(kUnit, sizeof(_STDBUNITINFO)));
static_assert(CoversRecord(kDrive, sizeof(_STDBDRIVEINFO)));
static_assert(CoversRecord(kFile, sizeof(_STDBFILEINFO)));
static_assert(CoversRecord(kCnct, sizeof(_STDBCNCTINFO)));
static_assert(CoversRecord(kHost, sizeof(_STDBHOSTINFO)));
static_assert(CoversRecord(kCounters, sizeof(CounterRow)));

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

std::string Folded(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

const char* IdName(std::uint16_t idKind) {
    switch (idKind) {
        case kIDKindCpu: return "CPU ID";
        case kIDKindUnit: return "UNIT ID";
        case kIDKindDrive: return "DRIVE ID";
        default: return "";
    }
}

std::span<const TableDesc> AllTables() { return kTables; }

const TableDesc* FindTable(std::string_view name) {
    for (const TableDesc& t : kTables)
        if (name == t.name) return &t;
    const std::string folded = Folded(name);
    for (const TableDesc& t : kTables)
        if (folded == Folded(t.name)) return &t;
    return nullptr;
}

const TableDesc& TableByKind(std::uint16_t kind) {
    for (const TableDesc& t : kTables)
        if (t.kind == kind) return t;
    throw std::out_of_range("no table of kind " + std::to_string(kind));
}

const FieldDesc* FindField(const TableDesc& table, std::string_view name) {
    for (const FieldDesc& f : table.fields)
        if (name == f.name) return &f;
    return nullptr;
}

bool HasIdColumn(const TableDesc& table, std::uint16_t idKind) {
    return FindField(table, IdName(idKind)) != nullptr;
}

const char* TypeName(FieldType type) {
    switch (type) {
        case FieldType::Boolean: return "Boolean";
        case FieldType::Integer: return "Integer";
        case FieldType::Long: return "Long";
        case FieldType::Text: return "Text";
    }
    return "?";
}

}  // namespace netdb
