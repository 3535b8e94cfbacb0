// Lossless conversion between code page 1252 bytes and UTF-8.
//
// All 256 byte values have a code point: the five bytes code page 1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value, so every byte string survives the round trip exactly.
#pragma once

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

std::string Cp1252ToUtf8(std::string_view cp1252);

// Characters without a code page 1252 byte, and malformed UTF-8 sequences,
// become '?' (one per character or per malformed byte).
std::string Utf8ToCp1252(std::string_view utf8);

}  // namespace dao::codepage
