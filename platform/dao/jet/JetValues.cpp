/*
 * Renders the raw bytes of a column as the engine's integer or text values. DecodeValue picks the
 * case by column type, assembles numbers with LittleEndian or FromBits and passes them to the
 * renderer for that type. Currency and Numeric meet in Decimal, which works on integer words, so
 * their digits never go through floating point. The fixed-size cases read at set offsets without a
 * length check and depend on the exact sizes that ParseStream enforces.
 */
#include "jet/JetValues.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetFormat.h"

namespace dao::jetfile {
namespace {

namespace fmt = jetformat;

constexpr int kSecondsPerDay = 86400;
// Jet's dates run from year 100 to 9999; outside (or not a number) a value
// is kept as the number it is.
constexpr double kFirstDay = -657434.0;
constexpr double kLastDay = 2958466.0;

// The caller keeps offset + count within raw and count at 8 or less. F4 01 gives 0x01F4 = 500.
std::uint64_t LittleEndian(std::string_view raw, std::size_t offset, std::size_t count) noexcept {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(raw[offset + i])) << (8 * i);
    }
    return v;
}

Value Integer(std::int64_t n) {
    Value v;
    v.kind = Value::Kind::Integer;
    v.integer = n;
    return v;
}

Value Text(std::string text) {
    Value v;
    v.kind = Value::Kind::Text;
    v.text = std::move(text);
    return v;
}

// Decimal digits of an unsigned magnitude (little-endian 32-bit words),
// with `scale` of them after the point.
std::string Decimal(std::array<std::uint32_t, 4> words, int scale, bool negative) {
    // Long division by ten, from the most significant word (the last) down. The remainder stays
    // below 10, so part fits 64 bits and each quotient fits its word. Digits come out lowest
    // first, and zero still yields one. For 1234 at scale 4 they are "4321", padded to "43210" so
    // that a digit stands before the point, and read backwards as "0.1234".
    std::string digits;
    for (;;) {
        bool zero = true;
        std::uint64_t rest = 0;
        for (std::size_t i = words.size(); i-- > 0;) {
            const std::uint64_t part = (rest << 32) | words[i];
            words[i] = static_cast<std::uint32_t>(part / 10);
            rest = part % 10;
            zero = zero && words[i] == 0;
        }
        digits += static_cast<char>('0' + rest);
        if (zero) break;
    }
    while (digits.size() <= static_cast<std::size_t>(scale)) digits += '0';
    // A zero magnitude gets no minus sign, whatever its sign bit says.
    std::string out = negative && digits.find_first_not_of('0') != std::string::npos ? "-" : "";
    for (std::size_t i = digits.size(); i-- > 0;) {
        out += digits[i];
        if (i == static_cast<std::size_t>(scale) && scale > 0) out += '.';
    }
    return out;
}

template <typename T>
std::string Shortest(T value) {
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // T. 64 bytes hold any such float or double, so the result's error code is not looked at.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

template <typename T>
T FromBits(std::string_view raw) noexcept {
    T out;
    // The number is built by shifts and only then copied, so the result does not depend on the
    // host's byte order.
    const std::uint64_t bits = LittleEndian(raw, 0, sizeof(T));
    if constexpr (sizeof(T) == 4) {
        // Narrowed first, because the first four bytes of a 64-bit integer are its low half only
        // on a little-endian host.
        const auto narrow = static_cast<std::uint32_t>(bits);
        std::memcpy(&out, &narrow, sizeof out);
    } else {
        std::memcpy(&out, &bits, sizeof out);
    }
    return out;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) noexcept {
    // Years are counted from March, which puts the leap day at the very end and lets one formula
    // give the day of the year. For 1899-12-30, doy is 275 + 30 - 1 = 304, doe is 109511, and the
    // result is 4 * 146097 + 109511 - 719468 = -25569.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) noexcept {
    z += 719468;
    // Rounds down for negative days too, so doe stays within 0 to 146096, the days of one 400-year
    // cycle.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

}  // namespace

std::string CurrencyText(std::int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Negated as an unsigned number, because the lowest 64-bit integer has no positive counterpart
    // and negating it directly would overflow.
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(tenThousandths) + 1 : static_cast<std::uint64_t>(tenThousandths);
    return Decimal({static_cast<std::uint32_t>(magnitude), static_cast<std::uint32_t>(magnitude >> 32), 0, 0},
                   fmt::kCurrencyScale, negative);
}

std::string NumericText(std::string_view raw, int scale) {
    // A sign byte, then four 32-bit little-endian words, the most
    // significant first.
    std::array<std::uint32_t, 4> words{};
    for (std::size_t w = 0; w < words.size(); ++w) {
        // Reverses the order of the words, as Decimal wants the least significant first: the word
        // at offset 1 becomes words[3]. It needs 17 bytes in raw.
        words[words.size() - 1 - w] = static_cast<std::uint32_t>(LittleEndian(raw, 1 + 4 * w, 4));
    }
    const bool negative = (static_cast<unsigned char>(raw[0]) & 0x80) != 0;
    return Decimal(words, scale, negative);
}

std::string FloatText(float value) {
    // Stays a float on purpose of the result: 0.1f gives "0.1", while widened to double it would
    // give "0.10000000149011612".
    return Shortest(value);
}

std::string DoubleText(double value) {
    return Shortest(value);
}

std::string DateTimeText(double value) {
    // Infinity and NaN have to leave here, since casting either to an integer below would be
    // undefined.
    if (!std::isfinite(value) || value <= kFirstDay || value >= kLastDay) return DoubleText(value);
    const double whole = std::trunc(value);
    auto day = static_cast<std::int64_t>(whole);
    // The fraction counts forward from midnight even when the day is negative: -1.25 is day -1 at
    // 06:00, so 1899-12-29 06:00:00.
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(value - whole) * kSecondsPerDay));
    // For 1.999999 the fraction rounds to 86400 seconds, which becomes day 2 at 00:00:00 instead
    // of an hour of 24.
    if (seconds >= kSecondsPerDay) {  // rounds up to the next midnight
        seconds -= kSecondsPerDay;
        ++day;
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned dayOfMonth = 0;
    CivilFromDays(DaysFromCivil(fmt::kEpochYear, fmt::kEpochMonth, fmt::kEpochDay) + day, year, month, dayOfMonth);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(year), month,
                  dayOfMonth, static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::string GuidText(std::string_view raw) {
    // Three little-endian fields, then eight bytes as they are.
    static constexpr std::array<int, 16> kOrder = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string out = "{";
    char hex[3];
    for (std::size_t i = 0; i < kOrder.size(); ++i) {
        // Counts output bytes, which gives groups of 8, 4, 4, 4 and 12 digits. Stored bytes 33 22
        // 11 00 open the text as 00112233.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(raw[kOrder[i]]));
        out += hex;
    }
    out += '}';
    return out;
}

std::string HexText(std::string_view raw) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size() * 2);
    for (char c : raw) {
        // Unsigned, so that the shift below gives an index from 0 to 15 for bytes of 0x80 and
        // above as well.
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

Value DecodeValue(const StreamColumn& column, std::string_view raw, const TextDecoder& text) {
    switch (column.jetType) {
        case kTypeBoolean:
            // The parser checks only the length of a Boolean, so any byte other than 0 is brought
            // to 1 here.
            return Integer(raw[0] != 0 ? 1 : 0);
        case kTypeByte:
            return Integer(static_cast<unsigned char>(raw[0]));
        case kTypeInteger:
            // The cast to the signed type of the same width restores the sign: FF FF is 65535 as
            // read and -1 as stored.
            return Integer(static_cast<std::int16_t>(LittleEndian(raw, 0, fmt::kSizeInteger)));
        case kTypeLong:
            return Integer(static_cast<std::int32_t>(LittleEndian(raw, 0, fmt::kSizeLong)));
        case kTypeCurrency:
            return Text(CurrencyText(static_cast<std::int64_t>(LittleEndian(raw, 0, fmt::kSizeCurrency))));
        case kTypeSingle:
            return Text(FloatText(FromBits<float>(raw)));
        case kTypeDouble:
            return Text(DoubleText(FromBits<double>(raw)));
        case kTypeDateTime:
            return Text(DateTimeText(FromBits<double>(raw)));
        case kTypeGuid:
            return Text(GuidText(raw));
        case kTypeNumeric:
            return Text(NumericText(raw, column.scale));
        case kTypeBinary:
        case kTypeOle:
            return Text(HexText(raw));
        default:
            return Text(text.ToUtf8(raw));  // Text, Memo
    }
}

}  // namespace dao::jetfile
