// Jet values from the bytes of the file: integers as integers, the other
// types as exact text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "JetTestSupport.h"
#include "jet/JetValues.h"

namespace {

using namespace dao::jetfile;
using jettest::Le;

// Copying the bits keeps what arithmetic or text could lose, such as the sign of -0.0 or a NaN,
// and avoids reading a double through a pointer to another type.
std::string DoubleBytes(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return Le(bits);
}

// The decoder is built once and shared by the calls. Its code page 1252 is why the memo byte E9 is
// expected as é. The column size is passed as 0, and the scale matters to the numeric cases.
dao::Value Decode(std::int16_t type, const std::string& raw, std::uint8_t scale = 0) {
    static const TextDecoder text(0, 1252);
    return DecodeValue(jettest::Col("c", type, 0, scale), raw, text);
}

// The cases pin down signedness and range: a Byte of FF is 255 and not -1, while Integer and Long
// keep their lowest values. That of Long is written as -2147483647 - 1 because 2147483648 does not
// fit a 32-bit int.
TEST(JetValues, IntegerTypesBecomeIntegersWithTrueAsOne) {
    const struct {
        std::int16_t type;
        std::string raw;
        std::int64_t value;
    } cases[] = {
        {dao::kTypeBoolean, std::string(1, '\1'), 1},
        {dao::kTypeBoolean, std::string(1, '\0'), 0},
        {dao::kTypeByte, "\xFF", 255},
        {dao::kTypeInteger, Le<std::int16_t>(-32768), -32768},
        {dao::kTypeLong, Le<std::int32_t>(-2147483647 - 1), -2147483647 - 1},
        {dao::kTypeLong, Le<std::int32_t>(333333333), 333333333},
    };
    for (const auto& c : cases) {
        const dao::Value v = Decode(c.type, c.raw);
        EXPECT_EQ(v.kind, dao::Value::Kind::Integer) << c.type;
        EXPECT_EQ(v.integer, c.value) << c.type;
    }
}

TEST(JetValues, OtherTypesBecomeExactText) {
    // Byte 0 is the sign and the other 16 bytes are the magnitude. Byte 13 starts the last group
    // of four, so 45 there gives "45" with scale 0 and "0.045" with scale 3.
    std::string numeric(17, '\0');
    numeric[13] = 0x2D;                  // the lowest byte of the least significant word: 45
    std::string bigNumeric(17, '\xFF');  // negative, all 128 bits set
    std::string guid;
    // The bytes run 00, 11, 22 up to FF, so the expected text shows their order: the first groups
    // of four, two and two bytes come out reversed (00 11 22 33 as 33221100), the last eight as
    // stored.
    for (int i = 0; i < 16; ++i) guid += static_cast<char>(i * 17);
    // Currency counts ten-thousandths, so 35000 is 3.5000; the lowest value is there because its
    // magnitude does not fit a signed 64-bit integer. Dates count days from 1899-12-30, and the
    // fraction is a time of day that runs forward even before that day: -1.25 is one day back plus
    // six hours. 1.9999999999 lies under 10 microseconds before midnight and must carry into the
    // next day, not show 24:00:00. A date out of range or not a number falls back to the text of
    // the number.
    const struct {
        const char* name;
        std::int16_t type;
        std::string raw;
        std::uint8_t scale;
        std::string text;
    } cases[] = {
        {"currency", dao::kTypeCurrency, Le<std::int64_t>(35000), 0, "3.5000"},
        {"currency zero", dao::kTypeCurrency, Le<std::int64_t>(0), 0, "0.0000"},
        {"currency negative", dao::kTypeCurrency, Le<std::int64_t>(-1), 0, "-0.0001"},
        {"currency lowest", dao::kTypeCurrency, Le<std::int64_t>(std::numeric_limits<std::int64_t>::min()), 0,
         "-922337203685477.5808"},
        {"numeric", dao::kTypeNumeric, numeric, 0, "45"},
        {"numeric with scale", dao::kTypeNumeric, numeric, 3, "0.045"},
        {"numeric largest", dao::kTypeNumeric, bigNumeric, 0, "-340282366920938463463374607431768211455"},
        {"double", dao::kTypeDouble, DoubleBytes(444.555), 0, "444.555"},
        {"double, all digits", dao::kTypeDouble, DoubleBytes(0.1 + 0.2), 0, "0.30000000000000004"},
        {"double negative zero", dao::kTypeDouble, DoubleBytes(-0.0), 0, "-0"},
        {"single", dao::kTypeSingle, Le<std::uint32_t>(0x3DCCCCCD), 0, "0.1"},
        {"date", dao::kTypeDateTime, DoubleBytes(29932.0), 0, "1981-12-12 00:00:00"},
        {"date and time", dao::kTypeDateTime, DoubleBytes(38751.5 + 1.0 / 86400), 0, "2006-02-03 12:00:01"},
        {"the first day", dao::kTypeDateTime, DoubleBytes(0.0), 0, "1899-12-30 00:00:00"},
        {"before the first day", dao::kTypeDateTime, DoubleBytes(-1.25), 0, "1899-12-29 06:00:00"},
        {"long before", dao::kTypeDateTime, DoubleBytes(-36522.0), 0, "1800-01-01 00:00:00"},
        {"rounds to midnight", dao::kTypeDateTime, DoubleBytes(1.9999999999), 0, "1900-01-01 00:00:00"},
        {"leap day", dao::kTypeDateTime, DoubleBytes(36585.0), 0, "2000-02-29 00:00:00"},
        {"date out of range", dao::kTypeDateTime, DoubleBytes(1e300), 0, "1e+300"},
        {"date not a number", dao::kTypeDateTime, DoubleBytes(std::nan("")), 0, "nan"},
        {"guid", dao::kTypeGuid, guid, 0, "{33221100-5544-7766-8899-AABBCCDDEEFF}"},
        {"binary", dao::kTypeBinary, std::string("\x00\x7F\xFF", 3), 0, "007FFF"},
        {"ole", dao::kTypeOle, "", 0, ""},
        {"memo", dao::kTypeMemo, "caf\xE9", 0, "café"},
        {"text", dao::kTypeText, "", 0, ""},
    };
    for (const auto& c : cases) {
        const dao::Value v = Decode(c.type, c.raw, c.scale);
        // The kind is checked as well as the text, since an empty text alone would not show that
        // the value was decoded as Text.
        EXPECT_EQ(v.kind, dao::Value::Kind::Text) << c.name;
        EXPECT_EQ(v.text, c.text) << c.name;
    }
}

TEST(JetValues, FloatingPointTextReadsBackAsTheSameNumber) {
    // The list takes in a fraction without an exact form, the largest double and subnormal ones,
    // where digits are most easily lost. NaN could not be listed, as it never equals itself.
    for (const double d : {1.0 / 3, 1e-310, -123456.789e200, std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min()}) {
        EXPECT_EQ(std::strtod(DoubleText(d).c_str(), nullptr), d) << DoubleText(d);
    }
    // The text is read back with strtof, as it needs to identify just a float: "0.1" read as a
    // double is not the same number as the float 0.1f.
    for (const float f : {1.0f / 3, 3.4e38f, -1e-40f}) {
        EXPECT_EQ(std::strtof(FloatText(f).c_str(), nullptr), f) << FloatText(f);
    }
}

}  // namespace
