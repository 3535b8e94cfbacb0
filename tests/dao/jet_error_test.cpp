/*
 * Checks the two halves of error reporting: that a CDaoException carries a code and message of its
 * own, and that failures from SQLite and the system get the right Jet code. The mapping functions
 * are called directly with result codes and errno values, so no database is opened. Numbers are
 * written out where callers depend on the exact Jet code.
 */
#include <gtest/gtest.h>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/JetError.h>

#include "ErrorMap.h"

#include <sqlite3.h>

#include <cerrno>
#include <new>
#include <string>

namespace {

// The error info is reached through a pointer. A copy that took over the pointer itself would be
// left with a dead one once the original is destroyed, as happens when an exception is caught by
// value.
TEST(JetError, ExceptionCopiesPointAtTheirOwnErrorInfo) {
    CDaoException original(dao::jet::kNoCurrentRecord);
    CDaoException copy(original);
    CDaoException assigned(dao::jet::kReadOnly);
    assigned = original;
    for (const CDaoException* e : {&original, &copy, &assigned}) {
        EXPECT_EQ(e->m_pErrorInfo->m_lErrorCode, 3021);
        EXPECT_STREQ(e->what(), "No current record.");
    }
    EXPECT_NE(copy.m_pErrorInfo, original.m_pErrorInfo);
    EXPECT_NE(assigned.m_pErrorInfo, original.m_pErrorInfo);
}

// A caller that reads 0 as success would miss the failure, so both the throwing function and the
// constructor replace it.
TEST(JetError, CodeZeroNeverEscapes) {
    try {
        dao::ThrowJetError(0);
        FAIL();
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_pErrorInfo->m_lErrorCode, dao::jet::kDiskOrNetworkError);
    }
    EXPECT_EQ(CDaoException(0).m_pErrorInfo->m_lErrorCode, dao::jet::kDiskOrNetworkError);
    EXPECT_NE(dao::JetErrorMessage(12345), nullptr);
}

TEST(JetError, NamesTheObjectInTheMessage) {
    try {
        dao::ThrowJetError(dao::jet::kFileNotFound, "/x/y.mdb");
    } catch (const CDaoException& e) {
        EXPECT_STREQ(e.what(), "Could not find file '/x/y.mdb'.");
    }
}

TEST(JetError, MapsSqliteFailures) {
    struct Case {
        int rc;
        std::int32_t code;
    };
    // Extended codes are looked at before their primary code: SQLITE_READONLY is 3027, but its
    // ROLLBACK and RECOVERY forms are 3051.
    const Case cases[] = {
        {SQLITE_BUSY, 3260},
        {SQLITE_BUSY_SNAPSHOT, 3260},
        {SQLITE_LOCKED, 3218},
        {SQLITE_FULL, 3026},
        {SQLITE_IOERR_WRITE, 3043},
        {SQLITE_CORRUPT, 3049},
        {SQLITE_NOTADB, 3343},
        {SQLITE_READONLY, 3027},
        {SQLITE_CONSTRAINT_CHECK, 3349},
        // A journal that the process may not roll back: the file cannot be read.
        {SQLITE_READONLY_ROLLBACK, 3051},
        {SQLITE_READONLY_RECOVERY, 3051},
        {SQLITE_READONLY_DIRECTORY, 3027},
        {SQLITE_PERM, 3051},
        {SQLITE_CANTOPEN, 3043},
    };
    for (const Case& c : cases) EXPECT_EQ(dao::JetCodeForSqlite(c.rc), c.code) << c.rc;
    // Lack of memory has no Jet code here and leaves as the standard exception.
    EXPECT_THROW(dao::ThrowSqlite(SQLITE_NOMEM), std::bad_alloc);
}

// SQLite's code with the system's cause: a permission failure is never 3043.
TEST(JetError, PermissionFailuresAre3051Or3027) {
    struct Case {
        int rc;
        int error;
        std::int32_t code;
    };
    // The errno decides only where SQLite's code leaves the cause open: CANTOPEN is 3051 with
    // EACCES but 3043 with ENOENT, while BUSY stays 3260 even with EACCES.
    const Case cases[] = {
        {SQLITE_CANTOPEN, EACCES, 3051},     {SQLITE_CANTOPEN, EPERM, 3051},    {SQLITE_CANTOPEN, ENOENT, 3043},
        {SQLITE_IOERR_DELETE, EACCES, 3027}, {SQLITE_IOERR_WRITE, EROFS, 3027}, {SQLITE_IOERR_WRITE, EIO, 3043},
        {SQLITE_BUSY, EACCES, 3260},
    };
    for (const Case& c : cases) EXPECT_EQ(dao::JetCodeForSqlite(c.rc, c.error), c.code) << c.rc << " " << c.error;
    // The same errno has two meanings: 3027 in general, but 3051 when it comes from opening the
    // file.
    EXPECT_EQ(dao::JetCodeForErrno(EACCES), 3027);
    try {
        dao::ThrowOpenErrno(EACCES, "/x/y.mdb");
        FAIL();
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_pErrorInfo->m_lErrorCode, 3051);
        EXPECT_NE(std::string(e.what()).find("/x/y.mdb"), std::string::npos);
    }
}

}  // namespace
