// Removing rows of one table, all of them or those carrying one identifier.
// Clearing is the only removal, and the way one-record tables are reset.
#include <string.h>  // explicit_bzero

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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

// True when the presented password equals the configured one. The time taken
// depends only on the lengths: every byte of both strings is compared, up to
// the longer length, with no early exit. No password is presented by a null
// pointer, and an empty configured password (none configured) admits nobody.
bool PasswordMatches(const char* presented, const char* configured) {
    if (presented == nullptr) return false;
    const std::size_t presentedLength = std::strlen(presented);
    const std::size_t configuredLength = std::strlen(configured);
    const std::size_t length = std::max(presentedLength, configuredLength);
    unsigned difference = presentedLength != configuredLength ? 1u : 0u;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char a = i < presentedLength ? static_cast<unsigned char>(presented[i]) : 0;
        const unsigned char b = i < configuredLength ? static_cast<unsigned char>(configured[i]) : 0;
        difference |= static_cast<unsigned>(a ^ b);
    }
    return difference == 0 && configuredLength != 0;
}

// Whether a guarded table may be cleared with the presented password. The
// configured password is wiped from the stack before returning.
template <typename IsTablePassword>
bool ClearingPermitted(IsTablePassword isTablePassword, const char* presented) {
    char configured[varnel::kPasswordSize] = {};
    const bool guarded = isTablePassword(configured) != 0;
    const bool permitted = !guarded || PasswordMatches(presented, configured);
    explicit_bzero(configured, sizeof configured);
    return permitted;
}

}  // namespace

std::uint32_t GCVarnelShareDBHandler::ClearShareDBData(std::uint16_t nTableKind, char* szPassword,
                                                       std::uint16_t nIDKind, std::int32_t lID) {
    if (!ClearingPermitted([&](char* buffer) { return IsTablePassword(nTableKind, buffer); }, szPassword)) return 1;

    char tableName[varnel::kTableNameSize] = {};
    GetTableName(nTableKind, tableName);
    std::string sql = varnel::records::SelectAllFrom(tableName);
    const bool wholeTable = lID == varnel::kAllRows;
    if (!wholeTable) {
        char idName[varnel::kIDNameSize] = {};
        GetIDName(nIDKind, idName);
        AppendClause(sql, varnel::records::WhereEquals(tableName, idName, lID));
    }

    ScopeExit closeAll([this] { CloseSession(0); });
    std::uint32_t status = OpenSession(0, sql.c_str(), varnel::kOpenDynaset, varnel::kOptionInconsistent);
    if (status != 0) return status;

    try {
        status = [&]() -> std::uint32_t {
            while (!m_pRecordset->IsEOF()) {
                m_pRecordset->Delete();
                m_pRecordset->MoveNext();
            }
            if (!IsOneRecordTable(nTableKind)) return 0;

            // A one-record table keeps exactly one row: after a selective clear
            // it is refilled only when no row is left. The whole table is
            // looked at through a second recordset opened while the first is
            // still open, so both share one write transaction and no other
            // process ever sees the table empty.
            std::unique_ptr<CDaoRecordset> whole;
            CDaoRecordset* refill = m_pRecordset;
            if (!wholeTable) {
                whole = std::make_unique<CDaoRecordset>(m_pDataBase);
                const std::string wholeSql = varnel::records::SelectAllFrom(tableName);
                whole->Open(varnel::kOpenDynaset, wholeSql.c_str(),
                            varnel::kOptionInconsistent | varnel::kOptionSeeChanges);
                if (!whole->IsEOF()) return 0;
                refill = whole.get();
            }
            refill->AddNew();
            status = SetDefaultData(nTableKind, refill);
            if (status == 0) refill->Update();
            return status;
        }();
    } catch (const CDaoException& e) {
        status = varnel::StatusOf(e);
    }
    return CloseSession(status);
}
