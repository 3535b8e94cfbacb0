// Making a new share database from the catalogue: the file, every table of
// the database kind with its columns in catalogue order (the column order
// that every later read and write relies on), and the default row of each
// one-record table.
//
// The database is made whole under a scratch name beside the share-database
// path and only then put in place (by the engine's compaction, which moves
// its durable copy in with a no-replace rename), so that no program ever
// finds a half-made share database: a failure on the way (a full disk, a
// read-only folder, a killed process) leaves no file at the path, and the
// scratch file is removed on every path out.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/CDaoTableDef.h>
#include <VarnelDao/CDaoWorkspace.h>
#include <VarnelDao/JetError.h>
#include <VarnelHost/GCVarnelCFile.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "dbfile/DbFilePaths.h"
#include "schema/Catalogue.h"
#include "storage/Status.h"

using namespace varnel;

namespace {

// Names tried for the scratch file before giving up on finding a free one.
constexpr int kScratchAttempts = 8;

// A hidden name in the folder of `path` that is unlikely to be taken.
std::string ScratchName(const std::string& path) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::filesystem::path p(path);
    char suffix[17] = {};
    std::snprintf(suffix, sizeof suffix, "%016" PRIx64, static_cast<std::uint64_t>(random()));
    return (p.parent_path() / ("." + p.filename().string() + "-new-" + suffix)).string();
}

// Holds an exclusive flock on the scratch database while the call builds it,
// so that a later transfer or creation in the folder, which sweeps the
// scratch files of killed processes, leaves it alone; removes it and its
// journals when the call ends. The lock's descriptor is closed only after
// the file is gone and no connection of ours has it open.
class ScratchFile {
public:
    explicit ScratchFile(std::string path)
        : m_path(std::move(path)), m_lock(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)) {
        if (m_lock >= 0) ::flock(m_lock, LOCK_EX | LOCK_NB);
    }
    ~ScratchFile() {
        std::error_code ec;
        for (const char* suffix : {"-journal", "-wal", "-shm", ""}) std::filesystem::remove(m_path + suffix, ec);
        if (m_lock >= 0) ::close(m_lock);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

private:
    std::string m_path;
    int m_lock;
};

}  // namespace

std::uint32_t GCVarnelShareDBHandler::CreateShareDataBase(std::uint16_t nDBKind) {
    // The selection must be recordable, or the tables could not be looked up:
    // without it nothing is created.
    if (GetShareDBSelectorObject() == nullptr) return 1;

    char path[kPathSize] = {};
    GetDBPath(nDBKind, path);
    const std::string target = path;
    // No file name (no folder, a kind the catalogue lacks, a path too long).
    if (target.empty() || target.back() == '/') return static_cast<std::uint32_t>(dao::jet::kInvalidPath);
    // An existing file is never replaced: it is left as it was, selector
    // included (the final move refuses one made meanwhile, too).
    if (dbfile::FileEntryExists(target)) return static_cast<std::uint32_t>(dao::jet::kDatabaseExists);

    auto database = std::make_unique<CDaoDatabase>(m_pWorkSpace);
    std::string scratch;
    try {
        for (int attempt = 1;; ++attempt) {
            scratch = ScratchName(target);
            try {
                database->Create(scratch.c_str(), kLocale, kDBFormatVersion30);
                break;
            } catch (const CDaoException& e) {
                if (e.m_pErrorInfo == nullptr || e.m_pErrorInfo->m_lErrorCode != dao::jet::kDatabaseExists ||
                    attempt == kScratchAttempts)
                    throw;
            }
        }
    } catch (const CDaoException& e) {
        return StatusOf(e);
    }
    const ScratchFile removeScratch(scratch);
    m_pDataBase = database.release();

    // The catalogue lookups go by the selection, so it comes first; it stays
    // set whatever the tables' outcome.
    if (GCVarnelCFile* selector = GetShareDBSelectorObject()) selector->m_nShareDBKind = nDBKind;

    std::uint32_t status = 0;
    const std::int32_t tableCount = GetTableCount(nDBKind);
    for (std::int32_t table = 0; table < tableCount && status == 0; ++table) {
        status = CreateTable(static_cast<std::uint16_t>(table), m_pDataBase);
    }

    const std::uint32_t closeStatus = CloseDataBase();
    if (status != 0) return status;
    if (closeStatus != 0) return closeStatus;

    try {
        CDaoWorkspace::CompactDatabase(scratch.c_str(), target.c_str(), kLocale, 0);
    } catch (const CDaoException& e) {
        return StatusOf(e);
    }
    return 0;
}

std::uint32_t GCVarnelShareDBHandler::CreateTable(std::uint16_t nTableKind, CDaoDatabase* pDataBase) {
    char tableName[kTableNameSize] = {};
    GetTableName(nTableKind, tableName);

    try {
        CDaoTableDef tableDef(pDataBase);
        tableDef.Create(tableName, 0);
        const std::int32_t fieldCount = GetFieldCount(nTableKind);
        for (std::int32_t position = 0; position < fieldCount; ++position) {
            _STFIELDDATA field{};
            if (!GetFieldData(nTableKind, position, &field)) continue;
            tableDef.CreateField(field.szFieldName, field.nFieldType, field.lFieldSize, 0);
        }
        tableDef.Append();
    } catch (const CDaoException& e) {
        return StatusOf(e);
    }

    if (!IsOneRecordTable(nTableKind)) return 0;

    // The one row of a one-record table, holding the catalogue defaults.
    const std::string sql = std::string("Select * From [") + tableName + "]";
    if (const std::uint32_t status = OpenRecordset(sql.c_str(), kOpenDynaset, kOptionInconsistent)) return status;
    std::uint32_t status = 0;
    try {
        m_pRecordset->AddNew();
        status = SetDefaultData(nTableKind, m_pRecordset);
        // A row whose defaults could not all be set is not added.
        if (status == 0) m_pRecordset->Update();
    } catch (const CDaoException& e) {
        status = StatusOf(e);
    }
    const std::uint32_t closeStatus = CloseRecordset();
    return status != 0 ? status : closeStatus;
}
