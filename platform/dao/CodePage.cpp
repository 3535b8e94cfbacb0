/*
 * Converts text one character at a time, with a code point as the middle step in both directions.
 * Code page bytes pass through ToUnicode and AppendUtf8; UTF-8 passes through DecodeUtf8 and
 * FromUnicode. Both mappings use the same table, which keeps them inverse to each other, and no
 * call leaves state behind.
 */
#include "CodePage.h"

#include <array>

namespace dao::codepage {
namespace {

// Bytes 0x80 to 0x9F; every other byte is its own code point.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

char32_t ToUnicode(unsigned char byte) noexcept {
    return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : static_cast<char32_t>(byte);
}

int FromUnicode(char32_t codePoint) noexcept {
    // The range 0x80 to 0x9F is left to the table search: 0x81 is found at its own place, while
    // 0x80 stands nowhere in the table and gives -1. U+20AC is entry 0, so it gives 0x80.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == codePoint) return static_cast<int>(0x80 + i);
    }
    return -1;
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 4);
    for (char c : cp1252) AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

Utf8Char DecodeUtf8(std::string_view text) noexcept {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    }
    // A lead byte that matched no pattern still has length 0. The size test must precede the loop,
    // which reads text[k] unchecked.
    if (length == 0 || length > text.size()) return {0, 0};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if ((next & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms fall below the minimum for their length: C0 80 decodes to 0, under 0x80.
    if (cp < minimum || cp > 0x10FFFF) return {0, 0};
    return {cp, length};
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const Utf8Char c = DecodeUtf8(utf8);
        if (c.length == 0) {
            out += '?';
            utf8.remove_prefix(1);
            continue;
        }
        const int byte = FromUnicode(c.codePoint);
        // The sign is tested on the int, because bytes from 0x80 up can turn negative once cast to
        // char.
        out += byte < 0 ? '?' : static_cast<char>(byte);
        utf8.remove_prefix(c.length);
    }
    return out;
}

}  // namespace dao::codepage
