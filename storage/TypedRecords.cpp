// Whole rows between the packed host records and a recordset: the handler's
// readers and writers, over the walk of storage/RecordLayout.h. The typed
// overloads are the dispatchers at index 0.

#include <VarnelDao/CDaoRecordset.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "storage/RecordLayout.h"

using namespace varnel;

std::uint32_t GCVarnelShareDBHandler::GetData(std::uint16_t nTableKind, void* pData, std::int32_t lIndex,
                                              CDaoRecordset* pRecordset) {
    return storage::ReadRecord(nTableKind, pData, lIndex, pRecordset,
                               {[this] { return GetShareDBKind(); }, [=, this] { return GetFieldCount(nTableKind); },
                                [=, this](std::int32_t position, _STFIELDDATA* field) {
                                    return GetFieldData(nTableKind, position, field) != 0;
                                }});
}

std::uint32_t GCVarnelShareDBHandler::SetData(std::uint16_t nTableKind, void* pData, std::int32_t lIndex,
                                              CDaoRecordset* pRecordset) {
    return storage::WriteRecord(nTableKind, pData, lIndex, pRecordset,
                                {[this] { return GetShareDBKind(); }, [=, this] { return GetFieldCount(nTableKind); },
                                 [=, this](std::int32_t position, _STFIELDDATA* field) {
                                     return GetFieldData(nTableKind, position, field) != 0;
                                 }});
}

std::uint32_t GCVarnelShareDBHandler::GetData(_STDBSTATIONINFO* pstInfo, CDaoRecordset* pRecordset) {
    return GetData(kTableStation, pstInfo, 0, pRecordset);
}
std::uint32_t GCVarnelShareDBHandler::GetData(_STDBUNITINFO* pstInfo, CDaoRecordset* pRecordset) {
    return GetData(kTableUnit, pstInfo, 0, pRecordset);
}
std::uint32_t GCVarnelShareDBHandler::GetData(_STDBDRIVEINFO* pstInfo, CDaoRecordset* pRecordset) {
    return GetData(kTableDrive, pstInfo, 0, pRecordset);
}
std::uint32_t GCVarnelShareDBHandler::GetData(_STDBFILEINFO* pstInfo, CDaoRecordset* pRecordset) {
    return GetData(kTableFile, pstInfo, 0, pRecordset);
}
std::uint32_t GCVarnelShareDBHandler::GetData(_STDBHOSTINFO* pstInfo, CDaoRecordset* pRecordset) {
    return GetData(kTableHost, pstInfo, 0, pRecordset);
}
std::uint32_t GCVarnelShareDBHandler::GetData(_STDBCNCTINFO* pstInfo, CDaoRecordset* pRecordset) {
    return GetData(kTableCnct, pstInfo, 0, pRecordset);
}

std::uint32_t GCVarnelShareDBHandler::SetData(_STDBSTATIONINFO* pstInfo, CDaoRecordset* pRecordset) {
    return SetData(kTableStation, pstInfo, 0, pRecordset);
}
std::uint32_t GCVarnelShareDBHandler::SetData(_STDBUNITINFO* pstInfo, CDaoRecordset* pRecordset) {
    return SetData(kTableUnit, pstInfo, 0, pRecordset);
}
std::uint32_t GCVarnelShareDBHandler::SetData(_STDBDRIVEINFO* pstInfo, CDaoRecordset* pRecordset) {
    return SetData(kTableDrive, pstInfo, 0, pRecordset);
}
std::uint32_t GCVarnelShareDBHandler::SetData(_STDBFILEINFO* pstInfo, CDaoRecordset* pRecordset) {
    return SetData(kTableFile, pstInfo, 0, pRecordset);
}
std::uint32_t GCVarnelShareDBHandler::SetData(_STDBHOSTINFO* pstInfo, CDaoRecordset* pRecordset) {
    return SetData(kTableHost, pstInfo, 0, pRecordset);
}
std::uint32_t GCVarnelShareDBHandler::SetData(_STDBCNCTINFO* pstInfo, CDaoRecordset* pRecordset) {
    return SetData(kTableCnct, pstInfo, 0, pRecordset);
}
