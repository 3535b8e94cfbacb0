// Reading a whole result (topology/Rows.h) over a stand-in query: the rows
// and the outcome must be those of a count followed by a read of the
// counted rows, in as few queries as the first capacity allows.

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "storage/Status.h"
#include "topology/Rows.h"

namespace {

using varnel::Status;
using varnel::topology::ReadAll;
using varnel::topology::ReadOutcome;
using varnel::topology::Rows;

// A result of `rows` rows, row i holding i + 1, under the count protocol.
// `failCounting` fails every query; `failAtRow` fails a read that fills an
// array when it reaches that row (as a record conversion does), after
// storing the rows before it.
struct StandIn {
    explicit StandIn(std::int32_t rowCount, bool failEveryQuery = false,
                     std::optional<std::int32_t> failingRow = std::nullopt)
        : rows(rowCount), failCounting(failEveryQuery), failAtRow(failingRow) {}

    std::int32_t rows;
    bool failCounting;
    std::optional<std::int32_t> failAtRow;
    int queries = 0;

    Status operator()(void* data, std::int32_t* count) {
        ++queries;
        if (failCounting) return Status::Engine(3044);
        const std::int32_t capacity = data != nullptr ? *count : 0;
        auto* out = static_cast<std::int32_t*>(data);
        for (std::int32_t i = 0; i < rows && i < capacity; ++i) {
            if (failAtRow == i) {
                *count = i;
                return Status::Engine(7);
            }
            out[i] = i + 1;
        }
        *count = rows;
        return Status::Ok();
    }
};

TEST(TopologyRows, ReadsEveryRowInOneQueryWhenTheyFitOtherwiseTwo) {
    struct Case {
        std::int32_t rows;
        std::int32_t firstCapacity;
        int queries;
    };
    for (const Case c : {Case{0, 4, 1}, Case{3, 4, 1}, Case{4, 4, 1}, Case{5, 4, 2}, Case{300, 16, 2}}) {
        StandIn query(c.rows);
        Rows<std::int32_t> rows;
        const ReadOutcome outcome = ReadAll(query, c.firstCapacity, rows);
        EXPECT_EQ(outcome.status, Status::Ok());
        EXPECT_EQ(outcome.counted, c.rows);
        EXPECT_EQ(query.queries, c.queries) << c.rows << " rows";
        ASSERT_EQ(rows.size(), c.rows);
        for (std::int32_t i = 0; i < c.rows; ++i) EXPECT_EQ(rows[i], i + 1);
    }
}

TEST(TopologyRows, FailuresAreToldAsCountAndReadTellThem) {
    Rows<std::int32_t> rows(2);
    rows.SetReadCount(2);

    // Counting fails: no count, the rows as they were.
    StandIn failing(5, true);
    ReadOutcome outcome = ReadAll(failing, 8, rows);
    EXPECT_EQ(outcome.status, Status::Engine(3044));
    EXPECT_FALSE(outcome.counted.has_value());
    EXPECT_EQ(rows.size(), 2);

    // Only a read fails: counted, with what the read of the counted rows
    // left in its count, whether the rows fit the first read or not.
    for (std::int32_t firstCapacity : {8, 2}) {
        StandIn converting(5, false, 3);
        outcome = ReadAll(converting, firstCapacity, rows);
        EXPECT_EQ(outcome.status, Status::Engine(7));
        EXPECT_EQ(outcome.counted, 5);
        EXPECT_EQ(outcome.delivered, 3);
        EXPECT_EQ(rows.size(), 2);
    }
}

}  // namespace
