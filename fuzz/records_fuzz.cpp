// Record bytes of any content written through SetShareDBData and read back
// through the query engine. The first byte picks the table; the rest are
// records of its type, end to end. What must hold:
// - the records before the first one whose text member lacks its NUL are
//   stored, that one is refused with 3163, and nothing after it is stored;
// - every stored field reads back as the interface promises: numbers as
//   written, Booleans as 0 or 1 from their low 16 bits, texts up to their
//   NUL, an empty text as " " (which the caller's record then holds too);
// - a Text selection on each stored name finds exactly the rows holding it
//   (ASCII letters compared without case).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <VarnelDao/JetError.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "FuzzProject.h"
#include "module/SessionOf.h"
#include "records/Records.h"
#include "schema/Catalogue.h"

// Calls into the core behind the handler.
struct RecordsFuzzPeer {
    static std::int32_t FieldCount(GCVarnelShareDBHandler& h, std::uint16_t table) {
        return varnel::SessionOf(h).GetFieldCount(table);
    }
    static bool Field(GCVarnelShareDBHandler& h, std::uint16_t table, std::int32_t position, _STFIELDDATA* field) {
        return varnel::SessionOf(h).GetFieldData(table, position, field) != 0;
    }
    static std::uint32_t Select(GCVarnelShareDBHandler& h, std::uint16_t table, _FieldID field, void* value, void* rows,
                                std::int32_t* count) {
        return varnel::GetShareDBDataEx(varnel::SessionOf(h), table, field, value, varnel::kSortNone, field, rows,
                                        count)
            .ToHost();
    }
};
using Peer = RecordsFuzzPeer;

namespace {

using fuzz::Require;

constexpr std::int32_t kMaxRecords = 32;

// A member of a record type: the record types hold their table's fields
// packed in catalogue order (Booleans and Longs 4 bytes, Integers 2, Texts
// their catalogue size).
struct Member {
    _FieldID field;
    std::int16_t type;
    std::size_t offset;
    std::size_t width;
};

struct RecordType {
    std::uint16_t table;
    std::size_t size;
    std::vector<Member> members;
};

RecordType Describe(GCVarnelShareDBHandler& h, std::uint16_t table, std::size_t size) {
    RecordType type{table, size, {}};
    std::size_t offset = 0;
    for (std::int32_t position = 0; position < Peer::FieldCount(h, table); ++position) {
        _STFIELDDATA field{};
        Require(Peer::Field(h, table, position, &field), "field lookup");
        const std::size_t width = field.nFieldType == varnel::kFieldTypeText
                                      ? static_cast<std::size_t>(field.lFieldSize)
                                  : field.nFieldType == varnel::kFieldTypeInteger ? 2
                                                                                  : 4;
        type.members.push_back({field.eFieldID, field.nFieldType, offset, width});
        offset += width;
    }
    Require(offset == size, "record layout differs from the catalogue");
    return type;
}

const std::vector<RecordType>& RecordTypes() {
    static const std::vector<RecordType> types = [] {
        GCVarnelShareDBHandler& h = fuzz::FuzzProject::Get().handler();
        return std::vector<RecordType>{
            Describe(h, varnel::kTableStation, sizeof(_STDBSTATIONINFO)),
            Describe(h, varnel::kTableUnit, sizeof(_STDBUNITINFO)),
            Describe(h, varnel::kTableDrive, sizeof(_STDBDRIVEINFO)),
            Describe(h, varnel::kTableFile, sizeof(_STDBFILEINFO)),
            Describe(h, varnel::kTableCnct, sizeof(_STDBCNCTINFO)),
            Describe(h, varnel::kTableHost, sizeof(_STDBHOSTINFO)),
        };
    }();
    return types;
}

// The record as the library reads it back after storing `written`; false
// when a text member lacks its NUL (the record is refused).
bool Normalised(const RecordType& type, const unsigned char* written, std::vector<unsigned char>& out) {
    out.assign(type.size, 0);
    for (const Member& m : type.members) {
        const unsigned char* from = written + m.offset;
        unsigned char* to = out.data() + m.offset;
        if (m.type == varnel::kFieldTypeText) {
            const void* end = std::memchr(from, '\0', m.width);
            if (end == nullptr) return false;
            const std::size_t length = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - from);
            if (length == 0) {
                to[0] = ' ';
            } else {
                std::memcpy(to, from, length);
            }
        } else if (m.type == varnel::kFieldTypeBoolean) {
            std::uint16_t low = 0;
            std::memcpy(&low, from, sizeof low);
            const std::int32_t flag = low != 0 ? 1 : 0;
            std::memcpy(to, &flag, sizeof flag);
        } else {
            std::memcpy(to, from, m.width);
        }
    }
    return true;
}

// The caller's record after the write: as given, but an empty text holds " ".
std::vector<unsigned char> AfterWrite(const RecordType& type, const unsigned char* given) {
    std::vector<unsigned char> out(given, given + type.size);
    for (const Member& m : type.members) {
        if (m.type == varnel::kFieldTypeText && out[m.offset] == '\0') {
            out[m.offset] = ' ';
            out[m.offset + 1] = '\0';
        }
    }
    return out;
}

std::vector<unsigned char> ReadAll(GCVarnelShareDBHandler& h, const RecordType& type, std::int32_t& count) {
    count = -1;
    Require(Peer::Select(h, type.table, FIELD_END, nullptr, nullptr, &count) == 0, "count of the stored rows");
    std::vector<unsigned char> rows(type.size * static_cast<std::size_t>(count > 0 ? count : 0));
    Require(Peer::Select(h, type.table, FIELD_END, nullptr, rows.data(), &count) == 0, "read of the stored rows");
    return rows;
}

bool SameIgnoringAsciiCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (fold(*a) != fold(*b)) return false;
        if (*a == '\0') return true;
    }
}

void CheckTextSelections(GCVarnelShareDBHandler& h, const RecordType& type,
                         const std::vector<std::vector<unsigned char>>& stored) {
    const Member* name = nullptr;
    for (const Member& m : type.members) {
        if (m.type == varnel::kFieldTypeText) name = &m;
    }
    if (name == nullptr) return;
    for (std::size_t i = 0; i < stored.size() && i < 4; ++i) {
        std::vector<char> text(stored[i].begin() + static_cast<std::ptrdiff_t>(name->offset),
                               stored[i].begin() + static_cast<std::ptrdiff_t>(name->offset + name->width));
        std::int32_t expected = 0;
        for (const auto& row : stored) {
            expected += SameIgnoringAsciiCase(reinterpret_cast<const char*>(row.data() + name->offset), text.data());
        }
        std::int32_t count = -1;
        Require(Peer::Select(h, type.table, name->field, text.data(), nullptr, &count) == 0, "text selection");
        Require(count == expected, "a text selection found other rows than those holding the text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::FuzzProject& project = fuzz::FuzzProject::Get();
    GCVarnelShareDBHandler& h = project.handler();
    const RecordType& type = RecordTypes()[data[0] % RecordTypes().size()];
    const bool oneRecord = type.table == varnel::kTableHost;
    const std::int32_t count = static_cast<std::int32_t>(std::min<std::size_t>((size - 1) / type.size, kMaxRecords));
    std::vector<unsigned char> records(data + 1, data + 1 + static_cast<std::size_t>(count) * type.size);

    // What should be stored: the records before the first refused one.
    std::vector<std::vector<unsigned char>> expected;
    std::vector<unsigned char> row;
    std::int32_t accepted = 0;
    while (accepted < count && Normalised(type, records.data() + static_cast<std::size_t>(accepted) * type.size, row)) {
        expected.push_back(row);
        ++accepted;
    }
    const std::vector<unsigned char> given = records;

    Require(h.ClearShareDBData(type.table, nullptr, varnel::kIDKindCpu, varnel::kAllRows) == 0, "clear");
    const std::uint32_t status = h.SetShareDBData(type.table, records.data(), count);
    const auto refused = static_cast<std::uint32_t>(dao::jet::kFieldTooSmall);
    Require(status == (accepted == count ? 0u : refused), "status of SetShareDBData");
    for (std::int32_t i = 0; i < accepted; ++i) {
        const auto after = AfterWrite(type, given.data() + static_cast<std::size_t>(i) * type.size);
        Require(std::memcmp(after.data(), records.data() + static_cast<std::size_t>(i) * type.size, type.size) == 0,
                "the caller's record was changed beyond the empty-text rule");
    }

    std::int32_t stored = 0;
    const std::vector<unsigned char> rows = ReadAll(h, type, stored);
    if (oneRecord) {
        // The single row holds the last record stored, or its defaults.
        Require(stored == 1, "a one-record table does not hold one row");
        if (!expected.empty()) Require(std::memcmp(rows.data(), expected.back().data(), type.size) == 0, "host row");
        return 0;
    }
    Require(stored == accepted, "stored rows differ from the records accepted");
    for (std::int32_t i = 0; i < accepted; ++i) {
        Require(std::memcmp(rows.data() + static_cast<std::size_t>(i) * type.size,
                            expected[static_cast<std::size_t>(i)].data(), type.size) == 0,
                "a field read back differs from what was written");
    }
    CheckTextSelections(h, type, expected);
    return 0;
}
