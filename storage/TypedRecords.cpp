// Whole rows between the packed host records and a recordset.
//
// Each record type is described once, by the table it belongs to and the
// member that holds each of that table's fields (tied by field identifier,
// not by position). One walk over the table's fields in catalogue order
// serves every record type, in both directions; the typed overloads are the
// dispatchers at index 0.

#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include <VarnelDao/CDaoRecordset.h>

#include "schema/Catalogue.h"
#include "storage/FieldAccess.h"
#include "storage/Session.h"

using namespace varnel;

namespace {

struct MemberBinding {
    _FieldID eFieldID;
    std::size_t offset;
};

#define VARNEL_BIND(Record, member, field) MemberBinding{field, offsetof(Record, member)}

constexpr MemberBinding kStationMembers[] = {
    VARNEL_BIND(_STDBSTATIONINFO, lCpuID, FIELD_CPU_ID),
    VARNEL_BIND(_STDBSTATIONINFO, bValid, FIELD_VALID),
    VARNEL_BIND(_STDBSTATIONINFO, nCpuSeries, FIELD_CPU_SERIES),
    VARNEL_BIND(_STDBSTATIONINFO, szCpuTypeName, FIELD_CPU_TYPE_NAME),
    VARNEL_BIND(_STDBSTATIONINFO, lRelayUnitID, FIELD_RELAY_UNIT_ID),
    VARNEL_BIND(_STDBSTATIONINFO, lCnctStationNumber, FIELD_CNCT_STATION_NUMBER),
    VARNEL_BIND(_STDBSTATIONINFO, lMultiCpuNumber, FIELD_MULTI_CPU_NUMBER),
    VARNEL_BIND(_STDBSTATIONINFO, l1stCpuID, FIELD_1ST_CPU_ID),
    VARNEL_BIND(_STDBSTATIONINFO, l2ndCpuID, FIELD_2ND_CPU_ID),
    VARNEL_BIND(_STDBSTATIONINFO, l3rdCpuID, FIELD_3RD_CPU_ID),
    VARNEL_BIND(_STDBSTATIONINFO, l4thCpuID, FIELD_4TH_CPU_ID),
};

constexpr MemberBinding kUnitMembers[] = {
    VARNEL_BIND(_STDBUNITINFO, lUnitID, FIELD_UNIT_ID),
    VARNEL_BIND(_STDBUNITINFO, lCpuID, FIELD_CPU_ID),
    VARNEL_BIND(_STDBUNITINFO, lLinkType, FIELD_LINK_TYPE),
    VARNEL_BIND(_STDBUNITINFO, lStationType, FIELD_STATION_TYPE),
    VARNEL_BIND(_STDBUNITINFO, lHeadIONumber, FIELD_HEAD_IO_NUMBER),
    VARNEL_BIND(_STDBUNITINFO, lNetworkNumber, FIELD_NETWORK_NUMBER),
    VARNEL_BIND(_STDBUNITINFO, lGroupNumber, FIELD_GROUP_NUMBER),
    VARNEL_BIND(_STDBUNITINFO, lStationNumber, FIELD_STATION_NUMBER),
    VARNEL_BIND(_STDBUNITINFO, lUnitNumber, FIELD_UNIT_NUMBER),
    VARNEL_BIND(_STDBUNITINFO, lMultiCpuNumber, FIELD_MULTI_CPU_NUMBER),
    VARNEL_BIND(_STDBUNITINFO, lTopology, FIELD_TOPOLOGY),
    VARNEL_BIND(_STDBUNITINFO, lLimit, FIELD_LIMIT),
    VARNEL_BIND(_STDBUNITINFO, lAllStationNumber, FIELD_ALL_STATION_NUMBER),
    VARNEL_BIND(_STDBUNITINFO, lRouteRelayNWNumber, FIELD_ROUTE_RELAY_NW_NUMBER),
    VARNEL_BIND(_STDBUNITINFO, lRouteRelaySTNumber, FIELD_ROUTE_RELAY_ST_NUMBER),
};

constexpr MemberBinding kDriveMembers[] = {
    VARNEL_BIND(_STDBDRIVEINFO, lDriveID, FIELD_DRIVE_ID),
    VARNEL_BIND(_STDBDRIVEINFO, lCpuID, FIELD_CPU_ID),
    VARNEL_BIND(_STDBDRIVEINFO, lDriveType, FIELD_DRIVE_TYPE),
    VARNEL_BIND(_STDBDRIVEINFO, lCardType, FIELD_CARD_TYPE),
    VARNEL_BIND(_STDBDRIVEINFO, lCardVolume, FIELD_CARD_VOLUME),
};

constexpr MemberBinding kFileMembers[] = {
    VARNEL_BIND(_STDBFILEINFO, lDriveID, FIELD_DRIVE_ID),
    VARNEL_BIND(_STDBFILEINFO, lFileType, FIELD_FILE_TYPE),
    VARNEL_BIND(_STDBFILEINFO, szFileName, FIELD_FILE_NAME),
    VARNEL_BIND(_STDBFILEINFO, bPassword, FIELD_PASSWORD),
    VARNEL_BIND(_STDBFILEINFO, nLastTime, FIELD_LAST_TIME),
    VARNEL_BIND(_STDBFILEINFO, nLastDay, FIELD_LAST_DAY),
    VARNEL_BIND(_STDBFILEINFO, lFileSize, FIELD_FILE_SIZE),
    VARNEL_BIND(_STDBFILEINFO, szFileTitle, FIELD_FILE_TITLE),
};

constexpr MemberBinding kCnctMembers[] = {
    VARNEL_BIND(_STDBCNCTINFO, lCpuID, FIELD_CPU_ID),
    VARNEL_BIND(_STDBCNCTINFO, lStructSize, FIELD_STRUCT_SIZE),
    VARNEL_BIND(_STDBCNCTINFO, lNetworkNumber, FIELD_NETWORK_NUMBER),
    VARNEL_BIND(_STDBCNCTINFO, lStationNumber, FIELD_STATION_NUMBER),
    VARNEL_BIND(_STDBCNCTINFO, lUnitNumber, FIELD_UNIT_NUMBER),
    VARNEL_BIND(_STDBCNCTINFO, lConnectUnitNumber, FIELD_CONNECT_UNIT_NUMBER),
    VARNEL_BIND(_STDBCNCTINFO, lIONumber, FIELD_IO_NUMBER),
    VARNEL_BIND(_STDBCNCTINFO, lCpuType, FIELD_CPU_TYPE),
    VARNEL_BIND(_STDBCNCTINFO, lUnitType, FIELD_UNIT_TYPE),
    VARNEL_BIND(_STDBCNCTINFO, lPacketType, FIELD_PACKET_TYPE),
    VARNEL_BIND(_STDBCNCTINFO, lProtocolType, FIELD_PROTOCOL_TYPE),
    VARNEL_BIND(_STDBCNCTINFO, lPortNumber, FIELD_PORT_NUMBER),
    VARNEL_BIND(_STDBCNCTINFO, lBaudRate, FIELD_BAUD_RATE),
    VARNEL_BIND(_STDBCNCTINFO, lDataBits, FIELD_DATA_BITS),
    VARNEL_BIND(_STDBCNCTINFO, lParity, FIELD_PARITY),
    VARNEL_BIND(_STDBCNCTINFO, lStopBits, FIELD_STOP_BITS),
    VARNEL_BIND(_STDBCNCTINFO, lControl, FIELD_CONTROL),
    VARNEL_BIND(_STDBCNCTINFO, lHostAddress, FIELD_HOST_ADDRESS),
    VARNEL_BIND(_STDBCNCTINFO, lCpuTimeOut, FIELD_CPU_TIME_OUT),
    VARNEL_BIND(_STDBCNCTINFO, lTimeOut, FIELD_TIME_OUT),
    VARNEL_BIND(_STDBCNCTINFO, lBufferSize, FIELD_BUFFER_SIZE),
    VARNEL_BIND(_STDBCNCTINFO, lSumCheck, FIELD_SUM_CHECK),
    VARNEL_BIND(_STDBCNCTINFO, lDeviceSet, FIELD_DEVICE_SET),
    VARNEL_BIND(_STDBCNCTINFO, lSourceNetworkNumber, FIELD_SOURCE_NETWORK_NUMBER),
    VARNEL_BIND(_STDBCNCTINFO, lSourceStationNumber, FIELD_SOURCE_STATION_NUMBER),
    VARNEL_BIND(_STDBCNCTINFO, lDestinationPortNumber, FIELD_DESTINATION_PORT_NUMBER),
    VARNEL_BIND(_STDBCNCTINFO, lDestinationIONumber, FIELD_DESTINATION_IO_NUMBER),
    VARNEL_BIND(_STDBCNCTINFO, lConnectChannelNumber, FIELD_CONNECT_CHANNEL_NUMBER),
    VARNEL_BIND(_STDBCNCTINFO, lMultiDropChannelNumber, FIELD_MULTI_DROP_CHANNEL_NUMBER),
    VARNEL_BIND(_STDBCNCTINFO, lThroughNetworkType, FIELD_THROUGH_NETWORK_TYPE),
    VARNEL_BIND(_STDBCNCTINFO, lIntelligentPreferenceBit, FIELD_INTELLIGENT_PREFERENCE_BIT),
    VARNEL_BIND(_STDBCNCTINFO, lDidPropertyBit, FIELD_DID_PROPERTY_BIT),
    VARNEL_BIND(_STDBCNCTINFO, lDsidPropertyBit, FIELD_DSID_PROPERTY_BIT),
    VARNEL_BIND(_STDBCNCTINFO, szIPAddress, FIELD_IP_ADDRESS),
};

constexpr MemberBinding kHostMembers[] = {
    VARNEL_BIND(_STDBHOSTINFO, lCpuID, FIELD_CPU_ID),
};

#undef VARNEL_BIND

// A record type: its table, its size (the stride of its arrays) and members.
struct RecordLayout {
    std::uint16_t nTableKind;
    std::size_t size;
    std::span<const MemberBinding> members;
};

constexpr RecordLayout kRecordLayouts[] = {
    {kTableStation, sizeof(_STDBSTATIONINFO), kStationMembers},
    {kTableUnit, sizeof(_STDBUNITINFO), kUnitMembers},
    {kTableDrive, sizeof(_STDBDRIVEINFO), kDriveMembers},
    {kTableFile, sizeof(_STDBFILEINFO), kFileMembers},
    {kTableCnct, sizeof(_STDBCNCTINFO), kCnctMembers},
    {kTableHost, sizeof(_STDBHOSTINFO), kHostMembers},
};

// The record type of a table kind; null for tables without one.
const RecordLayout* FindLayout(std::uint16_t tableKind) {
    for (const RecordLayout& layout : kRecordLayouts) {
        if (layout.nTableKind == tableKind) return &layout;
    }
    return nullptr;
}

unsigned char* ElementOf(const RecordLayout& layout, void* array, std::int32_t index) {
    return static_cast<unsigned char*>(array) + static_cast<std::ptrdiff_t>(index) *
                                                    static_cast<std::ptrdiff_t>(layout.size);
}

// A member of a record type bound to its field: the field's description and
// position in the table, in catalogue order.
struct BoundMember {
    _STFIELDDATA field;
    std::int32_t position;
    std::size_t offset;
};

// The members of `layout` bound to the fields of its table in the catalogue
// of database kind `dbKind`; `fieldAt` fetches the field description at a
// position. The catalogue is constant, so the binding is made once per
// database and table kind and serves every row after.
template <typename FieldAt>
const std::vector<BoundMember>& Bindings(std::uint16_t dbKind, const RecordLayout& layout, std::int32_t fieldCount,
                                         FieldAt fieldAt) {
    static std::mutex mutex;
    static std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<BoundMember>> bindings;
    std::lock_guard<std::mutex> lock(mutex);
    const auto key = std::make_pair(dbKind, layout.nTableKind);
    if (auto it = bindings.find(key); it != bindings.end()) return it->second;
    std::vector<BoundMember> bound;
    for (std::int32_t position = 0; position < fieldCount; ++position) {
        _STFIELDDATA field{};
        if (!fieldAt(position, &field)) continue;
        for (const MemberBinding& member : layout.members) {
            if (member.eFieldID != field.eFieldID) continue;
            bound.push_back(BoundMember{field, position, member.offset});
            break;
        }
    }
    return bindings.emplace(key, std::move(bound)).first->second;
}

// Hands each bound member of the record, in catalogue order, to `convert`;
// stops at the first failure.
template <typename Convert>
Status ForEachMember(const std::vector<BoundMember>& members, unsigned char* record, Convert convert) {
    for (const BoundMember& member : members) {
        if (const Status status = convert(member, record + member.offset); !status.ok()) return status;
    }
    return Status::Ok();
}

}  // namespace

Status Session::GetData(std::uint16_t nTableKind, void* pData, std::int32_t lIndex, CDaoRecordset* pRecordset) {
    const RecordLayout* layout = FindLayout(nTableKind);
    if (layout == nullptr) return Status::Ok();
    unsigned char* record = ElementOf(*layout, pData, lIndex);
    // Fields that are Null, or not reached after a failure, read as zero.
    std::memset(record, 0, layout->size);
    const std::vector<BoundMember>& members =
        Bindings(GetShareDBKind(), *layout, GetFieldCount(nTableKind),
                 [&](std::int32_t position, _STFIELDDATA* field) { return GetFieldData(nTableKind, position, field); });
    return ForEachMember(members, record, [&](const BoundMember& member, void* data) {
        return storage::ReadField(member.field, member.position, data, pRecordset);
    });
}

Status Session::SetData(std::uint16_t nTableKind, void* pData, std::int32_t lIndex, CDaoRecordset* pRecordset) {
    const RecordLayout* layout = FindLayout(nTableKind);
    if (layout == nullptr) return Status::Ok();
    const std::vector<BoundMember>& members =
        Bindings(GetShareDBKind(), *layout, GetFieldCount(nTableKind),
                 [&](std::int32_t position, _STFIELDDATA* field) { return GetFieldData(nTableKind, position, field); });
    return ForEachMember(members, ElementOf(*layout, pData, lIndex),
                         [&](const BoundMember& member, void* data) {
                             return storage::WriteField(member.field, member.position, data, pRecordset);
                         });
}

Status Session::GetData(_STDBSTATIONINFO* pstInfo, CDaoRecordset* pRecordset) {
    return GetData(kTableStation, pstInfo, 0, pRecordset);
}
Status Session::GetData(_STDBUNITINFO* pstInfo, CDaoRecordset* pRecordset) {
    return GetData(kTableUnit, pstInfo, 0, pRecordset);
}
Status Session::GetData(_STDBDRIVEINFO* pstInfo, CDaoRecordset* pRecordset) {
    return GetData(kTableDrive, pstInfo, 0, pRecordset);
}
Status Session::GetData(_STDBFILEINFO* pstInfo, CDaoRecordset* pRecordset) {
    return GetData(kTableFile, pstInfo, 0, pRecordset);
}
Status Session::GetData(_STDBHOSTINFO* pstInfo, CDaoRecordset* pRecordset) {
    return GetData(kTableHost, pstInfo, 0, pRecordset);
}
Status Session::GetData(_STDBCNCTINFO* pstInfo, CDaoRecordset* pRecordset) {
    return GetData(kTableCnct, pstInfo, 0, pRecordset);
}

Status Session::SetData(_STDBSTATIONINFO* pstInfo, CDaoRecordset* pRecordset) {
    return SetData(kTableStation, pstInfo, 0, pRecordset);
}
Status Session::SetData(_STDBUNITINFO* pstInfo, CDaoRecordset* pRecordset) {
    return SetData(kTableUnit, pstInfo, 0, pRecordset);
}
Status Session::SetData(_STDBDRIVEINFO* pstInfo, CDaoRecordset* pRecordset) {
    return SetData(kTableDrive, pstInfo, 0, pRecordset);
}
Status Session::SetData(_STDBFILEINFO* pstInfo, CDaoRecordset* pRecordset) {
    return SetData(kTableFile, pstInfo, 0, pRecordset);
}
Status Session::SetData(_STDBHOSTINFO* pstInfo, CDaoRecordset* pRecordset) {
    return SetData(kTableHost, pstInfo, 0, pRecordset);
}
Status Session::SetData(_STDBCNCTINFO* pstInfo, CDaoRecordset* pRecordset) {
    return SetData(kTableCnct, pstInfo, 0, pRecordset);
}
