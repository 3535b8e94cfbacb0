// Whole rows between the packed host records and a recordset.
//
// The expected layouts are derived from the catalogue and the record rules
// (Long and Boolean 4 bytes, Integer 2, Text its catalogue size, packed in
// column order), and the stored columns are checked through the engine by
// ordinal, so the tests do not lean on how the library ties members to
// fields.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/COleVariant.h>
#include <VarnelDao/JetError.h>

#include "HandlerFixture.h"
#include "schema/Catalogue.h"

namespace {

// Calls into the core behind the handler.
using H = GCVarnelShareDBHandler;
// The argument 0 opens the database for writing, which these tests need because they add and edit
// rows.
std::uint32_t OpenDataBase(H& h) {
    return varnel::SessionOf(h).OpenDataBase(0).ToHost();
}
// Unlike the reads and writes below, this and FieldAt return plain numbers and not statuses;
// FieldAt gives 1 when the position holds a field.
std::int32_t FieldCount(H& h, std::uint16_t kind) {
    return varnel::SessionOf(h).GetFieldCount(kind);
}
int FieldAt(H& h, std::uint16_t kind, std::int32_t position, _STFIELDDATA* field) {
    return varnel::SessionOf(h).GetFieldData(kind, position, field);
}
// The array comes as an untyped pointer, so the kind must match what it points to: the size of one
// element, and with it the place of the given index, follows from the kind.
std::uint32_t Get(H& h, std::uint16_t kind, void* array, std::int32_t index) {
    return varnel::SessionOf(h).GetData(kind, array, index, varnel::SessionOf(h).m_pRecordset).ToHost();
}
std::uint32_t Set(H& h, std::uint16_t kind, void* array, std::int32_t index) {
    return varnel::SessionOf(h).SetData(kind, array, index, varnel::SessionOf(h).m_pRecordset).ToHost();
}

using namespace varnel;
using Bytes = std::vector<unsigned char>;

// Valid for kinds 0 to 7 only, as there is no bounds check. The tests that use other kinds must
// not come through here.
const char* TableName(std::uint16_t kind) {
    static const char* const names[] = {"Station", "Unit", "Drive", "File", "Cnct", "Overlap", "Host", "ID Master"};
    return names[kind];
}

// One member of a record as the catalogue and the record rules place it.
struct Member {
    // Offset and width are in bytes, the offset counted from the start of the record. Together
    // they let the tests reach a member without naming it.
    _STFIELDDATA field;
    std::size_t offset;
    std::size_t width;
};

class StorageRecordsTest : public HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        CreateDatabase();
        ASSERT_EQ(OpenDataBase(handler), 0u);
    }
    // The recordset is closed while its database is still open, and the base fixture cleans up
    // last.
    void TearDown() override {
        CloseRecordset(handler);
        CloseDataBase(handler);
        HandlerTest::TearDown();
    }

    // Closes the recordset of the previous table first, since the session holds one at a time.
    CDaoRecordset& Open(std::uint16_t kind) {
        CloseRecordset(handler);
        const std::string sql = std::string("Select * From [") + TableName(kind) + "]";
        EXPECT_EQ(OpenRecordset(handler, sql.c_str()), 0u);
        return *recordset(handler);
    }

    // Stands on the row whose first column holds id.
    static void SeekFirstColumn(CDaoRecordset& rs, std::int32_t id) {
        // Requery makes a row that was just added visible and starts the search from the first
        // row. The search is needed even for a single added row, because the Host table already
        // has a default one. The assertion below leaves only this helper, not the calling test.
        rs.Requery();
        while (!rs.IsEOF() && rs.GetFieldValue(0).lVal != id) rs.MoveNext();
        ASSERT_FALSE(rs.IsEOF()) << "no row with first column " << id;
    }

    // Adds up the widths without any alignment gaps: a Long, a Boolean, an Integer and a 20-byte
    // Text in turn lie at offsets 0, 4, 8 and 10. The database must be open, as the fields come
    // from the session.
    std::vector<Member> Layout(std::uint16_t kind) {
        std::vector<Member> members;
        std::size_t offset = 0;
        for (std::int32_t p = 0; p < FieldCount(handler, kind); ++p) {
            Member m{};
            EXPECT_EQ(FieldAt(handler, kind, p, &m.field), 1);
            m.offset = offset;
            // Boolean falls into the last branch with Long, as both take 4 bytes.
            m.width = m.field.nFieldType == kFieldTypeInteger ? 2
                      : m.field.nFieldType == kFieldTypeText  ? static_cast<std::size_t>(m.field.lFieldSize)
                                                              : 4;
            offset += m.width;
            members.push_back(m);
        }
        return members;
    }
};

// A distinct value for each member, negative for some, in the member's width.
void FillMember(unsigned char* record, const Member& m, std::int32_t seed) {
    // Seed 101 gives the Long -100101 and the Integer -102, while seed 100 gives the Long 100100,
    // so signs are exercised as well. A Boolean is always 1, because a read returns only 0 or 1
    // and any other value would not come back unchanged.
    switch (m.field.nFieldType) {
        case kFieldTypeBoolean: {
            const std::int32_t flag = 1;
            std::memcpy(record + m.offset, &flag, 4);
            break;
        }
        case kFieldTypeInteger: {
            const auto value = static_cast<std::int16_t>(-1 - seed);
            std::memcpy(record + m.offset, &value, 2);
            break;
        }
        case kFieldTypeLong: {
            const std::int32_t value = (seed % 2 ? -1 : 1) * (100000 + seed);
            std::memcpy(record + m.offset, &value, 4);
            break;
        }
        case kFieldTypeText: {
            // The rest of the member is cleared so that the text has its NUL and the whole width
            // can be compared after a read.
            std::memset(record + m.offset, 0, m.width);
            const std::string text = "T" + std::to_string(seed);
            std::copy(text.begin(), text.end(), record + m.offset);
            break;
        }
    }
}

// The column's stored value must be what the member held.
void ExpectColumnHolds(const COleVariant& value, const unsigned char* record, const Member& m) {
    SCOPED_TRACE(m.field.szFieldName);
    // Checked first, because a Null holds no value to compare.
    ASSERT_FALSE(value.IsNull());
    switch (m.field.nFieldType) {
        case kFieldTypeBoolean:
            // Tested only against zero: the member holds 1, while the engine's True is -1.
            EXPECT_NE(value.boolVal, 0);
            break;
        case kFieldTypeInteger: {
            std::int16_t expected = 0;
            std::memcpy(&expected, record + m.offset, 2);
            EXPECT_EQ(value.iVal, expected);
            break;
        }
        case kFieldTypeLong: {
            std::int32_t expected = 0;
            std::memcpy(&expected, record + m.offset, 4);
            EXPECT_EQ(value.lVal, expected);
            break;
        }
        case kFieldTypeText:
            // Compares up to the NUL, so the zeros that pad the member play no part.
            EXPECT_EQ(value.strVal, reinterpret_cast<const char*>(record + m.offset));
            break;
    }
}

// The stride and the offset are written out by hand, as a check on the sizes that Layout works
// out: for the File table 66 bytes at index 3 give 198.
struct LayoutCase {
    std::uint16_t kind;
    std::size_t stride;
    std::int32_t index;
    std::size_t elementOffset;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << TableName(c.kind);
}

class StorageRecordsLayout : public StorageRecordsTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(StorageRecordsLayout, ArrayElementRoundTripsThroughItsColumnsInCatalogueOrder) {
    const LayoutCase& c = GetParam();
    const std::vector<Member> members = Layout(c.kind);
    ASSERT_FALSE(members.empty());
    // The end of the last member must be the size of the record, so a field that is missing or has
    // the wrong width fails here, before any row is written.
    ASSERT_EQ(members.back().offset + members.back().width, c.stride) << "record size from the catalogue";
    ASSERT_EQ(c.stride * static_cast<std::size_t>(c.index), c.elementOffset);

    // An array of index + 2 elements; only the chosen one is filled.
    const std::size_t arraySize = c.stride * static_cast<std::size_t>(c.index + 2);
    // The neighbours on both sides keep this filling. For index 1 and a stride of 58 the array has
    // 174 bytes, and the chosen element covers bytes 58 to 115.
    Bytes array(arraySize, 0x5A);
    unsigned char* element = array.data() + c.elementOffset;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // The seed is the kind times 100 plus the position, so position 2 of kind 3 gets 302.
        // Swapped members of the same numeric or text type would therefore be noticed.
        FillMember(element, members[i], static_cast<std::int32_t>(c.kind * std::size_t{100} + i));
    }
    const Bytes written = array;

    CDaoRecordset& rs = Open(c.kind);
    rs.AddNew();
    ASSERT_EQ(Set(handler, c.kind, array.data(), c.index), 0u);
    rs.Update();
    EXPECT_EQ(array, written) << "the caller's array is not changed";

    std::int32_t firstColumn = 0;
    // Copied out with memcpy because a packed element may start at an address that is not aligned
    // for a 4-byte integer.
    std::memcpy(&firstColumn, element, 4);
    SeekFirstColumn(rs, firstColumn);
    for (std::size_t i = 0; i < members.size(); ++i) {
        ExpectColumnHolds(rs.GetFieldValue(static_cast<int>(i)), element, members[i]);
    }

    // Uses another filling than the array that was written, so bytes carried over from there
    // cannot pass for untouched ones.
    Bytes readArray(arraySize, 0xA5);
    ASSERT_EQ(Get(handler, c.kind, readArray.data(), c.index), 0u);
    Bytes expected(arraySize, 0xA5);
    std::memcpy(expected.data() + c.elementOffset, element, c.stride);
    EXPECT_EQ(readArray, expected) << "only the element is written, with every member as it was stored";

    // A single record is element 0.
    Bytes again(element, element + c.stride);
    // The second row needs its own identifier, or the search would stop at the first row and prove
    // nothing about this write.
    const std::int32_t otherId = firstColumn + 1;
    std::memcpy(again.data(), &otherId, 4);
    rs.AddNew();
    ASSERT_EQ(Set(handler, c.kind, again.data(), 0), 0u);
    rs.Update();
    SeekFirstColumn(rs, otherId);
    Bytes back(c.stride, 0xA5);
    ASSERT_EQ(Get(handler, c.kind, back.data(), 0), 0u);
    EXPECT_EQ(back, again);
}

INSTANTIATE_TEST_SUITE_P(StorageRecords, StorageRecordsLayout,
                         ::testing::Values(LayoutCase{kTableStation, 58, 1, 58}, LayoutCase{kTableUnit, 60, 2, 120},
                                           LayoutCase{kTableDrive, 20, 1, 20}, LayoutCase{kTableFile, 66, 3, 198},
                                           LayoutCase{kTableCnct, 232, 2, 464}, LayoutCase{kTableHost, 4, 1, 4}),
                         [](const auto& info) { return std::string(TableName(info.param.kind)); });

TEST_F(StorageRecordsTest, NullColumnsReadAsZeroNotAsWhatTheCallerHeld) {
    CDaoRecordset& rs = Open(kTableStation);
    rs.AddNew();
    rs.SetFieldValue(0, COleVariant(std::int32_t{42}));
    rs.Update();
    SeekFirstColumn(rs, 42);

    // A whole-record read clears the record, so the 0xCC bytes must vanish. This differs from the
    // read of a single field, which leaves the buffer alone when the column is Null.
    _STDBSTATIONINFO station;
    std::memset(&station, 0xCC, sizeof station);
    ASSERT_EQ(Get(handler, kTableStation, &station, 0), 0u);
    _STDBSTATIONINFO expected{};
    expected.lCpuID = 42;
    EXPECT_EQ(0, std::memcmp(&station, &expected, sizeof station));
}

TEST_F(StorageRecordsTest, EmptyTextMemberIsStoredAndLeftAsSpace) {
    _STDBFILEINFO file{};
    file.lDriveID = 9;
    std::strcpy(file.szFileName, "MAIN.QPG");
    CDaoRecordset& rs = Open(kTableFile);
    rs.AddNew();
    ASSERT_EQ(Set(handler, kTableFile, &file, 0), 0u);
    rs.Update();
    // The caller's own record is changed by the write, just as with a single field, while the file
    // name, which has text, is stored as it is.
    EXPECT_STREQ(file.szFileTitle, " ");

    SeekFirstColumn(rs, 9);
    _STDBFILEINFO back{};
    ASSERT_EQ(Get(handler, kTableFile, &back, 0), 0u);
    EXPECT_STREQ(back.szFileName, "MAIN.QPG");
    EXPECT_STREQ(back.szFileTitle, " ");
}

// The walk stops at the refused member: the members before it are set, the
// ones after it are not, and the caller's record is not changed.
TEST_F(StorageRecordsTest, TextMemberWithoutNulStopsTheWriteThere) {
    _STDBSTATIONINFO station{};
    station.lCpuID = 3;
    station.bValid = 1;
    station.nCpuSeries = 2;
    // Fills all the bytes of the member, so there is no NUL in it.
    std::memset(station.szCpuTypeName, 'Q', sizeof station.szCpuTypeName);
    station.lRelayUnitID = 8;
    const _STDBSTATIONINFO before = station;

    CDaoRecordset& rs = Open(kTableStation);
    rs.AddNew();
    EXPECT_EQ(Set(handler, kTableStation, &station, 0), static_cast<std::uint32_t>(dao::jet::kFieldTooSmall));
    EXPECT_EQ(0, std::memcmp(&station, &before, sizeof station));
    // The refused write leaves the row in add mode, and Update stores it half filled: columns up
    // to 2 have values, column 3 is the refused text, and column 4 stays Null although the record
    // holds 8 for it.
    rs.Update();
    SeekFirstColumn(rs, 3);
    EXPECT_FALSE(rs.GetFieldValue(2).IsNull());
    EXPECT_TRUE(rs.GetFieldValue(3).IsNull());
    EXPECT_TRUE(rs.GetFieldValue(4).IsNull());
}

class StorageRecordsNoRecordType : public StorageRecordsTest, public ::testing::WithParamInterface<std::uint16_t> {};

TEST_P(StorageRecordsNoRecordType, DispatchersDoNothingForTablesWithoutARecordType) {
    CDaoRecordset& rs = Open(kTableHost);  // stands on the default row
    Bytes array(512, 0xCC);
    EXPECT_EQ(Get(handler, GetParam(), array.data(), 1), 0u);
    EXPECT_EQ(array, Bytes(512, 0xCC));
    // The row is put into edit mode so that a stray write would succeed; status 0 then shows that
    // the call did nothing, not that the engine stopped it.
    rs.Edit();
    EXPECT_EQ(Set(handler, GetParam(), array.data(), 1), 0u);
    EXPECT_EQ(array, Bytes(512, 0xCC));
}

// No name generator is given, unlike above, because TableName has no entry for kind 8.
INSTANTIATE_TEST_SUITE_P(StorageRecords, StorageRecordsNoRecordType,
                         ::testing::Values(kTableOverlap, kTableIDMaster, std::uint16_t{8}, kNoKind));

TEST_F(StorageRecordsTest, WithNothingSelectedAReadGivesAZeroRecordAndAWriteSetsNothing) {
    // The recordset has to be opened first, while the share database is still open; it stays
    // usable after the close.
    CDaoRecordset& rs = Open(kTableHost);
    ASSERT_EQ(handler.CloseShareDataBase(), 0u);
    _STDBHOSTINFO host{77};
    EXPECT_EQ(Get(handler, kTableHost, &host, 0), 0u);
    // The 77 is gone although no field could be looked up, because the record is cleared in any
    // case. The status is 0 here, where a read of a single field reports 1.
    EXPECT_EQ(host.lCpuID, 0);

    host.lCpuID = 5;
    rs.Edit();
    EXPECT_EQ(Set(handler, kTableHost, &host, 0), 0u);
    rs.Update();
    rs.Requery();
    EXPECT_EQ(rs.GetFieldValue(0).lVal, -1) << "the row kept its value";
}

}  // namespace
