// The stream the Jet reader hands to the engine: what the parser accepts,
// and that it refuses everything else (the reader is not trusted).
#include <gtest/gtest.h>

#include <VarnelDao/JetError.h>

#include "JetTestSupport.h"

namespace {

using namespace dao::jetfile;
using daotest::JetCode;
using jettest::Col;

// Records what the parser hands over, as text.
class Recorder final : public StreamSink {
public:
    // The log leaves out the third field the tests set in StreamFile, so expected text built from
    // it says nothing about that field.
    void File(const StreamFile& f) override {
        log += "file v" + std::to_string(f.version) + " cp" + std::to_string(f.codePage) + "\n";
    }
    void Table(const StreamTable& t) override {
        log += "table " + t.rawName + ":";
        for (const auto& c : t.columns)
            log += " " + c.name + "/" + std::to_string(c.jetType) + "/" + std::to_string(c.size);
        log += "\n";
    }
    // A Null prints as a bare null and a present value in quotes, so an empty string shows as ''
    // and cannot be mistaken for Null.
    void Row(const StreamRow& row) override {
        log += "row";
        for (const auto& v : row) log += v ? " '" + std::string(*v) + "'" : std::string(" null");
        log += "\n";
    }
    std::string log;
};

// Each call parses into a fresh sink whose log is dropped, so just the error code counts; an
// accepted stream gives 0, as the check of `good` below relies on.
std::int32_t ParseCode(const std::string& stream) {
    Recorder sink;
    return JetCode([&] { ParseStream(stream, sink); });
}

// The length is explicit because the value holds zero bytes, at which a plain literal would end.
// The strings are named constants since the rows in Sample() point at them.
const std::string kOne = std::string("\x01\x00\x00\x00", 4);
const std::string kAbc = "abc";
const std::string kEmpty;
const std::string kTrue = std::string(1, '\1');

// A nullptr in a row stands for Null, while &kEmpty is a present value of length zero. Table U has
// no rows, so the end of the stream directly follows its column.
std::string Sample() {
    return jettest::Stream(
        {{"T",
          {Col("id", dao::kTypeLong, 4), Col("name", dao::kTypeText, 10), Col("ok", dao::kTypeBoolean)},
          {{&kOne, &kAbc, &kTrue}, {&kOne, nullptr, &kTrue}, {nullptr, &kEmpty, &kTrue}}},
         {"U", {Col("m", dao::kTypeMemo)}, {}}});
}

TEST(JetStream, HandsOverFileTablesColumnsAndRowsInOrder) {
    Recorder sink;
    ParseStream(Sample(), sink);
    using namespace std::string_literals;
    // The s suffix keeps the whole literal: the Long value 1 is logged as its four raw bytes, and
    // without the suffix the expected text would stop at the first zero byte.
    EXPECT_EQ(sink.log,
              "file v0 cp1252\n"
              "table T: id/4/4 name/10/10 ok/1/0\n"
              "row '\x01\x00\x00\x00' 'abc' '\x01'\n"
              "row '\x01\x00\x00\x00' null '\x01'\n"
              "row null '' '\x01'\n"
              "table U: m/12/0\n"s);
}

TEST(JetStream, RefusesAStreamCutShortAnywhere) {
    const std::string stream = Sample();
    // The loop stops before the full size, because the whole stream is valid. It starts with the
    // empty stream and ends with one that lacks just its last byte.
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
        EXPECT_EQ(ParseCode(stream.substr(0, cut)), dao::jet::kUnrecognizedFormat) << "cut at " << cut;
    }
}

// One table of one column, its rows written by `rows` (raw bytes after the
// column records).
std::string OneColumn(const StreamColumn& column, const std::string& rows) {
    // The writer makes the valid start and the end mark is added by hand, so `rows` can hold bytes
    // the writer need not be able to produce. With empty `rows`, the column record is the one
    // thing under test.
    StreamWriter w;
    w.File(StreamFile{0, 1252, 0x0409});
    w.Table("T", 1);
    w.Column(column);
    return w.bytes() + rows + "Z";
}

// A row for a table of one column: the mark R, presence flag 1, the length as a 32-bit number,
// then the value. The length always matches the value, so a wrong length has to be spelled out by
// hand.
std::string Row(const std::string& value) {
    return "R\x01" + jettest::Le<std::uint32_t>(value.size()) + value;
}

TEST(JetStream, RefusesEveryMalformedRecord) {
    // The table declares 256 columns and really gets 256, with distinct names c0 to c255, so the
    // number itself is what must be refused and not a mismatch or a duplicate.
    StreamWriter manyColumns;
    manyColumns.File(StreamFile{0, 1252, 0x0409});
    manyColumns.Table("T", 256);
    for (int i = 0; i < 256; ++i) manyColumns.Column(Col(("c" + std::to_string(i)).c_str(), dao::kTypeLong, 4));
    manyColumns.End();

    // The cases below vary this stream or its parts. The ASSERT stops the test if it is refused,
    // since the refusals that follow would then prove nothing.
    const std::string good = OneColumn(Col("c", dao::kTypeLong, 4), Row(kOne));
    ASSERT_EQ(ParseCode(good), 0);
    const std::string longName(300, 'n');
    const struct {
        const char* name;
        // Streams with a zero byte in a literal pass its length: the six-byte file record is J,
        // version 0, E4 04 (0x04E4, or 1252) and 09 04 (0x0409).
        std::string stream;
    } cases[] = {
        {"empty", ""},
        {"no file record first", "Z"},
        {"version 2", "J\x02\xE4\x04\x09\x04Z"},
        {"unknown record", OneColumn(Col("c", dao::kTypeLong, 4), "Q")},
        {"row before any table", std::string("J\x00\xE4\x04\x09\x04", 6) + Row(kOne) + "Z"},
        {"table of no columns", std::string("J\x00\xE4\x04\x09\x04", 6) + "T" + jettest::Le<std::uint32_t>(1) + "T" +
                                    jettest::Le<std::uint16_t>(0) + "Z"},
        {"table of 256 columns", manyColumns.bytes()},
        {"table without a name", std::string("J\x00\xE4\x04\x09\x04", 6) + "T" + jettest::Le<std::uint32_t>(0) +
                                     jettest::Le<std::uint16_t>(1) + "Z"},
        {"column of an unknown type", OneColumn(Col("c", 13), "")},
        {"column of type 0", OneColumn(Col("c", 0), "")},
        {"column without a name", OneColumn(Col("", dao::kTypeLong, 4), "")},
        {"column name too long", OneColumn(Col(longName.c_str(), dao::kTypeLong, 4), "")},
        {"Null Boolean", OneColumn(Col("c", dao::kTypeBoolean), std::string("R\x00", 2))},
        {"Long of 3 bytes", OneColumn(Col("c", dao::kTypeLong, 4), Row("abc"))},
        {"Double of 4 bytes", OneColumn(Col("c", dao::kTypeDouble, 8), Row(kOne))},
        {"text longer than its column", OneColumn(Col("c", dao::kTypeText, 2), Row(kAbc))},
        {"presence flag 2", OneColumn(Col("c", dao::kTypeLong, 4), "R\x02" + kOne)},
        {"length past the end", OneColumn(Col("c", dao::kTypeMemo), "R\x01" + jettest::Le<std::uint32_t>(99) + "x")},
        {"bytes after the end mark", good + "Z"},
        {"no end mark", good.substr(0, good.size() - 1)},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCode(c.stream), dao::jet::kUnrecognizedFormat) << c.name;
}

}  // namespace
