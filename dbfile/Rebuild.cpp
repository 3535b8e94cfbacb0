// RemodelDataBase: compacts the share database in place.
//
// The engine compacts the file where it lies, under its own locks (waiting
// for other writers up to its busy timeout), and gives it the general sort
// order; tables, columns and rows stay as they were and the format is kept.
// Nothing is moved or deleted, so connections that hold the file open keep
// working on it, and a failure leaves the share database as it was.
//
// Statuses: 0 rebuilt; 1 no share database file, nothing touched;
// 3204 (database already exists) when a "ShareDBTemp.mdb" lies in the
// network-information folder: it may hold a project's rows from an earlier,
// interrupted rebuild, so it is neither overwritten nor deleted, and the share
// database is left untouched until the host has dealt with it; otherwise the
// engine's Jet number. No "ShareDBTemp.mdb" is ever made.
#include <filesystem>
#include <string>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoWorkspace.h>
#include <VarnelDao/JetError.h>
#include "dbfile/DbFile.h"
#include "dbfile/DbFilePaths.h"
#include "schema/Catalogue.h"
#include "storage/Status.h"

namespace varnel {

Status RemodelDataBase(Session& session, const PresenceTest& isPresent, std::uint16_t nDBKind) {
    char szSharePath[kPathSize] = {};
    session.GetDBPath(nDBKind, szSharePath);
    std::int32_t bExist = 0;
    isPresent(nDBKind, nullptr, &bExist);
    if (bExist == 0) return Status::Absent();

    const std::string tempPath = (std::filesystem::path(szSharePath).parent_path() / kRebuildTempName).string();
    if (dbfile::FileEntryExists(tempPath)) return Status::Engine(dao::jet::kDatabaseExists);

    CDaoWorkspace::CompactDatabaseInPlace(szSharePath, kLocale);
    return Status::Ok();
}

}  // namespace varnel
