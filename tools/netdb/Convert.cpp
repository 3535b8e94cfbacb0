/*
 * Reads fields out of packed records, at the offset and with the type their descriptor gives, and
 * returns them as JSON values or display text. Text passes through code page 1252 on the way, and
 * Utf8ToCp1252 goes the other way, decoding one code point at a time and giving up at the first it
 * cannot store. ImportError builds the message that places a bad value by table, row and field.
 */
#include "Convert.h"

#include "CodePage.h"

#include <cstring>
#include <limits>

namespace netdb {
namespace {

// The code page byte of a code point; none for NUL and for code points the
// code page lacks (the tool refuses them rather than guessing).
std::optional<char> CodePointToByte(char32_t cp) {
    if (cp == 0) return std::nullopt;
    const int byte = dao::codepage::FromUnicode(cp);
    if (byte < 0) return std::nullopt;
    return static_cast<char>(byte);
}

// Decodes the sequence that starts at i, which must be inside s, and moves i past it only on
// success.
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // i + extra is the index of the last byte needed, so a sequence cut off by the end of the text
    // is refused before it is read.
    if (i + extra >= s.size()) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 0x29 gives 0xE9.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return cp;
}

// Text that fills the whole field has no NUL, so the field size bounds the search.
std::string TextOf(const FieldDesc& field, const std::byte* record) {
    const char* text = reinterpret_cast<const char*>(record + field.offset);
    return std::string(text, strnlen(text, static_cast<std::size_t>(field.size)));
}

template <typename T>
T Load(const std::byte* record, const FieldDesc& field) {
    T value;
    // Copied bytewise because a field in a packed record may be unaligned. T must have the stored
    // width of the field.
    std::memcpy(&value, record + field.offset, sizeof value);
    return value;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    return dao::codepage::Cp1252ToUtf8(bytes);
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto cp = NextCodePoint(utf8, i);
        if (!cp) return std::nullopt;
        const auto byte = CodePointToByte(*cp);
        if (!byte) return std::nullopt;
        out += *byte;
    }
    return out;
}

ImportError::ImportError(std::string table, std::size_t row, std::string field, const std::string& reason)
    : std::runtime_error("table \"" + table + "\", row " + std::to_string(row) + ", field \"" + field +
                         "\": " + reason) {}

ImportError::ImportError(std::string table, const std::string& reason)
    : std::runtime_error("table \"" + table + "\": " + reason) {}

Json FieldToJson(const FieldDesc& field, const std::byte* record) {
    switch (field.type) {
        case FieldType::Boolean:
            // A Boolean takes four bytes, and any nonzero value is reported as 1.
            return Load<std::int32_t>(record, field) != 0 ? 1 : 0;
        case FieldType::Integer:
            return Load<std::int16_t>(record, field);
        case FieldType::Long:
            return Load<std::int32_t>(record, field);
        case FieldType::Text:
            return Cp1252ToUtf8(TextOf(field, record));
    }
    return nullptr;
}

Json RecordToJson(const TableDesc& table, const std::byte* record) {
    Json object = Json::object();
    for (const FieldDesc& field : table.fields) object[field.name] = FieldToJson(field, record);
    return object;
}

std::string FieldToText(const FieldDesc& field, const std::byte* record) {
    // Text skips the JSON step because dump() would add quotes and escapes; numbers dump as plain
    // digits.
    if (field.type == FieldType::Text) return Cp1252ToUtf8(TextOf(field, record));
    return FieldToJson(field, record).dump();
}

}  // namespace netdb
