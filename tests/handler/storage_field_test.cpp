// Single field values between memory and the rows of a recordset.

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
// The helpers return the session's result as the host sees it, through ToHost, so the tests
// compare plain numbers: 0 for success, 1 where the field cannot be found, and otherwise the
// engine's code.
std::uint32_t OpenDataBase(H& h, std::uint16_t readOnly) {
    return varnel::SessionOf(h).OpenDataBase(readOnly).ToHost();
}
// The recordset is taken from the session at the moment of the call, so Open has to run first, and
// the field is read from whichever row that recordset stands on.
std::uint32_t Get(H& h, std::uint16_t kind, _FieldID field, void* data) {
    return varnel::SessionOf(h).GetDataFromField(kind, field, data, varnel::SessionOf(h).m_pRecordset).ToHost();
}
// The data pointer is not const because a write can change the caller's buffer: an empty text is
// turned into a single space.
std::uint32_t Set(H& h, std::uint16_t kind, _FieldID field, void* data) {
    return varnel::SessionOf(h).SetDataToField(kind, field, data, varnel::SessionOf(h).m_pRecordset).ToHost();
}
std::uint32_t SetDefault(H& h, std::uint16_t kind) {
    return varnel::SessionOf(h).SetDefaultData(kind, varnel::SessionOf(h).m_pRecordset).ToHost();
}
std::uint32_t SetSame(H& h, std::uint16_t kind, _FieldID field, void* data) {
    return varnel::SessionOf(h).SetSameDataToField(kind, field, data, varnel::SessionOf(h).m_pRecordset).ToHost();
}

using namespace varnel;
using Bytes = std::vector<unsigned char>;

// Held as an unsigned 32-bit value so that it compares directly with what the helpers return.
constexpr std::uint32_t kFieldTooSmall = dao::jet::kFieldTooSmall;
// A byte that still holds this value after a read was not written. Neither a zero nor a space
// equals it, so an untouched buffer cannot pass for a stored 0 or an empty text.
constexpr unsigned char kFill = 0xAB;

// Copies the value in the machine's own byte order, which is how a 4-byte member of a host record
// lies in memory.
Bytes Int32(std::int32_t value) {
    Bytes b(4);
    std::memcpy(b.data(), &value, 4);
    return b;
}
Bytes Int16(std::int16_t value) {
    Bytes b(2);
    std::memcpy(b.data(), &value, 2);
    return b;
}
// A text member of `width` bytes holding `text` and zeros after it.
Bytes Text(const std::string& text, std::size_t width) {
    // The text may not be longer than the width, as the copy is not bounded. Text(" ", 100) is one
    // space followed by 99 zeros; a text exactly as long as the width would have no NUL.
    Bytes b(width, 0);
    std::memcpy(b.data(), text.data(), text.size());
    return b;
}
Bytes Filled(std::size_t size) {
    return Bytes(size, kFill);
}
// A text member of `width` bytes, filled before a read, after the read: the
// characters and their NUL, and the filling after them.
Bytes ReadText(const std::string& text, std::size_t width) {
    // The text has to be shorter than the width, since its NUL is copied too. ReadText(" ", 13) is
    // a space, a NUL and 11 fill bytes, so a comparison with it also proves that a read does not
    // pad the rest of the member.
    Bytes b = Filled(width);
    std::memcpy(b.data(), text.c_str(), text.size() + 1);
    return b;
}

// The kind is used directly as an index, so the names must stay in the order of the kTable values,
// and a kind above 7 must not be passed.
const char* TableName(std::uint16_t kind) {
    static const char* const names[] = {"Station", "Unit", "Drive", "File", "Cnct", "Overlap", "Host", "ID Master"};
    return names[kind];
}

class StorageFieldTest : public HandlerTest {
protected:
    // The file has to exist before it can be opened. A failed assertion here makes the framework
    // skip the test body, but TearDown still runs.
    void SetUp() override {
        HandlerTest::SetUp();
        CreateDatabase();
        ASSERT_EQ(OpenDataBase(handler, 0), 0u);
    }
    // The order is the reverse of the set-up: the recordset goes before the database it was opened
    // on, and the base fixture last.
    void TearDown() override {
        CloseRecordset(handler);
        CloseDataBase(handler);
        HandlerTest::TearDown();
    }

    // Replaces the session's recordset, so a test works on one table at a time. The open is
    // checked with EXPECT because a fatal assertion cannot be used in a function that returns a
    // value.
    CDaoRecordset& Open(std::uint16_t kind) {
        CloseRecordset(handler);
        const std::string sql = std::string("Select * From [") + TableName(kind) + "]";
        EXPECT_EQ(OpenRecordset(handler, sql.c_str()), 0u);
        return *recordset(handler);
    }

    // Adds rows whose first column (a Long identifier) holds each id.
    void AddRows(std::uint16_t kind, std::initializer_list<std::int32_t> ids) {
        // Columns other than the first are left Null, which several tests rely on to tell an
        // untouched column from a written one. The final Requery brings the new rows into view and
        // stands on the first of them.
        CDaoRecordset& rs = Open(kind);
        for (std::int32_t id : ids) {
            rs.AddNew();
            rs.SetFieldValue(0, COleVariant(id));
            rs.Update();
        }
        rs.Requery();
    }

    // Reads the field of the current row into a buffer of `size` bytes and
    // four more, all filled first; the four must stay as they were.
    Bytes Read(std::uint16_t kind, _FieldID field, std::size_t size, std::uint32_t expected = 0) {
        // For an Integer the buffer has 6 bytes, of which 2 belong to the member. A read that
        // stored 4 bytes would change bytes 2 and 3 and fail the comparison of the last four.
        Bytes buffer = Filled(size + 4);
        EXPECT_EQ(Get(handler, kind, field, buffer.data()), expected);
        EXPECT_EQ(Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end()), Filled(4))
            << "written past the member";
        buffer.resize(size);
        return buffer;
    }
};

// The three byte strings differ only where the library converts. For an empty text of 100 bytes
// they are 100 zeros, then a space and 99 zeros, then a space, a NUL and 98 fill bytes.
struct RoundTripCase {
    const char* name;
    std::uint16_t kind;
    _FieldID field;
    Bytes written;
    Bytes leftInBuffer;  // the caller's buffer after the write
    Bytes read;
};

// The test framework finds this function by the argument's type and prints the case name in place
// of a dump of the bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class StorageFieldRoundTrip : public StorageFieldTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(StorageFieldRoundTrip, WrittenValueReadsBackAsTheCatalogueTypeSays) {
    const RoundTripCase& c = GetParam();
    CDaoRecordset& rs = Open(c.kind);
    rs.AddNew();
    // Set gets a copy because the parameter is const and the call may rewrite the buffer; the copy
    // is then compared with what should be left in it.
    Bytes buffer = c.written;
    ASSERT_EQ(Set(handler, c.kind, c.field, buffer.data()), 0u);
    EXPECT_EQ(buffer, c.leftInBuffer);
    rs.Update();
    rs.Requery();
    EXPECT_EQ(Read(c.kind, c.field, c.read.size()), c.read);
}

// A Boolean member has 4 bytes, but only the low 16 bits count: 0x7FFF0000 is stored as False and
// 0x00000100 as True. Reads give 0 or 1, so a written -1 comes back as 1. The 19 letters are the
// longest text that leaves room for a NUL in 20 bytes.
INSTANTIATE_TEST_SUITE_P(
    StorageField, StorageFieldRoundTrip,
    ::testing::Values(
        RoundTripCase{"BooleanLowHalfZeroIsFalse", kTableStation, FIELD_VALID, Int32(0x7FFF0000), Int32(0x7FFF0000),
                      Int32(0)},
        RoundTripCase{"BooleanAnyLowHalfBitIsTrue", kTableStation, FIELD_VALID, Int32(0x00000100), Int32(0x00000100),
                      Int32(1)},
        RoundTripCase{"BooleanMinusOneReadsAsOne", kTableFile, FIELD_PASSWORD, Int32(-1), Int32(-1), Int32(1)},
        RoundTripCase{"IntegerKeepsItsSign", kTableStation, FIELD_CPU_SERIES, Int16(-1), Int16(-1), Int16(-1)},
        RoundTripCase{"IntegerExtreme", kTableFile, FIELD_LAST_DAY, Int16(-32768), Int16(-32768), Int16(-32768)},
        RoundTripCase{"LongExtreme", kTableStation, FIELD_RELAY_UNIT_ID, Int32(INT32_MIN), Int32(INT32_MIN),
                      Int32(INT32_MIN)},
        RoundTripCase{"TextOfSizeMinusOne", kTableStation, FIELD_CPU_TYPE_NAME, Text("ABCDEFGHIJKLMNOPQRS", 20),
                      Text("ABCDEFGHIJKLMNOPQRS", 20), ReadText("ABCDEFGHIJKLMNOPQRS", 20)},
        RoundTripCase{"TextKeepsCodePage1252Bytes", kTableFile, FIELD_FILE_NAME, Text("\xC4\xE9\xFC.dat", 13),
                      Text("\xC4\xE9\xFC.dat", 13), ReadText("\xC4\xE9\xFC.dat", 13)},
        RoundTripCase{"EmptyTextIsStoredAndLeftAsSpace", kTableCnct, FIELD_IP_ADDRESS, Text("", 100), Text(" ", 100),
                      ReadText(" ", 100)}),
    [](const auto& info) { return std::string(info.param.name); });

// The status is 0 for a Null column too, so a caller can recognise Null only by what it put into
// the buffer beforehand. The last line shows that the row itself is readable.
TEST_F(StorageFieldTest, NullFieldLeavesTheBufferAsItWas) {
    AddRows(kTableStation, {42});
    EXPECT_EQ(Read(kTableStation, FIELD_VALID, 4), Filled(4));
    EXPECT_EQ(Read(kTableStation, FIELD_CPU_SERIES, 2), Filled(2));
    EXPECT_EQ(Read(kTableStation, FIELD_CPU_TYPE_NAME, 20), Filled(20));
    EXPECT_EQ(Read(kTableStation, FIELD_RELAY_UNIT_ID, 4), Filled(4));
    EXPECT_EQ(Read(kTableStation, FIELD_CPU_ID, 4), Int32(42));
}

// A text that fills its column (only in a file this library did not write)
// is cut so that the NUL still fits the member.
TEST_F(StorageFieldTest, StoredTextAsWideAsItsColumnIsCutToSizeMinusOne) {
    CDaoRecordset& rs = Open(kTableStation);
    rs.AddNew();
    // Written by ordinal straight through the recordset, because Set refuses a 20-byte member
    // without a NUL. Of the 20 letters A to T, the read returns A to S and the NUL.
    rs.SetFieldValue(3, COleVariant("ABCDEFGHIJKLMNOPQRST"));
    rs.Update();
    rs.Requery();
    EXPECT_EQ(Read(kTableStation, FIELD_CPU_TYPE_NAME, 20), ReadText("ABCDEFGHIJKLMNOPQRS", 20));
}

TEST_F(StorageFieldTest, TextWithoutANulInItsMemberIsRefusedAndNothingIsSet) {
    CDaoRecordset& rs = Open(kTableStation);
    rs.AddNew();
    rs.SetFieldValue(0, COleVariant(std::int32_t{1}));
    Bytes member(20, 'A');
    EXPECT_EQ(Set(handler, kTableStation, FIELD_CPU_TYPE_NAME, member.data()), kFieldTooSmall);
    EXPECT_EQ(member, Bytes(20, 'A'));
    // The refusal leaves the new row in add mode, so it can still be stored, with its identifier
    // and without the type name.
    rs.Update();
    rs.Requery();
    EXPECT_EQ(Read(kTableStation, FIELD_CPU_TYPE_NAME, 20), Filled(20)) << "the column stays Null";
}

TEST_F(StorageFieldTest, FieldTheTableLacksGivesOneAndTouchesNothing) {
    AddRows(kTableStation, {5});
    Bytes empty = Text("", 100);
    EXPECT_EQ(Read(kTableStation, FIELD_IP_ADDRESS, 100, 1), Filled(100));
    CDaoRecordset& rs = *recordset(handler);
    // With the row in edit mode a write would be possible, so the 1 that follows comes from the
    // missing field alone.
    rs.Edit();
    EXPECT_EQ(Set(handler, kTableStation, FIELD_IP_ADDRESS, empty.data()), 1u);
    EXPECT_EQ(empty, Text("", 100)) << "the empty-text rule is not applied";
    EXPECT_EQ(Set(handler, kTableStation, FIELD_END, empty.data()), 1u);
}

TEST_F(StorageFieldTest, WithNothingSelectedReadsAndWritesGiveOneAndDefaultsWriteNothing) {
    CDaoRecordset& rs = Open(kTableHost);
    // The recordset stays open across this call, but fields can no longer be looked up. Reads and
    // writes therefore report 1, while SetDefault still returns 0 after writing nothing.
    ASSERT_EQ(handler.CloseShareDataBase(), 0u);
    Bytes value = Int32(7);
    EXPECT_EQ(Read(kTableHost, FIELD_CPU_ID, 4, 1), Filled(4));
    rs.AddNew();
    EXPECT_EQ(Set(handler, kTableHost, FIELD_CPU_ID, value.data()), 1u);
    EXPECT_EQ(SetDefault(handler, kTableHost), 0u);
    rs.Update();

    // Field lookup has to work again before the rows can be checked, or these reads would give 1
    // as well.
    ASSERT_EQ(handler.OpenShareDataBase(0, 0), 0u);
    rs.Requery();
    EXPECT_EQ(Read(kTableHost, FIELD_CPU_ID, 4), Int32(-1)) << "the row made at creation";
    rs.MoveNext();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(Read(kTableHost, FIELD_CPU_ID, 4), Filled(4)) << "the added row holds nothing";
}

// Numbers and Booleans default to zero and texts to empty, and the empty ones go through the same
// conversion to a space as an ordinary write.
TEST_F(StorageFieldTest, DefaultsFollowEachFieldsType) {
    CDaoRecordset& rs = Open(kTableFile);
    rs.AddNew();
    ASSERT_EQ(SetDefault(handler, kTableFile), 0u);
    rs.Update();
    rs.Requery();
    EXPECT_EQ(Read(kTableFile, FIELD_DRIVE_ID, 4), Int32(0));
    EXPECT_EQ(Read(kTableFile, FIELD_FILE_NAME, 13), ReadText(" ", 13)) << "an empty default is stored as a space";
    EXPECT_EQ(Read(kTableFile, FIELD_PASSWORD, 4), Int32(0));
    EXPECT_EQ(Read(kTableFile, FIELD_LAST_TIME, 2), Int16(0));
    EXPECT_EQ(Read(kTableFile, FIELD_FILE_TITLE, 33), ReadText(" ", 33));
}

TEST_F(StorageFieldTest, SameValueGoesIntoEveryRow) {
    AddRows(kTableUnit, {1, 2, 3});
    Bytes limit = Int32(-7);
    ASSERT_EQ(SetSame(handler, kTableUnit, FIELD_LIMIT, limit.data()), 0u);
    CDaoRecordset& rs = *recordset(handler);
    rs.Requery();
    // The count guards against a loop that passes because it saw no rows.
    int rows = 0;
    for (; !rs.IsEOF(); rs.MoveNext(), ++rows) EXPECT_EQ(Read(kTableUnit, FIELD_LIMIT, 4), Int32(-7));
    EXPECT_EQ(rows, 3);
}

TEST_F(StorageFieldTest, SameEmptyTextGoesIntoEveryRowAsSpace) {
    AddRows(kTableStation, {1, 2});
    Bytes name = Text("", 20);
    ASSERT_EQ(SetSame(handler, kTableStation, FIELD_CPU_TYPE_NAME, name.data()), 0u);
    EXPECT_EQ(name, Text(" ", 20));
    CDaoRecordset& rs = *recordset(handler);
    rs.Requery();
    for (; !rs.IsEOF(); rs.MoveNext()) EXPECT_EQ(Read(kTableStation, FIELD_CPU_TYPE_NAME, 20), ReadText(" ", 20));
}

// The value must be as wide as the field's member, because the library is given only a pointer to
// it.
struct RefusedCase {
    const char* name;
    _FieldID field;
    Bytes value;
    std::uint32_t status;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class StorageFieldSameRefused : public StorageFieldTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(StorageFieldSameRefused, RefusedValueChangesNoRow) {
    AddRows(kTableStation, {1, 2});
    Bytes value = GetParam().value;
    EXPECT_EQ(SetSame(handler, kTableStation, GetParam().field, value.data()), GetParam().status);
    CloseRecordset(handler);  // drops the row left in edit mode
    CDaoRecordset& rs = Open(kTableStation);
    // AddRows left the type name Null in both rows, so a fully filled buffer means that neither
    // was written.
    for (; !rs.IsEOF(); rs.MoveNext()) EXPECT_EQ(Read(kTableStation, FIELD_CPU_TYPE_NAME, 20), Filled(20));
}

INSTANTIATE_TEST_SUITE_P(StorageField, StorageFieldSameRefused,
                         ::testing::Values(RefusedCase{"TextWithoutNul", FIELD_CPU_TYPE_NAME, Bytes(20, 'x'),
                                                       kFieldTooSmall},
                                           RefusedCase{"FieldTheTableLacks", FIELD_IP_ADDRESS, Text("", 100), 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Update throws unless a row is being added or edited, which makes it a probe for a leftover edit.
// The call itself succeeds with status 0 although it had no row to write to.
TEST_F(StorageFieldTest, SameValueOnNoRowsPutsNothingIntoEditMode) {
    CDaoRecordset& rs = Open(kTableUnit);
    Bytes limit = Int32(3);
    EXPECT_EQ(SetSame(handler, kTableUnit, FIELD_LIMIT, limit.data()), 0u);
    EXPECT_THROW(rs.Update(), CDaoException);
}

TEST_F(StorageFieldTest, EngineErrorsArriveAsTheirCode) {
    Open(kTableUnit);  // no rows: no current record
    EXPECT_EQ(Read(kTableUnit, FIELD_UNIT_ID, 4, dao::jet::kNoCurrentRecord), Filled(4));
    Bytes value = Int32(3);
    const std::uint32_t status = Set(handler, kTableUnit, FIELD_UNIT_ID, value.data());
    EXPECT_NE(status, 0u) << "a write with no row being added or edited";
    // The value 1 is kept for a field that cannot be found, so an engine failure must differ from
    // it as well as from 0.
    EXPECT_NE(status, 1u);
}

}  // namespace
