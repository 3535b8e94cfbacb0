// The recordset's state machine: position, add, edit, delete, discard, and
// the refusals of each open mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DaoTestSupport.h"

namespace {

using daotest::CpuIds;
using daotest::JetCode;
using daotest::kCount;
using daotest::kCpuId;
using daotest::kName;

// Tests of rows shared between recordsets depend on this exact wording;
// ColumnsFirstReadLaterComeFromTheStateTheRowsWereReadIn spells the same query differently on
// purpose.
constexpr const char* kAll = "SELECT * FROM [Unit]";

class Recordset : public ::testing::Test {
protected:
    void SetUp() override {
        // Five rows with CPU ID 1 to 5 and names U1 to U5; the expected lists in the tests below
        // are worked out from them.
        daotest::CreateSample(m_path, 5);
        m_db.Open(m_path.c_str());
    }
    // Opens a dynaset that accepts changes. Tests that only read use a snapshot with kReadOnly
    // instead, because the two differ in locking and in when they see new rows.
    static void OpenWritable(CDaoRecordset& rs, const char* sql = kAll) {
        rs.Open(dao::kOpenDynaset, sql, dao::kInconsistent | dao::kSeeChanges);
    }
    // Declared first so that m_path can be built from it, and so that m_db, declared last, is
    // destroyed before the folder.
    TempDir m_dir;
    std::string m_path = m_dir.file("NetworkInformation.mdb");
    CDaoDatabase m_db;
};

TEST_F(Recordset, StandsOnTheFirstRowAndWalksForward) {
    CDaoRecordset rs(&m_db);
    OpenWritable(rs);
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_EQ(rs.GetFieldValue(kCpuId).lVal, 1);
    // Five moves from the first of five rows lead one step past the last. That position is legal
    // and raises nothing; only a further move, a read or a change there gives 3021, and MoveFirst
    // leads back.
    for (int i = 0; i < 5; ++i) rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(JetCode([&] { rs.MoveNext(); }), 3021);
    EXPECT_EQ(JetCode([&] { rs.GetFieldValue(kCpuId); }), 3021);
    EXPECT_EQ(JetCode([&] { rs.Edit(); }), 3021);
    EXPECT_EQ(JetCode([&] { rs.Delete(); }), 3021);
    rs.MoveFirst();
    EXPECT_EQ(rs.GetFieldValue(kCpuId).lVal, 1);
}

TEST_F(Recordset, AnEmptySelectionIsAtItsEnd) {
    CDaoRecordset rs(&m_db);
    OpenWritable(rs, "SELECT * FROM [Unit] WHERE [CPU ID] = 99");
    EXPECT_TRUE(rs.IsEOF());
    // With no rows both ends are true at once, whereas a recordset that has rows opens with IsBOF
    // false. MoveFirst has nowhere to go here and raises 3021, unlike after a finished walk.
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_EQ(JetCode([&] { rs.MoveFirst(); }), 3021);
    EXPECT_EQ(JetCode([&] { rs.Edit(); }), 3021);
}

TEST_F(Recordset, SelectsThroughTheTranslator) {
    struct Case {
        const char* sql;
        std::vector<std::int32_t> ids;
    };
    // In the fourth case row 1 fails the first condition, rows 2 and 3 pass by Count, row 4 passes
    // neither alternative and row 5 passes by name, with the double quotes marking text. Sorting
    // by Flag puts True before False, so 2 and 4 lead.
    const Case cases[] = {
        {"Select * From [Unit] WHERE Unit.[CPU ID] = 3", {3}},
        {"SELECT * FROM [Unit] WHERE [Name] = 'u2'", {2}},  // text compares case-insensitively
        {"SELECT * FROM [Unit] WHERE [Flag] = True", {2, 4}},
        {"SELECT * FROM [Unit] WHERE [CPU ID] > 1 AND ([Count] < 40 OR [Name] = \"U5\")", {2, 3, 5}},
        {"SELECT * FROM [Unit] ORDER BY Unit.[CPU ID] DESC", {5, 4, 3, 2, 1}},
        {"SELECT * FROM [Unit] ORDER BY [Flag]", {2, 4, 1, 3, 5}},  // equal keys keep insertion order
    };
    for (const Case& c : cases) EXPECT_EQ(CpuIds(m_db, c.sql), c.ids) << c.sql;
}

TEST_F(Recordset, RefusesTablesItCannotName) {
    // All but the first name exist in the file or in SQLite itself, yet they get the same error as
    // a missing table, in any letter case. A caller thus cannot tell an internal table from an
    // absent one.
    for (const char* sql : {"SELECT * FROM [Nowhere]", "SELECT * FROM [_VarnelDaoProperties]",
                            "SELECT * FROM sqlite_schema", "SELECT * FROM [SQLITE_MASTER]"}) {
        CDaoRecordset rs(&m_db);
        EXPECT_EQ(JetCode([&] { rs.Open(dao::kOpenSnapshot, sql, dao::kReadOnly); }), 3078) << sql;
        // A refused open leaves the object closed, not half open.
        EXPECT_FALSE(rs.IsOpen());
    }
}

TEST_F(Recordset, RefusesChangesByOpenMode) {
    struct Mode {
        const char* what;
        bool readOnlyDatabase;
        int type;
        int options;
        std::int32_t error;
    };
    const Mode modes[] = {
        {"snapshot", false, dao::kOpenSnapshot, dao::kReadOnly, 3251},
        {"snapshot without read-only option", false, dao::kOpenSnapshot, 0, 3251},
        {"read-only dynaset", false, dao::kOpenDynaset, dao::kReadOnly, 3027},
        {"dynaset on a read-only database", true, dao::kOpenDynaset, dao::kInconsistent, 3027},
    };
    // Update and SetFieldValue are called without a preceding AddNew or Edit, which on a
    // changeable recordset gives 3020. Here the open mode's error is expected, so the mode has to
    // be checked before the edit state.
    const std::pair<const char*, std::function<void(CDaoRecordset&)>> changes[] = {
        {"AddNew", [](CDaoRecordset& rs) { rs.AddNew(); }},
        {"Edit", [](CDaoRecordset& rs) { rs.Edit(); }},
        {"Delete", [](CDaoRecordset& rs) { rs.Delete(); }},
        {"Update", [](CDaoRecordset& rs) { rs.Update(); }},
        {"SetFieldValue", [](CDaoRecordset& rs) { rs.SetFieldValue(kCpuId, COleVariant(std::int32_t(1))); }},
    };
    // Each mode opens the file through a database object of its own, so the fixture's is closed
    // first.
    m_db.Close();
    for (const Mode& m : modes) {
        CDaoDatabase db;
        db.Open(m_path.c_str(), false, m.readOnlyDatabase);
        CDaoRecordset rs(&db);
        rs.Open(m.type, kAll, m.options);
        for (const auto& [name, change] : changes) {
            // The name change comes from a structured binding, which a lambda cannot capture by
            // plain reference before C++20; the init-capture gives it an ordinary reference.
            EXPECT_EQ(JetCode([&, &change = change] { change(rs); }), m.error) << m.what << ": " << name;
        }
        // The refusals must also leave the position alone: the recordset still stands on its first
        // row and can be read.
        EXPECT_EQ(rs.GetFieldValue(kCpuId).lVal, 1) << m.what;
    }
    EXPECT_EQ(daotest::CpuIdsAt(m_path), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
}

TEST_F(Recordset, UpdateNeedsAnAddOrEdit) {
    CDaoRecordset rs(&m_db);
    OpenWritable(rs);
    EXPECT_EQ(JetCode([&] { rs.Update(); }), 3020);
    EXPECT_EQ(JetCode([&] { rs.CancelUpdate(); }), 3020);
    EXPECT_EQ(JetCode([&] { rs.SetFieldValue(kCpuId, COleVariant(std::int32_t(9))); }), 3020);
    // An edit that sets no field is still an edit, so this Update succeeds and ends it; the next
    // one is back to 3020.
    rs.Edit();
    rs.Update();
    EXPECT_EQ(JetCode([&] { rs.Update(); }), 3020) << "Update ends the edit";
}

TEST_F(Recordset, EditChangesOnlyTheCurrentRow) {
    {
        CDaoRecordset rs(&m_db);
        // Sorted downwards, the second row walked is the fourth one stored. An edit applied by
        // position in the file instead of by the row itself would change U2.
        OpenWritable(rs, "SELECT * FROM [Unit] ORDER BY [CPU ID] DESC");
        rs.MoveNext();  // CPU ID 4
        rs.Edit();
        EXPECT_EQ(rs.GetFieldValue(kName).strVal, "U4");
        rs.SetFieldValue(kName, COleVariant("Edited"));
        EXPECT_EQ(rs.GetFieldValue(kName).strVal, "Edited") << "reads see the edit buffer";
        rs.Update();
        EXPECT_EQ(rs.GetFieldValue(kName).strVal, "Edited");
    }
    // Reads the file past the recordset layer, after the scope above has closed the recordset. In
    // storage order only the fourth name may differ.
    daotest::RawDb raw(m_path);
    EXPECT_EQ(raw.Column("SELECT Name FROM Unit ORDER BY rowid"),
              (std::vector<std::string>{"U1", "U2", "U3", "Edited", "U5"}));
}

TEST_F(Recordset, CloseAndMovesDiscardAnUnfinishedRow) {
    // Each case leaves a pending row in another way, and stillOpen tells whether the recordset is
    // expected to be usable afterwards.
    struct Case {
        const char* what;
        std::function<void(CDaoRecordset&)> leave;
        bool stillOpen;
    };
    const Case cases[] = {
        {"add, close", [](CDaoRecordset& rs) { rs.Close(); }, false},
        {"add, move", [](CDaoRecordset& rs) { rs.MoveNext(); }, true},
        {"add, requery", [](CDaoRecordset& rs) { rs.Requery(); }, true},
        {"add, cancel", [](CDaoRecordset& rs) { rs.CancelUpdate(); }, true},
        {"add, destroy", [](CDaoRecordset&) {}, false},
    };
    for (const Case& c : cases) {
        {
            CDaoRecordset rs(&m_db);
            OpenWritable(rs);
            rs.AddNew();
            rs.SetFieldValue(kCpuId, COleVariant(std::int32_t(77)));
            c.leave(rs);
            // The destroy case has an empty action, so its recordset is still open at this point
            // and goes away only at the end of the scope. Wrapping the text in std::string
            // compares characters; two char pointers would compare addresses.
            EXPECT_EQ(rs.IsOpen(), c.stillOpen || c.what == std::string("add, destroy")) << c.what;
            if (c.stillOpen) {
                // Error 3020 proves that the pending add is gone, since an add still waiting would
                // let this Update store row 77.
                EXPECT_EQ(JetCode([&] { rs.Update(); }), 3020) << c.what;
                rs.Close();
            }
        }
        EXPECT_EQ(CpuIds(m_db), (std::vector<std::int32_t>{1, 2, 3, 4, 5})) << c.what;
    }
    {
        // The same for an edit: closing drops the changed buffer and the stored row keeps CPU ID
        // 1.
        CDaoRecordset rs(&m_db);
        OpenWritable(rs);
        rs.Edit();
        rs.SetFieldValue(kCpuId, COleVariant(std::int32_t(77)));
        rs.Close();
    }
    EXPECT_EQ(CpuIds(m_db), (std::vector<std::int32_t>{1, 2, 3, 4, 5})) << "edit, close";
}

TEST_F(Recordset, ADeletedRowStaysCurrentButUnusableUntilTheNextMove) {
    CDaoRecordset rs(&m_db);
    OpenWritable(rs);
    rs.MoveNext();  // CPU ID 2
    rs.Delete();
    // Delete does not move on by itself. The recordset is not at its end, so the errors below are
    // 3167 for a deleted row and not 3021 for a missing one.
    EXPECT_FALSE(rs.IsEOF());
    EXPECT_EQ(JetCode([&] { rs.GetFieldValue(kCpuId); }), 3167);
    EXPECT_EQ(JetCode([&] { rs.Edit(); }), 3167);
    EXPECT_EQ(JetCode([&] { rs.Delete(); }), 3167);
    rs.MoveNext();
    EXPECT_EQ(rs.GetFieldValue(kCpuId).lVal, 3);
    rs.MoveFirst();
    // One step from row 1 lands on 3, because row 2 is skipped even when approached again from the
    // start.
    rs.MoveNext();
    EXPECT_EQ(rs.GetFieldValue(kCpuId).lVal, 3) << "moves skip deleted rows";
    // Deleting every row, as table clearing does.
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) rs.Delete();
    // The walk itself only skips deleted rows; selecting again shows that they are gone from the
    // table too.
    rs.Requery();
    EXPECT_TRUE(rs.IsEOF());
}

TEST_F(Recordset, AddedRowsJoinTheEndOfTheWalk) {
    CDaoRecordset rs(&m_db);
    OpenWritable(rs, "SELECT * FROM [Unit] WHERE [CPU ID] = 42");
    ASSERT_TRUE(rs.IsEOF());
    rs.AddNew();
    rs.SetFieldValue(kCpuId, COleVariant(std::int32_t(42)));
    rs.Update();
    // Update stores the row without moving to it. The added row is reached by MoveFirst, although
    // the recordset was empty when it opened.
    EXPECT_TRUE(rs.IsEOF()) << "a recordset at its end stays there";
    rs.MoveFirst();
    EXPECT_EQ(rs.GetFieldValue(kCpuId).lVal, 42);
    EXPECT_EQ(rs.GetFieldValue(kName).vt, VT_NULL) << "fields not set are Null";

    CDaoRecordset all(&m_db);
    OpenWritable(all);
    all.AddNew();
    all.SetFieldValue(kCpuId, COleVariant(std::int32_t(6)));
    all.Update();
    EXPECT_EQ(all.GetFieldValue(kCpuId).lVal, 1) << "the current row stays current";
    std::vector<std::int32_t> walked;
    for (; !all.IsEOF(); all.MoveNext()) walked.push_back(all.GetFieldValue(kCpuId).lVal);
    // Row 42 was stored by the first recordset before this one opened, so it belongs to the
    // selection, and 6 is appended behind it by this recordset's own add.
    EXPECT_EQ(walked, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 42, 6})) << "the walk holds the rows of the file";
}

TEST_F(Recordset, RequeryRerunsAndStandsOnTheFirstRow) {
    CDaoRecordset rs(&m_db);
    OpenWritable(rs, "SELECT * FROM [Unit] WHERE [CPU ID] >= 4");
    rs.MoveNext();
    rs.Edit();
    // The walk holds 4 and 5 and stands on 5, which becomes 1. Selecting CPU ID >= 4 again then
    // leaves row 4 alone.
    rs.SetFieldValue(kCpuId, COleVariant(std::int32_t(1)));
    rs.Update();
    rs.Requery();
    EXPECT_EQ(rs.GetFieldValue(kCpuId).lVal, 4);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF()) << "the changed row no longer matches";
}

// A changeable dynaset holds the write lock from its open, and walks the rows
// its statement selected then, whenever it first reads them.
TEST_F(Recordset, TheWalkHoldsTheRowsSelectedAtOpenWhenReadLater) {
    // Three dynasets are opened before any of them reads a row, so rows fetched lazily without
    // regard to the moment of opening would show the later changes.
    CDaoRecordset sorted(&m_db);
    OpenWritable(sorted, "SELECT * FROM [Unit] ORDER BY [CPU ID] DESC");
    CDaoRecordset low(&m_db);
    OpenWritable(low, "SELECT * FROM [Unit] WHERE [CPU ID] <= 2");
    CDaoRecordset none(&m_db);
    OpenWritable(none, "SELECT * FROM [Unit] WHERE [CPU ID] = 42");
    // Rows added before the first read join the end, though the sort would
    // place them elsewhere.
    for (std::int32_t id : {10, 0}) {
        // Through this recordset 10 and 0 are added in that order. The descending sort would put
        // 10 first, but both are expected behind 1, in order of arrival.
        sorted.AddNew();
        sorted.SetFieldValue(kCpuId, COleVariant(id));
        sorted.Update();
    }
    // Stored through another recordset after sorted was opened, so 42 is in the table but must not
    // turn up in the walk below.
    none.AddNew();
    none.SetFieldValue(kCpuId, COleVariant(std::int32_t(42)));
    none.Update();
    EXPECT_TRUE(none.IsEOF()) << "it selected nothing, so it stands at its end";
    std::vector<std::int32_t> walked;
    for (; !sorted.IsEOF(); sorted.MoveNext()) walked.push_back(sorted.GetFieldValue(kCpuId).lVal);
    EXPECT_EQ(walked, (std::vector<std::int32_t>{5, 4, 3, 2, 1, 10, 0})) << "another recordset's row is not in it";
    // Nor does a change made through it reach a walk selected before.
    sorted.MoveFirst();
    // Four moves from 5 pass 4, 3 and 2 and end on 1, the row that low has selected but not read
    // yet.
    for (int i = 0; i < 4; ++i) sorted.MoveNext();
    ASSERT_EQ(sorted.GetFieldValue(kCpuId).lVal, 1);
    sorted.Edit();
    sorted.SetFieldValue(kCpuId, COleVariant(std::int32_t(7)));
    sorted.Update();
    // A dynaset opened now sees the current table: the former row 1 is 7 and no longer matches,
    // while the added 0 does. The next walk shows that low still gives 1 and 2.
    EXPECT_EQ(CpuIds(m_db, "SELECT * FROM [Unit] WHERE [CPU ID] <= 2", dao::kOpenDynaset),
              (std::vector<std::int32_t>{2, 0}));
    walked.clear();
    for (; !low.IsEOF(); low.MoveNext()) walked.push_back(low.GetFieldValue(kCpuId).lVal);
    EXPECT_EQ(walked, (std::vector<std::int32_t>{1, 2}));
    low.Requery();
    // After the requery the old row 1 has dropped out, so 2 is the first match in stored order.
    EXPECT_EQ(low.GetFieldValue(kCpuId).lVal, 2) << "a requery selects again";
}

// A read-only recordset reads the rows of the file as it is at its open or
// requery: a commit elsewhere, or a change through the same database, is
// seen by the next one, never by the rows already read.
TEST_F(Recordset, ReadOnlyRowsFollowTheFileAtEachOpenAndRequery) {
    const char* lowIds = "SELECT * FROM [Unit] WHERE [CPU ID] <= 3";
    CDaoDatabase reader;
    reader.Open(m_path.c_str(), false, true);
    CDaoRecordset rs(&reader);
    rs.Open(dao::kOpenSnapshot, lowIds, dao::kReadOnly);
    rs.MoveNext();
    // Moving off the first row beforehand makes the return to it visible, even though nothing in
    // the file has changed.
    rs.Requery();
    EXPECT_EQ(rs.GetFieldValue(kCpuId).lVal, 1) << "unchanged: the same rows, from the first";
    EXPECT_EQ(CpuIds(reader, lowIds), (std::vector<std::int32_t>{1, 2, 3}));
    {
        // The writer goes through the other database object, and the scope closes it before the
        // reader's rows are compared.
        CDaoRecordset writer(&m_db);
        OpenWritable(writer);
        writer.AddNew();
        writer.SetFieldValue(kCpuId, COleVariant(std::int32_t(0)));
        writer.Update();
    }
    std::vector<std::int32_t> walked;
    for (; !rs.IsEOF(); rs.MoveNext()) walked.push_back(rs.GetFieldValue(kCpuId).lVal);
    EXPECT_EQ(walked, (std::vector<std::int32_t>{1, 2, 3})) << "rows read are kept";
    // Only this call lets the added row 0 in. It comes last because the statement has no ORDER BY
    // and the row was stored last.
    rs.Requery();
    walked.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) walked.push_back(rs.GetFieldValue(kCpuId).lVal);
    EXPECT_EQ(walked, (std::vector<std::int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(CpuIds(reader, lowIds), (std::vector<std::int32_t>{1, 2, 3, 0})) << "the same statement, opened again";

    // Through the same database: a change by a dynaset, then a snapshot.
    EXPECT_EQ(CpuIds(m_db, lowIds), (std::vector<std::int32_t>{1, 2, 3, 0}));
    {
        CDaoRecordset deleter(&m_db);
        OpenWritable(deleter, lowIds);
        // Deletes the row it opened on, CPU ID 1. The snapshot read just before through the same
        // database held that row, so rows kept for this statement must not be handed out again.
        deleter.Delete();
    }
    EXPECT_EQ(CpuIds(m_db, lowIds), (std::vector<std::int32_t>{2, 3, 0}));
}

// Within a snapshot a read-only recordset reads the columns that recordsets
// of its statement read before; any other column is read at its first use,
// or when the snapshot ends, from the same state of the file as its rows.
TEST_F(Recordset, ColumnsFirstReadLaterComeFromTheStateTheRowsWereReadIn) {
    // Walks from the first row and touches only Name, so in each recordset this is the moment at
    // which that column is first asked for.
    auto names = [](CDaoRecordset& rs) {
        std::vector<std::string> out;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) out.push_back(rs.GetFieldValue(kName).strVal);
        return out;
    };
    const std::vector<std::string> before{"U1", "U2", "U3", "U4", "U5"};
    CDaoDatabase reader;
    reader.Open(m_path.c_str(), false, true);
    reader.BeginSnapshot();
    // Reads "CPU ID" only (in other words than kAll, so that its rows are not
    // simply taken again).
    EXPECT_EQ(CpuIds(reader, "select * from Unit"), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    CDaoRecordset early(&reader);
    early.Open(dao::kOpenSnapshot, kAll, dao::kReadOnly);
    EXPECT_EQ(early.GetFieldValue(kCpuId).lVal, 1);
    EXPECT_EQ(names(early), before) << "a column first read within the snapshot";
    CDaoRecordset late(&reader);
    // This recordset reads only CPU ID before the snapshot ends and stays on the second row. Its
    // other columns are asked for after the file has changed.
    late.Open(dao::kOpenSnapshot, kAll, dao::kReadOnly);
    late.MoveNext();
    EXPECT_EQ(late.GetFieldValue(kCpuId).lVal, 2);
    // From here the file may move on, so whatever late has not read must still be obtainable as it
    // was within the snapshot.
    reader.EndSnapshot();

    // A writer changes every name once the snapshot has ended.
    {
        CDaoRecordset writer(&m_db);
        OpenWritable(writer);
        for (; !writer.IsEOF(); writer.MoveNext()) {
            writer.Edit();
            writer.SetFieldValue(kName, COleVariant("X"));
            writer.Update();
        }
    }
    // 20 is the Count of the second row: the column is new to this recordset, yet it has to match
    // the row it already stands on.
    EXPECT_EQ(late.GetFieldValue(kCount).iVal, 20) << "the row it stood on";
    EXPECT_EQ(names(late), before) << "a column first read after the snapshot ended";
    // A recordset opened now sees the new names, which proves that the writer's change arrived and
    // that the old names above come from the earlier state.
    CDaoRecordset now(&reader);
    now.Open(dao::kOpenSnapshot, kAll, dao::kReadOnly);
    EXPECT_EQ(names(now), std::vector<std::string>(5, "X"));
}

TEST_F(Recordset, RowsCompletedBeforeAnErrorStay) {
    {
        CDaoRecordset rs(&m_db);
        OpenWritable(rs);
        rs.Edit();
        rs.SetFieldValue(kCpuId, COleVariant(std::int32_t(100)));
        rs.Update();
        rs.MoveNext();
        rs.Edit();
        // Thirty characters are too long for Name, so setting the field fails at once, before any
        // Update. The recordset is then destroyed with this edit still open; that drops the edit
        // but does not undo the finished change to 100.
        EXPECT_EQ(JetCode([&] { rs.SetFieldValue(kName, COleVariant(std::string(30, 'x').c_str())); }), 3163);
    }
    EXPECT_EQ(CpuIds(m_db), (std::vector<std::int32_t>{100, 2, 3, 4, 5}));
}

TEST_F(Recordset, ClosingTheDatabaseClosesItsRecordsets) {
    CDaoRecordset rs(&m_db);
    OpenWritable(rs);
    rs.Edit();
    rs.SetFieldValue(kCpuId, COleVariant(std::int32_t(50)));
    rs.Update();
    // The database is closed while the recordset is still in scope. The recordset must report
    // itself closed and answer 3219 instead of reaching into a database that is no longer open.
    m_db.Close();
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_EQ(JetCode([&] { rs.MoveNext(); }), 3219);
    // Read through the path, independently of the closed objects, to show that the value reached
    // the file.
    EXPECT_EQ(daotest::CpuIdsAt(m_path).front(), 50) << "the change was committed";
}

TEST_F(Recordset, RefusesUnknownOpenTypesAndOptions) {
    CDaoRecordset rs(&m_db);
    EXPECT_EQ(JetCode([&] { rs.Open(1, kAll, 0); }), 3001);
    EXPECT_EQ(JetCode([&] { rs.Open(dao::kOpenDynaset, kAll, 2); }), 3001);
    CDaoDatabase closed;
    // Building a recordset on a database that was never opened is allowed; the error 3219 comes
    // only when the recordset itself is opened.
    CDaoRecordset orphan(&closed);
    EXPECT_EQ(JetCode([&] { orphan.Open(dao::kOpenSnapshot, kAll, 0); }), 3219);
}

}  // namespace
