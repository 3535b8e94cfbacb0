// A handler over a freshly created share database, with helpers that store
// and read record arrays through the host's interface.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/DaoConstants.h>

#include "HandlerFixture.h"
#include "schema/Catalogue.h"

class RecordsTest : public HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        CreateDatabase();
    }

    template <typename Record>
    void Store(std::uint16_t tableKind, std::vector<Record> records) {
        ASSERT_EQ(api().SetShareDBData(tableKind, records.data(), static_cast<std::int32_t>(records.size())), 0u);
    }

    // Every row of the table whose identifier column (by identifier kind)
    // holds id, read in the two calls a host makes.
    template <typename Record>
    std::vector<Record> Read(std::uint16_t tableKind, std::uint16_t idKind, std::int32_t id) {
        std::int32_t count = 0;
        EXPECT_EQ(api().GetShareDBData(tableKind, idKind, id, nullptr, &count), 0u);
        std::vector<Record> rows(static_cast<std::size_t>(count));
        EXPECT_EQ(api().GetShareDBData(tableKind, idKind, id, rows.data(), &count), 0u);
        EXPECT_EQ(count, static_cast<std::int32_t>(rows.size()));
        return rows;
    }

    std::int32_t CountRows(std::uint16_t tableKind, std::uint16_t idKind, std::int32_t id) {
        std::int32_t count = -7;
        EXPECT_EQ(api().GetShareDBData(tableKind, idKind, id, nullptr, &count), 0u);
        return count;
    }

    // Works on the file directly with the engine, past the handler: for rows
    // the services cannot make (Null values, a missing one-record row).
    template <typename F>
    void Direct(const char* sql, F f) {
        CDaoDatabase db;
        db.Open(DatabasePath().c_str(), false, false, "");
        CDaoRecordset rs(&db);
        rs.Open(dao::kOpenDynaset, sql, dao::kInconsistent);
        f(rs);
        rs.Close();
        db.Close();
    }

    static _STDBUNITINFO Unit(std::int32_t unitId, std::int32_t cpuId, std::int32_t headIO = 0) {
        _STDBUNITINFO unit{};
        unit.lUnitID = unitId;
        unit.lCpuID = cpuId;
        unit.lHeadIONumber = headIO;
        return unit;
    }

    static _STDBSTATIONINFO Station(std::int32_t cpuId, const char* typeName = "VX-300", std::int32_t valid = 1,
                                    std::int16_t series = 0) {
        _STDBSTATIONINFO station{};
        station.lCpuID = cpuId;
        station.bValid = valid;
        station.nCpuSeries = series;
        std::strncpy(station.szCpuTypeName, typeName, sizeof station.szCpuTypeName - 1);
        return station;
    }
};
