// The engine's transaction objects under an I/O error, each in a child
// process of its own: a commit whose sync fails reports it, and a rollback
// whose journal cannot be removed ends without throwing; either leaves the
// connection in autocommit and the file with none of the transaction's rows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/DaoConstants.h>

#include "TempDir.h"
#include "platform/dao/Connection.h"
#include "platform/dao/Transaction.h"
#include "reliability/FaultVfs.h"
#include "reliability/ReliabilitySupport.h"

using namespace reliability;

namespace {

// What a child reports: how it ended, as a bit each.
constexpr std::uint32_t kThrew = 1;         // Commit threw the engine's error
constexpr std::uint32_t kInAutocommit = 2;  // the connection was left in autocommit

class TransactionFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto c = dao::Connection::CreateNew(m_dir.file("t.mdb"), dao::kLocaleGeneral, dao::kVersion40);
        c->Exec("CREATE TABLE T (v INTEGER)");
    }

    // Runs, in a child with the fault layer and the journal that is deleted
    // at the end of a transaction, a write transaction that adds a row and
    // then ends by `end` (nullptr: the destructor). Once with `plan`'s step
    // counted only, to learn how many such calls come before the end, and
    // again with the first call of the end failing. The second child's report.
    std::optional<std::uint32_t> FailTheEnd(FaultStep step, const std::function<void(dao::Transaction&)>& end) {
        const std::string path = m_dir.file("t.mdb");
        const auto child = [&](FaultPlan plan, bool counting) {
            for (auto& calls : m_counts[0].calls) calls = 0;
            m_counts[0].injected = false;
            return StatusInChild(
                [&, plan] {
                    ::setenv(dao::kEnvJournalMode, "DELETE", 1);
                    InstallFaultVfs(plan, &m_counts[0]);
                },
                [&, counting]() -> std::uint32_t {
                    auto c = dao::Connection::OpenExisting(path, false);
                    std::uint32_t report = 0;
                    {
                        dao::Transaction transaction(*c, dao::Transaction::Kind::Immediate);
                        c->Exec("INSERT INTO T VALUES (1)");
                        if (counting) return static_cast<std::uint32_t>(m_counts[0].calls[static_cast<int>(step)]);
                        try {
                            if (end) end(transaction);
                        } catch (const CDaoException&) {
                            report |= kThrew;
                        }
                    }
                    if (sqlite3_get_autocommit(c->handle()) != 0) report |= kInAutocommit;
                    return report;
                });
        };
        const std::optional<std::uint32_t> before = child(FaultPlan{}, true);
        if (!before) return std::nullopt;
        return child(FaultPlan{step, FaultWhen::Before, static_cast<int>(*before) + 1}, false);
    }

    std::string Rows() { return QueryRows(m_dir.file("t.mdb"), "SELECT count(*) FROM T"); }

    TempDir m_dir;
    SharedArray<FaultCounts> m_counts{1};
};

TEST_F(TransactionFaultTest, ACommitWhoseSyncFailsIsReported) {
    const auto report = FailTheEnd(FaultStep::Sync, [](dao::Transaction& t) { t.Commit(); });
    ASSERT_TRUE(report) << "the child did not get through";
    EXPECT_TRUE(m_counts[0].injected);
    EXPECT_EQ(*report, kThrew | kInAutocommit);
    EXPECT_EQ(Rows(), "0");
}

TEST_F(TransactionFaultTest, ARollbackThatFailsEndsQuietly) {
    const auto report = FailTheEnd(FaultStep::Delete, nullptr);
    ASSERT_TRUE(report) << "the child did not get through (a throwing destructor ends it)";
    EXPECT_TRUE(m_counts[0].injected);
    EXPECT_EQ(*report, kInAutocommit);
    EXPECT_EQ(Rows(), "0");  // the journal left behind is rolled back by the next open
}

}  // namespace
