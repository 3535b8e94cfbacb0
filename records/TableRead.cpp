// Reading rows of any table: by identifier, through the query engine's
// selection and sort, and by a ready statement, all with the count protocol.
#include <cstdint>
#include <cstring>
#include <string>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "records/Session.h"
#include "records/Statement.h"
#include "schema/Catalogue.h"
#include "storage/Status.h"

using varnel::records::AppendClause;
using varnel::records::ScopeExit;

namespace {

// The literal for a selection value, read from memory as the field's
// catalogue type says. False when the type has no literal form.
bool SelectionLiteral(const _STFIELDDATA& field, const void* value, std::string& literal) {
    switch (field.nFieldType) {
        case varnel::kFieldTypeLong: {
            std::int32_t number = 0;
            std::memcpy(&number, value, sizeof number);
            literal = std::to_string(number);
            return true;
        }
        case varnel::kFieldTypeInteger: {
            // The 16 bits are taken as unsigned (0 to 65535), as hosts compose it;
            // all bits set thus compares with 65535, which no signed 16-bit
            // column value equals.
            std::uint16_t number = 0;
            std::memcpy(&number, value, sizeof number);
            literal = std::to_string(number);
            return true;
        }
        case varnel::kFieldTypeBoolean: {
            std::int32_t flag = 0;
            std::memcpy(&flag, value, sizeof flag);
            literal = varnel::records::BooleanLiteral(flag);
            return true;
        }
        case varnel::kFieldTypeText:
            literal = varnel::records::TextLiteral(static_cast<const char*>(value));
            return true;
        default:
            return false;
    }
}

}  // namespace

std::uint32_t GCVarnelShareDBHandler::GetShareDBData(std::uint16_t nTableKind, std::uint16_t nIDKind, std::int32_t lID,
                                                     void* pData, std::int32_t* plCount) {
    // A kind outside the identifier-kind table names its field directly.
    _FieldID eField = static_cast<_FieldID>(nIDKind);
    if (!GetFeildIDOfID(nIDKind, &eField)) {
        // The identifier is a number: a text field cannot be compared with it
        // (reading the number as a string would run past its four bytes).
        _STFIELDDATA field{};
        std::int32_t position = 0;
        if (GetFieldData(nTableKind, eField, &field, &position) && field.nFieldType == varnel::kFieldTypeText) return 1;
    }
    return GetShareDBDataEx(nTableKind, eField, &lID, varnel::kSortNone, static_cast<_FieldID>(0), pData, plCount);
}

std::uint32_t GCVarnelShareDBHandler::GetShareDBDataEx(std::uint16_t nTableKind, _FieldID eSelectField,
                                                       void* pSelectValue, std::int32_t lSortOrder, _FieldID eSortField,
                                                       void* pData, std::int32_t* plCount) {
    char tableName[varnel::kTableNameSize] = {};
    GetTableName(nTableKind, tableName);

    // A selection or sort on a field the table lacks has no meaning: refuse it
    // before anything is opened or counted.
    _STFIELDDATA selectField{};
    _STFIELDDATA sortField{};
    std::int32_t position = 0;
    if (pSelectValue != nullptr && !GetFieldData(nTableKind, eSelectField, &selectField, &position)) return 1;
    if (lSortOrder != varnel::kSortNone && !GetFieldData(nTableKind, eSortField, &sortField, &position)) return 1;

    std::string sql = varnel::records::SelectAllFrom(tableName);
    if (pSelectValue != nullptr) {
        std::string literal;
        if (!SelectionLiteral(selectField, pSelectValue, literal)) return 1;
        AppendClause(sql, varnel::records::WhereEquals(tableName, selectField.szFieldName, literal));
    }
    if (lSortOrder == varnel::kSortAscending || lSortOrder == varnel::kSortDescending)
        AppendClause(sql,
                     varnel::records::OrderBy(tableName, sortField.szFieldName, lSortOrder == varnel::kSortDescending));

    return GetShareDBDataSQL(nTableKind, sql.c_str(), pData, plCount);
}

std::uint32_t GCVarnelShareDBHandler::GetShareDBDataSQL(std::uint16_t nTableKind, const char* szSQL, void* pData,
                                                        std::int32_t* plCount) {
    // An operation that holds the share database open for all its queries
    // (storage/HeldDatabase.h) has it in the member: the query runs there,
    // and only the recordset is opened and closed.
    const bool held = m_pDataBase != nullptr;
    auto close = [this, held](std::uint32_t status) {
        if (!held) return CloseSession(status);
        const std::uint32_t closed = CloseRecordset();
        return status != 0 ? status : closed;
    };
    ScopeExit closeAll([&close] { close(0); });
    std::uint32_t status = held ? OpenRecordset(szSQL, varnel::kOpenSnapshot, varnel::kOptionReadOnly)
                                : OpenSession(1, szSQL, varnel::kOpenSnapshot, varnel::kOptionReadOnly);
    if (status != 0) return status;

    // The capacity is the caller's only when there is an array to fill.
    const std::int32_t capacity = pData != nullptr ? *plCount : 0;
    try {
        m_pRecordset->Requery();
        std::int32_t rows = 0;
        while (!m_pRecordset->IsEOF()) {
            if (rows < capacity) {
                status = GetData(nTableKind, pData, rows, m_pRecordset);
                if (status != 0) break;
            }
            ++rows;
            m_pRecordset->MoveNext();
        }
        *plCount = rows;
    } catch (const CDaoException& e) {
        status = varnel::StatusOf(e);
    }
    return close(status);
}
