// How the clone search compares two CPUs' unit lists. Header-only and
// dependent on nothing but the record layouts, so that the benchmarks'
// SQLite baseline judges clones by the same rules without calling the
// library.
#pragma once

#include <algorithm>

#include <VarnelNetDB/ShareDBRecords.h>

namespace varnel::topology {

// The fields by which two CPUs' own units must agree: everything but the
// identifiers and the working values "Limit" and "All Station Number".
inline bool SameOwnUnitFields(const _STDBUNITINFO& a, const _STDBUNITINFO& b) {
    return a.lLinkType == b.lLinkType && a.lStationType == b.lStationType && a.lHeadIONumber == b.lHeadIONumber &&
           a.lNetworkNumber == b.lNetworkNumber && a.lGroupNumber == b.lGroupNumber &&
           a.lStationNumber == b.lStationNumber && a.lUnitNumber == b.lUnitNumber &&
           a.lMultiCpuNumber == b.lMultiCpuNumber && a.lTopology == b.lTopology &&
           a.lRouteRelayNWNumber == b.lRouteRelayNWNumber && a.lRouteRelaySTNumber == b.lRouteRelaySTNumber;
}

// The fields by which two relay CPUs' units must agree: all but the identifiers.
inline bool SameRelayCpuFields(const _STDBUNITINFO& a, const _STDBUNITINFO& b) {
    return SameOwnUnitFields(a, b) && a.lLimit == b.lLimit && a.lAllStationNumber == b.lAllStationNumber;
}

// Two unit lists (any sized range of _STDBUNITINFO) match when they are as
// long and agree position by position by `same`.
template <typename List, typename Same>
bool UnitListsMatch(const List& a, const List& b, Same same) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

}  // namespace varnel::topology
