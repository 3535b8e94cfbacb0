/*
 * Turns a flat byte string into calls on a StreamSink, and the same kinds of record back into
 * bytes. ParseStream moves one Cursor forward through the stream and hands the sink the file
 * first, then each table ahead of its rows. The current table's column list drives the reading of
 * its rows, since a row record carries no count of its own. Every refusal ends in Malformed, so a
 * sink may already hold part of a file when the exception passes. StreamWriter checks nothing: its
 * calls must come in the order the parser expects.
 */
#include "jet/JetStream.h"

#include <limits>

#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"
#include "VarnelDao/JetFormat.h"

namespace dao::jetfile {
namespace {

namespace fmt = jetformat;

// Longest name in bytes: 64 characters of UTF-16, or of UTF-8 (up to four
// bytes each).
constexpr std::size_t kMaxRawNameBytes = fmt::kMaxNameChars * 4;

// Never returns, so the code after a failed check can rely on what was tested.
[[noreturn]] void Malformed() {
    ThrowJetError(jet::kUnrecognizedFormat);
}

// Reads the stream front to back, refusing any read past its end.
class Cursor {
public:
    // Holds a view, not a copy: the bytes must outlive the cursor and the views that Sized
    // returns.
    explicit Cursor(std::string_view bytes) noexcept : m_rest(bytes) {}

    bool AtEnd() const noexcept { return m_rest.empty(); }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1)[0]); }
    std::uint16_t U16() {
        const std::string_view b = Take(2);
        return static_cast<std::uint16_t>(Byte(b, 0) | (Byte(b, 1) << 8));
    }
    std::uint32_t U32() {
        const std::string_view b = Take(4);
        // Byte yields an unsigned 32-bit value, so a top byte of 0x80 or more, shifted by 24, does
        // not overflow a signed int.
        return Byte(b, 0) | (Byte(b, 1) << 8) | (Byte(b, 2) << 16) | (Byte(b, 3) << 24);
    }
    // A length-prefixed byte string of at most `limit` bytes.
    std::string_view Sized(std::size_t limit) {
        const std::uint32_t n = U32();
        if (n > limit) Malformed();
        return Take(n);
    }

private:
    static std::uint32_t Byte(std::string_view b, std::size_t i) noexcept { return static_cast<unsigned char>(b[i]); }
    std::string_view Take(std::size_t n) {
        // Compares with what is left instead of adding to an offset, so a huge n cannot wrap
        // round.
        if (n > m_rest.size()) Malformed();
        const std::string_view out = m_rest.substr(0, n);
        m_rest.remove_prefix(n);
        return out;
    }
    std::string_view m_rest;
};

// The exact size of a stored value of a fixed-size type; 0 for the others.
std::size_t FixedSize(std::int16_t jetType) noexcept {
    // The 0 doubles as a mark: KnownType and ReadRow take it as "no fixed size", so a type given a
    // size here is also accepted as a column type.
    switch (jetType) {
        case kTypeBoolean:
            return 1;
        case kTypeByte:
            return fmt::kSizeByte;
        case kTypeInteger:
            return fmt::kSizeInteger;
        case kTypeLong:
            return fmt::kSizeLong;
        case kTypeCurrency:
            return fmt::kSizeCurrency;
        case kTypeSingle:
            return fmt::kSizeSingle;
        case kTypeDouble:
            return fmt::kSizeDouble;
        case kTypeDateTime:
            return fmt::kSizeDateTime;
        case kTypeGuid:
            return fmt::kSizeGuid;
        case kTypeNumeric:
            return fmt::kSizeNumeric;
        default:
            return 0;
    }
}

bool KnownType(std::int16_t jetType) noexcept {
    return FixedSize(jetType) != 0 || jetType == kTypeText || jetType == kTypeMemo || jetType == kTypeBinary ||
           jetType == kTypeOle;
}

StreamColumn ReadColumn(Cursor& in) {
    StreamColumn c;
    c.jetType = static_cast<std::int16_t>(in.U8());
    c.size = in.U16();
    c.precision = in.U8();
    c.scale = in.U8();
    c.name = std::string(in.Sized(kMaxRawNameBytes));
    // An unknown type must stop here, because DecodeValue treats whatever it has no case for as
    // text.
    if (!KnownType(c.jetType) || c.name.empty()) Malformed();
    return c;
}

void ReadRow(Cursor& in, const StreamTable& table, StreamRow& row) {
    // Clearing keeps the capacity, so one row object serves the whole stream.
    row.clear();
    for (const StreamColumn& column : table.columns) {
        const std::uint8_t present = in.U8();
        if (present == 0) {
            // Jet's Booleans are never Null: the value is the null bit itself.
            if (column.jetType == kTypeBoolean) Malformed();
            row.emplace_back(std::nullopt);
            continue;
        }
        if (present != 1) Malformed();
        const std::string_view value = in.Sized(std::numeric_limits<std::uint32_t>::max());
        const std::size_t fixed = FixedSize(column.jetType);
        // The decoders index into these bytes without a check of their own, so a fixed-size value
        // must have exactly its size.
        if (fixed != 0 && value.size() != fixed) Malformed();
        // Only Text is held to the column's size, in bytes as stored; Memo, Binary and OLE values
        // may be as long as the stream allows.
        if (column.jetType == kTypeText && value.size() > column.size) Malformed();
        row.emplace_back(value);
    }
}

// A table's name and its columns, after its tag.
void ReadTable(Cursor& in, StreamTable& table) {
    table.rawName = std::string(in.Sized(kMaxRawNameBytes));
    const std::uint16_t count = in.U16();
    if (table.rawName.empty() || count == 0 || count > fmt::kMaxColumns) Malformed();
    table.columns.clear();
    for (std::uint16_t i = 0; i < count; ++i) {
        if (static_cast<char>(in.U8()) != tag::kColumn) Malformed();
        table.columns.push_back(ReadColumn(in));
    }
}

}  // namespace

void ParseStream(std::string_view stream, StreamSink& sink) {
    Cursor in(stream);
    if (in.AtEnd() || in.U8() != static_cast<std::uint8_t>(tag::kFile)) Malformed();
    StreamFile file;
    file.version = in.U8();
    file.codePage = in.U16();
    file.sortOrder = in.U16();
    if (file.version != fmt::kVersionJet3 && file.version != fmt::kVersionJet4) Malformed();
    sink.File(file);

    // Kept across the loop, as later row records are read by its columns. The next table record
    // overwrites it, so a sink that needs a table for longer must copy it.
    StreamTable table;
    bool inTable = false;
    StreamRow row;
    for (;;) {
        if (in.AtEnd()) Malformed();  // cut short: no end mark
        switch (static_cast<char>(in.U8())) {
            case tag::kTable:
                ReadTable(in, table);
                sink.Table(table);
                inTable = true;
                break;
            case tag::kRow:
                // A row ahead of the first table would have no columns to be read by.
                if (!inTable) Malformed();
                ReadRow(in, table, row);
                sink.Row(row);
                break;
            case tag::kEnd:
                if (!in.AtEnd()) Malformed();
                return;
            default:
                Malformed();
        }
    }
}

void StreamWriter::U16(std::uint16_t v) {
    // Low byte first, as Cursor::U16 expects: 1252 (0x04E4) goes out as E4 04.
    U8(static_cast<std::uint8_t>(v & 0xFF));
    U8(static_cast<std::uint8_t>(v >> 8));
}

void StreamWriter::U32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) U8(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

void StreamWriter::Bytes(std::string_view v) {
    U32(static_cast<std::uint32_t>(v.size()));
    m_out.append(v);
}

void StreamWriter::File(const StreamFile& file) {
    U8(static_cast<std::uint8_t>(tag::kFile));
    U8(file.version);
    U16(file.codePage);
    U16(file.sortOrder);
}

// Exactly columnCount calls of Column must follow, as the parser reads that many column records
// next.
void StreamWriter::Table(std::string_view rawName, std::uint16_t columnCount) {
    U8(static_cast<std::uint8_t>(tag::kTable));
    Bytes(rawName);
    U16(columnCount);
}

void StreamWriter::Column(const StreamColumn& column) {
    U8(static_cast<std::uint8_t>(tag::kColumn));
    U8(static_cast<std::uint8_t>(column.jetType));
    U16(column.size);
    U8(column.precision);
    U8(column.scale);
    Bytes(column.name);
}

// One call of Null or Value per column must follow, in column order, because the parser takes
// their number from the table.
void StreamWriter::BeginRow() {
    U8(static_cast<std::uint8_t>(tag::kRow));
}

void StreamWriter::Null() {
    U8(0);
}

void StreamWriter::Value(std::string_view bytes) {
    U8(1);
    Bytes(bytes);
}

void StreamWriter::End() {
    U8(static_cast<std::uint8_t>(tag::kEnd));
}

}  // namespace dao::jetfile
