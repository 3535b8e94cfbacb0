// The host station.

#include <cstdint>

#include <VarnelDao/COleVariant.h>

#include "RecordsFixture.h"

namespace {

class RecordsHostTest : public RecordsTest {
protected:
    // Starts from -99, which no test here stores, so a call that leaves the output alone can't
    // pass for -1, 0 or a station number.
    std::int32_t Host(std::uint32_t expectedStatus = 0) {
        std::int32_t host = -99;
        EXPECT_EQ(api().GetHostStation(&host), expectedStatus);
        return host;
    }
};

TEST_F(RecordsHostTest, ReadsAndChangesTheHostStation) {
    EXPECT_EQ(Host(), -1);
    EXPECT_EQ(api().ChangeHostStation(7), 0u);  // no such station: accepted
    EXPECT_EQ(Host(), 7);
    EXPECT_EQ(api().ChangeHostStation(INT32_MIN), 0u);
    EXPECT_EQ(Host(), INT32_MIN);
    EXPECT_EQ(api().ChangeHostStation(-1), 0u);
    EXPECT_EQ(Host(), -1);
}

TEST_F(RecordsHostTest, NullReadsAsZero) {
    Direct("SELECT * FROM [Host]", [](CDaoRecordset& rs) {
        rs.Edit();
        // The Null goes in through a direct recordset. The read then gives 0, not the -1 that
        // stands for no station.
        rs.SetFieldValue(0, COleVariant::Null());
        rs.Update();
    });
    EXPECT_EQ(Host(), 0);
}

TEST_F(RecordsHostTest, MissingRowOrFileIsAnEngineError) {
    Direct("SELECT * FROM [Host]", [](CDaoRecordset& rs) { rs.Delete(); });
    const std::uint32_t status = api().ChangeHostStation(7);
    // Neither success nor 1, the status of the handler's own refusals, so the code must come from
    // the engine.
    EXPECT_NE(status, 0u);
    EXPECT_NE(status, 1u);
    std::int32_t host = -99;
    EXPECT_NE(api().GetHostStation(&host), 0u);

    // With no file the result keeps "no station".
    ASSERT_EQ(handler.CloseShareDataBase(), 0u);
    // Reset, so that the -1 below must have been written by the failing call itself.
    host = -99;
    EXPECT_NE(api().GetHostStation(&host), 0u);
    EXPECT_EQ(host, -1);
}

}  // namespace
