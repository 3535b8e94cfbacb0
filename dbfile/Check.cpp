// CheckDataBase: whether a folder's copy of the database opens and answers
// its test query.
//
// The copy is inspected with a database object of this call's own (the
// handler's workspace, database and recordset are not used) through a
// private copy of it as the next open would find it (an interrupted write
// rolled back there), which SQLite's quick_check must pass: the file tested
// and its journal are never changed. Statuses and *pbSound:
//   no copy in the folder (or a null folder)      1, flag 1
//   opens, and the test query opens               0, flag 1
//   present, but the engine refuses to open it    0, flag 0
//   opens, but the test query is refused          0, flag 0
// Engine errors are reported only through the flag. A null pbSound is left
// unwritten.
#include <string>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include "dbfile/DbFile.h"
#include "dbfile/DbFilePaths.h"
#include "schema/Catalogue.h"
#include "schema/Lookups.h"

namespace {

// True when the file at `path` opens and, for the network information
// database, answers the test query. Everything opened is closed again.
bool OpensAndAnswers(std::uint16_t nDBKind, const std::string& path) {
    CDaoDatabase database(nullptr);
    try {
        database.OpenForInspection(path.c_str());
        if (nDBKind == varnel::kDBNetworkInformation) {
            CDaoRecordset recordset(&database);
            recordset.Open(varnel::kOpenDynaset, varnel::kCheckQuery, varnel::kOptionReadOnly);
            recordset.Close();
        }
        database.Close();
    } catch (const CDaoException&) {
        return false;
    }
    return true;
}

}  // namespace

namespace varnel {

Status CheckDataBase(const PresenceTest& isPresent, std::uint16_t nDBKind, const char* szFolder,
                     std::int32_t* pbSound) {
    if (pbSound != nullptr) *pbSound = 1;
    if (szFolder == nullptr) return Status::Absent();
    std::int32_t bExist = 0;
    isPresent(nDBKind, szFolder, &bExist);
    if (bExist == 0) return Status::Absent();

    char szName[varnel::kDBNameSize] = {};
    GetDBName(nDBKind, szName);
    const bool sound = OpensAndAnswers(nDBKind, varnel::dbfile::FolderFilePath(szFolder, szName));
    if (pbSound != nullptr) *pbSound = sound ? 1 : 0;
    return Status::Ok();
}

}  // namespace varnel
