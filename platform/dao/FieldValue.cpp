/*
 * Converts field values between the variants callers pass and the null, integer or text values
 * kept in SQLite, with the column's Jet type deciding what is accepted. On the way in, ToStored
 * checks a variant and yields a Value, which Bind then hands to a statement parameter. On the way
 * out, ToVariant checks the stored value again before narrowing it, and ToNumber gives the same
 * numeric result without building a variant. The functions share no state; a mismatch or overflow
 * is thrown as a Jet error, except in ToNumber, which returns false.
 */
#include "FieldValue.h"

#include <limits>

#include "CodePage.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"

namespace dao {
namespace {

bool IsInteger(const COleVariant& v) noexcept {
    return v.vt == VT_I2 || v.vt == VT_I4 || v.vt == VT_BOOL;
}

// Call only after IsInteger has accepted the variant: the default branch reads lVal for whatever
// type remains.
std::int64_t IntegerOf(const COleVariant& v) noexcept {
    switch (v.vt) {
        case VT_I2:
            return v.iVal;
        case VT_BOOL:
            return v.boolVal != 0 ? -1 : 0;  // Jet's True is -1
        default:
            return v.lVal;
    }
}

Value IntegerValue(std::int64_t n) {
    Value out;
    out.kind = Value::Kind::Integer;
    out.integer = n;
    return out;
}

// The comparison is made in 64 bits, so a cast to T after a true result loses nothing.
template <typename T>
bool Fits(std::int64_t n) noexcept {
    return n >= std::numeric_limits<T>::min() && n <= std::numeric_limits<T>::max();
}

}  // namespace

Value ToStored(const sql::ColumnInfo& column, const COleVariant& v) {
    if (v.vt == VT_NULL || v.vt == VT_EMPTY) return {};
    switch (column.jetType) {
        case kTypeBoolean:
            if (!IsInteger(v)) ThrowJetError(jet::kTypeMismatch);
            // True is stored as 1, not as Jet's -1: a VT_I2 of 5 and a VT_BOOL of True both become
            // 1.
            return IntegerValue(IntegerOf(v) != 0 ? 1 : 0);
        case kTypeInteger:
            if (!IsInteger(v)) ThrowJetError(jet::kTypeMismatch);
            // A VT_I4 of 40000 stops here, as 16 bits end at 32767.
            if (!Fits<std::int16_t>(IntegerOf(v))) ThrowJetError(jet::kNumericOverflow);
            return IntegerValue(IntegerOf(v));
        case kTypeLong:
            if (!IsInteger(v)) ThrowJetError(jet::kTypeMismatch);
            // No range check is needed, since the types IsInteger accepts hold at most 32 bits. A
            // True is stored as -1 here.
            return IntegerValue(IntegerOf(v));
        case kTypeText: {
            if (v.vt != VT_BSTR) ThrowJetError(jet::kTypeMismatch);
            // One byte of code page 1252 is one character.
            if (v.strVal.size() > static_cast<std::size_t>(column.size)) ThrowJetError(jet::kFieldTooSmall);
            Value out;
            out.kind = Value::Kind::Text;
            // Converted only after the length check, because UTF-8 may take more bytes: é is one
            // byte in 1252 and two here.
            out.text = codepage::Cp1252ToUtf8(v.strVal);
            return out;
        }
        default:
            // For other column types the variant decides the stored kind, and text has no length
            // limit.
            if (IsInteger(v)) return IntegerValue(IntegerOf(v));
            if (v.vt != VT_BSTR) ThrowJetError(jet::kTypeMismatch);
            Value out;
            out.kind = Value::Kind::Text;
            out.text = codepage::Cp1252ToUtf8(v.strVal);
            return out;
    }
}

COleVariant ToVariant(const sql::ColumnInfo& column, const Value& value) {
    return ToVariant(column, ValueView{value.kind, value.integer, value.text});
}

// Must stay in step with the integer paths of ToVariant below. On false, `number` is left
// unchanged.
bool ToNumber(const sql::ColumnInfo& column, std::int64_t n, std::int32_t& number) noexcept {
    switch (column.jetType) {
        case kTypeBoolean:
            number = n != 0 ? -1 : 0;
            return true;  // VT_BOOL
        case kTypeInteger:
            if (!Fits<std::int16_t>(n)) return false;
            number = static_cast<std::int16_t>(n);
            return true;
        case kTypeText:
            // ToVariant turns an integer in a Text column into a string, so there is no number to
            // give.
            return false;
        default:  // Long, and any other type holding a number
            if (!Fits<std::int32_t>(n)) return false;
            number = static_cast<std::int32_t>(n);
            return true;
    }
}

COleVariant ToVariant(const sql::ColumnInfo& column, ValueView value) {
    // Tested before the column type, so a null never raises a mismatch.
    if (value.kind == Value::Kind::Null) return COleVariant();
    const bool integer = value.kind == Value::Kind::Integer;
    switch (column.jetType) {
        case kTypeBoolean:
            if (!integer) ThrowJetError(jet::kTypeMismatch);
            return COleVariant::Boolean(value.integer != 0);
        case kTypeInteger:
            if (!integer) ThrowJetError(jet::kTypeMismatch);
            if (!Fits<std::int16_t>(value.integer)) ThrowJetError(jet::kNumericOverflow);
            return COleVariant(static_cast<std::int16_t>(value.integer));
        case kTypeLong:
            if (!integer) ThrowJetError(jet::kTypeMismatch);
            if (!Fits<std::int32_t>(value.integer)) ThrowJetError(jet::kNumericOverflow);
            return COleVariant(static_cast<std::int32_t>(value.integer));
        case kTypeText: {
            // An integer found in a Text column is not refused: 42 comes back as "42".
            if (integer) return COleVariant(std::to_string(value.integer).c_str());
            const std::string text = codepage::Utf8ToCp1252(value.text);
            return COleVariant(text.data(), text.size());
        }
        default:
            if (integer) {
                // Stored integers have 64 bits, so 3000000000 overflows here instead of wrapping.
                if (!Fits<std::int32_t>(value.integer)) ThrowJetError(jet::kNumericOverflow);
                return COleVariant(static_cast<std::int32_t>(value.integer));
            }
            const std::string text = codepage::Utf8ToCp1252(value.text);
            return COleVariant(text.data(), text.size());
    }
}

void Bind(Statement& statement, int index, const Value& value) {
    switch (value.kind) {
        case Value::Kind::Null:
            statement.BindNull(index);
            break;
        case Value::Kind::Integer:
            statement.BindInteger(index, value.integer);
            break;
        case Value::Kind::Text:
            statement.BindText(index, value.text);
            break;
    }
}

}  // namespace dao
