// Value checks of SetFieldValue against the column's Jet type and size, and
// the variant types GetFieldValue gives back.
#include <gtest/gtest.h>

#include <string>

#include "DaoTestSupport.h"

namespace {

using daotest::JetCode;

// One value to store in one column. When error is not 0, the three read fields are ignored and the
// column must read back as null.
struct Case {
    const char* what;
    int column;
    COleVariant value;
    std::int32_t error;       // 0: accepted
    std::uint16_t readType;   // variant type read back when accepted
    std::int32_t readNumber;  // lVal read back (numbers), or the text below
    const char* readText;
};

class FieldValue : public ::testing::Test {
protected:
    void SetUp() override {
        daotest::CreateSample(m_path);
        m_db.Open(m_path.c_str());
    }
    // The order of these members counts: m_path is built from m_dir, and m_db is destroyed first,
    // so the connection closes while the folder object still exists.
    TempDir m_dir;
    std::string m_path = m_dir.file("NetworkInformation.mdb");
    CDaoDatabase m_db;
};

TEST_F(FieldValue, ChecksTypeAndWidthAndReadsBackTyped) {
    using namespace daotest;
    // The Name column holds 20 characters, so these two strings lie on either side of its limit.
    // They must outlive the cases, which keep a pointer to the text.
    const std::string twenty(20, 'x');
    const std::string twentyOne(21, 'x');
    // True is stored as -1 in a long column, and a nonzero number in the boolean column also reads
    // back as -1. The range belongs to the column, not to the variant: 32767 fits the integer
    // column, while 32768 gives 3349. The smallest long is written as a subtraction because
    // 2147483648 does not fit an int.
    const Case cases[] = {
        {"long max", kCpuId, COleVariant(std::int32_t(2147483647)), 0, VT_I4, 2147483647, nullptr},
        {"long min", kCpuId, COleVariant(std::int32_t(-2147483647 - 1)), 0, VT_I4, -2147483647 - 1, nullptr},
        {"long from 16-bit", kCpuId, COleVariant(std::int16_t(-5)), 0, VT_I4, -5, nullptr},
        {"long from True", kCpuId, COleVariant::Boolean(true), 0, VT_I4, -1, nullptr},
        {"long from text", kCpuId, COleVariant("5"), 3464, 0, 0, nullptr},
        {"integer max", kCount, COleVariant(std::int16_t(32767)), 0, VT_I2, 32767, nullptr},
        {"integer min from 32-bit", kCount, COleVariant(std::int32_t(-32768)), 0, VT_I2, -32768, nullptr},
        {"integer above range", kCount, COleVariant(std::int32_t(32768)), 3349, 0, 0, nullptr},
        {"integer below range", kCount, COleVariant(std::int32_t(-32769)), 3349, 0, 0, nullptr},
        {"integer from text", kCount, COleVariant("1"), 3464, 0, 0, nullptr},
        {"boolean true", kFlag, COleVariant::Boolean(true), 0, VT_BOOL, -1, nullptr},
        {"boolean from nonzero", kFlag, COleVariant(std::int16_t(5)), 0, VT_BOOL, -1, nullptr},
        {"boolean from zero", kFlag, COleVariant(std::int32_t(0)), 0, VT_BOOL, 0, nullptr},
        {"boolean from text", kFlag, COleVariant("True"), 3464, 0, 0, nullptr},
        {"text at its size", kName, COleVariant(twenty.c_str()), 0, VT_BSTR, 0, twenty.c_str()},
        {"text one too long", kName, COleVariant(twentyOne.c_str()), 3163, 0, 0, nullptr},
        {"text empty", kName, COleVariant(""), 0, VT_BSTR, 0, ""},
        {"text from number", kName, COleVariant(std::int32_t(7)), 3464, 0, 0, nullptr},
        {"null long", kCpuId, COleVariant(), 0, VT_NULL, 0, nullptr},
        {"null text", kName, COleVariant(), 0, VT_NULL, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDaoRecordset rs(&m_db);
        rs.Open(dao::kOpenDynaset, "SELECT * FROM [Unit]", dao::kInconsistent);
        rs.AddNew();
        EXPECT_EQ(JetCode([&] { rs.SetFieldValue(c.column, c.value); }), c.error);
        // Runs even after a refused value. The new row is then stored with that column unset,
        // which is why it must read as null below.
        rs.Update();
        // Goes back to the first row and takes in the new one. Rows of earlier cases are still
        // there, so the loop walks to the end to reach it.
        rs.Requery();
        // The newest row is the last one.
        COleVariant read;
        while (!rs.IsEOF()) {
            read = rs.GetFieldValue(c.column);
            rs.MoveNext();
        }
        if (c.error != 0) {
            EXPECT_EQ(read.vt, VT_NULL) << "a refused value must not be stored";
            continue;
        }
        EXPECT_EQ(read.vt, c.readType);
        if (c.readText != nullptr) {
            EXPECT_EQ(read.strVal, c.readText);
        } else if (c.readType != VT_NULL) {
            // Also used for VT_I2 and VT_BOOL, so lVal must show the narrow value with its sign:
            // true as -1, not as 65535.
            EXPECT_EQ(read.lVal, c.readNumber);
        }
    }
}

TEST_F(FieldValue, BadOrdinalIs3265) {
    CDaoRecordset rs(&m_db);
    rs.Open(dao::kOpenDynaset, "SELECT * FROM [Unit]", dao::kInconsistent);
    EXPECT_EQ(rs.GetFieldCount(), 4);
    // Starts a new row so that the ordinal is the only thing wrong in the calls below. With four
    // columns, 4 is the first ordinal past the end.
    rs.AddNew();
    for (int ordinal : {-1, 4, 1000}) {
        EXPECT_EQ(JetCode([&] { rs.SetFieldValue(ordinal, COleVariant(std::int32_t(1))); }), 3265) << ordinal;
        EXPECT_EQ(JetCode([&] { rs.GetFieldValue(ordinal); }), 3265) << ordinal;
    }
}

TEST_F(FieldValue, StoredValuesOutsideTheDomainAreRefusedOnRead) {
    m_db.Close();
    {
        daotest::RawDb raw(m_path);
        raw.Exec("PRAGMA ignore_check_constraints=1");
        ASSERT_EQ(raw.Exec("INSERT INTO Unit VALUES (1099511627776, 'a', 0, 'text')"), SQLITE_OK);
    }
    m_db.Open(m_path.c_str(), false, true);
    CDaoRecordset rs(&m_db);
    rs.Open(dao::kOpenSnapshot, "SELECT * FROM [Unit]", dao::kReadOnly);
    // 1099511627776 does not fit 32 bits. Opening the recordset succeeds; the error comes when the
    // bad field is read, and the name in the same row stays readable.
    EXPECT_EQ(JetCode([&] { rs.GetFieldValue(daotest::kCpuId); }), 3349);
    EXPECT_EQ(JetCode([&] { rs.GetFieldValue(daotest::kCount); }), 3464);
    EXPECT_EQ(rs.GetFieldValue(daotest::kName).strVal, "a");
}

// The number read without a variant is the variant's, and there is none
// where the variant is not a number or cannot be made.
TEST_F(FieldValue, ANumberReadDirectlyIsTheVariantsNumber) {
    m_db.Close();
    {
        daotest::RawDb raw(m_path);
        raw.Exec("PRAGMA ignore_check_constraints=1");
        for (const char* row :
             {"(5, 'x', 1, 7)", "(-1, '12', 0, -32768)", "(NULL, NULL, NULL, NULL)", "(1099511627776, 'a', 5, 40000)",
              "('text', 3, 'y', 2.5)", "(-2147483648, '', -1, 32767)"})
            ASSERT_EQ(raw.Exec(std::string("INSERT INTO Unit VALUES ") + row), SQLITE_OK) << row;
    }
    m_db.Open(m_path.c_str(), false, true);
    CDaoRecordset rs(&m_db);
    rs.Open(dao::kOpenSnapshot, "SELECT * FROM [Unit]", dao::kReadOnly);
    int numbers = 0;
    for (int row = 0; !rs.IsEOF(); rs.MoveNext(), ++row) {
        for (int column = 0; column < rs.GetFieldCount(); ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
            // A value found in none of the rows, so a call that returns true without setting the
            // number fails the comparison.
            std::int32_t number = 12345;
            const bool direct = rs.GetFieldNumber(column, number);
            COleVariant value;
            const std::int32_t error = JetCode([&] { value = rs.GetFieldValue(column); });
            // The error is tested first, because value is not assigned when GetFieldValue fails.
            const bool isNumber = error == 0 && (value.vt == VT_I2 || value.vt == VT_I4 || value.vt == VT_BOOL);
            EXPECT_EQ(direct, isNumber);
            if (direct && isNumber) {
                // Each variant type keeps its number in a different member, so the member is
                // picked by type.
                EXPECT_EQ(number, value.vt == VT_I2 ? value.iVal : value.vt == VT_I4 ? value.lVal : value.boolVal);
                ++numbers;
            }
        }
    }
    // Keeps the loop from passing with nothing compared. The first, second and last rows give
    // three numbers each, the null row none, and the two rows with odd values one between them.
    EXPECT_EQ(numbers, 10);
    std::int32_t number = 0;
    // The loop has left the recordset past its last row. GetFieldNumber reports this and a bad
    // column by returning false, where GetFieldValue raises 3265 for the latter.
    EXPECT_FALSE(rs.GetFieldNumber(daotest::kCpuId, number)) << "no current row";
    EXPECT_FALSE(rs.GetFieldNumber(99, number)) << "no such column";
}

}  // namespace
