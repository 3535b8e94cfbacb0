// A fresh share database filled through the public services, with small
// builders for the rows the network queries look at.
//
// Records are written with designated initialisers; every field not named
// is 0, e.g. AddUnit({.lUnitID = 5, .lCpuID = 1, .lLinkType = 1}).
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "HandlerFixture.h"

// The records are written with designated initialisers that name only the
// fields a test is about; the rest are 0 by the language's rules.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// The arrays a call hands over, released as the host releases them,
// whatever the call's status.
struct HandedOver {
    _STDBSTATIONINFO* stations = nullptr;
    _STDBUNITINFO* units = nullptr;
    HandedOver() = default;
    HandedOver(const HandedOver&) = delete;
    HandedOver& operator=(const HandedOver&) = delete;
    ~HandedOver() {
        delete[] stations;
        delete[] units;
    }
};

class TopologyTest : public HandlerTest {
protected:
    static constexpr std::uint16_t kStation = 0;
    static constexpr std::uint16_t kUnit = 1;
    static constexpr std::uint16_t kCnct = 4;
    static constexpr std::uint16_t kByCpu = 0;
    static constexpr std::uint16_t kByUnit = 1;

    void SetUp() override {
        HandlerTest::SetUp();
        CreateDatabase();
    }

    void AddStation(_STDBSTATIONINFO station) { ASSERT_EQ(api().SetShareDBData(kStation, &station, 1), 0u); }
    void AddUnit(_STDBUNITINFO unit) { ASSERT_EQ(api().SetShareDBData(kUnit, &unit, 1), 0u); }
    // One "Cnct" row for the CPU: what makes its stations listable.
    void AddCnct(std::int32_t cpu) {
        _STDBCNCTINFO cnct{};
        cnct.lCpuID = cpu;
        ASSERT_EQ(api().SetShareDBData(kCnct, &cnct, 1), 0u);
    }
    // A station with a "Cnct" row.
    void AddConnectedStation(_STDBSTATIONINFO station) {
        AddStation(station);
        AddCnct(station.lCpuID);
    }

    // Rows of a table by identifier, in stored order.
    template <typename Record>
    std::vector<Record> Read(std::uint16_t table, std::uint16_t idKind, std::int32_t id) {
        std::int32_t count = 0;
        EXPECT_EQ(api().GetShareDBData(table, idKind, id, nullptr, &count), 0u);
        std::vector<Record> rows(static_cast<std::size_t>(count));
        EXPECT_EQ(api().GetShareDBData(table, idKind, id, rows.data(), &count), 0u);
        return rows;
    }
    std::vector<_STDBUNITINFO> UnitsOfCpu(std::int32_t cpu) { return Read<_STDBUNITINFO>(kUnit, kByCpu, cpu); }
    _STDBUNITINFO UnitWithID(std::int32_t unit) {
        const auto rows = Read<_STDBUNITINFO>(kUnit, kByUnit, unit);
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? _STDBUNITINFO{} : rows.front();
    }
    _STDBSTATIONINFO StationOf(std::int32_t cpu) {
        const auto rows = Read<_STDBSTATIONINFO>(kStation, kByCpu, cpu);
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? _STDBSTATIONINFO{} : rows.front();
    }

    // Makes every later service fail to open the database.
    void RemoveDatabaseFile() { ASSERT_TRUE(std::filesystem::remove(DatabasePath())); }
};

// A packed member as a plain value: the test macros bind references, and
// a reference to a packed member may be misaligned.
template <typename T>
constexpr T Field(T value) {
    return value;
}

// Whole-record equality, byte for byte (the records are packed).
template <typename Record>
bool SameRecord(const Record& a, const Record& b) {
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

template <typename Record>
bool IsAllZero(const Record& r) {
    return SameRecord(r, Record{});
}
