// Whole rows between the packed host records and a recordset: the handler's
// readers and writers, over the walk of storage/RecordLayout.h. The typed
// overloads are the dispatchers at index 0.

#include <VarnelDao/CDaoRecordset.h>

#include "storage/RecordLayout.h"
#include "storage/Session.h"

using namespace varnel;

// Moves whole records between a caller's buffer and a recordset, in both directions. Each typed
// overload supplies the table kind that goes with its struct and calls the four-argument form,
// which adds the session's database kind and passes everything to the record layer. The struct
// type is lost at the void pointer, so from there the kinds must say how the buffer is laid out.
// The layer's Status goes back to the caller unchanged.
Status Session::GetData(std::uint16_t nTableKind, void* pData, std::int32_t lIndex, CDaoRecordset* pRecordset) {
    return storage::ReadRecord(nTableKind, pData, lIndex, pRecordset, GetShareDBKind());
}

// The database kind is asked for on each call, so a write does not reuse the value an earlier read
// obtained.
Status Session::SetData(std::uint16_t nTableKind, void* pData, std::int32_t lIndex, CDaoRecordset* pRecordset) {
    return storage::WriteRecord(nTableKind, pData, lIndex, pRecordset, GetShareDBKind());
}

// Passing four arguments selects the void pointer form, so the overload does not call itself.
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

// The kind must match the one its reader uses, as the compiler cannot check it against the struct.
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
