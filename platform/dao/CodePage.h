// Lossless conversion between code page 1252 bytes and UTF-8.
//
// All 256 byte values have a code point: the five bytes code page 1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value, so every byte string survives the round trip exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dao::codepage {

// The Unicode code point of a code page 1252 byte.
char32_t ToUnicode(unsigned char byte) noexcept;

// The code page 1252 byte of a code point, or -1 when it has none.
int FromUnicode(char32_t codePoint) noexcept;

// Appends the UTF-8 form of a code point (up to U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// The UTF-8 sequence at the start of `text` (which is not empty): its code
// point and its length in bytes, or a length of 0 when it is malformed (a
// stray or missing continuation byte, cut short, overlong, beyond U+10FFFF).
// Surrogates decode as code points; callers that refuse them check.
struct Utf8Char {
    char32_t codePoint;
    std::size_t length;
};
Utf8Char DecodeUtf8(std::string_view text) noexcept;

std::string Cp1252ToUtf8(std::string_view cp1252);

// Characters without a code page 1252 byte, and malformed UTF-8 sequences,
// become '?' (one per character or per malformed byte).
std::string Utf8ToCp1252(std::string_view utf8);

}  // namespace dao::codepage
