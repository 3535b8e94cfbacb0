// The share-database path, and the database and recordset objects that every
// service opens and closes within one call.
//
// Each open stores its object in the handler's member only once the engine
// has accepted it, so after a failed open the member is null and nothing is
// left to close. The closes release the object on every path, also when the
// engine raises while closing.

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/JetError.h>
#include <VarnelHost/AddBackSlashCString.h>
#include <VarnelHost/CString.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "schema/Catalogue.h"
#include "storage/HeldDatabase.h"
#include "storage/Status.h"

void GCVarnelShareDBHandler::GetDBPath(std::uint16_t nDBKind, char* szPath) {
    szPath[0] = '\0';
    // Without a manager, or with an empty folder, there is no folder: the path
    // stays empty, so that no file is ever looked for outside the host's
    // folder (an empty folder would otherwise name the file-system root).
    GCDataQuessorManager* manager = GetTarnManagerAddr();
    if (manager == nullptr) return;

    CString folder = manager->GetNetInfoPath();
    if (folder.IsEmpty()) return;
    AddBackSlashCString(&folder);
    // A kind that the catalogue lacks leaves the name empty: the path is then
    // the bare folder, which no open accepts.
    char name[varnel::kDBNameSize] = {};
    GetDBName(nDBKind, name);

    const std::string path = folder.str() + name;
    // A path that does not fit (terminator included) is not truncated into
    // another, valid path: the buffer stays empty instead.
    if (path.size() >= varnel::kPathSize) return;
    std::memcpy(szPath, path.c_str(), path.size() + 1);
}

std::uint32_t GCVarnelShareDBHandler::OpenDataBase(std::uint16_t nReadOnly, bool bSnapshot) {
    // An operation whose held open failed does not try the file again.
    if (const std::uint32_t failed = varnel::storage::FailedHoldStatus(&m_pDataBase)) return failed;
    char path[varnel::kPathSize] = {};
    GetDBPath(GetShareDBKind(), path);

    auto database = std::make_unique<CDaoDatabase>(m_pWorkSpace);
    try {
        if (path[0] == '\0') dao::ThrowJetError(dao::jet::kInvalidPath);
        if (nReadOnly != 0 && bSnapshot) {
            database->OpenSnapshot(path);
        } else {
            database->Open(path, false, nReadOnly != 0, "");
        }
    } catch (const CDaoException& e) {
        return varnel::StatusOf(e);
    }
    m_pDataBase = database.release();
    return 0;
}

std::uint32_t GCVarnelShareDBHandler::CloseDataBase() {
    std::unique_ptr<CDaoDatabase> database(std::exchange(m_pDataBase, nullptr));
    if (database == nullptr) return 0;
    try {
        database->Close();
    } catch (const CDaoException& e) {
        return varnel::StatusOf(e);
    }
    return 0;
}

// Fields are read and written by their catalogue position. A table of the
// catalogue whose columns are not the catalogue's fields by name, in that
// order (another tool removed or moved one), would take values into the
// wrong column: it is refused with 3265 (item not found). Columns after the
// catalogue's are left alone; a table the catalogue lacks is not checked.
// It reads the constant catalogue in place (one read of the selection), as
// it runs at every recordset open.
void GCVarnelShareDBHandler::CheckColumns(const CDaoRecordset& recordset) {
    const std::uint16_t dbKind = GetShareDBKind();
    for (std::size_t d = 0; d < varnel::kMaxDatabases && m_stDataBaseData[d].nDBKind != varnel::kNoKind; ++d) {
        if (m_stDataBaseData[d].nDBKind != dbKind) continue;
        for (const _STTABLEDATA& table : m_stDataBaseData[d].stTableData) {
            if (table.nTableKind == varnel::kNoKind) return;
            if (!recordset.ReadsTable(table.szTableName)) continue;
            const std::int16_t columns = recordset.GetFieldCount();
            for (std::int32_t position = 0; position < static_cast<std::int32_t>(varnel::kMaxFields); ++position) {
                const _STFIELDDATA& field = table.stFieldData[position];
                if (field.eFieldID == FIELD_END) return;
                if (position >= columns || !recordset.IsFieldNamed(position, field.szFieldName)) {
                    dao::ThrowJetError(dao::jet::kItemNotFound, field.szFieldName);
                }
            }
            return;
        }
        return;
    }
}

std::uint32_t GCVarnelShareDBHandler::OpenRecordset(const char* szSQL, std::int32_t lOpenType,
                                                    std::int32_t lOptions) {
    auto recordset = std::make_unique<CDaoRecordset>(m_pDataBase);
    try {
        // Every recordset sees the changes made through it and through others.
        recordset->Open(lOpenType, szSQL, lOptions | varnel::kOptionSeeChanges);
        // Once per table description of the connection (until the schema changes).
        if (!recordset->IsTableMarked()) {
            CheckColumns(*recordset);
            recordset->MarkTable();
        }
    } catch (const CDaoException& e) {
        return varnel::StatusOf(e);
    }
    m_pRecordset = recordset.release();
    return 0;
}

std::uint32_t GCVarnelShareDBHandler::CloseRecordset() {
    std::unique_ptr<CDaoRecordset> recordset(std::exchange(m_pRecordset, nullptr));
    if (recordset == nullptr) return 0;
    // Closing ends the recordset's write transaction; a failure there is the
    // only nonzero result, and the object is released all the same.
    try {
        recordset->Close();
    } catch (const CDaoException& e) {
        return varnel::StatusOf(e);
    }
    return 0;
}

std::uint32_t GCVarnelShareDBHandler::OpenSession(std::uint16_t nReadOnly, const char* szSQL, std::int32_t lOpenType,
                                                  std::int32_t lOptions) {
    // Read-only, the open's check of the file, the recordset's read, its
    // Requery and the walk share one read transaction (one lock of the file
    // instead of one each); the close of the database ends it.
    std::uint32_t status = OpenDataBase(nReadOnly, true);
    if (status != 0) return status;
    status = OpenRecordset(szSQL, lOpenType, lOptions);
    if (status != 0) CloseDataBase();
    return status;
}

std::uint32_t GCVarnelShareDBHandler::CloseSession(std::uint32_t nStatus) {
    const std::uint32_t closed = CloseRecordset();
    CloseDataBase();
    return nStatus != 0 ? nStatus : closed;
}
