// Jet values, from the bytes of the file, as the engine stores them.
//
// Boolean, Byte, Integer and Long become integers (True is 1). Every other
// type is carried as text, exactly: Currency, Numeric as decimals; Single,
// Double as the shortest text that reads back as the same number; Date/Time
// as "YYYY-MM-DD HH:MM:SS" (to the second, also before 1899-12-30); GUID as
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; Binary and OLE as upper-case hex;
// Text and Memo as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "FieldValue.h"
#include "JetStream.h"
#include "JetText.h"

namespace dao::jetfile {

// The value of `raw` in `column` (whose size the stream has checked).
Value DecodeValue(const StreamColumn& column, std::string_view raw, const TextDecoder& text);

// The renderings above, one per type.
std::string CurrencyText(std::int64_t tenThousandths);
std::string NumericText(std::string_view raw17, int scale);
std::string FloatText(float value);
std::string DoubleText(double value);
std::string DateTimeText(double value);
std::string GuidText(std::string_view raw16);
std::string HexText(std::string_view raw);

}  // namespace dao::jetfile
