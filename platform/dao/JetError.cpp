// Every Jet error number the engine raises, its message, and the mapping of
// SQLite and system failures onto those numbers: the one table of errors.
#include "VarnelDao/JetError.h"

#include <cerrno>
#include <new>
#include <utility>

#include <sqlite3.h>

#include "ErrorMap.h"
#include "FileLayer.h"
#include "VarnelDao/CDaoException.h"

namespace dao {
namespace {

// One row of the table below. The text is a string literal, so the pointer JetErrorMessage hands
// out stays valid for the life of the program.
struct Message {
    std::int32_t code;
    const char* text;  // '|' marks where the object or file name goes
};

// Searched from the front and the first match wins, so a second entry for a code would not be
// reached; the order matters for nothing else. A code without an entry here still raises, but with
// kUnknownMessage as its text.
constexpr Message kMessages[] = {
    {jet::kInvalidArgument, "Invalid argument."},
    {jet::kTableExists, "Table '|' already exists."},
    {jet::kUpdateWithoutAddNew, "Update or CancelUpdate without AddNew or Edit."},
    {jet::kNoCurrentRecord, "No current record."},
    {jet::kFileNotFound, "Could not find file '|'."},
    {jet::kDiskFull, "Not enough space on disk."},
    {jet::kReadOnly, "Cannot update. Database or object is read-only."},
    {jet::kDiskOrNetworkError, "Disk or network error."},
    {jet::kRecordTooLarge, "Record is too large."},
    {jet::kInvalidPath,
     "'|' is not a valid path. Make sure that the path name is spelled correctly and that you are "
     "connected to the server on which the file resides."},
    {jet::kFileInUse, "Could not use '|'; file already in use."},
    {jet::kCannotOpen,
     "The database engine cannot open the file '|'. It is already opened exclusively by another user, or "
     "you need permission to view its data."},
    {jet::kCorrupt,
     "Cannot open database '|'. It may not be a database that your application recognizes, or the "
     "file may be corrupt."},
    {jet::kTooFewParameters, "Too few parameters. Expected 1."},
    {jet::kSyntaxErrorInExpression, "Syntax error (missing operator) in query expression '|'."},
    {jet::kTableNotFound,
     "The database engine cannot find the input table or query '|'. Make sure it exists and that "
     "its name is spelled correctly."},
    {jet::kInvalidName,
     "'|' is not a valid name. Make sure that it does not include invalid characters "
     "or punctuation and that it is not too long."},
    {jet::kSyntaxErrorInFrom, "Syntax error in FROM clause."},
    {jet::kSyntaxErrorInOrderBy, "Syntax error in ORDER BY clause."},
    {jet::kSyntaxErrorInWhere, "Syntax error in WHERE clause."},
    {jet::kFieldTooSmall,
     "The field is too small to accept the amount of data you attempted to add. Try inserting or "
     "pasting less data."},
    {jet::kRecordDeleted, "Record is deleted."},
    {jet::kDatabaseExists, "Database already exists."},
    {jet::kLockedByOther, "Could not update; currently locked."},
    {jet::kInvalidOperation, "Invalid operation."},
    {jet::kNotSupported, "Operation is not supported for this type of object."},
    {jet::kTableLocked, "Could not update; currently locked by another session on this machine."},
    {jet::kNoFields, "No field defined--cannot append TableDef or Index."},
    {jet::kItemNotFound, "Item not found in this collection."},
    {jet::kUnrecognizedFormat, "Unrecognized database format '|'."},
    {jet::kNumericOverflow, "Numeric field overflow."},
    {jet::kFieldExists, "Field '|' already exists in table '|'."},
    {jet::kTypeMismatch, "Data type mismatch in criteria expression."},
};

// It has no '|', so a detail passed along with an unlisted code does not appear in the message.
constexpr const char* kUnknownMessage = "Reserved error; there is no message for this error.";

// Copies the text and puts the detail in place of the mark: "Could not find file '|'." with
// "a.mdb" gives "Could not find file 'a.mdb'." The quotes belong to the text, so an empty detail
// leaves them with nothing between. The detail itself is not scanned, so a '|' inside a file name
// stays as it is.
std::string Fill(const char* text, const std::string& detail) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '|')
            out += detail;
        else
            out += *p;
    }
    return out;
}

}  // namespace

// Returns the raw text with its '|' still in place; ThrowJetError fills it. The result is not null
// for any code, which Fill relies on.
const char* JetErrorMessage(std::int32_t code) noexcept {
    for (const Message& m : kMessages) {
        if (m.code == code) return m.text;
    }
    return kUnknownMessage;
}

// Meant for messages without a mark; in one that has it, the mark is replaced by nothing.
void ThrowJetError(std::int32_t code) {
    ThrowJetError(code, std::string());
}

void ThrowJetError(std::int32_t code, const std::string& detail) {
    // An exception must not carry 0 as its error number, so a caller that lost the cause still
    // raises a real error.
    if (code == 0) code = jet::kDiskOrNetworkError;
    throw CDaoException(code, Fill(JetErrorMessage(code), detail));
}

// Takes primary and extended result codes. The extended ones that need an answer of their own are
// tested on the full value first, because the mask below would reduce them to SQLITE_READONLY and
// report kReadOnly.
std::int32_t JetCodeForSqlite(int rc) noexcept {
    switch (rc) {
        // A crashed writer's journal (or log) that a process which may not write
        // the file cannot roll back: the file cannot be read as it stands.
        case SQLITE_READONLY_ROLLBACK:
        case SQLITE_READONLY_RECOVERY:
        case SQLITE_READONLY_CANTINIT:
            return jet::kCannotOpen;
        default:
            break;
    }
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    switch (rc & 0xff) {
        case SQLITE_BUSY:
            return jet::kTableLocked;
        case SQLITE_LOCKED:
            return jet::kLockedByOther;
        case SQLITE_READONLY:
            return jet::kReadOnly;
        case SQLITE_FULL:
            return jet::kDiskFull;
        case SQLITE_CORRUPT:
            return jet::kCorrupt;
        case SQLITE_NOTADB:
            return jet::kUnrecognizedFormat;
        case SQLITE_CANTOPEN:
            return jet::kDiskOrNetworkError;
        case SQLITE_CONSTRAINT:
            return jet::kNumericOverflow;  // the file's domain checks
        case SQLITE_MISMATCH:
            return jet::kTypeMismatch;
        case SQLITE_TOOBIG:
            return jet::kFieldTooSmall;
        case SQLITE_RANGE:
            return jet::kItemNotFound;
        case SQLITE_PERM:
            return jet::kCannotOpen;
        // These three give the same answer as the default. So does SQLITE_OK, so call this only
        // with a code that means failure.
        case SQLITE_IOERR:
        case SQLITE_PROTOCOL:
        case SQLITE_AUTH:
        default:
            return jet::kDiskOrNetworkError;
    }
}

// Permission failures count as read-only here, which suits a failed write; when opening a file,
// ThrowOpenErrno catches them before they get this far. An error of 0 ends in the default.
std::int32_t JetCodeForErrno(int error) noexcept {
    switch (error) {
        case ENOENT:
            return jet::kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case EISDIR:
            return jet::kInvalidPath;
        case EEXIST:
            return jet::kDatabaseExists;
        case EACCES:
        case EPERM:
        case EROFS:
            return jet::kReadOnly;
        case ENOSPC:
        case EDQUOT:
            return jet::kDiskFull;
        default:
            return jet::kDiskOrNetworkError;
    }
}

std::int32_t JetCodeForSqlite(int rc, int systemError) noexcept {
    // SQLite says only that it could not open (or create) a file; the
    // system's cause tells a permission failure from a fault.
    if ((rc & 0xff) == SQLITE_CANTOPEN && IsPermissionErrno(systemError)) return jet::kCannotOpen;
    // A write refused by the system reaches SQLite as an I/O error: SQLITE_IOERR_WRITE with EROFS
    // becomes kReadOnly, while the same code with EIO falls through to kDiskOrNetworkError.
    if ((rc & 0xff) == SQLITE_IOERR && IsPermissionErrno(systemError)) return jet::kReadOnly;
    return JetCodeForSqlite(rc);
}

// EROFS belongs here because a read-only mount refuses a write just as missing rights do.
bool IsPermissionErrno(int error) noexcept {
    return error == EACCES || error == EPERM || error == EROFS;
}

namespace {

// A failure of the file layer's making is reported as the layer meant it.
void ThrowRefusal(int rc) {
    // Returns normally when the layer has no refusal for this code, and the caller then maps the
    // code itself. It therefore has to run before the general mapping, which would replace the
    // layer's own number and message.
    if (std::optional<files::Refusal> refusal = files::TakeRefusal(rc)) {
        throw CDaoException(refusal->code, std::move(refusal->message));
    }
}

}  // namespace

// Does not return. Lack of memory leaves as std::bad_alloc and not as a CDaoException, so a
// handler for CDaoException alone does not see it.
void ThrowSqlite(int rc, const std::string& detail) {
    if ((rc & 0xff) == SQLITE_NOMEM) throw std::bad_alloc();
    ThrowRefusal(rc);
    ThrowJetError(JetCodeForSqlite(rc), detail);
}

void ThrowErrno(int error, const std::string& detail) {
    if (error == ENOMEM) throw std::bad_alloc();
    ThrowJetError(JetCodeForErrno(error), detail);
}

// Same order as ThrowSqlite, but the system's error number helps choose the code. Pass 0 when it
// is unknown: that is no permission error, so rc alone decides.
void ThrowSqliteWithErrno(int rc, int systemError, const std::string& detail) {
    if ((rc & 0xff) == SQLITE_NOMEM) throw std::bad_alloc();
    ThrowRefusal(rc);
    ThrowJetError(JetCodeForSqlite(rc, systemError), detail);
}

// The system error belongs to the connection's latest failure, so call this before anything else
// uses the handle. A null handle counts as no system error.
void ThrowSqliteOn(sqlite3* db, int rc, const std::string& detail) {
    ThrowSqliteWithErrno(rc, db != nullptr ? sqlite3_system_errno(db) : 0, detail);
}

// Opening differs from writing: EACCES gives kCannotOpen here but kReadOnly through ThrowErrno.
// Other errors take the common path.
void ThrowOpenErrno(int error, const std::string& detail) {
    if (IsPermissionErrno(error)) ThrowJetError(jet::kCannotOpen, detail);
    ThrowErrno(error, detail);
}

}  // namespace dao
