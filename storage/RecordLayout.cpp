#include "storage/RecordLayout.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include <VarnelNetDB/ShareDBLayouts.h>

#include "schema/Lookups.h"
#include "storage/FieldAccess.h"

namespace varnel::storage {
namespace {

unsigned char* ElementOf(const RecordLayout& layout, void* array, std::int32_t index) {
    return static_cast<unsigned char*>(array) +
           static_cast<std::ptrdiff_t>(index) * static_cast<std::ptrdiff_t>(layout.size);
}

// The members of one record type bound to the fields of its table in one
// database kind's catalogue.
struct TableBindings {
    std::uint16_t dbKind;
    std::uint16_t tableKind;
    std::vector<BoundMember> members;
};

std::vector<BoundMember> Bind(std::uint16_t dbKind, const RecordLayout& layout) {
    std::vector<BoundMember> bound;
    const std::int32_t fieldCount = GetFieldCount(dbKind, layout.nTableKind);
    for (std::int32_t position = 0; position < fieldCount; ++position) {
        _STFIELDDATA field{};
        if (!GetFieldData(dbKind, layout.nTableKind, position, &field)) continue;
        for (std::size_t i = 0; i < layout.memberCount; ++i) {
            const RecordMember& member = layout.members[i];
            if (member.eFieldID != field.eFieldID) continue;
            bound.push_back(BoundMember{field, position, member.offset});
            break;
        }
    }
    return bound;
}

}  // namespace

// The catalogue is constant, so every database kind's bindings are made
// once, at the first record walk.
const std::vector<BoundMember>& Bindings(std::uint16_t dbKind, const RecordLayout& layout) {
    static const std::vector<TableBindings> all = [] {
        std::vector<TableBindings> made;
        for (std::size_t d = 0; d < kMaxDatabases && kDataBaseData[d].nDBKind != kNoKind; ++d) {
            for (const RecordLayout& record : kRecordLayouts) {
                made.push_back({kDataBaseData[d].nDBKind, record.nTableKind, Bind(kDataBaseData[d].nDBKind, record)});
            }
        }
        return made;
    }();
    static const std::vector<BoundMember> none;
    for (const TableBindings& table : all) {
        if (table.dbKind == dbKind && table.tableKind == layout.nTableKind) return table.members;
    }
    return none;
}

namespace {

// Hands each bound member of the record, in catalogue order, to `convert`;
// stops at the first failure.
template <typename Convert>
Status ForEachMember(const std::vector<BoundMember>& members, unsigned char* record, Convert convert) {
    for (const BoundMember& member : members) {
        if (Status status = convert(member, record + member.offset); !status.ok()) return status;
    }
    return Status::Ok();
}

}  // namespace

Status ReadRecord(std::uint16_t tableKind, void* array, std::int32_t index, CDaoRecordset* recordset,
                  std::uint16_t dbKind) {
    const RecordLayout* layout = FindRecordLayout(tableKind);
    if (layout == nullptr) return Status::Ok();
    unsigned char* record = ElementOf(*layout, array, index);
    std::memset(record, 0, layout->size);
    return ForEachMember(Bindings(dbKind, *layout), record, [&](const BoundMember& member, void* data) {
        return ReadField(member.field, member.position, data, recordset);
    });
}

Status WriteRecord(std::uint16_t tableKind, void* array, std::int32_t index, CDaoRecordset* recordset,
                   std::uint16_t dbKind) {
    const RecordLayout* layout = FindRecordLayout(tableKind);
    if (layout == nullptr) return Status::Ok();
    return ForEachMember(Bindings(dbKind, *layout), ElementOf(*layout, array, index),
                         [&](const BoundMember& member, void* data) {
                             return WriteField(member.field, member.position, data, recordset);
                         });
}

}  // namespace varnel::storage
