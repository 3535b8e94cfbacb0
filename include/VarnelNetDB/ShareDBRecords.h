// Row records exchanged with the host, byte for byte.
//
// Every record is packed (no padding); member order equals the column order
// of its table. Arrays of records have the record size as their stride.
// Integers are little-endian; Boolean members are 32-bit (reads give exactly
// 0 or 1, writes look at the low 16 bits); text members hold a NUL-terminated
// single-byte (code page 1252) string of at most their width - 1 characters.
#pragma once

#include <cstddef>
#include <cstdint>

// Field identifiers; 66 ends a field list and names no field.
enum _FieldID : std::int32_t {
    // Values run without gaps from 0 to 65, so FIELD_END is also the count of real fields. An
    // identifier belongs to a column name, not to a table: lCpuID occurs in five of the records
    // below, yet there is one FIELD_CPU_ID.
    FIELD_CPU_ID = 0,
    FIELD_VALID = 1,
    FIELD_CPU_SERIES = 2,
    FIELD_CPU_TYPE_NAME = 3,
    FIELD_RELAY_UNIT_ID = 4,
    FIELD_CNCT_STATION_NUMBER = 5,
    FIELD_MULTI_CPU_NUMBER = 6,
    FIELD_1ST_CPU_ID = 7,
    FIELD_2ND_CPU_ID = 8,
    FIELD_3RD_CPU_ID = 9,
    FIELD_4TH_CPU_ID = 10,
    FIELD_UNIT_ID = 11,
    FIELD_LINK_TYPE = 12,
    FIELD_STATION_TYPE = 13,
    FIELD_HEAD_IO_NUMBER = 14,
    FIELD_NETWORK_NUMBER = 15,
    FIELD_GROUP_NUMBER = 16,
    FIELD_STATION_NUMBER = 17,
    FIELD_UNIT_NUMBER = 18,
    FIELD_TOPOLOGY = 19,
    FIELD_LIMIT = 20,
    FIELD_ALL_STATION_NUMBER = 21,
    FIELD_ROUTE_RELAY_NW_NUMBER = 22,
    FIELD_ROUTE_RELAY_ST_NUMBER = 23,
    FIELD_DRIVE_ID = 24,
    FIELD_DRIVE_TYPE = 25,
    FIELD_CARD_TYPE = 26,
    FIELD_CARD_VOLUME = 27,
    FIELD_FILE_TYPE = 28,
    FIELD_FILE_NAME = 29,
    FIELD_PASSWORD = 30,
    FIELD_LAST_TIME = 31,
    FIELD_LAST_DAY = 32,
    FIELD_FILE_SIZE = 33,
    FIELD_FILE_TITLE = 34,
    // Identifiers from here on follow the Cnct record, except where a name already had one: its
    // network, station and unit numbers use 15, 17 and 18. Identifier order is therefore not
    // column order.
    FIELD_STRUCT_SIZE = 35,
    FIELD_CONNECT_UNIT_NUMBER = 36,
    FIELD_IO_NUMBER = 37,
    FIELD_CPU_TYPE = 38,
    FIELD_UNIT_TYPE = 39,
    FIELD_PACKET_TYPE = 40,
    FIELD_PROTOCOL_TYPE = 41,
    FIELD_PORT_NUMBER = 42,
    FIELD_BAUD_RATE = 43,
    FIELD_DATA_BITS = 44,
    FIELD_PARITY = 45,
    FIELD_STOP_BITS = 46,
    FIELD_CONTROL = 47,
    FIELD_HOST_ADDRESS = 48,
    FIELD_CPU_TIME_OUT = 49,
    FIELD_TIME_OUT = 50,
    FIELD_BUFFER_SIZE = 51,
    FIELD_SUM_CHECK = 52,
    FIELD_DEVICE_SET = 53,
    FIELD_SOURCE_NETWORK_NUMBER = 54,
    FIELD_SOURCE_STATION_NUMBER = 55,
    FIELD_DESTINATION_PORT_NUMBER = 56,
    FIELD_DESTINATION_IO_NUMBER = 57,
    FIELD_CONNECT_CHANNEL_NUMBER = 58,
    FIELD_MULTI_DROP_CHANNEL_NUMBER = 59,
    FIELD_THROUGH_NETWORK_TYPE = 60,
    FIELD_INTELLIGENT_PREFERENCE_BIT = 61,
    FIELD_DID_PROPERTY_BIT = 62,
    FIELD_DSID_PROPERTY_BIT = 63,
    FIELD_IP_ADDRESS = 64,
    FIELD_OVERLAP = 65,
    // Zero cannot end a list because it is FIELD_CPU_ID, so a zero-filled tail reads as more
    // fields; this value has to be stored explicitly.
    FIELD_END = 66
};
// The fixed underlying type makes a field list an array with a 4-byte stride, whatever size a
// compiler would pick for a plain enum.
static_assert(sizeof(_FieldID) == 4, "record layout");

#pragma pack(push, 1)

// Table "Station" (table kind 0).
struct _STDBSTATIONINFO {
    std::int32_t lCpuID;
    // Store exactly 0 or 1. A value such as 65536 is nonzero, but its low 16 bits are 0, so it is
    // written as false.
    std::int32_t bValid;
    // This 2-byte member shifts what follows off 4-byte boundaries: the name starts at 10 and
    // lRelayUnitID at 30. Copy such members by value rather than pointing an ordinary int32
    // pointer at them.
    std::int16_t nCpuSeries;
    char szCpuTypeName[20];
    std::int32_t lRelayUnitID;
    std::int32_t lCnctStationNumber;
    std::int32_t lMultiCpuNumber;
    // The four CPU ids sit side by side at offsets 42, 46, 50 and 54.
    std::int32_t l1stCpuID;
    std::int32_t l2ndCpuID;
    std::int32_t l3rdCpuID;
    std::int32_t l4thCpuID;
};

// Table "Unit" (table kind 1).
struct _STDBUNITINFO {
    std::int32_t lUnitID;
    // The CPU id comes second here and in the Drive record, but first in Station, Host and Cnct,
    // so code cannot read it at one common offset.
    std::int32_t lCpuID;
    std::int32_t lLinkType;
    std::int32_t lStationType;
    std::int32_t lHeadIONumber;
    std::int32_t lNetworkNumber;
    std::int32_t lGroupNumber;
    std::int32_t lStationNumber;
    std::int32_t lUnitNumber;
    std::int32_t lMultiCpuNumber;
    std::int32_t lTopology;
    std::int32_t lLimit;
    std::int32_t lAllStationNumber;
    std::int32_t lRouteRelayNWNumber;
    std::int32_t lRouteRelaySTNumber;
};

// Table "Drive" (table kind 2).
struct _STDBDRIVEINFO {
    std::int32_t lDriveID;
    std::int32_t lCpuID;
    std::int32_t lDriveType;
    std::int32_t lCardType;
    std::int32_t lCardVolume;
};

// Table "File" (table kind 3).
struct _STDBFILEINFO {
    // A file row carries no CPU id; the Drive record, which holds both lDriveID and lCpuID, links
    // the two.
    std::int32_t lDriveID;
    std::int32_t lFileType;
    // Room for 12 characters and the NUL, just enough for an 8.3 name (8 + 1 + 3). The odd width
    // puts bPassword at offset 21.
    char szFileName[13];
    std::int32_t bPassword;
    std::int16_t nLastTime;
    std::int16_t nLastDay;
    std::int32_t lFileSize;
    char szFileTitle[33];
};

// Table "Host" (table kind 6).
struct _STDBHOSTINFO {
    // With a single 4-byte column, an array of these records has the same stride as an array of
    // int32 values.
    std::int32_t lCpuID;
};

// Table "Cnct" (table kind 4).
struct _STDBCNCTINFO {
    std::int32_t lCpuID;
    std::int32_t lStructSize;
    std::int32_t lNetworkNumber;
    std::int32_t lStationNumber;
    std::int32_t lUnitNumber;
    std::int32_t lConnectUnitNumber;
    std::int32_t lIONumber;
    std::int32_t lCpuType;
    std::int32_t lUnitType;
    std::int32_t lPacketType;
    std::int32_t lProtocolType;
    std::int32_t lPortNumber;
    std::int32_t lBaudRate;
    std::int32_t lDataBits;
    std::int32_t lParity;
    std::int32_t lStopBits;
    std::int32_t lControl;
    std::int32_t lHostAddress;
    std::int32_t lCpuTimeOut;
    std::int32_t lTimeOut;
    std::int32_t lBufferSize;
    std::int32_t lSumCheck;
    std::int32_t lDeviceSet;
    std::int32_t lSourceNetworkNumber;
    std::int32_t lSourceStationNumber;
    std::int32_t lDestinationPortNumber;
    std::int32_t lDestinationIONumber;
    std::int32_t lConnectChannelNumber;
    std::int32_t lMultiDropChannelNumber;
    std::int32_t lThroughNetworkType;
    std::int32_t lIntelligentPreferenceBit;
    std::int32_t lDidPropertyBit;
    std::int32_t lDsidPropertyBit;
    // The 33 integers before it take 33 * 4 = 132 bytes, and 132 + 100 gives the record size of
    // 232.
    char szIPAddress[100];
};

#pragma pack(pop)

// 4 + 4 + 2 + 20 + 7 * 4 = 58. If the packing were lost, lRelayUnitID would move from 30 to 32 and
// the size would become 60, which stops the build here.
static_assert(sizeof(_STDBSTATIONINFO) == 58, "record layout");
static_assert(offsetof(_STDBSTATIONINFO, bValid) == 4, "record layout");
static_assert(offsetof(_STDBSTATIONINFO, nCpuSeries) == 8, "record layout");
static_assert(offsetof(_STDBSTATIONINFO, szCpuTypeName) == 10, "record layout");
static_assert(offsetof(_STDBSTATIONINFO, lRelayUnitID) == 30, "record layout");
static_assert(offsetof(_STDBSTATIONINFO, lCnctStationNumber) == 34, "record layout");
static_assert(offsetof(_STDBSTATIONINFO, lMultiCpuNumber) == 38, "record layout");
static_assert(offsetof(_STDBSTATIONINFO, l1stCpuID) == 42, "record layout");
static_assert(offsetof(_STDBSTATIONINFO, l4thCpuID) == 54, "record layout");

// All fifteen members are 4 bytes wide, so packing changes nothing here and the offset checks
// guard the order instead. They pin selected members only: lLinkType and lStationType could trade
// places and still compile, so keep the column order by hand.
static_assert(sizeof(_STDBUNITINFO) == 60, "record layout");
static_assert(offsetof(_STDBUNITINFO, lCpuID) == 4, "record layout");
static_assert(offsetof(_STDBUNITINFO, lNetworkNumber) == 20, "record layout");
static_assert(offsetof(_STDBUNITINFO, lStationNumber) == 28, "record layout");
static_assert(offsetof(_STDBUNITINFO, lLimit) == 44, "record layout");
static_assert(offsetof(_STDBUNITINFO, lAllStationNumber) == 48, "record layout");
static_assert(offsetof(_STDBUNITINFO, lRouteRelaySTNumber) == 56, "record layout");

static_assert(sizeof(_STDBDRIVEINFO) == 20, "record layout");
static_assert(offsetof(_STDBDRIVEINFO, lCardVolume) == 16, "record layout");

// 4 + 4 + 13 + 4 + 2 + 2 + 4 + 33 = 66; with natural alignment it would be 72, and every record
// after the first in an array would be misread.
static_assert(sizeof(_STDBFILEINFO) == 66, "record layout");
static_assert(offsetof(_STDBFILEINFO, szFileName) == 8, "record layout");
static_assert(offsetof(_STDBFILEINFO, bPassword) == 21, "record layout");
static_assert(offsetof(_STDBFILEINFO, nLastTime) == 25, "record layout");
static_assert(offsetof(_STDBFILEINFO, nLastDay) == 27, "record layout");
static_assert(offsetof(_STDBFILEINFO, lFileSize) == 29, "record layout");
static_assert(offsetof(_STDBFILEINFO, szFileTitle) == 33, "record layout");

static_assert(sizeof(_STDBHOSTINFO) == 4, "record layout");

static_assert(sizeof(_STDBCNCTINFO) == 232, "record layout");
static_assert(offsetof(_STDBCNCTINFO, lDsidPropertyBit) == 128, "record layout");
static_assert(offsetof(_STDBCNCTINFO, szIPAddress) == 132, "record layout");
