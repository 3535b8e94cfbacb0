// The CPUs reached through a relay unit: the stations whose "Relay UNIT ID"
// names it, in the order the engine delivers them.
#include <array>
#include <cstdint>

#include "schema/Catalogue.h"
#include "storage/Query.h"
#include "storage/Session.h"
#include "storage/Status.h"
#include "topology/Reads.h"
#include "topology/Rows.h"
#include "topology/Topology.h"

using varnel::Status;

using varnel::topology::Rows;

// With an array, all of its first capacity entries are written: a "CPU ID"
// while there are stations, 0 beyond; a negative capacity counts as 0. The
// count returns the number of stations, which may exceed the capacity.
Status varnel::GetCpuIDInStationFromRlyUnitID(Session& session, std::int32_t lRlyUnitID, std::int32_t* plCpuID,
                                              std::int32_t* plCount) {
    const std::array<const void*, 1> relayUnit = {&lRlyUnitID};
    if (plCpuID == nullptr)
        return varnel::storage::ReadRows(session, varnel::topology::queries::kStationsOnRelay, relayUnit, nullptr,
                                         plCount);

    Rows<_STDBSTATIONINFO> stations(*plCount);
    *plCount = stations.capacity();
    const Status status = varnel::storage::ReadRows(session, varnel::topology::queries::kStationsOnRelay, relayUnit,
                                                    stations.data(), plCount);
    // Records the query did not fill are zero.
    for (std::int32_t i = 0; i < stations.capacity(); ++i) plCpuID[i] = stations[i].lCpuID;
    return status;
}
