// The transaction objects of a connection: what each leaves when committed,
// destroyed or refused, and the claims recordsets share a write transaction by.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <type_traits>

#include "Connection.h"
#include "DaoTestSupport.h"
#include "ErrorMap.h"
#include "Statement.h"
#include "Transaction.h"

namespace {

using dao::Connection;
using dao::ReadTransaction;
using dao::Savepoint;
using dao::Transaction;
using daotest::JetCode;

static_assert(std::is_nothrow_destructible_v<Transaction>);
static_assert(std::is_nothrow_destructible_v<ReadTransaction>);
static_assert(std::is_nothrow_destructible_v<Savepoint>);
static_assert(std::is_nothrow_destructible_v<Connection::WriteClaim>);

// A writable database in memory with a table "T" (v) and a table "C" whose
// rows must name a row of "P": checked at commit, so that a commit can fail.
std::unique_ptr<Connection> Database() {
    auto c = Connection::CreateInMemory("t.mdb", dao::kLocaleGeneral, dao::kVersion40, false, [](Connection& db) {
        db.Exec("CREATE TABLE T (v INTEGER)");
        db.Exec("CREATE TABLE P (id INTEGER PRIMARY KEY)");
        db.Exec("CREATE TABLE C (p INTEGER REFERENCES P (id) DEFERRABLE INITIALLY DEFERRED)");
    });
    c->Exec("PRAGMA foreign_keys=ON");
    return c;
}

std::int64_t Rows(Connection& c, const char* table) {
    dao::Statement count(c.handle(), std::string("SELECT count(*) FROM ") + table);
    count.Step();
    return count.ColumnInteger(0);
}

bool InTransaction(Connection& c) {
    return sqlite3_get_autocommit(c.handle()) == 0;
}

void Insert(Connection& c) {
    c.Exec("INSERT INTO T VALUES (1)");
}
// A change the commit refuses: a row of "C" that names no row of "P".
void InsertOrphan(Connection& c) {
    c.Exec("INSERT INTO C VALUES (7)");
}

const std::int32_t kOrphanRefused = dao::JetCodeForSqlite(SQLITE_CONSTRAINT_FOREIGNKEY);

TEST(Transaction, CommitKeepsItsChangesAndDestructionRollsThemBack) {
    for (const Transaction::Kind kind : {Transaction::Kind::Deferred, Transaction::Kind::Immediate}) {
        auto c = Database();
        {
            Transaction transaction(*c, kind);
            EXPECT_TRUE(InTransaction(*c));
            Insert(*c);
        }
        EXPECT_FALSE(InTransaction(*c));
        EXPECT_EQ(Rows(*c, "T"), 0);
        {
            Transaction transaction(*c, kind);
            Insert(*c);
            transaction.Commit();
            EXPECT_FALSE(InTransaction(*c));
            transaction.Commit();  // over: nothing more happens
            Insert(*c);            // in autocommit, not undone by the destructor
        }
        EXPECT_EQ(Rows(*c, "T"), 2);
    }
}

TEST(Transaction, AFailedCommitIsReportedAndRolledBack) {
    auto c = Database();
    Transaction transaction(*c, Transaction::Kind::Immediate);
    Insert(*c);
    InsertOrphan(*c);
    EXPECT_EQ(JetCode([&] { transaction.Commit(); }), kOrphanRefused);
    EXPECT_FALSE(InTransaction(*c));
    EXPECT_EQ(Rows(*c, "T"), 0);
    EXPECT_EQ(Rows(*c, "C"), 0);
    EXPECT_EQ(JetCode([&] { transaction.Commit(); }), 0);  // over
}

TEST(Transaction, EndsQuietlyWhenSqliteHasEndedItAlready) {
    auto c = Database();
    Transaction write(*c, Transaction::Kind::Immediate);
    Insert(*c);
    ASSERT_EQ(sqlite3_exec(c->handle(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    Insert(*c);  // in autocommit: neither a commit nor the destructor may touch it
    EXPECT_EQ(JetCode([&] { write.Commit(); }), 0);
    {
        ReadTransaction read(*c);
        ASSERT_EQ(sqlite3_exec(c->handle(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    EXPECT_FALSE(InTransaction(*c));
    EXPECT_EQ(Rows(*c, "T"), 1);
}

TEST(Transaction, OneWithinAnotherIsRefusedAndLeavesTheOuterOne) {
    auto c = Database();
    Transaction outer(*c, Transaction::Kind::Immediate);
    Insert(*c);
    EXPECT_NE(JetCode([&] { Transaction inner(*c, Transaction::Kind::Deferred); }), 0);
    EXPECT_NE(JetCode([&] { ReadTransaction inner(*c); }), 0);
    EXPECT_TRUE(InTransaction(*c));
    outer.Commit();
    EXPECT_EQ(Rows(*c, "T"), 1);
}

TEST(Transaction, AReadTransactionEndsInItsDestructorOrOnce) {
    auto c = Database();
    {
        ReadTransaction read(*c);
        EXPECT_EQ(Rows(*c, "T"), 0);
        EXPECT_TRUE(InTransaction(*c));
        read.End();
        EXPECT_FALSE(InTransaction(*c));
        Insert(*c);  // after its end: kept
    }
    EXPECT_EQ(Rows(*c, "T"), 1);
}

TEST(Savepoint, UndoesOnlyItsOwnChangesUnlessReleased) {
    auto c = Database();
    {
        Transaction transaction(*c, Transaction::Kind::Immediate);
        Insert(*c);
        {
            Savepoint undone(*c);
            Insert(*c);
        }
        {
            Savepoint kept(*c);
            Insert(*c);
            kept.Release();
        }
        EXPECT_TRUE(InTransaction(*c));
        transaction.Commit();
    }
    EXPECT_EQ(Rows(*c, "T"), 2);
    // Outside a transaction the release commits, and reports as a commit does.
    {
        Savepoint alone(*c);
        Insert(*c);
        InsertOrphan(*c);
        EXPECT_EQ(JetCode([&] { alone.Release(); }), kOrphanRefused);
    }
    EXPECT_FALSE(InTransaction(*c));
    EXPECT_EQ(Rows(*c, "T"), 2);
    c->Atomically([&] { Insert(*c); });
    EXPECT_FALSE(InTransaction(*c));
    EXPECT_EQ(Rows(*c, "T"), 3);
}

TEST(WriteClaim, TheLastReleaseCommitsWhatAllClaimsChanged) {
    auto c = Database();
    Connection::WriteClaim first(*c);
    Connection::WriteClaim second(*c);
    Insert(*c);
    first.Release();
    first.Release();  // not held: nothing
    EXPECT_FALSE(first.Held());
    EXPECT_TRUE(InTransaction(*c));
    Connection::WriteClaim moved(std::move(second));
    EXPECT_FALSE(second.Held());  // NOLINT(bugprone-use-after-move): the moved-from claim is the case
    second.Release();
    EXPECT_TRUE(InTransaction(*c));
    moved.Release();
    EXPECT_FALSE(InTransaction(*c));
    EXPECT_EQ(Rows(*c, "T"), 1);
}

TEST(WriteClaim, DroppedUnreleasedTheLastRollsBack) {
    auto c = Database();
    {
        Connection::WriteClaim kept(*c);
        {
            Connection::WriteClaim dropped(*c);
            Insert(*c);
        }
        EXPECT_TRUE(InTransaction(*c));  // one claim left
        kept = Connection::WriteClaim();
    }
    EXPECT_FALSE(InTransaction(*c));
    EXPECT_EQ(Rows(*c, "T"), 0);
}

TEST(WriteClaim, AFailedCommitIsReportedByTheLastRelease) {
    auto c = Database();
    Connection::WriteClaim claim(*c);
    InsertOrphan(*c);
    EXPECT_EQ(JetCode([&] { claim.Release(); }), kOrphanRefused);
    EXPECT_FALSE(InTransaction(*c));
    EXPECT_EQ(Rows(*c, "C"), 0);
    // The next claim begins a transaction of its own.
    Connection::WriteClaim next(*c);
    EXPECT_TRUE(InTransaction(*c));
    Insert(*c);
    next.Release();
    EXPECT_EQ(Rows(*c, "T"), 1);
}

}  // namespace
