// The file operations over one session: creating the share database, its
// presence, the transfers to and from a folder's copy, the check of a copy
// and the rebuild. Each file's head states its statuses. An engine error
// raised on the way passes to the caller (the boundary turns it into the
// status) with nothing left open.
#pragma once

#include <cstdint>
#include <functional>

#include "storage/Session.h"
#include "storage/Status.h"

class CDaoDatabase;

namespace varnel {

// How the operations that look for a file first ask whether it is there:
// the boundary hands in its own presence operation (which a derived handler
// may replace); it sets *pbExist as IsExistShareDataBase does.
using PresenceTest = std::function<void(std::uint16_t nDBKind, const char* szFolder, std::int32_t* pbExist)>;

// Makes the share database of a kind from the catalogue and selects it.
Status CreateShareDataBase(Session& session, std::uint16_t nDBKind);
// One table of the selected database, with its columns in catalogue order,
// and the default row of a one-record table, in `pDataBase`.
Status CreateTable(Session& session, std::uint16_t nTableKind, CDaoDatabase* pDataBase);
// Whether the share database (szFolder null) or a folder's copy is present.
Status IsExistShareDataBase(Session& session, std::uint16_t nDBKind, const char* szFolder, std::int32_t* pbExist);
Status UpLoadDataBase(Session& session, const PresenceTest& isPresent, std::uint16_t nDBKind, const char* szFolder);
Status DownLoadDataBase(Session& session, std::uint16_t nDBKind, const char* szFolder);
Status RemodelDataBase(Session& session, const PresenceTest& isPresent, std::uint16_t nDBKind);
Status CheckDataBase(const PresenceTest& isPresent, std::uint16_t nDBKind, const char* szFolder, std::int32_t* pbSound);

}  // namespace varnel
