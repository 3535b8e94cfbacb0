// The share-database handler: the library's whole calling interface.
//
// A host obtains a handler from GetVarnelShareDBObject, binds it to its
// manager (SetTarnManagerAddr), calls Initialize, selects a database
// (OpenShareDataBase or CreateShareDataBase), calls services, then
// CloseShareDataBase and Terminate, and deletes the handler through any
// pointer of its class tree. The virtual operations are declared in the
// host's fixed order; hosts call them by position.
//
// Statuses: 0 success; 1 something sought is absent or not permitted;
// any other value is the engine's Jet error number.
#pragma once

#include <cstdint>

#include <VarnelHost/GCVarnelErrorHandler.h>
#include <VarnelNetDB/ShareDBRecords.h>
#include <VarnelNetDB/VarnelNetDBExport.h>

class GCDataQuessorManager;
class GCVarnelShareDBHandler;

// The library's internals behind the handler; hosts never see them.
namespace varnel {
class Session;
Session& SessionOf(GCVarnelShareDBHandler& handler) noexcept;
}  // namespace varnel

class VARNELNETDB_API GCVarnelHandlerBase : public GCVarnelErrorHandler {
public:
    GCVarnelHandlerBase() = default;
    ~GCVarnelHandlerBase() override;
};

class VARNELNETDB_API GCVarnelShareDBHandler_Abstruct : public GCVarnelHandlerBase {
public:
    GCVarnelShareDBHandler_Abstruct() = default;
    ~GCVarnelShareDBHandler_Abstruct() override;

    void SetTarnManagerAddr(GCDataQuessorManager* pManager) override = 0;

    virtual std::uint32_t Initialize() = 0;
    virtual std::uint32_t Terminate() = 0;
    virtual std::uint32_t OpenShareDataBase(std::uint16_t nDBKind, std::uint16_t nMode) = 0;
    virtual std::uint32_t CloseShareDataBase() = 0;
    virtual std::uint32_t GetShareDBData(std::uint16_t nTableKind, std::uint16_t nIDKind, std::int32_t lID, void* pData,
                                         std::int32_t* plCount) = 0;
    virtual std::uint32_t SetShareDBData(std::uint16_t nTableKind, void* pData, std::int32_t lCount) = 0;
    virtual std::uint32_t GetAllID(std::uint16_t nIDKind, std::int32_t* plID, std::int32_t* plCount) = 0;
    virtual std::uint32_t ChangeHostStation(std::int32_t lCpuID) = 0;
    virtual std::uint32_t ClearShareDBData(std::uint16_t nTableKind, char* szPassword, std::uint16_t nIDKind,
                                           std::int32_t lID) = 0;
    virtual std::uint32_t GetNewID(std::uint16_t nIDKind, std::int32_t lNumber, std::int32_t* plID) = 0;
    virtual std::uint32_t CreateShareDataBase(std::uint16_t nDBKind) = 0;
    virtual std::uint32_t UpLoadDataBase(std::uint16_t nDBKind, char* szFolder) = 0;
    virtual std::uint32_t DownLoadDataBase(std::uint16_t nDBKind, char* szFolder) = 0;
    virtual std::uint32_t GetHostStation(std::int32_t* plCpuID) = 0;
    virtual std::uint32_t IsExistShareDataBase(std::uint16_t nDBKind, char* szFolder, std::int32_t* pbExist) = 0;
    virtual std::uint32_t SetDataToLimitInUnit(std::int32_t lUnitID, std::int32_t lLimit) = 0;
    virtual std::uint32_t SetDataToAllStationNumberInUnit(std::int32_t lUnitID, std::int32_t lAllStationNumber) = 0;
    virtual std::uint32_t GetCpuIDInStationFromRlyUnitID(std::int32_t lRlyUnitID, std::int32_t* plCpuID,
                                                         std::int32_t* plCount) = 0;
    virtual std::uint32_t SetDataToRlyUnitIDInStation(std::int32_t lCpuID, std::int32_t lRlyUnitID) = 0;
    virtual std::uint32_t GetCCLinkExistenceCheck(std::int32_t lCpuID, std::int32_t* plCount,
                                                  _STDBUNITINFO** ppstUnitInfo) = 0;
    virtual std::uint32_t GetZENRINGExistenceCheck(std::int32_t lCpuID, std::int32_t* plCount,
                                                   _STDBUNITINFO** ppstUnitInfo) = 0;
    virtual std::uint32_t GetZenringTotalStationCount(std::int32_t lUnitID, std::int32_t* plTotal) = 0;
    virtual std::uint32_t GetStationOfZenringInformation(std::int32_t lUnitID, std::int32_t* plCount,
                                                         _STDBSTATIONINFO** ppstStationInfo,
                                                         _STDBUNITINFO** ppstUnitInfo) = 0;
    virtual std::uint32_t GetCCLinkTotalStationCount(std::int32_t lUnitID, std::int32_t* plTotal) = 0;
    virtual std::uint32_t GetStationOfCCLinkInformation(std::int32_t lUnitID, std::int32_t* plCount,
                                                        _STDBSTATIONINFO** ppstStationInfo,
                                                        _STDBUNITINFO** ppstUnitInfo) = 0;
    virtual std::uint32_t RemodelDataBase(std::uint16_t nDBKind) = 0;
    // The array has no capacity: size it from a call with a null array.
    virtual std::uint32_t GetCloneCpuID(std::int32_t lCpuID, std::int32_t* plCpuID, std::int32_t* plCount) = 0;
    virtual std::uint32_t CheckDataBase(std::uint16_t nDBKind, char* szFolder, std::int32_t* pbSound) = 0;
};

class VARNELNETDB_API GCVarnelShareDBHandler : public GCVarnelShareDBHandler_Abstruct {
public:
    GCVarnelShareDBHandler();
    ~GCVarnelShareDBHandler() override;
    GCVarnelShareDBHandler(const GCVarnelShareDBHandler&) = delete;
    GCVarnelShareDBHandler& operator=(const GCVarnelShareDBHandler&) = delete;

    void SetTarnManagerAddr(GCDataQuessorManager* pManager) override;

    // Opens the engine's default workspace. A second call while one is open
    // keeps it and returns 0.
    std::uint32_t Initialize() override;
    // Closes the workspace, if any; always 0.
    std::uint32_t Terminate() override;
    // Stores nDBKind in the active quessor's share-DB selector; nMode has no
    // effect. 1 when no manager is bound or no quessor is active, else 0.
    std::uint32_t OpenShareDataBase(std::uint16_t nDBKind, std::uint16_t nMode) override;
    // Stores 0xFFFF in the selector; 1 when there is nowhere to store it.
    std::uint32_t CloseShareDataBase() override;

    // Rows of a table whose identifier column (by identifier kind) equals lID.
    // Count protocol: *plCount is the capacity of pData on entry (read only
    // when pData is not null) and the number of rows found on return.
    std::uint32_t GetShareDBData(std::uint16_t nTableKind, std::uint16_t nIDKind, std::int32_t lID, void* pData,
                                 std::int32_t* plCount) override;
    // Adds lCount records as rows (one-record tables: overwrites their row).
    std::uint32_t SetShareDBData(std::uint16_t nTableKind, void* pData, std::int32_t lCount) override;
    std::uint32_t GetAllID(std::uint16_t nIDKind, std::int32_t* plID, std::int32_t* plCount) override;
    std::uint32_t ChangeHostStation(std::int32_t lCpuID) override;
    // Removes the rows carrying lID in the identifier kind's column, or every
    // row for lID -1. A guarded table needs its password (1 otherwise).
    std::uint32_t ClearShareDBData(std::uint16_t nTableKind, char* szPassword, std::uint16_t nIDKind,
                                   std::int32_t lID) override;
    // Reserves lNumber identifiers; *plID receives the first. Atomic.
    std::uint32_t GetNewID(std::uint16_t nIDKind, std::int32_t lNumber, std::int32_t* plID) override;
    std::uint32_t CreateShareDataBase(std::uint16_t nDBKind) override;
    std::uint32_t UpLoadDataBase(std::uint16_t nDBKind, char* szFolder) override;
    std::uint32_t DownLoadDataBase(std::uint16_t nDBKind, char* szFolder) override;
    std::uint32_t GetHostStation(std::int32_t* plCpuID) override;
    std::uint32_t IsExistShareDataBase(std::uint16_t nDBKind, char* szFolder, std::int32_t* pbExist) override;
    std::uint32_t SetDataToLimitInUnit(std::int32_t lUnitID, std::int32_t lLimit) override;
    std::uint32_t SetDataToAllStationNumberInUnit(std::int32_t lUnitID, std::int32_t lAllStationNumber) override;
    std::uint32_t GetCpuIDInStationFromRlyUnitID(std::int32_t lRlyUnitID, std::int32_t* plCpuID,
                                                 std::int32_t* plCount) override;
    std::uint32_t SetDataToRlyUnitIDInStation(std::int32_t lCpuID, std::int32_t lRlyUnitID) override;
    // Arrays handed back are allocated with new[] and released by the caller
    // with delete[]; set the pointers to null before the call and release
    // whatever they hold afterwards, whatever the status.
    std::uint32_t GetCCLinkExistenceCheck(std::int32_t lCpuID, std::int32_t* plCount,
                                          _STDBUNITINFO** ppstUnitInfo) override;
    std::uint32_t GetZENRINGExistenceCheck(std::int32_t lCpuID, std::int32_t* plCount,
                                           _STDBUNITINFO** ppstUnitInfo) override;
    std::uint32_t GetZenringTotalStationCount(std::int32_t lUnitID, std::int32_t* plTotal) override;
    std::uint32_t GetStationOfZenringInformation(std::int32_t lUnitID, std::int32_t* plCount,
                                                 _STDBSTATIONINFO** ppstStationInfo,
                                                 _STDBUNITINFO** ppstUnitInfo) override;
    std::uint32_t GetCCLinkTotalStationCount(std::int32_t lUnitID, std::int32_t* plTotal) override;
    std::uint32_t GetStationOfCCLinkInformation(std::int32_t lUnitID, std::int32_t* plCount,
                                                _STDBSTATIONINFO** ppstStationInfo,
                                                _STDBUNITINFO** ppstUnitInfo) override;
    std::uint32_t RemodelDataBase(std::uint16_t nDBKind) override;
    // The array has no capacity: the caller sizes it from a call with a null
    // array for the same CPU.
    std::uint32_t GetCloneCpuID(std::int32_t lCpuID, std::int32_t* plCpuID, std::int32_t* plCount) override;
    std::uint32_t CheckDataBase(std::uint16_t nDBKind, char* szFolder, std::int32_t* pbSound) override;

private:
    friend varnel::Session& varnel::SessionOf(GCVarnelShareDBHandler& handler) noexcept;
    // The session's way to the host's manager, quessor and selector, which
    // admit the handler alone (module/).
    struct HostAccess;

    // The engine session behind the operations (never null).
    varnel::Session* m_pSession;
};

// Makes a new handler and stores it in *ppHandler (null on failure).
// Returns 1 when a handler was made, 0 when not (also for a null argument).
extern "C" VARNELNETDB_API std::int32_t GetVarnelShareDBObject(GCVarnelShareDBHandler_Abstruct** ppHandler);
