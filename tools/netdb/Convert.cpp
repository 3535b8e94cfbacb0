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
    while (!utf8.empty()) {
        const dao::codepage::Utf8Char c = dao::codepage::DecodeUtf8(utf8);
        if (c.length == 0) return std::nullopt;
        const auto byte = CodePointToByte(c.codePoint);
        if (!byte) return std::nullopt;
        out += *byte;
        utf8.remove_prefix(c.length);
    }
    return out;
}

ImportError::ImportError(const std::string& table, std::size_t row, const std::string& field, const std::string& reason)
    : std::runtime_error("table \"" + table + "\", row " + std::to_string(row) + ", field \"" + field +
                         "\": " + reason) {}

ImportError::ImportError(const std::string& table, const std::string& reason)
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
