// Conversion between packed records and JSON values, driven by the table
// descriptors. The database's text is code page 1252; JSON text is UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Records.h"

namespace netdb {

// Objects keep their keys in column order.
using Json = nlohmann::ordered_json;

// Every one of the 256 bytes maps to one code point and back, so text
// survives a round trip exactly; the five bytes that code page 1252 leaves
// unassigned map to the control code points of the same value.
std::string Cp1252ToUtf8(std::string_view bytes);
// Null when the text is not valid UTF-8 or holds a character outside the
// code page (or a NUL, which a text field cannot hold).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// A bad value in an import file: where it is and what is wrong with it.
class ImportError : public std::runtime_error {
public:
    ImportError(const std::string& table, std::size_t row, const std::string& field, const std::string& reason);
    ImportError(const std::string& table, const std::string& reason);
    explicit ImportError(const std::string& reason) : std::runtime_error(reason) {}
};

// The field's value in the record, as JSON (numbers, or UTF-8 text).
Json FieldToJson(const FieldDesc& field, const std::byte* record);
Json RecordToJson(const TableDesc& table, const std::byte* record);

// The field's value as display text (UTF-8).
std::string FieldToText(const FieldDesc& field, const std::byte* record);

}  // namespace netdb
