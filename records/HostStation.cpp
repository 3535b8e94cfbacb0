// Reading and changing the host station, the "CPU ID" of the single row of
// the table "Host".
#include <cstdint>
#include <string>

#include "records/Records.h"
#include "records/Statement.h"
#include "schema/Catalogue.h"
#include "storage/Query.h"
#include "storage/Session.h"
#include "storage/Status.h"
#include "storage/Writes.h"

namespace {
constexpr std::int32_t kNoStation = -1;
}  // namespace

namespace varnel {

Status GetHostStation(Session& session, std::int32_t* plCpuID) {
    *plCpuID = kNoStation;

    char tableName[kTableNameSize] = {};
    session.GetTableName(kTableHost, tableName);
    const std::string sql = records::SelectAllFromTable(tableName);

    // The result is element 0 of a Host record array: a Null column reads 0.
    return storage::ReadCurrentRecord(session, kTableHost, sql.c_str(), plCpuID);
}

Status ChangeHostStation(Session& session, std::int32_t lCpuID) {
    char tableName[kTableNameSize] = {};
    session.GetTableName(kTableHost, tableName);
    const std::string sql = records::SelectAllFromTable(tableName);
    // The table's only row; with no row the engine refuses the edit and
    // nothing is created.
    return storage::WriteField(session, kTableHost, sql.c_str(), FIELD_CPU_ID, lCpuID, false);
}

}  // namespace varnel
