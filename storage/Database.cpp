// The session's workspace, selection, share-database path, and the database
// and recordset objects (storage/Session.h).

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/CDaoWorkspace.h>
#include <VarnelDao/JetError.h>
#include <VarnelHost/AddBackSlashCString.h>
#include <VarnelHost/CString.h>
#include <VarnelHost/GCVarnelCFile.h>

#include "storage/Session.h"

#include "schema/Catalogue.h"
#include "schema/Lookups.h"
#include "storage/HeldDatabase.h"
#include "storage/Status.h"

namespace varnel {

Session::Session(GCVarnelErrorHandler& host, HostLink link) : m_host(host), m_link(link) {}

Session::~Session() {
    CloseWorkSpace();
}

Status Session::OpenWorkSpace(const char* lpszName) {
    auto workspace = std::make_unique<CDaoWorkspace>();
    workspace->Open(lpszName);
    m_pWorkSpace = workspace.release();
    return Status::Ok();
}

void Session::CloseWorkSpace() {
    m_spareDatabase.reset();  // made for this workspace
    std::unique_ptr<CDaoWorkspace> workspace(std::exchange(m_pWorkSpace, nullptr));
    if (workspace && workspace->IsOpen()) workspace->Close();
}

std::uint16_t Session::GetShareDBKind() {
    GCVarnelCFile* file = GetShareDBSelectorObject();
    return file ? file->m_nShareDBKind : kNoKind;
}

void Session::GetDBPath(std::uint16_t nDBKind, char* szPath) {
    szPath[0] = '\0';
    // Without a manager, or with an empty folder, there is no folder: the path
    // stays empty, so that no file is ever looked for outside the host's
    // folder (an empty folder would otherwise name the file-system root).
    CString folder = m_link.netInfoPath(m_host);
    if (folder.IsEmpty()) return;
    AddBackSlashCString(&folder);
    // A kind that the catalogue lacks leaves the name empty: the path is then
    // the bare folder, which no open accepts.
    char name[kDBNameSize] = {};
    GetDBName(nDBKind, name);

    // A path that does not fit (terminator included) is not truncated into
    // another, valid path: the buffer stays empty instead.
    const std::string& head = folder.str();
    const std::size_t tail = std::strlen(name);
    if (head.size() + tail >= kPathSize) return;
    std::memcpy(szPath, head.data(), head.size());
    std::memcpy(szPath + head.size(), name, tail + 1);
}

Status Session::OpenDataBase(std::uint16_t nReadOnly, ReadUse use) {
    // An operation whose held open failed does not try the file again.
    if (const Status failed = storage::FailedHoldStatus(&m_pDataBase); !failed.ok()) return failed;
    char path[kPathSize] = {};
    GetDBPath(GetShareDBKind(), path);

    // The object of the last close, made for this workspace, serves again.
    std::unique_ptr<CDaoDatabase> database =
        m_spareDatabase ? std::move(m_spareDatabase) : std::make_unique<CDaoDatabase>(m_pWorkSpace);
    const Status status = Attempt([&] {
        if (path[0] == '\0') dao::ThrowJetError(dao::jet::kInvalidPath);
        if (nReadOnly != 0 && use == ReadUse::kSnapshot) {
            database->OpenSnapshot(path);
        } else if (nReadOnly != 0 && use == ReadUse::kOneQuery) {
            database->OpenForQuery(path);
        } else {
            database->Open(path, false, nReadOnly != 0, "");
        }
    });
    if (!status.ok()) {
        if (!database->IsOpen()) m_spareDatabase = std::move(database);
        return status;
    }
    m_pDataBase = database.release();
    return Status::Ok();
}

Status Session::CloseDataBase() {
    std::unique_ptr<CDaoDatabase> database(std::exchange(m_pDataBase, nullptr));
    if (database == nullptr) return Status::Ok();
    const Status status = Attempt([&] { database->Close(); });
    if (!database->IsOpen()) m_spareDatabase = std::move(database);
    return status;
}

// Fields are read and written by their catalogue position. A table of the
// catalogue whose columns are not the catalogue's fields by name, in that
// order (another tool removed or moved one), would take values into the
// wrong column: it is refused with 3265 (item not found). Columns after the
// catalogue's are left alone; a table the catalogue lacks is not checked.
// It reads the constant catalogue in place (one read of the selection), as
// it runs at every recordset open.
void Session::CheckColumns(const CDaoRecordset& recordset) {
    const std::uint16_t dbKind = GetShareDBKind();
    for (std::size_t d = 0; d < kMaxDatabases && kDataBaseData[d].nDBKind != kNoKind; ++d) {
        if (kDataBaseData[d].nDBKind != dbKind) continue;
        for (const _STTABLEDATA& table : kDataBaseData[d].stTableData) {
            if (table.nTableKind == kNoKind) return;
            if (!recordset.ReadsTable(table.szTableName)) continue;
            const std::int16_t columns = recordset.GetFieldCount();
            for (std::int32_t position = 0; position < static_cast<std::int32_t>(kMaxFields); ++position) {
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

Status Session::OpenRecordset(const char* szSQL, std::int32_t lOpenType, std::int32_t lOptions) {
    auto recordset = std::make_unique<CDaoRecordset>(m_pDataBase);
    const Status status = Attempt([&] {
        // Every recordset sees the changes made through it and through others.
        recordset->Open(lOpenType, szSQL, lOptions | kOptionSeeChanges);
        // Once per table description of the connection (until the schema changes).
        if (!recordset->IsTableMarked()) {
            CheckColumns(*recordset);
            recordset->MarkTable();
        }
    });
    if (!status.ok()) return status;
    m_pRecordset = recordset.release();
    return Status::Ok();
}

Status Session::CloseRecordset() {
    std::unique_ptr<CDaoRecordset> recordset(std::exchange(m_pRecordset, nullptr));
    if (recordset == nullptr) return Status::Ok();
    // Closing ends the recordset's write transaction; a failure there is the
    // only failure, and the object is released all the same.
    return Attempt([&] { recordset->Close(); });
}

Status Session::OpenSession(std::uint16_t nReadOnly, const char* szSQL, std::int32_t lOpenType, std::int32_t lOptions) {
    // Read-only, the open's check of the file, the recordset's read, its
    // Requery and the walk share one read transaction (one lock of the file
    // instead of one each); the close of the database ends it.
    if (const Status status = OpenDataBase(nReadOnly, ReadUse::kSnapshot); !status.ok()) return status;
    const Status status = OpenRecordset(szSQL, lOpenType, lOptions);
    if (!status.ok()) (void)CloseDataBase();
    return status;
}

Status Session::CloseSession(Status status) {
    const Status closed = CloseRecordset();
    (void)CloseDataBase();
    return FirstFailure(status, closed);
}

}  // namespace varnel
