// A tagged value crossing the engine's interface.
#pragma once

#include <cstdint>
#include <string>

// Variant type codes.
constexpr std::uint16_t VT_EMPTY = 0;
constexpr std::uint16_t VT_NULL = 1;
constexpr std::uint16_t VT_I2 = 2;
constexpr std::uint16_t VT_I4 = 3;
constexpr std::uint16_t VT_BSTR = 8;  // text, held as single-byte code page 1252
constexpr std::uint16_t VT_BOOL = 11;

class COleVariant {
public:
    COleVariant() = default;  // Null
    // 16-bit integer (VT_I2), or a Boolean when vtSrc is VT_BOOL (nonzero = true).
    explicit COleVariant(std::int16_t nSrc, std::uint16_t vtSrc = VT_I2);
    // 32-bit integer (VT_I4).
    explicit COleVariant(std::int32_t lSrc);
    // Single-byte text (VT_BSTR); null is taken as empty.
    explicit COleVariant(const char* lpszSrc);
    COleVariant(const char* data, std::size_t length);

    static COleVariant Null() { return COleVariant(); }
    static COleVariant Boolean(bool value) { return COleVariant(std::int16_t(value ? 1 : 0), VT_BOOL); }

    bool IsNull() const { return vt == VT_NULL; }

    // The integer payloads overlap as in a variant's union: each constructor
    // fills iVal, lVal and boolVal from the same value (VT_BOOL holds -1 or 0
    // in all three), so a reader may take the payload its field type names.
    std::uint16_t vt = VT_NULL;
    std::int16_t iVal = 0;     // VT_I2
    std::int32_t lVal = 0;     // VT_I4
    std::int16_t boolVal = 0;  // VT_BOOL: -1 true, 0 false
    std::string strVal;        // VT_BSTR: code page 1252 bytes
};
