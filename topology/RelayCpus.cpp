// The CPUs reached through a relay unit: the stations whose "Relay UNIT ID"
// names it, in the order the engine delivers them.
#include <cstdint>
#include <new>

#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "schema/Catalogue.h"
#include "topology/Rows.h"

using varnel::topology::Rows;

// With an array, all of its first capacity entries are written: a "CPU ID"
// while there are stations, 0 beyond; a negative capacity counts as 0. The
// count returns the number of stations, which may exceed the capacity.
std::uint32_t GCVarnelShareDBHandler::GetCpuIDInStationFromRlyUnitID(std::int32_t lRlyUnitID, std::int32_t* plCpuID,
                                                                     std::int32_t* plCount) {
    try {
        std::int32_t relayUnit = lRlyUnitID;
        if (plCpuID == nullptr)
            return GetShareDBDataEx(varnel::kTableStation, FIELD_RELAY_UNIT_ID, &relayUnit, varnel::kSortNone,
                                    FIELD_CPU_ID, nullptr, plCount);

        Rows<_STDBSTATIONINFO> stations(*plCount);
        *plCount = stations.capacity();
        const std::uint32_t status = GetShareDBDataEx(varnel::kTableStation, FIELD_RELAY_UNIT_ID, &relayUnit,
                                                      varnel::kSortNone, FIELD_CPU_ID, stations.data(), plCount);
        // Records the query did not fill are zero.
        for (std::int32_t i = 0; i < stations.capacity(); ++i) plCpuID[i] = stations[i].lCpuID;
        return status;
    } catch (const std::bad_alloc&) {
        *plCount = 0;
        return varnel::kStatusNoMemory;
    }
}
