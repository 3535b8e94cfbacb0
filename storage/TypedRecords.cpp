// Whole rows between the packed host records and a recordset: the handler's
// readers and writers, over the walk of storage/RecordLayout.h.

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
