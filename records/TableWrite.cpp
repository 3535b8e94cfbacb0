// Writing record arrays: each record becomes a new row, except in a
// one-record table, whose single row each record overwrites.
#include <cstdint>

#include "records/Records.h"
#include "schema/Catalogue.h"
#include "storage/Session.h"
#include "storage/Status.h"
#include "storage/Writes.h"

namespace {

// Tables whose rows travel as one of the host's record types. The others
// ("Overlap", "ID Master", unknown kinds) cannot be written from records:
// doing so would add empty rows or edit a row without change.
bool HasRecordType(std::uint16_t tableKind) {
    switch (tableKind) {
        case varnel::kTableStation:
        case varnel::kTableUnit:
        case varnel::kTableDrive:
        case varnel::kTableFile:
        case varnel::kTableCnct:
        case varnel::kTableHost:
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace varnel {

Status SetShareDBData(Session& session, std::uint16_t nTableKind, void* pData, std::int32_t lCount) {
    if (!HasRecordType(nTableKind)) return Status::NotPermitted();

    return storage::WriteRecords(session, nTableKind, pData, lCount);
}

}  // namespace varnel
