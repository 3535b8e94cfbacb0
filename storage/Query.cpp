// Queries as values (storage/Query.h) over the engine's prepared queries.
#include "storage/Query.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/TableQuery.h>
#include <VarnelNetDB/ShareDBLayouts.h>

#include "schema/Lookups.h"
#include "storage/FieldAccess.h"
#include "storage/RecordLayout.h"
#include "storage/Session.h"

namespace varnel::storage {

std::size_t Query::keyCount() const noexcept {
    std::size_t n = 0;
    while (n < kMaxKeys && keys[n] != FIELD_END) ++n;
    return n;
}

std::size_t Query::columnCount() const noexcept {
    std::size_t n = 0;
    while (n < kMaxColumns && columns[n] != FIELD_END) ++n;
    return n;
}

namespace {

bool Sorted(const Query& query) noexcept {
    return query.sortOrder == kSortAscending || query.sortOrder == kSortDescending;
}

// A key value as the engine binds it, read from memory by the field's
// catalogue type; false for a type without a value form. A Boolean is
// Jet's True (-1) or False (0); an Integer is taken as unsigned (0 to
// 65535), as hosts compose it, so that all bits set matches no stored value.
bool KeyValueOf(const _STFIELDDATA& field, const void* value, dao::KeyValue& key) {
    switch (field.nFieldType) {
        case kFieldTypeLong: {
            std::int32_t number = 0;
            std::memcpy(&number, value, sizeof number);
            key.number = number;
            return true;
        }
        case kFieldTypeInteger: {
            std::uint16_t number = 0;
            std::memcpy(&number, value, sizeof number);
            key.number = number;
            return true;
        }
        case kFieldTypeBoolean: {
            std::int32_t flag = 0;
            std::memcpy(&flag, value, sizeof flag);
            key.number = flag != 0 ? -1 : 0;
            return true;
        }
        case kFieldTypeText:
            key.text = static_cast<const char*>(value);
            return true;
        default:
            return false;
    }
}

// What one run of a query needs, looked up in the catalogue of the selected
// database: the fields of its keys and sort, the bound values, and the
// members of the record it reads.
// Nothing of it is cleared beforehand: each member is set before it is read.
struct Plan {
    std::uint16_t dbKind = kNoKind;
    std::array<_STFIELDDATA, Query::kMaxKeys> keyFields;
    std::array<dao::KeyValue, Query::kMaxKeys> values;
    std::size_t keyCount = 0;
    const RecordLayout* layout = nullptr;  // the record type of ReadRows
    // The members read, in catalogue order (of the constant bindings, or
    // `number`).
    std::array<const BoundMember*, kMaxFields> members;
    std::size_t memberCount = 0;
    BoundMember number;  // the field ReadNumbers reads
};

bool Wanted(const Query& query, _FieldID field) {
    const std::size_t n = query.columnCount();
    if (n == 0) return true;
    for (std::size_t i = 0; i < n; ++i) {
        if (query.columns[i] == field) return true;
    }
    return false;
}

// Absent for a key or sort field the table lacks and a key value without a
// form; Ok otherwise. `numbers`: the plan reads the first column only.
Status MakePlan(Session& session, const Query& query, std::span<const void* const> values, bool numbers, Plan& plan) {
    plan.dbKind = session.GetShareDBKind();
    plan.keyCount = query.keyCount();
    if (values.size() != plan.keyCount) return Status::Absent();
    std::int32_t position = 0;
    for (std::size_t k = 0; k < plan.keyCount; ++k) {
        if (!GetFieldData(plan.dbKind, query.table, query.keys[k], &plan.keyFields[k], &position))
            return Status::Absent();
    }
    _STFIELDDATA sortField;
    if (query.sortOrder != kSortNone && !GetFieldData(plan.dbKind, query.table, query.sortField, &sortField, &position))
        return Status::Absent();
    for (std::size_t k = 0; k < plan.keyCount; ++k) {
        if (!KeyValueOf(plan.keyFields[k], values[k], plan.values[k])) return Status::Absent();
    }
    if (numbers) {
        if (GetFieldData(plan.dbKind, query.table, query.columns[0], &plan.number.field, &position)) {
            plan.number.position = position;
            plan.number.offset = 0;
            plan.members[plan.memberCount++] = &plan.number;
        }
        return Status::Ok();
    }
    plan.layout = FindRecordLayout(query.table);
    if (plan.layout == nullptr) return Status::Ok();
    for (const BoundMember& member : Bindings(plan.dbKind, *plan.layout)) {
        if (Wanted(query, member.field.eFieldID)) plan.members[plan.memberCount++] = &member;
    }
    return Status::Ok();
}

dao::QueryKey KeyOf(const Plan& plan, const Query& query, bool numbers) {
    dao::QueryKey key{};
    std::size_t i = 0;
    key[i++] = plan.dbKind;
    key[i++] = query.table;
    for (_FieldID field : query.keys) key[i++] = static_cast<std::uint16_t>(field);
    key[i++] = static_cast<std::uint16_t>(Sorted(query) ? query.sortOrder : kSortNone);
    key[i++] = static_cast<std::uint16_t>(Sorted(query) ? query.sortField : FIELD_END);
    for (_FieldID field : query.columns) key[i++] = static_cast<std::uint16_t>(field);
    key[i++] = numbers ? 1 : 0;
    return key;
}

// The engine's shape of the plan: the table's catalogue fields as the
// layout, which the table's first columns must match.
dao::QueryShape ShapeOf(const Plan& plan, const Query& query) {
    dao::QueryShape shape;
    char name[kTableNameSize] = {};
    GetTableName(plan.dbKind, query.table, name);
    shape.table = name;
    const std::int32_t fields = GetFieldCount(plan.dbKind, query.table);
    for (std::int32_t position = 0; position < fields; ++position) {
        _STFIELDDATA field{};
        if (!GetFieldData(plan.dbKind, query.table, position, &field)) break;
        shape.layout.emplace_back(field.szFieldName);
    }
    for (std::size_t m = 0; m < plan.memberCount; ++m) shape.read.push_back(plan.members[m]->position);
    for (std::size_t k = 0; k < plan.keyCount; ++k) {
        std::int32_t position = 0;
        _STFIELDDATA field{};
        GetFieldData(plan.dbKind, query.table, query.keys[k], &field, &position);
        shape.keys.push_back(position);
        shape.textKeys.push_back(plan.keyFields[k].nFieldType == kFieldTypeText);
    }
    if (Sorted(query)) {
        std::int32_t position = 0;
        _STFIELDDATA field{};
        GetFieldData(plan.dbKind, query.table, query.sortField, &field, &position);
        shape.order = position;
        shape.descending = query.sortOrder == kSortDescending;
    }
    return shape;
}

// Member `m` of the plan from column m of the row into `data`.
void ReadMember(const dao::QueryRun& run, const BoundMember& member, int column, void* data) {
    if (member.field.nFieldType == kFieldTypeText) {
        (void)run.Text(column, static_cast<char*>(data), TextWidth(member.field));
        return;
    }
    std::int32_t number = 0;
    if (run.Number(column, number)) StoreNumber(member.field, number, data);
}

// Runs the plan, handing each row with its index to `read` (a Status) while
// the index is below `capacity`, and counting every row. A failed read ends
// the walk with the rows before it counted; a failure of the engine leaves
// *count as it was.
template <typename Read>
Status Run(Session& session, const Query& query, Plan& plan, bool numbers, std::int32_t capacity, std::int32_t* count,
           Read read) {
    const bool held = session.m_pDataBase != nullptr;
    if (!held) {
        if (const Status opened = session.OpenDataBase(1, Session::ReadUse::kOneQuery); !opened.ok()) return opened;
    }
    const Status status = Attempt([&] {
        dao::QueryRun run(
            *session.m_pDataBase, KeyOf(plan, query, numbers), [&] { return ShapeOf(plan, query); },
            std::span<const dao::KeyValue>(plan.values.data(), plan.keyCount));
        Status row;
        std::int32_t rows = 0;
        while (run.Next()) {
            if (rows < capacity) {
                row = Attempt([&] { return read(run, rows); });
                if (!row.ok()) break;
            }
            ++rows;
        }
        *count = rows;
        return row;
    });
    if (!held) (void)session.CloseDataBase();
    return status;
}

}  // namespace

Status ReadRows(Session& session, const Query& query, std::span<const void* const> values, void* array,
                std::int32_t* count) {
    Plan plan;
    if (const Status status = MakePlan(session, query, values, false, plan); !status.ok()) return status;
    const std::int32_t capacity = array != nullptr ? *count : 0;
    return Run(session, query, plan, false, capacity, count, [&](const dao::QueryRun& run, std::int32_t index) {
        if (plan.layout == nullptr) return Status::Ok();
        unsigned char* record = static_cast<unsigned char*>(array) +
                                static_cast<std::ptrdiff_t>(index) * static_cast<std::ptrdiff_t>(plan.layout->size);
        std::memset(record, 0, plan.layout->size);
        for (std::size_t m = 0; m < plan.memberCount; ++m)
            ReadMember(run, *plan.members[m], static_cast<int>(m), record + plan.members[m]->offset);
        return Status::Ok();
    });
}

Status ReadNumbers(Session& session, const Query& query, std::span<const void* const> values, std::int32_t* ids,
                   std::int32_t* count) {
    Plan plan;
    if (const Status status = MakePlan(session, query, values, true, plan); !status.ok()) return status;
    // Every row is read: a table without the field fails at its first row.
    return Run(session, query, plan, true, std::numeric_limits<std::int32_t>::max(), count,
               [&](const dao::QueryRun& run, std::int32_t index) {
                   if (plan.memberCount == 0) return Status::Absent();
                   std::int32_t id = 0;
                   ReadMember(run, *plan.members[0], 0, &id);
                   if (ids != nullptr && index < *count) ids[index] = id;
                   return Status::Ok();
               });
}

namespace {

// A key value as a Jet literal; false for a type without one.
bool Literal(const _STFIELDDATA& field, const void* value, std::string& literal) {
    dao::KeyValue key;
    if (!KeyValueOf(field, value, key)) return false;
    if (field.nFieldType == kFieldTypeBoolean) {
        literal = key.number != 0 ? "True" : "False";
    } else if (field.nFieldType == kFieldTypeText) {
        literal = '"';
        for (char c : key.text) {
            literal += c;
            if (c == '"') literal += '"';
        }
        literal += '"';
    } else {
        literal = std::to_string(key.number);
    }
    return true;
}

}  // namespace

std::string JetSql(std::uint16_t dbKind, const Query& query, std::span<const void* const> values, JetHead head) {
    char table[kTableNameSize] = {};
    if (!GetTableName(dbKind, query.table, table)) return {};
    auto column = [&](_FieldID id, std::string& out) {
        _STFIELDDATA field{};
        std::int32_t position = 0;
        if (!GetFieldData(dbKind, query.table, id, &field, &position)) return false;
        out = std::string(table) + ".[" + field.szFieldName + "]";
        return true;
    };
    std::string sql = std::string(head == JetHead::kTitle ? "Select * From [" : "SELECT * FROM [") + table + "]";
    const std::size_t keys = query.keyCount();
    if (values.size() != keys) return {};
    std::string conditions;
    for (std::size_t k = 0; k < keys; ++k) {
        _STFIELDDATA field{};
        std::int32_t position = 0;
        std::string name;
        std::string literal;
        if (!GetFieldData(dbKind, query.table, query.keys[k], &field, &position) || !column(query.keys[k], name) ||
            !Literal(field, values[k], literal))
            return {};
        if (keys == 1) {
            conditions.append(name).append(" = ").append(literal);
        } else {
            conditions.append(k == 0 ? "((" : " AND ((").append(name).append(")=").append(literal).append(")");
        }
    }
    if (keys == 1) sql.append(" WHERE ").append(conditions);
    if (keys > 1) sql.append(" WHERE (").append(conditions).append(")");
    if (Sorted(query)) {
        std::string name;
        if (!column(query.sortField, name)) return {};
        sql += " ORDER BY " + name;
        if (query.sortOrder == kSortDescending) sql += " DESC";
    }
    return sql;
}

}  // namespace varnel::storage
