// Every Jet error number the engine raises, its message, and the mapping of
// SQLite and system failures onto those numbers: the one table of errors.
#include "VarnelDao/JetError.h"

#include <cerrno>
#include <new>
#include <utility>

#include <sqlite3.h>

#include "ErrorMap.h"
#include "VarnelDao/CDaoException.h"

namespace dao {
namespace {

struct Message {
    std::int32_t code;
    const char* text;  // '|' marks where the object or file name goes
};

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
    {jet::kCorrupt,
     "Cannot open database '|'. It may not be a database that your application recognizes, or the "
     "file may be corrupt."},
    {jet::kTooFewParameters, "Too few parameters. Expected 1."},
    {jet::kSyntaxErrorInExpression, "Syntax error (missing operator) in query expression '|'."},
    {jet::kTableNotFound,
     "The database engine cannot find the input table or query '|'. Make sure it exists and that "
     "its name is spelled correctly."},
    {jet::kInvalidName, "'|' is not a valid name. Make sure that it does not include invalid characters "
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

constexpr const char* kUnknownMessage = "Reserved error; there is no message for this error.";

std::string Fill(const char* text, const std::string& detail) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '|') out += detail;
        else out += *p;
    }
    return out;
}

}  // namespace

const char* JetErrorMessage(std::int32_t code) noexcept {
    for (const Message& m : kMessages) {
        if (m.code == code) return m.text;
    }
    return kUnknownMessage;
}

void ThrowJetError(std::int32_t code) { ThrowJetError(code, std::string()); }

void ThrowJetError(std::int32_t code, const std::string& detail) {
    if (code == 0) code = jet::kDiskOrNetworkError;
    throw CDaoException(code, Fill(JetErrorMessage(code), detail));
}

std::int32_t JetCodeForSqlite(int rc) noexcept {
    switch (rc & 0xff) {
    case SQLITE_BUSY: return jet::kTableLocked;
    case SQLITE_LOCKED: return jet::kLockedByOther;
    case SQLITE_READONLY: return jet::kReadOnly;
    case SQLITE_FULL: return jet::kDiskFull;
    case SQLITE_CORRUPT: return jet::kCorrupt;
    case SQLITE_NOTADB: return jet::kUnrecognizedFormat;
    case SQLITE_CANTOPEN: return jet::kDiskOrNetworkError;
    case SQLITE_CONSTRAINT: return jet::kNumericOverflow;  // the file's domain checks
    case SQLITE_MISMATCH: return jet::kTypeMismatch;
    case SQLITE_TOOBIG: return jet::kFieldTooSmall;
    case SQLITE_RANGE: return jet::kItemNotFound;
    case SQLITE_IOERR:
    case SQLITE_PROTOCOL:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    default: return jet::kDiskOrNetworkError;
    }
}

std::int32_t JetCodeForErrno(int error) noexcept {
    switch (error) {
    case ENOENT: return jet::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR: return jet::kInvalidPath;
    case EEXIST: return jet::kDatabaseExists;
    case EACCES:
    case EPERM:
    case EROFS: return jet::kReadOnly;
    case ENOSPC:
    case EDQUOT: return jet::kDiskFull;
    default: return jet::kDiskOrNetworkError;
    }
}

void ThrowSqlite(int rc, const std::string& detail) {
    if ((rc & 0xff) == SQLITE_NOMEM) throw std::bad_alloc();
    ThrowJetError(JetCodeForSqlite(rc), detail);
}

void ThrowErrno(int error, const std::string& detail) {
    if (error == ENOMEM) throw std::bad_alloc();
    ThrowJetError(JetCodeForErrno(error), detail);
}

}  // namespace dao
