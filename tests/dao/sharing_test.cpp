// Two processes on one file: writers wait for each other, a held write lock
// times out with the Jet locking error, and a crash leaves the file as it was.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include <VarnelDao/JetError.h>

#include "DaoTestSupport.h"

namespace {

using daotest::InChild;
using daotest::JetCode;

class Sharing : public ::testing::Test {
protected:
    void SetUp() override {
        CDaoDatabase db;
        db.Create(m_path.c_str(), dao::kLocaleGeneral, dao::kVersion30);
        for (const char* name : {"Counter", "Drawn"}) {
            CDaoTableDef def(&db);
            def.Create(name);
            def.CreateField("Value", dao::kTypeLong, 4);
            def.Append();
        }
        CDaoRecordset rs(&db);
        rs.Open(dao::kOpenDynaset, "SELECT * FROM [Counter]", dao::kInconsistent);
        rs.AddNew();
        rs.SetFieldValue(0, COleVariant(std::int32_t(1)));
        rs.Update();
    }

    // Draws one identifier as the library does: read the counter, raise it,
    // and record the value drawn, all in one changeable dynaset each.
    void Draw() {
        CDaoDatabase db;
        db.Open(m_path.c_str());
        std::int32_t id = 0;
        {
            CDaoRecordset rs(&db);
            rs.Open(dao::kOpenDynaset, "Select * From [Counter]", dao::kInconsistent | dao::kSeeChanges);
            id = rs.GetFieldValue(0).lVal;
            rs.Edit();
            rs.SetFieldValue(0, COleVariant(std::int32_t(id + 1)));
            rs.Update();
        }
        CDaoRecordset rs(&db);
        rs.Open(dao::kOpenDynaset, "Select * From [Drawn]", dao::kInconsistent);
        rs.AddNew();
        rs.SetFieldValue(0, COleVariant(id));
        rs.Update();
    }

    TempDir m_dir;
    std::string m_path = m_dir.file("NetworkInformation.mdb");
};

TEST_F(Sharing, TwoWritersWaitForEachOtherAndLoseNoUpdate) {
    constexpr int kDraws = 60;
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 0;
        try {
            for (int i = 0; i < kDraws; ++i) Draw();
        } catch (const CDaoException& e) {
            fprintf(stderr, "child: %d %s\n", e.m_pErrorInfo->m_lErrorCode, e.what());
            status = 1;
        }
        _exit(status);
    }
    ASSERT_GT(pid, 0);
    std::int32_t parentError = JetCode([&] {
        for (int i = 0; i < kDraws; ++i) Draw();
    });
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(parentError, 0);

    daotest::RawDb raw(m_path);
    EXPECT_EQ(raw.Scalar("SELECT Value FROM Counter"), std::to_string(2 * kDraws + 1));
    EXPECT_EQ(raw.Scalar("SELECT count(DISTINCT Value) FROM Drawn"), std::to_string(2 * kDraws));
}

TEST_F(Sharing, AHeldWriteLockTimesOutWithTheLockingError) {
    CDaoDatabase db;
    db.Open(m_path.c_str());
    CDaoRecordset rs(&db);
    rs.Open(dao::kOpenDynaset, "SELECT * FROM [Counter]", dao::kInconsistent);
    const int status = InChild([this] {
        setenv(dao::kEnvBusyTimeout, "100", 1);
        CDaoDatabase other;
        other.Open(m_path.c_str());
        CDaoRecordset writer(&other);
        const std::int32_t code =
            JetCode([&] { writer.Open(dao::kOpenDynaset, "SELECT * FROM [Counter]", dao::kInconsistent); });
        // Reading is not blocked by a writer that has not committed yet.
        const auto ids = daotest::CpuIds(other, "SELECT * FROM [Counter]");
        return code == dao::jet::kTableLocked && ids.size() == 1 ? 0 : 10;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(Sharing, ACrashedWriterLeavesTheFileAsItWas) {
    const int status = InChild([this] {
        CDaoDatabase db;
        db.Open(m_path.c_str());
        CDaoRecordset rs(&db);
        rs.Open(dao::kOpenDynaset, "SELECT * FROM [Counter]", dao::kInconsistent);
        rs.Edit();
        rs.SetFieldValue(0, COleVariant(std::int32_t(999)));
        rs.Update();
        for (int i = 0; i < 500; ++i) {  // enough to spill changes into the file
            rs.AddNew();
            rs.SetFieldValue(0, COleVariant(std::int32_t(i)));
            rs.Update();
        }
        _exit(0);  // dies inside the write transaction
        return 1;
    });
    ASSERT_EQ(status, 0);
    // A read-only open rolls the crashed writer's journal back as well.
    CDaoDatabase db;
    db.Open(m_path.c_str(), false, true);
    CDaoRecordset rs(&db);
    rs.Open(dao::kOpenSnapshot, "SELECT * FROM [Counter]", dao::kReadOnly);
    EXPECT_EQ(rs.GetFieldValue(0).lVal, 1);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
}

}  // namespace
