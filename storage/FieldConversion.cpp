// Single field values between plain memory and the current row of a
// recordset. The catalogue type of the field decides the conversion; the
// field's catalogue position is its ordinal in the recordset.
//
// Memory layouts by catalogue type:
//   Boolean  read: 32-bit, exactly 0 or 1     write: the low 16 bits, nonzero = true
//   Integer  16-bit signed both ways
//   Long     32-bit signed both ways
//   Text     a NUL-terminated single-byte string in a member of the field's
//            catalogue size; at most size - 1 characters are read back
// Fields of any other type are skipped. A field the selected database's
// table lacks is Absent; an engine error is returned, not raised.

#include <algorithm>
#include <cstring>
#include <vector>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/COleVariant.h>
#include <VarnelDao/JetError.h>

#include "schema/Catalogue.h"
#include "storage/FieldAccess.h"
#include "storage/Session.h"
#include "storage/Status.h"

using namespace varnel;
using varnel::Session;

namespace {

// The stored text when the caller's text is empty.
constexpr char kEmptyText[] = " ";

// A numeric value as the engine returned it, whatever its variant type.
std::int32_t NumberOf(const COleVariant& value) {
    switch (value.vt) {
        case VT_I2:
            return value.iVal;
        case VT_I4:
            return value.lVal;
        case VT_BOOL:
            return value.boolVal;
        default:
            return 0;
    }
}

using varnel::storage::TextWidth;

}  // namespace

void varnel::storage::StoreNumber(const _STFIELDDATA& field, std::int32_t value, void* pData) {
    switch (field.nFieldType) {
        case kFieldTypeBoolean: {
            const std::int32_t flag = value != 0 ? 1 : 0;
            std::memcpy(pData, &flag, sizeof flag);
            break;
        }
        case kFieldTypeInteger: {
            const auto number = static_cast<std::int16_t>(value);
            std::memcpy(pData, &number, sizeof number);
            break;
        }
        case kFieldTypeLong:
            std::memcpy(pData, &value, sizeof value);
            break;
        default:
            break;
    }
}

namespace {

void StoreFromValue(const _STFIELDDATA& field, const COleVariant& value, void* pData) {
    switch (field.nFieldType) {
        case kFieldTypeBoolean:
        case kFieldTypeInteger:
        case kFieldTypeLong:
            storage::StoreNumber(field, NumberOf(value), pData);
            break;
        case kFieldTypeText: {
            const std::size_t width = TextWidth(field);
            if (width == 0) break;
            // A stored text longer than the member allows (only in a file this
            // library did not write) is cut so that the NUL still fits.
            static const std::string noText;
            const std::string& text = value.vt == VT_BSTR ? value.strVal : noText;
            const std::size_t length = std::min(strnlen(text.c_str(), text.size()), width - 1);
            auto* target = static_cast<char*>(pData);
            std::memcpy(target, text.data(), length);
            target[length] = '\0';
            break;
        }
        default:
            break;
    }
}

}  // namespace

Status varnel::storage::ReadField(const _STFIELDDATA& field, std::int32_t position, void* pData,
                                  CDaoRecordset* pRecordset) {
    return Attempt([&] {
        // A number goes straight into the record, without a variant.
        std::int32_t number = 0;
        if (field.nFieldType != kFieldTypeText && pRecordset->GetFieldNumber(position, number)) {
            storage::StoreNumber(field, number, pData);
            return;
        }
        const COleVariant value = pRecordset->GetFieldValue(position);
        // A Null field leaves the caller's buffer as it was.
        if (value.IsNull()) return;
        StoreFromValue(field, value, pData);
    });
}

Status Session::GetDataFromField(std::uint16_t nTableKind, _FieldID eFieldID, void* pData, CDaoRecordset* pRecordset) {
    _STFIELDDATA field{};
    std::int32_t position = 0;
    if (!GetFieldData(nTableKind, eFieldID, &field, &position)) return Status::Absent();
    return storage::ReadField(field, position, pData, pRecordset);
}

Status Session::SetDataToField(std::uint16_t nTableKind, _FieldID eFieldID, void* pData, CDaoRecordset* pRecordset) {
    _STFIELDDATA field{};
    std::int32_t position = 0;
    if (!GetFieldData(nTableKind, eFieldID, &field, &position)) return Status::Absent();
    return storage::WriteField(field, position, pData, pRecordset);
}

Status varnel::storage::WriteField(const _STFIELDDATA& field, std::int32_t position, void* pData,
                                   CDaoRecordset* pRecordset) {
    COleVariant value;
    switch (field.nFieldType) {
        case kFieldTypeBoolean: {
            std::int16_t flag = 0;
            std::memcpy(&flag, pData, sizeof flag);
            value = COleVariant::Boolean(flag != 0);
            break;
        }
        case kFieldTypeInteger: {
            std::int16_t number = 0;
            std::memcpy(&number, pData, sizeof number);
            value = COleVariant(number);
            break;
        }
        case kFieldTypeLong: {
            std::int32_t number = 0;
            std::memcpy(&number, pData, sizeof number);
            value = COleVariant(number);
            break;
        }
        case kFieldTypeText: {
            // The member is read for at most its width: a text without its NUL
            // there is refused before anything is set.
            const std::size_t width = TextWidth(field);
            auto* text = static_cast<char*>(pData);
            const void* end = std::memchr(text, '\0', width);
            if (end == nullptr) return Status::Engine(dao::jet::kFieldTooSmall);
            auto length = static_cast<std::size_t>(static_cast<const char*>(end) - text);
            // An empty text is stored as " ", and the caller's member holds " "
            // afterwards, so that what it holds is what was stored.
            if (length == 0) {
                if (width < sizeof kEmptyText) return Status::Engine(dao::jet::kFieldTooSmall);
                std::memcpy(text, kEmptyText, sizeof kEmptyText);
                length = sizeof kEmptyText - 1;
            }
            value = COleVariant(text, length);
            break;
        }
        default:
            return Status::Ok();
    }
    return Attempt([&] { pRecordset->SetFieldValue(position, value); });
}

Status Session::SetDefaultData(std::uint16_t nTableKind, CDaoRecordset* pRecordset) {
    const std::int32_t count = GetFieldCount(nTableKind);
    for (std::int32_t position = 0; position < count; ++position) {
        _STFIELDDATA field{};
        if (!GetFieldData(nTableKind, position, &field)) continue;

        Status status;
        switch (field.nFieldType) {
            case kFieldTypeBoolean: {
                std::int32_t flag = field.bDefaultBoolean;
                status = SetDataToField(nTableKind, field.eFieldID, &flag, pRecordset);
                break;
            }
            case kFieldTypeInteger: {
                std::int16_t number = field.nDefaultInteger;
                status = SetDataToField(nTableKind, field.eFieldID, &number, pRecordset);
                break;
            }
            case kFieldTypeLong: {
                std::int32_t number = field.lDefaultLong;
                status = SetDataToField(nTableKind, field.eFieldID, &number, pRecordset);
                break;
            }
            case kFieldTypeText: {
                // A member of the field's full width, so the catalogue's default
                // text is never changed by the empty-text rule.
                std::vector<char> text(std::max(TextWidth(field), kDefaultTextSize) + 1, '\0');
                std::memcpy(text.data(), field.szDefaultText, strnlen(field.szDefaultText, kDefaultTextSize - 1));
                status = SetDataToField(nTableKind, field.eFieldID, text.data(), pRecordset);
                break;
            }
            default:
                break;
        }
        if (!status.ok()) return status;
    }
    return Status::Ok();
}

Status Session::SetSameDataToField(std::uint16_t nTableKind, _FieldID eFieldID, void* pData,
                                   CDaoRecordset* pRecordset) {
    return Attempt([&] {
        // A freshly opened recordset is at its end only when it has no rows.
        if (pRecordset->IsEOF()) return Status::Ok();
        // A field the table lacks touches no row.
        _STFIELDDATA field{};
        std::int32_t position = 0;
        if (!GetFieldData(nTableKind, eFieldID, &field, &position)) return Status::Absent();

        pRecordset->MoveFirst();
        while (!pRecordset->IsEOF()) {
            pRecordset->Edit();
            // A failing row stays in edit mode; closing the recordset drops it.
            if (const Status status = SetDataToField(nTableKind, eFieldID, pData, pRecordset); !status.ok())
                return status;
            pRecordset->Update();
            pRecordset->MoveNext();
        }
        return Status::Ok();
    });
}
