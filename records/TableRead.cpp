// Reading rows of any table: by identifier, through the query engine's
// selection and sort, and by a ready statement, all with the count protocol.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>

#include "records/Records.h"
#include "records/Statement.h"
#include "schema/Catalogue.h"
#include "storage/Session.h"
#include "storage/Status.h"

using varnel::records::AppendClause;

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

namespace varnel {

Status GetShareDBData(Session& session, std::uint16_t nTableKind, std::uint16_t nIDKind, std::int32_t lID, void* pData,
                      std::int32_t* plCount) {
    // A kind outside the identifier-kind table names its field directly.
    _FieldID eField = static_cast<_FieldID>(nIDKind);
    if (!GetFeildIDOfID(nIDKind, &eField)) {
        // The identifier is a number: a text field cannot be compared with it
        // (reading the number as a string would run past its four bytes).
        _STFIELDDATA field{};
        std::int32_t position = 0;
        if (session.GetFieldData(nTableKind, eField, &field, &position) && field.nFieldType == kFieldTypeText)
            return Status::Absent();
    }
    return GetShareDBDataEx(session, nTableKind, eField, &lID, kSortNone, static_cast<_FieldID>(0), pData, plCount);
}

Status GetShareDBDataEx(Session& session, std::uint16_t nTableKind, _FieldID eSelectField, void* pSelectValue,
                        std::int32_t lSortOrder, _FieldID eSortField, void* pData, std::int32_t* plCount) {
    char tableName[kTableNameSize] = {};
    session.GetTableName(nTableKind, tableName);

    // A selection or sort on a field the table lacks has no meaning: refuse it
    // before anything is opened or counted.
    _STFIELDDATA selectField{};
    _STFIELDDATA sortField{};
    std::int32_t position = 0;
    if (pSelectValue != nullptr && !session.GetFieldData(nTableKind, eSelectField, &selectField, &position))
        return Status::Absent();
    if (lSortOrder != kSortNone && !session.GetFieldData(nTableKind, eSortField, &sortField, &position))
        return Status::Absent();

    std::string sql = records::SelectAllFrom(tableName);
    if (pSelectValue != nullptr) {
        std::string literal;
        // A field type without a literal form cannot be selected on.
        if (!SelectionLiteral(selectField, pSelectValue, literal)) return Status::Absent();
        AppendClause(sql, records::WhereEquals(tableName, selectField.szFieldName, literal));
    }
    if (lSortOrder == kSortAscending || lSortOrder == kSortDescending)
        AppendClause(sql, records::OrderBy(tableName, sortField.szFieldName, lSortOrder == kSortDescending));

    return GetShareDBDataSQL(session, nTableKind, sql.c_str(), pData, plCount);
}

namespace {

// The recordset of one query, and the database too unless an operation
// holds it open for all its queries: closed on every path, once.
class QueryCloser {
public:
    QueryCloser(Session& session, bool held) : m_session(&session), m_held(held) {}
    ~QueryCloser() { (void)Close(Status::Ok()); }
    QueryCloser(const QueryCloser&) = delete;
    QueryCloser& operator=(const QueryCloser&) = delete;

    Status Close(Status status) {
        Session* session = std::exchange(m_session, nullptr);
        if (session == nullptr) return status;
        if (!m_held) return session->CloseSession(status);
        return FirstFailure(status, session->CloseRecordset());
    }

private:
    Session* m_session;
    bool m_held;
};

}  // namespace

Status GetShareDBDataSQL(Session& session, std::uint16_t nTableKind, const char* szSQL, void* pData,
                         std::int32_t* plCount) {
    // An operation that holds the share database open for all its queries
    // (storage/HeldDatabase.h) has it in the session: the query runs there,
    // and only the recordset is opened and closed.
    const bool held = session.m_pDataBase != nullptr;
    const Status opened = held ? session.OpenRecordset(szSQL, kOpenSnapshot, kOptionReadOnly)
                               : session.OpenSession(1, szSQL, kOpenSnapshot, kOptionReadOnly);
    if (!opened.ok()) return opened;
    QueryCloser closer(session, held);

    // The capacity is the caller's only when there is an array to fill.
    const std::int32_t capacity = pData != nullptr ? *plCount : 0;
    CDaoRecordset& recordset = *session.m_pRecordset;
    const Status status = Attempt([&] {
        recordset.Requery();
        Status read;
        std::int32_t rows = 0;
        while (!recordset.IsEOF()) {
            if (rows < capacity) {
                read = session.GetData(nTableKind, pData, rows, &recordset);
                if (!read.ok()) break;
            }
            ++rows;
            recordset.MoveNext();
        }
        *plCount = rows;
        return read;
    });
    return closer.Close(status);
}

}  // namespace varnel
