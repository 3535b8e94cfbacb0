#include "jet/Jet3Table.h"

#include <cstring>
#include <utility>

#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"
#include "jet/Jet3Bytes.h"

namespace dao::jetfile::jet3 {
namespace {

// A definition page: type 2, 1, "VC", next definition page (none), then the
// table's block from offset 8 on.
constexpr unsigned char kPageDefinition = 2;
constexpr std::size_t kDefinitionHeader = 0x2B;  // up to the column blocks
constexpr std::size_t kColumnBlock = 18;
constexpr unsigned char kUserTable = 0x4E;
constexpr unsigned char kSystemTable = 0x53;
// Column flags: fixed size, updatable, kept by the engine (system tables),
// holds a security identifier.
constexpr unsigned char kFlagFixed = 0x01;
constexpr unsigned char kFlagUpdatable = 0x02;
constexpr unsigned char kFlagEngine = 0x10;
constexpr unsigned char kFlagSecurityId = 0x20;
// Every column's sort order (general) and code page (1252), as Jet writes them.
constexpr std::uint16_t kSortGeneral = 0x0409;
constexpr std::uint16_t kColumnCodePage = 1252;
// Ends the list of long-value column maps (there are none).
constexpr std::uint16_t kEndOfList = 0xFFFF;

std::size_t FixedSize(std::uint8_t type) noexcept {
    switch (type) {
        case kTypeByte:
            return 1;
        case kTypeInteger:
            return 2;
        case kTypeLong:
            return 4;
        case kTypeDateTime:
            return 8;
        default:
            return 0;  // Boolean: in the null mask
    }
}

[[noreturn]] void TooLarge() {
    ThrowJetError(jet::kRecordTooLarge);
}

// The row's body followed by its trailer (see RowEncoder::Encode): the
// variable columns' offsets last to first, with the end of the data as one
// more, the jump table, the variable count and the null mask.
std::string WithTrailer(std::string body, std::vector<std::size_t> offsets, const std::string& mask,
                        std::size_t varCount) {
    const std::size_t end = body.size();
    offsets.push_back(end);
    const std::size_t needed = end / 256;
    // The trailer without jumps: offsets, the variable count, the mask.
    const std::size_t trailer = offsets.size() + 1 + mask.size();
    std::size_t jumps = needed;
    while ((end + trailer + jumps - 1) / 256 > jumps) ++jumps;
    if (jumps > needed + 1 || end + trailer + jumps > kMaxRowBytes || end > 0xFFFF) TooLarge();

    std::string out = std::move(body);
    for (std::size_t i = offsets.size(); i-- > 0;) out += static_cast<char>(offsets[i] & 0xFF);
    std::vector<unsigned char> jump(jumps, 0xFF);
    for (std::size_t k = 0; k < needed; ++k) {
        std::size_t first = 0;
        while (offsets[first] < (k + 1) * 256) ++first;
        jump[k] = static_cast<unsigned char>(first);
    }
    for (std::size_t k = jumps; k-- > 0;) out += static_cast<char>(jump[k]);
    out += static_cast<char>(varCount);
    out += mask;
    return out;
}

}  // namespace

bool IsFixed(std::uint8_t type) noexcept {
    return type == kTypeBoolean || FixedSize(type) != 0;
}

RowEncoder::RowEncoder(const Table& table) : m_table(table), m_fixedOffset(table.columns.size(), 0) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const std::uint8_t type = table.columns[i].type;
        if (!IsFixed(type)) {
            ++m_varCount;
            continue;
        }
        m_fixedOffset[i] = static_cast<std::uint16_t>(m_fixedBytes);
        m_fixedBytes += FixedSize(type);
    }
}

// A row: column count (1 byte), the fixed values, the variable values; then,
// read from the end: the null mask (a bit per column, set when not Null, and
// for Booleans when True), the count of variable columns, a jump table, and
// the variable columns' offsets from the row's start (one byte each, with
// the end of the variable data as one more entry), stored last to first.
// Each jump entry names the first offset entry at or past the next multiple
// of 256; there are as many as (row length - 1) / 256, one of them possibly
// a dummy 0xFF when the data itself needs one fewer.
std::string RowEncoder::Encode(const Row& row) const {
    const std::size_t columns = m_table.columns.size();
    std::string body(1 + m_fixedBytes, '\0');
    body[0] = static_cast<char>(columns);
    std::string mask((columns + 7) / 8, '\0');
    std::vector<std::size_t> offsets;
    offsets.reserve(m_varCount + 1);
    for (std::size_t i = 0; i < columns; ++i) {
        const Column& c = m_table.columns[i];
        const Value& v = row[i];
        if (c.type == kTypeBoolean) {
            if (v.null) ThrowJetError(jet::kTypeMismatch, m_table.name);
            if (v.integer != 0) mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
            continue;
        }
        if (!v.null) mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
        if (!IsFixed(c.type)) {
            offsets.push_back(body.size());
            if (!v.null) body += v.bytes;
            continue;
        }
        if (v.null) continue;  // zeros in its place
        char* at = body.data() + 1 + m_fixedOffset[i];
        if (c.type == kTypeDateTime) {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &v.real, sizeof bits);
            PutLe(at, bits, 8);
        } else {
            PutLe(at, static_cast<std::uint64_t>(v.integer), FixedSize(c.type));
        }
    }
    if (m_varCount == 0) return body + mask;

    return WithTrailer(std::move(body), std::move(offsets), mask, m_varCount);
}

std::string DefinitionPage(const Table& table, std::uint32_t rowCount, RowRef used, RowRef free) {
    std::string page(kPageSize, '\0');
    page[0] = static_cast<char>(kPageDefinition);
    page[1] = 1;
    page[2] = 'V';
    page[3] = 'C';
    const auto columns = static_cast<std::uint16_t>(table.columns.size());
    std::uint16_t varCount = 0;
    for (const Column& c : table.columns) varCount = static_cast<std::uint16_t>(varCount + (IsFixed(c.type) ? 0 : 1));
    PutLe(&page[12], rowCount, 4);
    page[20] = static_cast<char>(table.system ? kSystemTable : kUserTable);
    PutLe(&page[21], columns, 2);  // most columns a row has
    PutLe(&page[23], varCount, 2);
    PutLe(&page[25], columns, 2);
    // No indexes (logical and real counts stay 0).
    PutLe(&page[35], used.row | (static_cast<std::uint64_t>(used.page) << 8), 4);
    PutLe(&page[39], free.row | (static_cast<std::uint64_t>(free.page) << 8), 4);

    std::size_t at = kDefinitionHeader;
    const auto fits = [&](std::size_t n) {
        if (at + n > kPageSize) TooLarge();
    };
    std::size_t fixedOffset = 0;
    std::uint16_t varBefore = 0;
    for (std::uint16_t i = 0; i < columns; ++i) {
        const Column& c = table.columns[i];
        fits(kColumnBlock);
        char* b = &page[at];
        const bool fixed = IsFixed(c.type);
        b[0] = static_cast<char>(c.type);
        PutLe(b + 1, i, 2);                     // number
        PutLe(b + 3, varBefore, 2);             // variable slot, or the slots before a fixed one
        PutLe(b + 5, table.system ? 0 : i, 2);  // id
        PutLe(b + 7, 1, 2);                     // as every Jet 3.0 column
        PutLe(b + 9, kSortGeneral, 2);
        PutLe(b + 11, kColumnCodePage, 2);
        unsigned char flags = kFlagUpdatable | (fixed ? kFlagFixed : 0);
        if (table.system) flags |= kFlagEngine;
        if (c.securityId) flags |= kFlagSecurityId;
        b[13] = static_cast<char>(flags);
        PutLe(b + 14, fixed && c.type != kTypeBoolean ? fixedOffset : 0, 2);
        PutLe(b + 16, c.size, 2);
        if (fixed) {
            fixedOffset += FixedSize(c.type);
        } else {
            ++varBefore;
        }
        at += kColumnBlock;
    }
    for (const Column& c : table.columns) {
        fits(1 + c.name.size());
        page[at++] = static_cast<char>(c.name.size());
        page.replace(at, c.name.size(), c.name);
        at += c.name.size();
    }
    fits(2);
    PutLe(&page[at], kEndOfList, 2);
    at += 2;
    PutLe(&page[8], at, 4);  // where the definition ends
    return page;
}

}  // namespace dao::jetfile::jet3
