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
#include "dbfile/DbFile.h"
#include "dbfile/DbFilePaths.h"
#include "schema/Catalogue.h"
#include "schema/Lookups.h"
#include "storage/Session.h"
#include "storage/Status.h"

using namespace varnel;

namespace {

// Names tried for the scratch file before giving up on finding a free one.
constexpr int kScratchAttempts = 8;

// A hidden name in the folder of `path` that is unlikely to be taken:
// ".<name>-new-<process id>-<16 hex digits>".
std::string ScratchName(const std::string& path) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::filesystem::path p(path);
    char suffix[17] = {};
    std::snprintf(suffix, sizeof suffix, "%016" PRIx64, static_cast<std::uint64_t>(random()));
    // The process id tells a later sweep whether the maker still lives.
    return (p.parent_path() / ("." + p.filename().string() + "-new-" + std::to_string(::getpid()) + "-" + suffix))
        .string();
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

namespace varnel {

Status CreateShareDataBase(Session& session, std::uint16_t nDBKind) {
    // The selection must be recordable, or the tables could not be looked up:
    // without it nothing is created.
    if (session.GetShareDBSelectorObject() == nullptr) return Status::NotPermitted();

    char path[kPathSize] = {};
    session.GetDBPath(nDBKind, path);
    const std::string target = path;
    // No file name (no folder, a kind the catalogue lacks, a path too long).
    if (target.empty() || target.back() == '/') return Status::Engine(dao::jet::kInvalidPath);
    // An existing file is never replaced: it is left as it was, selector
    // included (the final move refuses one made meanwhile, too).
    if (dbfile::FileEntryExists(target)) return Status::Engine(dao::jet::kDatabaseExists);

    auto database = std::make_unique<CDaoDatabase>(session.m_pWorkSpace);
    std::string scratch;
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
    const ScratchFile removeScratch(scratch);
    session.m_pDataBase = database.release();

    // The catalogue lookups go by the selection, so it comes first; it stays
    // set whatever the tables' outcome.
    if (GCVarnelCFile* selector = session.GetShareDBSelectorObject()) selector->m_nShareDBKind = nDBKind;

    Status status;
    {
        // The database is closed before the scratch file goes, also when
        // the engine raises while the tables are made.
        struct CloseDatabase {
            Session& session;
            ~CloseDatabase() { (void)session.CloseDataBase(); }
        } closeOnRaise{session};
        const std::int32_t tableCount = GetTableCount(nDBKind);
        for (std::int32_t table = 0; table < tableCount && status.ok(); ++table) {
            status = CreateTable(session, static_cast<std::uint16_t>(table), session.m_pDataBase);
        }
        status = FirstFailure(status, session.CloseDataBase());
    }
    if (!status.ok()) return status;

    CDaoWorkspace::CompactDatabase(scratch.c_str(), target.c_str(), kLocale, 0);
    return Status::Ok();
}

Status CreateTable(Session& session, std::uint16_t nTableKind, CDaoDatabase* pDataBase) {
    char tableName[kTableNameSize] = {};
    session.GetTableName(nTableKind, tableName);

    {
        CDaoTableDef tableDef(pDataBase);
        tableDef.Create(tableName, 0);
        const std::int32_t fieldCount = session.GetFieldCount(nTableKind);
        for (std::int32_t position = 0; position < fieldCount; ++position) {
            _STFIELDDATA field{};
            if (!session.GetFieldData(nTableKind, position, &field)) continue;
            tableDef.CreateField(field.szFieldName, field.nFieldType, field.lFieldSize, 0);
        }
        tableDef.Append();
    }

    if (!session.IsOneRecordTable(nTableKind)) return Status::Ok();

    // The one row of a one-record table, holding the catalogue defaults.
    const std::string sql = std::string("Select * From [") + tableName + "]";
    if (const Status status = session.OpenRecordset(sql.c_str(), kOpenDynaset, kOptionInconsistent); !status.ok())
        return status;
    const Status status = Attempt([&] {
        session.m_pRecordset->AddNew();
        const Status filled = session.SetDefaultData(nTableKind, session.m_pRecordset);
        // A row whose defaults could not all be set is not added.
        if (filled.ok()) session.m_pRecordset->Update();
        return filled;
    });
    return FirstFailure(status, session.CloseRecordset());
}

}  // namespace varnel
