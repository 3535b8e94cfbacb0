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
    if (i + extra >= s.size()) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return cp;
}

std::string TextOf(const FieldDesc& field, const std::byte* record) {
    const char* text = reinterpret_cast<const char*>(record + field.offset);
    return std::string(text, strnlen(text, static_cast<std::size_t>(field.size)));
}

template <typename T>
T Load(const std::byte* record, const FieldDesc& field) {
    T value;
    std::memcpy(&value, record + field.offset, sizeof value);
    return value;
}

template <typename T>
void Store(std::byte* record, const FieldDesc& field, T value) {
    std::memcpy(record + field.offset, &value, sizeof value);
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) { return dao::codepage::Cp1252ToUtf8(bytes); }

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
        case FieldType::Boolean: return Load<std::int32_t>(record, field) != 0 ? 1 : 0;
        case FieldType::Integer: return Load<std::int16_t>(record, field);
        case FieldType::Long: return Load<std::int32_t>(record, field);
        case FieldType::Text: return Cp1252ToUtf8(TextOf(field, record));
    }
    return nullptr;
}

Json RecordToJson(const TableDesc& table, const std::byte* record) {
    Json object = Json::object();
    for (const FieldDesc& field : table.fields) object[field.name] = FieldToJson(field, record);
    return object;
}

std::string FieldToText(const FieldDesc& field, const std::byte* record) {
    if (field.type == FieldType::Text) return Cp1252ToUtf8(TextOf(field, record));
    return FieldToJson(field, record).dump();
}

void JsonToRecord(const TableDesc& table, const Json& object, std::size_t row, std::byte* record) {
    if (!object.is_object()) throw ImportError(table.name, "row " + std::to_string(row) + " is not an object");
    for (auto item = object.begin(); item != object.end(); ++item) {
        const std::string& key = item.key();
        const Json& value = item.value();
        const FieldDesc* field = FindField(table, key);
        if (!field) throw ImportError(table.name, row, key, "no such field");
        const auto fail = [&](const std::string& reason) { throw ImportError(table.name, row, key, reason); };
        switch (field->type) {
            case FieldType::Boolean: {
                std::int32_t flag = 0;
                if (value.is_boolean()) {
                    flag = value.get<bool>() ? 1 : 0;
                } else if (value.is_number_integer() && (value == 0 || value == 1)) {
                    flag = value.get<std::int32_t>();
                } else {
                    fail("a Boolean must be 0, 1, true or false, not " + value.dump());
                }
                Store(record, *field, flag);
                break;
            }
            case FieldType::Integer:
            case FieldType::Long: {
                if (!value.is_number_integer()) fail("expected an integer, not " + value.dump());
                const bool wide = field->type == FieldType::Long;
                const std::int64_t lo = wide ? std::numeric_limits<std::int32_t>::min()
                                             : std::numeric_limits<std::int16_t>::min();
                const std::int64_t hi = wide ? std::numeric_limits<std::int32_t>::max()
                                             : std::numeric_limits<std::int16_t>::max();
                const bool inRange = value.is_number_unsigned()
                                         ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi)
                                         : value.get<std::int64_t>() >= lo && value.get<std::int64_t>() <= hi;
                if (!inRange)
                    fail(value.dump() + " is out of the " + (wide ? "32" : "16") + "-bit range " +
                         std::to_string(lo) + " to " + std::to_string(hi));
                if (wide)
                    Store(record, *field, value.get<std::int32_t>());
                else
                    Store(record, *field, value.get<std::int16_t>());
                break;
            }
            case FieldType::Text: {
                if (!value.is_string()) fail("expected a text, not " + value.dump());
                const auto bytes = Utf8ToCp1252(value.get_ref<const std::string&>());
                if (!bytes) fail("the text holds a character outside code page 1252 (or a NUL)");
                const auto limit = static_cast<std::size_t>(field->size - 1);
                if (bytes->size() > limit)
                    fail("a text of " + std::to_string(bytes->size()) + " characters is longer than the field's " +
                         std::to_string(limit));
                std::memcpy(record + field->offset, bytes->data(), bytes->size());
                break;
            }
        }
    }
}

}  // namespace netdb
