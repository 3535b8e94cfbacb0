// Writers killed with SIGKILL at random moments of a call. Afterwards the
// file passes SQLite's integrity check, the call happened whole or not at
// all, and the library goes on working on the file, its read-only services
// first: a journal the killed writer left is rolled back by the first
// read-only open (the engine reads through a writable handle with
// query_only for this), not left for a writer to find.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <VarnelDao/CDaoDatabase.h>

#include "TempDir.h"
#include "reliability/ReliabilitySupport.h"
#include "schema/Catalogue.h"

using namespace reliability;

namespace {

enum class Outcome { Whole, Absent, Partial };

// One operation to kill: `prepare` sets the file up for round `round` in
// the test process, `call` runs in the child that is killed, and `judge`
// tells, through the library's read-only services first, what became of the
// call.
struct KillScenario {
    std::string name;
    std::function<void(int round)> prepare;
    std::function<std::uint32_t(GCVarnelShareDBHandler_Abstruct&, int round)> call;
    std::function<Outcome(GCVarnelShareDBHandler_Abstruct&, int round)> judge;
};

// At least this many kills must land while the call runs (a kill after the
// call returned counts apart).
int KillsWanted() {
    return SettingOr("VARNEL_RELIABILITY_KILLS", 50);
}
// Records written, cleared or copied by one call.
int RecordsPerCall() {
    return SettingOr("VARNEL_RELIABILITY_RECORDS", 10000);
}

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

// How long a call takes: in all, and from the moment the file's journal
// turns hot (the call starts to write the file itself) to its end.
struct CallTiming {
    Micros call{0};
    Micros commit{0};
};

class CrashTest : public ::testing::Test {
protected:
    std::string Path() const { return m_dir.file(kDBName); }

    void SetUp() override {
        Project project(m_dir.path());
        ASSERT_EQ(project.api().CreateShareDataBase(varnel::kDBNetworkInformation), 0u);
    }

    static void Store(GCVarnelShareDBHandler_Abstruct& db, std::int32_t cpu, std::int32_t count,
                      std::int32_t firstUnit) {
        auto units = Units(cpu, count, firstUnit);
        ASSERT_EQ(db.SetShareDBData(varnel::kTableUnit, units.data(), count), 0u);
    }

    // Runs the call in a child and kills it, checking the file after every
    // kill, until KillsWanted() kills landed during the call. Every other
    // kill comes at a random moment of the call; the others at a random
    // moment of its commit, counted from the moment the journal turns hot
    // (a short window that picks over the whole call would seldom hit).
    // What the rounds of a scenario found.
    struct Tally {
        int kills = 0;
        int finishedFirst = 0;
        int whole = 0;
        int absent = 0;
        int partial = 0;
        int integrityOk = 0;
        int hotJournals = 0;
        int rolledBackByRead = 0;
        int worksAfter = 0;
        int tempFilesLeft = 0;
    };

    void RunKills(const KillScenario& scenario) {
        std::mt19937 random(12345);
        CallTiming timing = Calibrate(scenario);
        ASSERT_GT(timing.call.count(), 0);

        Tally t;
        int round = 1;
        const int wanted = KillsWanted();
        for (; t.kills < wanted && round <= 4 * wanted; ++round) {
            scenario.prepare(round);
            const bool inCommit = round % 2 == 0 && timing.commit.count() > 0;
            bool finished = false;
            ASSERT_NO_FATAL_FAILURE(KillDuring(scenario, round, inCommit, timing, random, finished));
            finished ? ++t.finishedFirst : ++t.kills;
            // The commit window follows the call's real end, which load moves.
            if (inCommit) timing.commit = finished ? timing.commit * 7 / 8 : timing.commit * 9 / 8;
            Judge(scenario, round, t);
        }
        const int rounds = round - 1;
        EXPECT_GE(t.kills, wanted);
        EXPECT_EQ(t.integrityOk, rounds);
        EXPECT_EQ(t.partial, 0);
        EXPECT_EQ(t.rolledBackByRead, t.hotJournals) << "a read-only service rolls a killed writer's journal back";
        EXPECT_EQ(t.worksAfter, rounds);
        Figures(scenario.name)
            .Add("kills", t.kills)
            .Add("finished before the kill", t.finishedFirst)
            .Add("integrity ok", t.integrityOk)
            .Add("whole", t.whole)
            .Add("absent", t.absent)
            .Add("partial calls", t.partial)
            .Add("hot journals left", t.hotJournals)
            .Add("rolled back by a read", t.rolledBackByRead)
            .Add("library works after", t.worksAfter)
            .Add("temporary files left", t.tempFilesLeft)
            .Add("call us", timing.call.count())
            .Print();
    }

private:
    // Runs the call in a child and kills it at a random moment of the call,
    // or of its commit; `finished` when the call finished before the kill.
    void KillDuring(const KillScenario& scenario, int round, bool inCommit, const CallTiming& timing,
                    std::mt19937& random, bool& finished) {
        auto child = Start(scenario, round);
        ASSERT_TRUE(child->WaitForMark(ChildProcess::kStarted, std::chrono::seconds(60)));
        if (inCommit && !WaitForJournal(*child)) {
            child->Kill();  // the call ended before its commit was seen (or hangs)
            child->Wait();
        } else {
            const Micros window = inCommit ? timing.commit * 5 / 4 : timing.call;
            std::this_thread::sleep_for(Micros(std::uniform_int_distribution<std::int64_t>(0, window.count())(random)));
            child->Kill();
            child->Wait();
        }
        finished = child->Marks().find(ChildProcess::kFinished) != std::string::npos;
    }

    // What the killed call left: the file, its journal, its stray copies.
    void Judge(const KillScenario& scenario, int round, Tally& t) {
        const bool journal = HotJournalLeft(Path());
        t.hotJournals += journal ? 1 : 0;
        {
            Project project(m_dir.path());
            const Outcome outcome = scenario.judge(project.api(), round);
            outcome == Outcome::Whole ? ++t.whole : outcome == Outcome::Absent ? ++t.absent : ++t.partial;
            if (journal && !HotJournalLeft(Path())) ++t.rolledBackByRead;
            t.integrityOk += IntegrityCheck(Path()) == "ok" ? 1 : 0;
            std::int32_t id = 0;
            t.worksAfter += project.api().GetNewID(varnel::kIDKindDrive, 1, &id) == 0 ? 1 : 0;
        }
        // A copy being made when its maker was killed stays behind until
        // a later transfer into the folder sweeps it (the engine's
        // workspace tests show that); the rounds here remove it at once.
        for (const std::string& name : StrayFiles(m_dir.path())) {
            ++t.tempFilesLeft;
            std::filesystem::remove(m_dir.file(name));
        }
    }

    std::unique_ptr<ChildProcess> Start(const KillScenario& scenario, int round) {
        return std::make_unique<ChildProcess>([&scenario, round, this](ChildProcess& self) {
            Project project(m_dir.path());
            self.Mark(ChildProcess::kStarted);
            const std::uint32_t status = scenario.call(project.api(), round);
            self.Mark(ChildProcess::kFinished);
            return status == 0 ? 0 : 1;
        });
    }

    // Waits until the file's journal is hot (the call has begun to write
    // the file itself); false when the call ended first.
    bool WaitForJournal(ChildProcess& child) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline) {
            if (HotJournalLeft(Path())) return true;
            if (child.WaitForMark(ChildProcess::kFinished, std::chrono::milliseconds(0))) return false;
            std::this_thread::sleep_for(Micros(20));
        }
        return false;
    }

    // The timing of one call left to finish (round 0), which must be whole.
    CallTiming Calibrate(const KillScenario& scenario) {
        scenario.prepare(0);
        auto child = Start(scenario, 0);
        CallTiming timing;
        if (!child->WaitForMark(ChildProcess::kStarted, std::chrono::seconds(60))) return timing;
        const auto start = Clock::now();
        const bool journal = WaitForJournal(*child);
        const auto commitStart = Clock::now();
        if (!child->WaitForMark(ChildProcess::kFinished, std::chrono::seconds(120))) return timing;
        const auto end = Clock::now();
        EXPECT_EQ(child->Wait(), 0);
        Project project(m_dir.path());
        EXPECT_EQ(scenario.judge(project.api(), 0), Outcome::Whole);
        timing.call = std::chrono::duration_cast<Micros>(end - start);
        if (journal) timing.commit = std::chrono::duration_cast<Micros>(end - commitStart);
        return timing;
    }

protected:
    TempDir m_dir;
};

TEST_F(CrashTest, KilledWhileStoringRecords) {
    // Each round starts from an empty "Unit" table.
    const int records = RecordsPerCall();
    KillScenario scenario{
        "SetShareDBData of " + std::to_string(records) + " records",
        [&](int) {
            Project project(m_dir.path());
            ASSERT_EQ(project.api().ClearShareDBData(varnel::kTableUnit, nullptr, varnel::kIDKindCpu, varnel::kAllRows),
                      0u);
        },
        [&](GCVarnelShareDBHandler_Abstruct& db, int round) {
            auto units = Units(round + 1, records, 1);
            return db.SetShareDBData(varnel::kTableUnit, units.data(), records);
        },
        [&](GCVarnelShareDBHandler_Abstruct& db, int round) {
            const std::int32_t count = UnitCount(db, round + 1);
            std::int32_t all = -1;
            EXPECT_EQ(db.GetAllID(varnel::kIDKindUnit, nullptr, &all), 0u);
            if (all != count) return Outcome::Partial;
            return count == records ? Outcome::Whole : count == 0 ? Outcome::Absent : Outcome::Partial;
        }};
    RunKills(scenario);
}

TEST_F(CrashTest, KilledWhileClearingATable) {
    const int records = RecordsPerCall();
    KillScenario scenario{"ClearShareDBData of " + std::to_string(records) + " records",
                          [&](int) {
                              Project project(m_dir.path());
                              if (UnitCount(project.api(), 1) == 0) Store(project.api(), 1, records, 1);
                          },
                          [](GCVarnelShareDBHandler_Abstruct& db, int) {
                              return db.ClearShareDBData(varnel::kTableUnit, nullptr, varnel::kIDKindCpu,
                                                         varnel::kAllRows);
                          },
                          [&](GCVarnelShareDBHandler_Abstruct& db, int) {
                              std::int32_t all = -1;
                              if (db.GetAllID(varnel::kIDKindUnit, nullptr, &all) != 0) return Outcome::Partial;
                              return all == 0 ? Outcome::Whole : all == records ? Outcome::Absent : Outcome::Partial;
                          }};
    RunKills(scenario);
}

// What tells one project's content from another's.
struct Signature {
    std::int32_t units1 = -1;
    std::int32_t units2 = -1;
    std::int32_t host = -2;
    bool operator==(const Signature&) const = default;
};

Signature SignatureOf(GCVarnelShareDBHandler_Abstruct& db) {
    Signature s;
    s.units1 = UnitCount(db, 1);
    s.units2 = UnitCount(db, 2);
    if (db.GetHostStation(&s.host) != 0) s.host = -2;
    return s;
}

TEST_F(CrashTest, KilledWhileUploading) {
    // Two copies, uploaded in turn: the share database holds the one
    // uploaded last whole, or the one before.
    const int records = RecordsPerCall();
    TempDir folders[2];
    Signature signatures[2];
    for (int i = 0; i < 2; ++i) {
        Project copy(folders[i].path());
        ASSERT_EQ(copy.api().CreateShareDataBase(varnel::kDBNetworkInformation), 0u);
        Store(copy.api(), i + 1, records / (i + 1), 1);
        ASSERT_EQ(copy.api().ChangeHostStation(i + 1), 0u);
        signatures[i] = SignatureOf(copy.api());
    }
    Signature current;
    {
        Project project(m_dir.path());
        current = SignatureOf(project.api());
    }
    KillScenario scenario{"UpLoadDataBase of " + std::to_string(records) + " records", [](int) {},
                          [&](GCVarnelShareDBHandler_Abstruct& db, int round) {
                              std::string folder = folders[round % 2].path();
                              return db.UpLoadDataBase(varnel::kDBNetworkInformation, folder.data());
                          },
                          [&](GCVarnelShareDBHandler_Abstruct& db, int round) {
                              const Signature now = SignatureOf(db);
                              const Outcome outcome = now == signatures[round % 2] ? Outcome::Whole
                                                      : now == current             ? Outcome::Absent
                                                                                   : Outcome::Partial;
                              current = now;
                              return outcome;
                          }};
    RunKills(scenario);
}

TEST_F(CrashTest, KilledWhileRebuilding) {
    // Rows are kept whatever happens; a whole rebuild also gives the file
    // the general sort order, which the next round takes away again.
    const int records = RecordsPerCall();
    const char* const otherLocale = ";LANGID=0x0419;CP=1251;COUNTRY=0";
    Signature before;
    {
        Project project(m_dir.path());
        Store(project.api(), 1, records, 1);
        Store(project.api(), 2, records, records + 1);
        // Removed rows leave free pages for the rebuild to compact away.
        ASSERT_EQ(project.api().ClearShareDBData(varnel::kTableUnit, nullptr, varnel::kIDKindCpu, 2), 0u);
        before = SignatureOf(project.api());
    }
    const auto locale = [&] {
        CDaoDatabase database(nullptr);
        database.Open(Path().c_str(), false, true, "");
        std::string text = database.GetConnectLocale();
        database.Close();
        return text;
    };
    KillScenario scenario{
        "RemodelDataBase of " + std::to_string(records) + " records",
        [&](int) {
            // The locale as another tool would write it into the properties table.
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open_v2(Path().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(
                sqlite3_prepare_v2(raw, "UPDATE \"_VarnelDaoProperties\" SET \"Value\" = ?1 WHERE \"Name\" = 'Locale'",
                                   -1, &st, nullptr),
                SQLITE_OK);
            sqlite3_bind_text(st, 1, otherLocale, -1, SQLITE_STATIC);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_finalize(st);
            sqlite3_close(raw);
        },
        [](GCVarnelShareDBHandler_Abstruct& db, int) { return db.RemodelDataBase(varnel::kDBNetworkInformation); },
        [&](GCVarnelShareDBHandler_Abstruct& db, int) {
            if (!(SignatureOf(db) == before)) return Outcome::Partial;
            const std::string now = locale();
            return now == varnel::kLocale ? Outcome::Whole : now == otherLocale ? Outcome::Absent : Outcome::Partial;
        }};
    RunKills(scenario);
}

}  // namespace
