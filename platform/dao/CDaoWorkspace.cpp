#include "VarnelDao/CDaoWorkspace.h"

#include <strings.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <sqlite3.h>

#include "Connection.h"
#include "ConnectionPool.h"
#include "ErrorMap.h"
#include "FileOps.h"
#include "ForeignJournal.h"
#include "SameContent.h"
#include "Settings.h"
#include "Statement.h"
#include "VarnelDao/CDaoException.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"
#include "jet/JetImport.h"
#include "jet/JetWriter.h"

namespace {

std::string Text(const char* s) {
    return s != nullptr ? s : "";
}

// Options of compaction: one version flag or none (keep the source's).
std::int32_t TargetVersion(int options, std::int32_t sourceVersion) {
    const int version = options & dao::kVersionMask;
    if ((options & ~dao::kVersionMask) != 0 || (version & (version - 1)) != 0) {
        dao::ThrowJetError(dao::jet::kInvalidArgument);
    }
    return version != 0 ? version : sourceVersion;
}

// The source of a copy: a database of ours, or a Jet file read into one.
std::unique_ptr<dao::Connection> OpenCopySource(const std::string& source) {
    if (dao::jetfile::IsJetFile(source)) return dao::jetfile::ImportJetFile(source, false);
    return dao::Connection::OpenSource(source);
}

// True when the options ask for a Jet 3.0 file.
bool AsksForJet3(int options) {
    return (options & dao::kVersionMask) == dao::kVersion30;
}

// Writes a compacted copy of `source` into the empty file `target`, with the
// locale and version given, and makes it durable. Version 3.0 asked for
// writes a Jet 3.0 file, which holds only the general sort order with code
// page 1252 (3001 for another locale).
void CompactInto(const std::string& source, const std::string& target, const char* locale, int options) {
    auto from = OpenCopySource(source);
    const std::int32_t version = TargetVersion(options, from->version());
    const std::string newLocale = locale != nullptr && *locale != '\0' ? locale : from->locale();
    if (AsksForJet3(options)) {
        if (strcasecmp(newLocale.c_str(), dao::kLocaleGeneral) != 0) dao::ThrowJetError(dao::jet::kInvalidArgument);
        dao::jetfile::WriteJet3File(*from, target);
        return;
    }
    {
        dao::Statement vacuum(from->handle(), "VACUUM INTO ?1");
        vacuum.BindText(1, target);
        vacuum.Run();
    }
    from.reset();
    auto copy = dao::Connection::OpenExisting(target, false);
    {
        dao::Transaction transaction(*copy, dao::Transaction::Kind::Immediate);
        copy->NoteWrite();
        copy->SetProperties(newLocale, version);
        // A copy is a database of its own: no journal of its source applies to it.
        copy->StoreIdentity(dao::journal::NewIdentity());
        transaction.Commit();
    }
    copy.reset();
    dao::files::SyncFile(target);
}

// Drops the kept connections to a file that is about to be replaced or
// rewritten, and again once that is done, so that none kept meanwhile by
// another thread outlives the change either.
class DropKept {
public:
    explicit DropKept(std::string path) : m_path(std::move(path)) { dao::pool::Drop(m_path); }
    ~DropKept() { dao::pool::Drop(m_path); }
    DropKept(const DropKept&) = delete;
    DropKept& operator=(const DropKept&) = delete;

private:
    std::string m_path;
};

}  // namespace

CDaoWorkspace::~CDaoWorkspace() = default;

void CDaoWorkspace::Open(const char* lpszName) {
    if (lpszName != nullptr && *lpszName != '\0') dao::ThrowJetError(dao::jet::kInvalidArgument);
    m_bOpen = true;
}

void CDaoWorkspace::Close() {
    m_bOpen = false;
}

void CDaoWorkspace::CompactDatabase(const char* source, const char* destination, const char* locale, int options) {
    const std::string from = Text(source);
    const std::string to = Text(destination);
    dao::files::RequireExistingFile(from);
    dao::files::RequireNewFile(to);
    const DropKept keptSource(from), keptDestination(to);
    dao::files::TempFile temp(to);
    CompactInto(from, temp.path(), locale, options);
    temp.Unlock();
    dao::files::MoveNoReplace(temp.path(), to);
    temp.Keep();
}

namespace {

// True when the connection's file is in WAL mode.
bool InWalMode(dao::Connection& connection) {
    dao::Statement mode(connection.handle(), "PRAGMA journal_mode");
    return mode.Step() && strcasecmp(std::string(mode.ColumnText(0)).c_str(), "wal") == 0;
}

// The name a database of ours at `path` is replaced under: the file a link
// in its folder leads to (the connection's checks refused any other link).
std::string ReplacedName(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    return ec ? path : target.string();
}

// Moves the finished copy over `to` in one rename, with the mode and group
// of the file it replaces (FileOps.h: its lock goes before it takes the name).
void MoveOver(dao::files::TempFile& temp, const std::string& to) {
    temp.TakeModeAndGroupOf(to);
    temp.Unlock();
    dao::files::MoveReplace(temp.path(), to);
    temp.Keep();
}

// Takes the copy's name for a missing destination while it is still free;
// false when another process made a file there meanwhile.
bool MoveIntoFreeName(dao::files::TempFile& temp, const std::string& to, bool retried) {
    try {
        temp.Unlock();
        dao::files::MoveNoReplace(temp.path(), to);
    } catch (const CDaoException& e) {
        if (retried || e.m_pErrorInfo->m_lErrorCode != dao::jet::kDatabaseExists) throw;
        return false;
    }
    temp.Keep();
    return true;
}

// Replaces a database of ours in rollback-journal mode: `compact` writes the
// copy while `target` holds the file's write lock, and the copy takes the
// name by a rename before the lock goes. No commit ever shrinks the file in
// place, so no state of the disk has a cut file beside the journal of its
// old content; a writer that began before waits for the lock, and one after
// opens the new file.
template <typename Compact>
void ReplaceByRename(dao::Connection& target, dao::files::TempFile& temp, Compact&& compact) {
    const std::string name = ReplacedName(target.path());
    dao::Transaction hold(target, dao::Transaction::Kind::Immediate);
    compact();
    MoveOver(temp, name);
}

// Copies every page of `copy` into `target` under the target's own locks
// (WAL mode, where the commit cuts nothing in place: the WAL holds the new
// pages until a checkpoint). Throws only when the destination does not read
// as the copy afterwards.
void BackupInto(dao::Connection& target, const std::string& copyPath, const std::string& to) {
    // The file stays the same database: the copy takes its identity, so
    // that the backup's WAL frames match the file.
    if (const std::string identity = target.Identity(); !identity.empty()) {
        auto named = dao::Connection::OpenExisting(copyPath, false);
        dao::Transaction transaction(*named, dao::Transaction::Kind::Immediate);
        named->StoreIdentity(identity);
        transaction.Commit();
    }
    auto copy = dao::Connection::OpenSource(copyPath);
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", copy->handle(), "main");
    if (backup == nullptr) dao::ThrowSqliteOn(target.handle(), sqlite3_errcode(target.handle()), to);
    const int stepped = sqlite3_backup_step(backup, -1);
    const int systemError = sqlite3_system_errno(target.handle());
    const int finished = sqlite3_backup_finish(backup);
    if (stepped == SQLITE_DONE && finished == SQLITE_OK) return;
    // A step that fails once the new content is durable (a checkpoint's
    // truncate, a folder sync) is no failure: what the destination reads as
    // decides, or the caller would retry or give up on a replaced file.
    if ((stepped & 0xff) == SQLITE_IOERR && dao::ReadsAs(to, copyPath)) return;
    if (stepped != SQLITE_DONE) dao::ThrowSqliteWithErrno(stepped, systemError, to);
    dao::ThrowSqliteOn(target.handle(), finished, to);
}

}  // namespace

void CDaoWorkspace::ReplaceDatabase(const char* source, const char* destination, const char* locale, int options) {
    const std::string from = Text(source);
    const std::string to = Text(destination);
    dao::files::RequireExistingFile(from);
    if (to.empty() || to.back() == '/') dao::ThrowJetError(dao::jet::kInvalidPath, to);
    const DropKept keptSource(from), keptDestination(to);
    dao::files::TempFile temp(to);
    bool compacted = false;
    const auto compact = [&] {
        if (!compacted) CompactInto(from, temp.path(), locale, options);
        compacted = true;
    };
    // A Jet file is never one of ours: it takes the name by a move.
    if (AsksForJet3(options)) {
        compact();
        MoveOver(temp, to);
        return;
    }
    for (bool retried = false;; retried = true) {
        if (auto target = dao::Connection::TryOpenOurs(to)) {
            if (!InWalMode(*target)) return ReplaceByRename(*target, temp, compact);
            compact();
            return BackupInto(*target, temp.path(), to);
        }
        compact();
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) {
            // A file of that name that is not a database of ours is replaced,
            // as deleting it first would.
            return MoveOver(temp, to);
        }
        // A database another process made at the free name meanwhile is
        // written through its locks on the next round instead.
        if (MoveIntoFreeName(temp, to, retried)) return;
    }
}

int CDaoWorkspace::CopyOptions() {
    return dao::CopyFormatFromEnvironment();
}

void CDaoWorkspace::CompactDatabaseInPlace(const char* path, const char* locale) {
    const std::string file = Text(path);
    const DropKept kept(file);
    auto connection = dao::Connection::OpenExisting(file, false);
    if (connection->readOnly()) dao::ThrowJetError(dao::jet::kReadOnly, file);
    const std::string newLocale = locale != nullptr && *locale != '\0' ? locale : connection->locale();
    if (!InWalMode(*connection)) {
        // Rebuilt beside the file and renamed over it: the same rows, the
        // locale, and a commit that never cuts the file in place.
        dao::files::TempFile temp(ReplacedName(file));
        return ReplaceByRename(*connection, temp, [&] { CompactInto(file, temp.path(), newLocale.c_str(), 0); });
    }
    // VACUUM is atomic and changes no row; in WAL mode its pages wait in the
    // WAL until a checkpoint. The locale follows in its own transaction, so a
    // failure of either leaves a file with the old content.
    connection->Exec("VACUUM");
    dao::Transaction transaction(*connection, dao::Transaction::Kind::Immediate);
    connection->NoteWrite();
    connection->SetProperties(newLocale, connection->version());
    transaction.Commit();
}
