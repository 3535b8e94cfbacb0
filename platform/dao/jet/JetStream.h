// The stream in which the reader process hands a Jet file's content to the
// engine: length-prefixed records, integers little-endian.
//
//   'J' u8 version, u16 code page, u16 sort order      once, first
//   'T' u32 n, n bytes of name (Jet text, undecoded), u16 column count
//   'C' u8 Jet type, u16 size, u8 precision, u8 scale,
//       u32 n, n bytes of name (UTF-8)                  once per column
//   'R' per column: u8 0 (Null) or 1, then u32 n and n bytes of value
//   'Z'                                                 once, last
//
// Values are the bytes of the file: fixed-size values as stored, Text and
// Memo in the file's encoding, Boolean one byte 0 or 1. The reader is not
// trusted: the parser checks every tag, length and count against the bytes
// it has and against Jet's limits, and refuses anything else with 3343.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dao::jetfile {

namespace tag {
constexpr char kFile = 'J';
constexpr char kTable = 'T';
constexpr char kColumn = 'C';
constexpr char kRow = 'R';
constexpr char kEnd = 'Z';
}  // namespace tag

struct StreamFile {
    unsigned char version = 0;
    std::uint16_t codePage = 0;
    std::uint16_t sortOrder = 0;
};

struct StreamColumn {
    std::int16_t jetType = 0;
    std::uint16_t size = 0;  // bytes, as the file gives it
    std::uint8_t precision = 0;
    std::uint8_t scale = 0;
    std::string name;  // UTF-8
};

struct StreamTable {
    std::string rawName;  // Jet text, undecoded
    std::vector<StreamColumn> columns;
};

// One row's values, in column order; nullopt is Null. They point into the
// stream and are valid during the call only.
using StreamRow = std::vector<std::optional<std::string_view>>;

// Receives what the parser reads, in stream order.
class StreamSink {
public:
    virtual ~StreamSink() = default;
    virtual void File(const StreamFile& file) = 0;
    virtual void Table(const StreamTable& table) = 0;
    virtual void Row(const StreamRow& row) = 0;
};

// Parses a whole stream into `sink`; throws 3343 for anything malformed or
// incomplete (also after the sink has seen part of it).
void ParseStream(std::string_view stream, StreamSink& sink);

// Builds a stream (the reader's side, and tests).
class StreamWriter {
public:
    void File(const StreamFile& file);
    void Table(std::string_view rawName, std::uint16_t columnCount);
    void Column(const StreamColumn& column);
    void BeginRow();
    void Null();
    void Value(std::string_view bytes);
    void End();

    const std::string& bytes() const noexcept { return m_out; }
    std::string& bytes() noexcept { return m_out; }

private:
    void U8(std::uint8_t v) { m_out += static_cast<char>(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void Bytes(std::string_view v);
    std::string m_out;
};

}  // namespace dao::jetfile
