#include <gtest/gtest.h>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/JetError.h>

#include "ErrorMap.h"

#include <sqlite3.h>

#include <new>

namespace {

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
    const Case cases[] = {
        {SQLITE_BUSY, 3260},          {SQLITE_BUSY_SNAPSHOT, 3260}, {SQLITE_LOCKED, 3218},
        {SQLITE_FULL, 3026},          {SQLITE_IOERR_WRITE, 3043},   {SQLITE_CORRUPT, 3049},
        {SQLITE_NOTADB, 3343},        {SQLITE_READONLY, 3027},      {SQLITE_CONSTRAINT_CHECK, 3349},
    };
    for (const Case& c : cases) EXPECT_EQ(dao::JetCodeForSqlite(c.rc), c.code) << c.rc;
    EXPECT_THROW(dao::ThrowSqlite(SQLITE_NOMEM), std::bad_alloc);
}

}  // namespace
