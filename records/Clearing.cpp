// Removing rows of one table, all of them or those carrying one identifier.
// Clearing is the only removal, and the way one-record tables are reset.
#include <string.h>  // explicit_bzero

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "records/Records.h"
#include "records/Statement.h"
#include "schema/Catalogue.h"
#include "storage/Session.h"
#include "storage/Status.h"
#include "storage/Writes.h"

using varnel::records::AppendClause;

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

namespace varnel {

Status ClearShareDBData(Session& session, std::uint16_t nTableKind, const char* szPassword, std::uint16_t nIDKind,
                        std::int32_t lID) {
    if (!ClearingPermitted([&](char* buffer) { return session.IsTablePassword(nTableKind, buffer); }, szPassword))
        return Status::NotPermitted();

    char tableName[kTableNameSize] = {};
    session.GetTableName(nTableKind, tableName);
    std::string sql = records::SelectAllFrom(tableName);
    const bool wholeTable = lID == kAllRows;
    if (!wholeTable) {
        char idName[kIDNameSize] = {};
        GetIDName(nIDKind, idName);
        AppendClause(sql, records::WhereEquals(tableName, idName, lID));
    }

    return storage::DeleteRows(session, nTableKind, sql.c_str(), wholeTable);
}

}  // namespace varnel
