// UpLoadDataBase and DownLoadDataBase: the share database and a folder's
// copy of it, each replaced by a compacted copy of the other.
//
// The destination is never deleted first. The engine writes the compacted
// copy completely under a temporary name beside the destination and only then
// puts it in place: into an existing database through the destination's own
// locks (so connections that hold it open see the old or the new content,
// never a file thrown away under them), or by a move when there is none or
// what is there is no database of ours. On any failure the destination stays
// as it was and no temporary file remains.
// The copy takes the general sort order and keeps its source's format; a
// download writes a Jet 3.0 file instead when the engine's setting
// VARNEL_DAO_COPY_FORMAT is jet3 (CDaoWorkspace::CopyOptions).
//
// Statuses: 0 done; 1 (upload) no copy in the folder, nothing touched;
// otherwise the engine's Jet number (a missing share database on download is
// 3024; a kind the catalogue lacks names no file, which the engine refuses).
// A null folder names no copy: 1 for both.
#include <string>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoWorkspace.h>
#include "dbfile/DbFile.h"
#include "dbfile/DbFilePaths.h"
#include "schema/Catalogue.h"
#include "schema/Lookups.h"
#include "storage/Status.h"

namespace varnel {

namespace {

Status Replace(const std::string& source, const std::string& destination, int options) {
    CDaoWorkspace::ReplaceDatabase(source.c_str(), destination.c_str(), kLocale, options);
    return Status::Ok();
}

}  // namespace

Status UpLoadDataBase(Session& session, const PresenceTest& isPresent, std::uint16_t nDBKind, const char* szFolder) {
    if (szFolder == nullptr) return Status::Absent();
    std::int32_t bExist = 0;
    isPresent(nDBKind, szFolder, &bExist);
    if (bExist == 0) return Status::Absent();

    char szName[kDBNameSize] = {};
    GetDBName(nDBKind, szName);
    char szSharePath[kPathSize] = {};
    session.GetDBPath(nDBKind, szSharePath);
    return Replace(dbfile::FolderFilePath(szFolder, szName), szSharePath, 0);
}

Status DownLoadDataBase(Session& session, std::uint16_t nDBKind, const char* szFolder) {
    if (szFolder == nullptr) return Status::Absent();
    char szName[kDBNameSize] = {};
    GetDBName(nDBKind, szName);
    char szSharePath[kPathSize] = {};
    session.GetDBPath(nDBKind, szSharePath);
    return Replace(szSharePath, dbfile::FolderFilePath(szFolder, szName), CDaoWorkspace::CopyOptions());
}

}  // namespace varnel
