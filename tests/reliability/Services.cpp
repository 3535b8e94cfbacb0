/*
 * Builds one table of ready-made calls, so that a test can loop over the services and look only at
 * their statuses. Each entry joins a name and two traits to a lambda that makes its own arguments,
 * calls the service with small fixed numbers and drops whatever data comes back. Services that
 * share a signature go through one helper, which takes the method as a member pointer. Some
 * entries write to the database, so in a loop the later ones meet the state that earlier ones
 * left.
 */
#include "reliability/Services.h"

#include "schema/Catalogue.h"

namespace reliability {
namespace {

using Api = GCVarnelShareDBHandler_Abstruct;

// The topology queries that hand back arrays, which the caller releases.
using UnitCheck = std::uint32_t (Api::*)(std::int32_t, std::int32_t*, _STDBUNITINFO**);
using StationList = std::uint32_t (Api::*)(std::int32_t, std::int32_t*, _STDBSTATIONINFO**, _STDBUNITINFO**);
using Total = std::uint32_t (Api::*)(std::int32_t, std::int32_t*);

// The array is released whatever the status is. The pointer starts as null, and delete[] on null
// does nothing, so a call that hands back no array needs no case of its own.
std::uint32_t CallUnitCheck(Api& db, UnitCheck check) {
    std::int32_t count = 0;
    _STDBUNITINFO* units = nullptr;
    // The parentheses around db.*check are required, because a function call binds tighter than
    // the member pointer operator.
    const std::uint32_t status = (db.*check)(1, &count, &units);
    delete[] units;
    return status;
}

// Both arrays belong to the caller after the call and are released separately; either may still be
// null.
std::uint32_t CallStationList(Api& db, StationList list) {
    std::int32_t count = 0;
    _STDBSTATIONINFO* stations = nullptr;
    _STDBUNITINFO* units = nullptr;
    const std::uint32_t status = (db.*list)(10, &count, &stations, &units);
    delete[] stations;
    delete[] units;
    return status;
}

std::uint32_t CallTotal(Api& db, Total total) {
    std::int32_t value = 0;
    return (db.*total)(10, &value);
}

}  // namespace

const std::vector<Service>& EveryService() {
    using F = std::string;  // the copy folder
    // Built once, on the first call, and kept until the process ends, so callers may hold on to
    // the reference and to the names in it.
    static const std::vector<Service> services = {
        {"GetShareDBData", Replaces::Nothing, false,
         [](Api& db, const F&) {
             Block rows(4 * sizeof(_STDBCNCTINFO));
             std::int32_t count = 4;
             return db.GetShareDBData(varnel::kTableUnit, varnel::kIDKindCpu, 1, rows.get(), &count);
         }},
        {"SetShareDBData", Replaces::Nothing, false,
         [](Api& db, const F&) {
             // Makes identifiers 10 and 11 for CPU 1, with network and station numbers 0 and 1.
             // The count passed below has to match the two elements made here.
             auto units = Units(1, 2, 10);
             return db.SetShareDBData(varnel::kTableUnit, units.data(), 2);
         }},
        {"GetAllID", Replaces::Nothing, false,
         [](Api& db, const F&) {
             // The count goes in as 4, the number of elements the array has; change the two
             // together.
             std::int32_t ids[4] = {};
             std::int32_t count = 4;
             return db.GetAllID(varnel::kIDKindUnit, ids, &count);
         }},
        {"ChangeHostStation", Replaces::Nothing, false, [](Api& db, const F&) { return db.ChangeHostStation(1); }},
        {"ClearShareDBData", Replaces::Nothing, false,
         [](Api& db, const F&) { return db.ClearShareDBData(varnel::kTableUnit, nullptr, varnel::kIDKindCpu, 1); }},
        {"GetNewID", Replaces::Nothing, false,
         [](Api& db, const F&) {
             std::int32_t id = 0;
             return db.GetNewID(varnel::kIDKindCpu, 1, &id);
         }},
        {"CreateShareDataBase", Replaces::Nothing, true, [](Api& db, const F&) { return db.CreateShareDataBase(0); }},
        {"DownLoadDataBase", Replaces::Copy, true,
         [](Api& db, F folder) { return db.DownLoadDataBase(0, folder.data()); }},
        {"GetHostStation", Replaces::Nothing, false,
         [](Api& db, const F&) {
             std::int32_t cpu = 0;
             return db.GetHostStation(&cpu);
         }},
        {"IsExistShareDataBase", Replaces::Nothing, true,
         [](Api& db, F folder) {
             // The folder is taken by value here because data() yields a writable char* only on a
             // string that is not const; the service gets this entry's own copy.
             std::int32_t flag = 0;
             // Asks once without a folder and once with the copy folder. The statuses are joined
             // with OR, so the result is 0 exactly when both calls return 0; if both fail with
             // different codes, it is a mixture of their bits and may equal neither.
             return db.IsExistShareDataBase(0, nullptr, &flag) | db.IsExistShareDataBase(0, folder.data(), &flag);
         }},
        {"SetDataToLimitInUnit", Replaces::Nothing, false,
         [](Api& db, const F&) { return db.SetDataToLimitInUnit(-1, 3); }},
        {"SetDataToAllStationNumberInUnit", Replaces::Nothing, false,
         [](Api& db, const F&) { return db.SetDataToAllStationNumberInUnit(-1, 3); }},
        {"GetCpuIDInStationFromRlyUnitID", Replaces::Nothing, false,
         [](Api& db, const F&) {
             std::int32_t cpus[4] = {};
             std::int32_t count = 4;
             return db.GetCpuIDInStationFromRlyUnitID(10, cpus, &count);
         }},
        {"SetDataToRlyUnitIDInStation", Replaces::Nothing, false,
         [](Api& db, const F&) { return db.SetDataToRlyUnitIDInStation(-1, 10); }},
        {"GetCCLinkExistenceCheck", Replaces::Nothing, false,
         [](Api& db, const F&) { return CallUnitCheck(db, &Api::GetCCLinkExistenceCheck); }},
        {"GetZENRINGExistenceCheck", Replaces::Nothing, false,
         [](Api& db, const F&) { return CallUnitCheck(db, &Api::GetZENRINGExistenceCheck); }},
        {"GetZenringTotalStationCount", Replaces::Nothing, false,
         [](Api& db, const F&) { return CallTotal(db, &Api::GetZenringTotalStationCount); }},
        {"GetStationOfZenringInformation", Replaces::Nothing, false,
         [](Api& db, const F&) { return CallStationList(db, &Api::GetStationOfZenringInformation); }},
        {"GetCCLinkTotalStationCount", Replaces::Nothing, false,
         [](Api& db, const F&) { return CallTotal(db, &Api::GetCCLinkTotalStationCount); }},
        {"GetStationOfCCLinkInformation", Replaces::Nothing, false,
         [](Api& db, const F&) { return CallStationList(db, &Api::GetStationOfCCLinkInformation); }},
        {"RemodelDataBase", Replaces::Nothing, true, [](Api& db, const F&) { return db.RemodelDataBase(0); }},
        {"GetCloneCpuID", Replaces::Nothing, false,
         [](Api& db, const F&) {
             // No array is passed, and the count accordingly starts at 0.
             std::int32_t count = 0;
             return db.GetCloneCpuID(1, nullptr, &count);
         }},
        {"CheckDataBase", Replaces::Nothing, true,
         [](Api& db, F folder) {
             // The verdict on the file lands in this variable and is dropped; the entry returns
             // only the status of the call, so a test that needs the verdict must call
             // CheckDataBase itself.
             std::int32_t sound = 0;
             return db.CheckDataBase(0, folder.data(), &sound);
         }},
        {"UpLoadDataBase", Replaces::Share, true,
         [](Api& db, F folder) { return db.UpLoadDataBase(0, folder.data()); }},
    };
    // Handed back by reference, so the names, traits and callables are not copied for each caller.
    return services;
}

}  // namespace reliability
