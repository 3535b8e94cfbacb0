// IsExistShareDataBase: whether a database file is present.
//
// A null folder tests the share database; otherwise the folder's copy
// (folder + '/' + the kind's database name; a closing '/' on the folder makes
// no difference). The result is always 0; only *pbExist tells (1 found, 0 not;
// a kind the catalogue lacks names no file and reads as absent). A null
// pbExist is left unwritten.
#include <string>

#include "dbfile/DbFile.h"
#include "dbfile/DbFilePaths.h"
#include "schema/Catalogue.h"
#include "schema/Lookups.h"

namespace varnel {

Status IsExistShareDataBase(Session& session, std::uint16_t nDBKind, const char* szFolder, std::int32_t* pbExist) {
    std::string path;
    if (szFolder == nullptr) {
        char szPath[kPathSize] = {};
        session.GetDBPath(nDBKind, szPath);
        path = szPath;
    } else {
        char szName[kDBNameSize] = {};
        GetDBName(nDBKind, szName);
        path = dbfile::FolderFilePath(szFolder, szName);
    }
    if (pbExist != nullptr) *pbExist = dbfile::FileEntryExists(path) ? 1 : 0;
    return Status::Ok();
}

}  // namespace varnel
