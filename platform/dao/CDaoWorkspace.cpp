#include "VarnelDao/CDaoWorkspace.h"

#include <strings.h>
#include <sys/stat.h>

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

// Refuses (3045) a destination that is the source itself: the same file
// (device and inode, links followed: a hard link, a link to it, a folder
// reached by a link) or the same name in the same folder once links are
// resolved. Replacing the source by its own copy would lose it.
void RefuseOwnSource(const std::string& source, const std::string& destination) {
    struct stat from {};
    struct stat to {};
    if (::stat(source.c_str(), &from) == 0 && ::stat(destination.c_str(), &to) == 0 && from.st_dev == to.st_dev &&
        from.st_ino == to.st_ino)
        dao::ThrowJetError(dao::jet::kFileInUse, destination);
    std::error_code ec;
    std::error_code ec2;
    const std::filesystem::path a = std::filesystem::weakly_canonical(source, ec);
    const std::filesystem::path b = std::filesystem::weakly_canonical(destination, ec2);
    if (!ec && !ec2 && a == b) dao::ThrowJetError(dao::jet::kFileInUse, destination);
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

CDaoWorkspace::CDaoWorkspace() = default;
CDaoWorkspace::~CDaoWorkspace() = default;

void CDaoWorkspace::Open(const char* lpszName) {
    if (lpszName != nullptr && *lpszName != '\0') dao::ThrowJetError(dao::jet::kInvalidArgument);
    m_settings = std::make_unique<const dao::Settings>(dao::Settings::FromEnvironment());
    m_bOpen = true;
}

void CDaoWorkspace::Close() {
    m_bOpen = false;
    m_settings.reset();
}

void CDaoWorkspace::CompactDatabase(const char* source, const char* destination, const char* locale, int options) {
    const std::string from = Text(source);
    const std::string to = Text(destination);
    dao::files::RequireExistingFile(from);
    RefuseOwnSource(from, to);
    dao::files::RequireNewFile(to);
    const DropKept keptSource(from);
    const DropKept keptDestination(to);
    dao::files::TempFile temp(to);
    CompactInto(from, temp.path(), locale, options);
    temp.Unlock();
    dao::files::MoveNoReplace(temp.path(), to);
    temp.Keep();
}

namespace {

// A commit that shrinks the file deletes its journal and then cuts the file
// (SQLite's end of a transaction): unless the deletion is durable first, a
// power cut can leave the cut file beside the journal of its old content,
// whose rollback then leaves pages missing. synchronous=EXTRA syncs the
// folder after the journal's deletion, before the cut.
void SyncJournalDeletion(dao::Connection& connection) {
    connection.Exec("PRAGMA synchronous=EXTRA");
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
// false when another process made a file there meanwhile (written through
// its locks on the next round instead).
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

// The file stays the same database: the copy takes the target's identity,
// so that the backup's journal matches the file whichever of its pages an
// interruption left there.
void TakeIdentityOf(dao::Connection& target, const std::string& copyPath) {
    const std::string identity = target.Identity();
    if (identity.empty()) return;
    auto named = dao::Connection::OpenExisting(copyPath, false);
    dao::Transaction transaction(*named, dao::Transaction::Kind::Immediate);
    named->StoreIdentity(identity);
    named->StoreProperty(dao::kPropertyWrites, target.WriteCount());
    transaction.Commit();
}

// What a backup's step and finish reported.
struct BackupResult {
    int stepped = SQLITE_OK;
    int systemError = 0;
    int finished = SQLITE_OK;
};

// Copies every page of the copy into `target` under the target's own locks:
// connections that have it open keep a valid file and see the old content
// or the new.
BackupResult BackupInto(dao::Connection& target, const std::string& copyPath, const std::string& to) {
    TakeIdentityOf(target, copyPath);
    SyncJournalDeletion(target);
    auto copy = dao::Connection::OpenSource(copyPath);
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", copy->handle(), "main");
    if (backup == nullptr) dao::ThrowSqliteOn(target.handle(), sqlite3_errcode(target.handle()), to);
    BackupResult result;
    result.stepped = sqlite3_backup_step(backup, -1);
    result.systemError = sqlite3_system_errno(target.handle());
    result.finished = sqlite3_backup_finish(backup);
    return result;
}

// Replaces the database of ours at `to` (opened as `target`) by the copy.
// The commit can fail with an I/O error once it is durable: the journal is
// deleted and then its folder sync fails, or the file's pages past the
// copy's end cannot be cut off. What the destination reads as then decides;
// reporting a failure for a replacement that happened would make the caller
// retry or give up on a file already replaced. The surplus pages lie past
// the file's recorded size, and the next write's commit cuts them off.
void ReplaceOurs(std::unique_ptr<dao::Connection> target, const std::string& copyPath, const std::string& to) {
    const BackupResult result = BackupInto(*target, copyPath, to);
    if (result.stepped == SQLITE_DONE && result.finished == SQLITE_OK) return;
    if ((result.stepped & 0xff) == SQLITE_IOERR) {
        target.reset();
        if (dao::ReadsAs(to, copyPath)) return;
        dao::ThrowSqliteWithErrno(result.stepped, result.systemError, to);
    }
    if (result.stepped != SQLITE_DONE) dao::ThrowSqliteWithErrno(result.stepped, result.systemError, to);
    dao::ThrowSqliteOn(target->handle(), result.finished, to);
}

}  // namespace

void CDaoWorkspace::ReplaceDatabase(const char* source, const char* destination, const char* locale, int options) {
    const std::string from = Text(source);
    const std::string to = Text(destination);
    dao::files::RequireExistingFile(from);
    if (to.empty() || to.back() == '/') dao::ThrowJetError(dao::jet::kInvalidPath, to);
    RefuseOwnSource(from, to);
    const DropKept keptSource(from);
    const DropKept keptDestination(to);
    dao::files::TempFile temp(to);
    CompactInto(from, temp.path(), locale, options);
    // A Jet file is never one of ours: it takes the name by a move.
    if (AsksForJet3(options)) return MoveOver(temp, to);
    for (bool retried = false;; retried = true) {
        if (auto target = dao::Connection::TryOpenOurs(to)) return ReplaceOurs(std::move(target), temp.path(), to);
        std::error_code ec;
        // A file of that name that is not a database of ours is replaced, as
        // deleting it first would.
        if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) return MoveOver(temp, to);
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
    // VACUUM is atomic and changes no row; the locale follows in its own
    // transaction, so a failure of either leaves a file with the old content.
    SyncJournalDeletion(*connection);
    connection->Exec("VACUUM");
    if (locale != nullptr && *locale != '\0') {
        dao::Transaction transaction(*connection, dao::Transaction::Kind::Immediate);
        connection->NoteWrite();
        connection->SetProperties(locale, connection->version());
        transaction.Commit();
    }
}
