// Hostile input through the host interface: record arrays whose text
// members lack their NUL, negative and huge counts and capacities, null
// pointers where the interface allows them, kinds outside the catalogue,
// texts holding quotes and SQL words, and files that are no share database
// at all. Every call returns a status; nothing crashes, hangs or touches
// memory outside what the caller handed over (AddressSanitizer watches the
// arrays, which are heap blocks of exactly the size given).
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <VarnelDao/JetError.h>

#include "TempDir.h"
#include "reliability/ReliabilitySupport.h"
#include "schema/Catalogue.h"

using namespace reliability;

namespace {

using Api = GCVarnelShareDBHandler_Abstruct;
// The extreme 32-bit values. kMinCount has no positive counterpart in this type, so code that
// negates a count, or multiplies either value by a record size in 32 bits, overflows.
constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinCount = std::numeric_limits<std::int32_t>::min();

// Each test gets a folder of its own with a newly created share database in it, so no rows,
// counters or damaged files carry over from one test to the next.
class HostileInput : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on the
    // database file being there.
    void SetUp() override { ASSERT_EQ(db().CreateShareDataBase(varnel::kDBNetworkInformation), 0u); }

    Api& db() { return m_project.api(); }
    std::string Path() const { return m_project.Path(); }

    // Counts rows by passing no array, so the call only reports how many it found. The count
    // starts at -1: a call that returned 0 without setting it would show as -1 and not pass for an
    // empty result.
    std::int32_t Rows(std::uint16_t table, std::uint16_t idKind, std::int32_t id) {
        std::int32_t count = -1;
        EXPECT_EQ(db().GetShareDBData(table, idKind, id, nullptr, &count), 0u);
        return count;
    }

    // Must stay declared before m_project, whose initializer reads its path. Members are destroyed
    // in reverse order, so the project goes first, while its folder still exists.
    TempDir m_dir;
    Project m_project{m_dir.path()};
};

// A record type's text member, and the identifier that finds its rows.
struct TextMember {
    const char* name;
    std::uint16_t table;
    std::size_t recordSize;
    std::size_t offset;
    // The full size of the array in bytes, the closing NUL included, so filling this many bytes
    // leaves no room for one.
    std::size_t width;
    std::uint16_t idKind;  // the record's identifier is its first four bytes
};

// Offsets and widths are taken from the structures themselves, so a changed layout is followed
// without editing the table. A new row needs a record type that starts with its 32-bit identifier.
const TextMember kTextMembers[] = {
    {"Station.szCpuTypeName", varnel::kTableStation, sizeof(_STDBSTATIONINFO),
     offsetof(_STDBSTATIONINFO, szCpuTypeName), sizeof(_STDBSTATIONINFO::szCpuTypeName), varnel::kIDKindCpu},
    {"File.szFileName", varnel::kTableFile, sizeof(_STDBFILEINFO), offsetof(_STDBFILEINFO, szFileName),
     sizeof(_STDBFILEINFO::szFileName), varnel::kIDKindDrive},
    {"File.szFileTitle", varnel::kTableFile, sizeof(_STDBFILEINFO), offsetof(_STDBFILEINFO, szFileTitle),
     sizeof(_STDBFILEINFO::szFileTitle), varnel::kIDKindDrive},
    {"Cnct.szIPAddress", varnel::kTableCnct, sizeof(_STDBCNCTINFO), offsetof(_STDBCNCTINFO, szIPAddress),
     sizeof(_STDBCNCTINFO::szIPAddress), varnel::kIDKindCpu},
};

// Each member is tried with two fills. A refusal must carry the exact status for a text that does
// not fit, and must leave no row behind.
TEST_F(HostileInput, TextMembersWithoutTheirNulAreRefusedWithoutReadingPastTheRecord) {
    constexpr std::int32_t kId = 77;
    int refused = 0;
    for (const TextMember& member : kTextMembers) {
        SCOPED_TRACE(member.name);
        // The member filled to its last byte (the last member ends the
        // record, and the block), then the whole record of 0xFF bytes.
        for (const unsigned char fill : {static_cast<unsigned char>('A'), static_cast<unsigned char>(0xFF)}) {
            // With 'A' the rest of the record is zero, so only the member under test lacks its
            // NUL. With 0xFF the whole block is filled, so a scan for the end of the text meets no
            // zero byte before the block ends.
            Block record(member.recordSize, fill == 'A' ? 0 : fill);
            std::memset(record.bytes() + member.offset, fill, member.width);
            // Comes after the fills, because the 0xFF fill covers the identifier too. Without a
            // known value here, the row count below would look for the wrong record and find 0
            // whatever was written.
            std::memcpy(record.bytes(), &kId, sizeof kId);
            const std::uint32_t status = db().SetShareDBData(member.table, record.get(), 1);
            EXPECT_EQ(status, static_cast<std::uint32_t>(dao::jet::kFieldTooSmall));
            EXPECT_EQ(Rows(member.table, member.idKind, kId), 0);
            refused += status != 0 ? 1 : 0;
        }
    }
    // Two fills for each of the four members give 8 records.
    Figures("text members without NUL").Add("records", 2 * std::size(kTextMembers)).Add("refused", refused).Print();
}

TEST_F(HostileInput, NegativeAndHugeCountsAndCapacities) {
    // These three units of CPU 5 and the station relayed by unit 50 give every read below
    // something to find, so an untouched array is due to the capacity and not to an empty result.
    auto units = Units(5, 3, 50);
    ASSERT_EQ(db().SetShareDBData(varnel::kTableUnit, units.data(), 3), 0u);
    _STDBSTATIONINFO station{};
    station.lCpuID = 5;
    station.lRelayUnitID = 50;
    ASSERT_EQ(db().SetShareDBData(varnel::kTableStation, &station, 1), 0u);
    // Taken after the seeding. The comparison at the end of the test covers every call in between,
    // the reads included.
    const std::string before = *FileBytes(Path());

    // Counts of no records write nothing, whatever the array pointer.
    for (const std::int32_t count : {0, -1, -1000, kMinCount}) {
        // The null array would be read at once if a negative count were converted to an unsigned
        // size: -1 would become the largest value there is.
        EXPECT_EQ(db().SetShareDBData(varnel::kTableUnit, nullptr, count), 0u) << count;
    }

    // A capacity below 1 stores nothing; a huge one stores only the rows
    // found, into an array of exactly that many.
    for (const std::int32_t capacity : {0, -1, kMinCount}) {
        Block array(sizeof(_STDBUNITINFO), 0xAB);
        // The count goes in as the capacity and comes out as the number of rows found. With
        // capacity 0 it therefore still ends as 3, which tells the caller how large an array to
        // bring.
        std::int32_t count = capacity;
        EXPECT_EQ(db().GetShareDBData(varnel::kTableUnit, varnel::kIDKindCpu, 5, array.get(), &count), 0u);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(array.bytes()[0], 0xAB) << "capacity " << capacity << " stored a row";

        Block ids(sizeof(std::int32_t), 0xAB);
        // Set again before each call, since the previous one left its result, 3, in the same
        // variable.
        count = capacity;
        EXPECT_EQ(db().GetAllID(varnel::kIDKindUnit, static_cast<std::int32_t*>(ids.get()), &count), 0u);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(ids.bytes()[0], 0xAB);

        count = capacity;
        EXPECT_EQ(db().GetCpuIDInStationFromRlyUnitID(50, static_cast<std::int32_t*>(ids.get()), &count), 0u);
        // Only the array is checked for this query, not the count it hands back.
        EXPECT_EQ(ids.bytes()[0], 0xAB);
    }
    {
        // Room for exactly the three rows found. Storing a fourth, or clearing the array up to the
        // promised capacity, would run past the heap block and be reported by AddressSanitizer.
        Block array(3 * sizeof(_STDBUNITINFO));
        std::int32_t count = kMaxCount;
        EXPECT_EQ(db().GetShareDBData(varnel::kTableUnit, varnel::kIDKindCpu, 5, array.get(), &count), 0u);
        EXPECT_EQ(count, 3);
        Block ids(3 * sizeof(std::int32_t));
        count = kMaxCount;
        EXPECT_EQ(db().GetAllID(varnel::kIDKindUnit, static_cast<std::int32_t*>(ids.get()), &count), 0u);
        EXPECT_EQ(count, 3);
        // (The relay query writes every entry its capacity promises, so
        // its capacity is the array's true size, never a huge guess.)
    }

    // A reservation that would carry the counter past the 32-bit range is refused.
    std::int32_t id = 0;
    // Any counter of 1 or more overflows here: 1 + 2147483647 is 2147483648, one past the largest
    // 32-bit value. The refusal must come before the counter is stored, which the byte comparison
    // that follows confirms.
    EXPECT_EQ(db().GetNewID(varnel::kIDKindCpu, kMaxCount, &id),
              static_cast<std::uint32_t>(dao::jet::kNumericOverflow));
    EXPECT_EQ(*FileBytes(Path()), before) << "a refused or empty call changed the file";
    // The two fours are written by hand and must follow the lists above: write counts 0, -1, -1000
    // and kMinCount; capacities 0, -1, kMinCount and kMaxCount.
    Figures("negative and huge counts")
        .Add("write counts", 4)
        .Add("read capacities", 4)
        .Add("file unchanged", *FileBytes(Path()) == before ? 1 : 0)
        .Print();
}

TEST_F(HostileInput, NullPointersWhereTheInterfaceAllowsThem) {
    int calls = 0;
    // Used where the exact status is part of what is tested: 0 for an optional pointer left out, 1
    // for a required one.
    const auto expect = [&](std::uint32_t status, std::uint32_t wanted, const char* what) {
        ++calls;
        EXPECT_EQ(status, wanted) << what;
    };
    // Used where any nonzero status will do, so these checks do not depend on which error code
    // comes back.
    const auto refused = [&](std::uint32_t status, const char* what) {
        ++calls;
        EXPECT_NE(status, 0u) << what;
    };
    std::int32_t count = -1;
    expect(db().GetShareDBData(varnel::kTableUnit, varnel::kIDKindCpu, 1, nullptr, &count), 0, "GetShareDBData");
    expect(db().GetAllID(varnel::kIDKindCpu, nullptr, &count), 0, "GetAllID");
    expect(db().GetCpuIDInStationFromRlyUnitID(1, nullptr, &count), 0, "GetCpuIDInStationFromRlyUnitID");
    expect(db().GetCloneCpuID(1, nullptr, &count), 0, "GetCloneCpuID");
    expect(db().ClearShareDBData(varnel::kTableUnit, nullptr, varnel::kIDKindCpu, varnel::kAllRows), 0,
           "ClearShareDBData of an unguarded table");
    // The same call as the one before except for the table. This one asks for a password, and a
    // null password counts as a wrong one, not as none required.
    expect(db().ClearShareDBData(varnel::kTableIDMaster, nullptr, varnel::kIDKindCpu, varnel::kAllRows), 1,
           "ClearShareDBData of the guarded table");
    // Starts at a value that is neither yes nor no, so the 1 expected below must have been written
    // by the call.
    std::int32_t flag = -1;
    // Without a folder the question is about the project's own database, the one SetUp created,
    // hence the answer 1.
    expect(db().IsExistShareDataBase(varnel::kDBNetworkInformation, nullptr, &flag), 0, "IsExistShareDataBase");
    EXPECT_EQ(flag, 1);
    expect(db().IsExistShareDataBase(varnel::kDBNetworkInformation, nullptr, nullptr), 0, "IsExist, no flag");
    expect(db().UpLoadDataBase(varnel::kDBNetworkInformation, nullptr), 1, "UpLoadDataBase");
    expect(db().DownLoadDataBase(varnel::kDBNetworkInformation, nullptr), 1, "DownLoadDataBase");
    // The folder is required here, unlike in IsExistShareDataBase, while the flag may be left out,
    // as the call after it shows.
    expect(db().CheckDataBase(varnel::kDBNetworkInformation, nullptr, &flag), 1, "CheckDataBase");
    std::string folder = m_dir.path();
    expect(db().CheckDataBase(varnel::kDBNetworkInformation, folder.data(), nullptr), 0, "CheckDataBase, no flag");

    // No manager, and a manager with no active project: statuses, no access.
    GCVarnelShareDBHandler unbound;
    ASSERT_EQ(unbound.Initialize(), 0u);
    // Declared before the handler that is given its address, so it is destroyed after that
    // handler.
    GCDataQuessorManager idle(m_dir.path().c_str());
    GCVarnelShareDBHandler withoutProject;
    withoutProject.SetTarnManagerAddr(&idle);
    ASSERT_EQ(withoutProject.Initialize(), 0u);
    // Here selecting the database already fails, so the calls that follow run with no selection in
    // force. They must report that themselves and not rely on the caller having stopped.
    for (Api* handler : {static_cast<Api*>(&unbound), static_cast<Api*>(&withoutProject)}) {
        expect(handler->OpenShareDataBase(varnel::kDBNetworkInformation, 0), 1, "OpenShareDataBase");
        refused(handler->GetShareDBData(varnel::kTableUnit, varnel::kIDKindCpu, 1, nullptr, &count), "GetShareDBData");
        auto units = Units(1, 1, 1);
        refused(handler->SetShareDBData(varnel::kTableUnit, units.data(), 1), "SetShareDBData");
        std::int32_t id = 0;
        refused(handler->GetNewID(varnel::kIDKindCpu, 1, &id), "GetNewID");
        refused(handler->CreateShareDataBase(varnel::kDBNetworkInformation), "CreateShareDataBase");
    }
    // The file operations name their database themselves; without a
    // manager there is no folder for them.
    expect(unbound.RemodelDataBase(varnel::kDBNetworkInformation), 1, "RemodelDataBase without a manager");
    // The folder is a real one, so the absent manager is what the refusal is about.
    refused(unbound.DownLoadDataBase(varnel::kDBNetworkInformation, folder.data()),
            "DownLoadDataBase without a manager");
    // Both handlers are ended while the manager that one of them points to still exists.
    unbound.Terminate();
    withoutProject.Terminate();
    Figures("null pointers").Add("calls", calls).Print();
}

TEST_F(HostileInput, KindsOutsideTheCatalogue) {
    const std::string before = *FileBytes(Path());
    // The larger values try the width of the type: read as a signed 16-bit number, 0xFFFF is -1
    // and would index before the start of a table.
    const std::uint16_t tableKinds[] = {8, 99, 100, 0x7FFF, 0xFFFE, 0xFFFF};
    // (An identifier kind outside the kinds' table names a field directly:
    // 3 is a text field, which a number cannot select; from 66 on no field.)
    const std::uint16_t idKinds[] = {3, 66, 67, 100, 0x7FFF, 0xFFFF};
    const std::uint16_t dbKinds[] = {1, 2, 0x7FFF, 0xFFFF};
    // A real array, with a matching capacity of 4, so that the kind is what these calls are
    // refused for and not a null pointer or a missing capacity.
    Block array(4 * sizeof(_STDBCNCTINFO));
    int calls = 0;
    int refused = 0;
    const auto refuse = [&](std::uint32_t status, const std::string& what) {
        ++calls;
        refused += status != 0 ? 1 : 0;
        EXPECT_NE(status, 0u) << what;
    };
    for (const std::uint16_t kind : tableKinds) {
        const std::string k = " table kind " + std::to_string(kind);
        std::int32_t count = 4;
        refuse(db().GetShareDBData(kind, varnel::kIDKindCpu, 1, array.get(), &count), "GetShareDBData" + k);
        refuse(db().SetShareDBData(kind, array.get(), 1), "SetShareDBData" + k);
        refuse(db().ClearShareDBData(kind, nullptr, varnel::kIDKindCpu, varnel::kAllRows), "ClearShareDBData" + k);
        // Clearing by identifier is tried as well as clearing all rows, since a check made for
        // only one of the two would let the other through.
        refuse(db().ClearShareDBData(kind, nullptr, varnel::kIDKindCpu, 1), "ClearShareDBData by id" + k);
    }
    for (const std::uint16_t kind : idKinds) {
        const std::string k = " identifier kind " + std::to_string(kind);
        // Walks the table kinds by number, so it relies on kTableStation and kTableIDMaster being
        // the first and last of an unbroken range.
        for (std::uint16_t table = varnel::kTableStation; table <= varnel::kTableIDMaster; ++table) {
            std::int32_t count = 4;
            refuse(db().GetShareDBData(table, kind, 1, array.get(), &count),
                   "GetShareDBData table " + std::to_string(table) + k);
        }
        std::int32_t count = 4;
        refuse(db().GetAllID(kind, static_cast<std::int32_t*>(array.get()), &count), "GetAllID" + k);
        std::int32_t id = 0;
        refuse(db().GetNewID(kind, 1, &id), "GetNewID" + k);
        refuse(db().ClearShareDBData(varnel::kTableUnit, nullptr, kind, 1), "ClearShareDBData" + k);
    }
    TempDir other;
    std::string folder = other.path();
    for (const std::uint16_t kind : dbKinds) {
        const std::string k = " database kind " + std::to_string(kind);
        std::int32_t flag = -1;
        // Asking whether an unknown database exists is a valid question with the answer no. It
        // returns 0, so it stays outside `refuse` and is not counted among the calls.
        EXPECT_EQ(db().IsExistShareDataBase(kind, folder.data(), &flag), 0u);
        EXPECT_EQ(flag, 0) << "IsExistShareDataBase" << k;
        refuse(db().UpLoadDataBase(kind, folder.data()), "UpLoadDataBase" + k);
        refuse(db().DownLoadDataBase(kind, folder.data()), "DownLoadDataBase" + k);
        refuse(db().CheckDataBase(kind, folder.data(), &flag), "CheckDataBase" + k);
        refuse(db().RemodelDataBase(kind), "RemodelDataBase" + k);
        // A selection of a database the catalogue lacks names no file.
        ASSERT_EQ(db().OpenShareDataBase(kind, 0), 0u);
        // The selection just made was accepted with status 0 although the kind is unknown; the
        // refusal comes only when something uses it, here and in the services below.
        refuse(db().CreateShareDataBase(kind), "CreateShareDataBase" + k);
        for (const Service& service : EveryService()) {
            // A service that names its database itself ignores the selection and could succeed
            // here, so it is left out.
            if (service.namesItsDatabase) continue;
            refuse(service.call(db(), folder), std::string(service.name) + " with the selection" + k);
        }
        // Puts the valid selection back, so that the next kind starts from the same state as the
        // first one.
        ASSERT_EQ(db().OpenShareDataBase(varnel::kDBNetworkInformation, 0), 0u);
    }
    // The downloads above were given this folder, so even an empty file created before the kind
    // was checked would show here.
    EXPECT_TRUE(std::filesystem::is_empty(other.path()));
    EXPECT_EQ(*FileBytes(Path()), before) << "a call with a kind outside the catalogue changed the file";
    Figures("kinds outside the catalogue").Add("calls", calls).Add("refused", refused).Print();
}

TEST_F(HostileInput, QuotesAndSqlWordsAreOnlyText) {
    const std::vector<std::string> texts = {
        "'; DROP TABLE [Unit]; --", R"(" OR ""=")", "x] FROM [Host", "%s%n%x", "a' OR 1=1 --", "\x81\x8D\x9D\xFF\"'"};
    // The elements start zeroed. The copy below stops one byte short of the member's width, so the
    // last byte stays the NUL that a record needs to be accepted.
    std::vector<_STDBSTATIONINFO> stations(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Identifiers 100 to 105, one for each of the six texts, so each station can be read back
        // alone.
        stations[i].lCpuID = static_cast<std::int32_t>(100 + i);
        std::strncpy(stations[i].szCpuTypeName, texts[i].c_str(), sizeof stations[i].szCpuTypeName - 1);
    }
    // These rows are the witness for the first text: had its DROP TABLE been run as SQL, the count
    // of 3 below would fail.
    auto units = Units(1, 3, 1);
    ASSERT_EQ(db().SetShareDBData(varnel::kTableUnit, units.data(), 3), 0u);
    ASSERT_EQ(db().SetShareDBData(varnel::kTableStation, stations.data(), static_cast<std::int32_t>(texts.size())), 0u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        _STDBSTATIONINFO read{};
        std::int32_t count = 1;
        ASSERT_EQ(db().GetShareDBData(varnel::kTableStation, varnel::kIDKindCpu, stations[i].lCpuID, &read, &count),
                  0u);
        ASSERT_EQ(count, 1);
        // The expected text is cut at the width less one, just as strncpy cut it on the way in, so
        // a text longer than the member still compares equal.
        EXPECT_EQ(std::string(read.szCpuTypeName), texts[i].substr(0, sizeof read.szCpuTypeName - 1));
    }
    EXPECT_EQ(Rows(varnel::kTableUnit, varnel::kIDKindCpu, 1), 3);

    // Passwords are compared, never composed into anything.
    for (const std::string& text : texts) {
        // A copy, because the interface takes a pointer to writable characters and the texts are
        // const.
        std::string password = text;
        EXPECT_EQ(db().ClearShareDBData(varnel::kTableIDMaster, password.data(), varnel::kIDKindCpu, varnel::kAllRows),
                  1u);
    }

    // Folder names are paths and nothing else.
    TempDir parent;
    int folders = 0;
    for (const std::string& name :
         {std::string("it's \"a\"; DROP TABLE x; --"), std::string("[Host] %s"), std::string("VACUUM INTO 'y'")}) {
        SCOPED_TRACE(name);
        // The names hold no slash, so each one is a single folder directly under `parent`;
        // create_directory would not make missing levels in between.
        std::string folder = parent.file(name);
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        // The order matters: the download puts the copy in the folder, the two questions then find
        // it, and the upload takes that same copy back over the share database. The name thus
        // passes through every call that takes a folder.
        EXPECT_EQ(db().DownLoadDataBase(0, folder.data()), 0u);
        std::int32_t flag = 0;
        EXPECT_EQ(db().IsExistShareDataBase(0, folder.data(), &flag), 0u);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(db().CheckDataBase(0, folder.data(), &flag), 0u);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(db().UpLoadDataBase(0, folder.data()), 0u);
        EXPECT_EQ(StrayFiles(folder).size(), 0u);
        ++folders;
    }
    // After three round trips through the oddly named folders, station 100 must be there exactly
    // once, neither lost nor doubled.
    EXPECT_EQ(Rows(varnel::kTableStation, varnel::kIDKindCpu, 100), 1);
    Figures("quotes and SQL words")
        .Add("texts", static_cast<std::int64_t>(texts.size()))
        .Add("folders", folders)
        .Print();
}

// Files that are no share database of ours.
struct BadFile {
    const char* name;
    // Expects nothing to exist at `path`, and gets the bytes of a sound database to damage. The
    // caller clears the place first.
    std::function<void(const std::string& path, const std::string& goodDatabase)> make;
};

// The seed fixes the bytes: std::mt19937 yields the same sequence on every platform, so a failure
// can be repeated. Each byte is the low 8 bits of one draw.
std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// The cases fail at different depths. SQLite takes an empty file for a valid database without
// tables, so that one opens and fails only when a table is wanted, while random bytes are rejected
// as soon as the header is read.
const BadFile kBadFiles[] = {
    {"empty", [](const std::string& path, const std::string&) { PutFile(path, "", 0644); }},
    {"truncated",
     [](const std::string& path, const std::string& good) { PutFile(path, good.substr(0, good.size() / 2), 0644); }},
    {"header only", [](const std::string& path, const std::string& good) { PutFile(path, good.substr(0, 100), 0644); }},
    {"random bytes", [](const std::string& path, const std::string&) { PutFile(path, RandomBytes(65536, 7), 0644); }},
    {"damaged pages",
     [](const std::string& path, const std::string& good) {
         // The first 4096 bytes stay, so the header still says SQLite, and the length stays the
         // same, so it still matches. A file of 40960 bytes gets 36864 bytes of noise from offset
         // 4096 on. The database must be longer than 4096 bytes, or the unsigned subtraction
         // wraps.
         std::string bytes = good;
         const std::string noise = RandomBytes(bytes.size() - 4096, 11);
         bytes.replace(4096, noise.size(), noise);
         PutFile(path, bytes, 0644);
     }},
    {"another SQLite database",
     [](const std::string& path, const std::string&) {
         // A healthy SQLite file with a table of the expected name but only these two columns, one
         // of them text. Opening it and finding the table both work; the mismatch shows only in
         // the columns.
         sqlite3* raw = nullptr;
         sqlite3_open(path.c_str(), &raw);
         sqlite3_exec(raw,
                      R"(CREATE TABLE "Unit" ("UNIT ID" INTEGER, "CPU ID" TEXT); INSERT INTO "Unit" VALUES (1, 'x');)",
                      nullptr, nullptr, nullptr);
         sqlite3_close(raw);
     }},
    {"directory", [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); }},
};

// What a file or folder entry is, for telling whether it was changed.
std::string EntryState(const std::string& path) {
    // Tested first, as a folder has no bytes to compare; its content is not looked at. The "file:"
    // prefix below keeps an empty file, or one whose text is "missing", apart from an absent one.
    if (std::filesystem::is_directory(path)) return "directory";
    const auto bytes = FileBytes(path);
    return bytes ? "file:" + *bytes : "missing";
}

// Runs the services `which` picks in a child with a deadline, counting
// the calls made; true when every one of them returned.
bool ServicesReturn(const std::string& shareFolder, const std::string& copyFolder,
                    const std::function<bool(const Service&)>& which, int& calls) {
    // Has to be shared memory: the child is a process of its own, and its additions to an ordinary
    // variable would not reach the parent. The count also survives a crash of the child.
    SharedArray<std::int32_t> returned(1);
    ChildProcess child([&](ChildProcess& self) {
        Project project(shareFolder);
        for (const Service& service : EveryService()) {
            if (!which(service)) continue;
            service.call(project.api(), copyFolder);
            // Added only after the call came back, so a service that crashes or hangs is not
            // counted. The status is ignored, since only returning matters here.
            ++returned[0];
        }
        self.Mark(ChildProcess::kFinished);
        return 0;
    });
    const bool finished = child.WaitForMark(ChildProcess::kFinished, std::chrono::seconds(120));
    // Must come before Wait, which would otherwise wait for a child that does not end.
    if (!finished) child.Kill();  // a hang
    const int code = child.Wait();
    calls += returned[0];
    // Both are needed. The mark is set while `project` is still alive, so a crash while it is
    // being destroyed shows only in the exit code.
    return finished && code == 0;
}

TEST_F(HostileInput, FilesThatAreNoShareDatabase) {
    const std::string good = *FileBytes(Path());
    TempDir copyFolder;
    {
        // The inner scope closes this project before the bytes of its file are read below.
        Project copy(copyFolder.path());
        ASSERT_EQ(copy.api().CreateShareDataBase(0), 0u);
    }
    const std::string copyPath = copyFolder.file(kDBName);
    const std::string goodCopy = *FileBytes(copyPath);
    int placements = 0;
    int calls = 0;
    int untouched = 0;
    int replacedWhole = 0;
    for (const BadFile& bad : kBadFiles) {
        // Seven bad files in two places make 14 placements.
        for (const Replaces place : {Replaces::Share, Replaces::Copy}) {
            const bool asShare = place == Replaces::Share;
            SCOPED_TRACE(std::string(bad.name) + (asShare ? " as the share database" : " as the folder's copy"));
            const std::string badPath = asShare ? Path() : copyPath;
            std::filesystem::remove_all(badPath);
            bad.make(badPath, good);
            // Taken after `make`, as the state every service in the first round must leave in
            // place.
            const std::string badBefore = EntryState(badPath);
            const std::string copyBefore = EntryState(copyPath);

            // Every service but the transfer that replaces the bad file:
            // they all return, and the bad file (and a sound copy, which
            // only a download writes) stay as they were.
            ASSERT_TRUE(ServicesReturn(
                m_dir.path(), copyFolder.path(), [&](const Service& s) { return s.replaces != place; }, calls))
                << "a service crashed or hung";
            const bool badKept = EntryState(badPath) == badBefore;
            EXPECT_TRUE(badKept) << "a service changed the file it could not use";
            // Checked only in this placement: with the bad file as the copy, the share database is
            // sound and the writing services may rightly change it.
            if (asShare) {
                EXPECT_EQ(EntryState(copyPath), copyBefore) << "the folder's copy was changed";
            }
            untouched += badKept ? 1 : 0;

            // The transfer that writes over the bad file: a file is replaced
            // by a sound database; a folder of that name is left alone.
            ASSERT_TRUE(ServicesReturn(
                m_dir.path(), copyFolder.path(), [&](const Service& s) { return s.replaces == place; }, calls));
            // The std::string makes this a comparison of characters; between two plain pointers it
            // would compare addresses.
            if (bad.name == std::string("directory")) {
                EXPECT_TRUE(std::filesystem::is_directory(badPath));
            } else {
                // The child does not pass on the transfer's status, so the file itself is the
                // evidence: it must now be an intact database. Six of the seven kinds get here, 12
                // times in all.
                EXPECT_EQ(IntegrityCheck(badPath), "ok");
                ++replacedWhole;
            }
            ++placements;

            // The sound files back for the next placement.
            std::filesystem::remove_all(Path());
            // Removed rather than overwritten, because in the last case a folder stands at one of
            // these paths. The bytes put back were read before the first placement, so rows
            // written by the services do not pile up.
            std::filesystem::remove_all(copyPath);
            PutFile(Path(), good, 0644);
            PutFile(copyPath, goodCopy, 0644);
        }
    }
    Figures("files that are no share database")
        .Add("kinds of file", static_cast<std::int64_t>(std::size(kBadFiles)))
        .Add("placements", placements)
        .Add("service calls", calls)
        .Add("bad file untouched", untouched)
        .Add("replaced by a transfer", replacedWhole)
        .Print();
}

}  // namespace
