#include "storage/RecordLayout.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <VarnelNetDB/ShareDBLayouts.h>

#include "storage/FieldAccess.h"

namespace varnel::storage {
namespace {

unsigned char* ElementOf(const RecordLayout& layout, void* array, std::int32_t index) {
    return static_cast<unsigned char*>(array) +
           static_cast<std::ptrdiff_t>(index) * static_cast<std::ptrdiff_t>(layout.size);
}

// A member of a record bound to its field: the field's description and
// position in the table, in catalogue order.
struct BoundMember {
    _STFIELDDATA field;
    std::int32_t position;
    std::size_t offset;
};

// The members of `layout` bound to the fields of its table in the selected
// database's catalogue, made once per database and table kind.
const std::vector<BoundMember>& Bindings(const RecordLayout& layout, const SelectedCatalogue& catalogue) {
    static std::mutex mutex;
    static std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<BoundMember>> bindings;
    // Both questions are asked on every row, as the lookups they stand for
    // read the host's selection afresh.
    const std::uint16_t dbKind = catalogue.databaseKind();
    const std::int32_t fieldCount = catalogue.fieldCount();
    std::lock_guard<std::mutex> lock(mutex);
    const auto key = std::make_pair(dbKind, layout.nTableKind);
    if (auto it = bindings.find(key); it != bindings.end()) return it->second;
    std::vector<BoundMember> bound;
    for (std::int32_t position = 0; position < fieldCount; ++position) {
        _STFIELDDATA field{};
        if (!catalogue.fieldAt(position, &field)) continue;
        for (std::size_t i = 0; i < layout.memberCount; ++i) {
            const RecordMember& member = layout.members[i];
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
        if (Status status = convert(member, record + member.offset); !status.ok()) return status;
    }
    return Status::Ok();
}

}  // namespace

Status ReadRecord(std::uint16_t tableKind, void* array, std::int32_t index, CDaoRecordset* recordset,
                  const SelectedCatalogue& catalogue) {
    const RecordLayout* layout = FindRecordLayout(tableKind);
    if (layout == nullptr) return Status::Ok();
    unsigned char* record = ElementOf(*layout, array, index);
    std::memset(record, 0, layout->size);
    return ForEachMember(Bindings(*layout, catalogue), record, [&](const BoundMember& member, void* data) {
        return ReadField(member.field, member.position, data, recordset);
    });
}

Status WriteRecord(std::uint16_t tableKind, void* array, std::int32_t index, CDaoRecordset* recordset,
                   const SelectedCatalogue& catalogue) {
    const RecordLayout* layout = FindRecordLayout(tableKind);
    if (layout == nullptr) return Status::Ok();
    return ForEachMember(Bindings(*layout, catalogue), ElementOf(*layout, array, index),
                         [&](const BoundMember& member, void* data) {
                             return WriteField(member.field, member.position, data, recordset);
                         });
}

}  // namespace varnel::storage
