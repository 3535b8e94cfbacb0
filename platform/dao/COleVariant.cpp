/*
 * Builds variants that hold a boolean, an integer or a string.
 */
#include "VarnelDao/COleVariant.h"

#include <cstring>

COleVariant::COleVariant(std::int16_t nSrc, std::uint16_t vtSrc) {
    if (vtSrc == VT_BOOL) {
        vt = VT_BOOL;
        // True is stored as -1, the OLE convention, so a source of 1 becomes -1.
        boolVal = nSrc != 0 ? -1 : 0;
        iVal = boolVal;
        lVal = boolVal;
    } else {
        vt = VT_I2;
        iVal = nSrc;
        lVal = nSrc;
        boolVal = nSrc;
    }
}

// The 16-bit members keep only the low bits: 70000 gives 4464 there.
COleVariant::COleVariant(std::int32_t lSrc)
    : vt(VT_I4), iVal(static_cast<std::int16_t>(lSrc)), lVal(lSrc), boolVal(static_cast<std::int16_t>(lSrc)) {}

COleVariant::COleVariant(const char* lpszSrc) : vt(VT_BSTR), strVal(lpszSrc != nullptr ? lpszSrc : "") {}

COleVariant::COleVariant(const char* data, std::size_t length)
    : vt(VT_BSTR), strVal(data != nullptr ? std::string(data, length) : std::string()) {}
