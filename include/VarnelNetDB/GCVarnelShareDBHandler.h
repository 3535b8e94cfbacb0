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

class CDaoWorkspace;
class CDaoDatabase;
class CDaoRecordset;
class GCDataQuessorManager;
class GCVarnelCFile;
struct _STDATABASEDATA;
struct _STFIELDDATA;
struct _STIDDATA;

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
    virtual std::uint32_t GetShareDBData(std::uint16_t nTableKind, std::uint16_t nIDKind, std::int32_t lID,
                                         void* pData, std::int32_t* plCount) = 0;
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

// Lets a test reach the handler's private members through a specialisation
// of its own tag; hosts never use it.
template <typename Tag>
struct GCVarnelShareDBHandlerPeer;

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
    template <typename Tag>
    friend struct GCVarnelShareDBHandlerPeer;

    // Workspace (module/).
    std::uint32_t OpenWorkSpace(const char* lpszName);
    std::uint32_t CloseWorkSpace();

    // The active quessor's resident open object, or null when no manager is
    // bound or no quessor is active (module/).
    GCVarnelCFile* GetShareDBSelectorObject();
    // The selector's value; 0xFFFF when it cannot be reached.
    std::uint16_t GetShareDBKind();

    // Database and recordset (storage/).
    // With bSnapshot (read-only only) the database opens with a snapshot
    // begun (CDaoDatabase::OpenSnapshot); the close ends it.
    std::uint32_t OpenDataBase(std::uint16_t nReadOnly, bool bSnapshot = false);
    std::uint32_t CloseDataBase();
    std::uint32_t OpenRecordset(const char* szSQL, std::int32_t lOpenType, std::int32_t lOptions);
    std::uint32_t CloseRecordset();
    // Opens the share database (read-only when nReadOnly is nonzero) and one
    // recordset over szSQL; on failure nothing stays open.
    std::uint32_t OpenSession(std::uint16_t nReadOnly, const char* szSQL, std::int32_t lOpenType,
                              std::int32_t lOptions);
    // Closes the recordset and the database. Returns nStatus, or, when it is
    // 0, the failure of the close (a write transaction's commit).
    std::uint32_t CloseSession(std::uint32_t nStatus);
    // Refuses (3265, raised) a recordset over a catalogue table whose columns
    // are not the catalogue's fields by name in catalogue order.
    void CheckColumns(const CDaoRecordset& recordset);
    // Writes folder + '/' + database name into szPath (300 bytes). A path
    // that does not fit leaves szPath empty, which the engine refuses (3044).
    void GetDBPath(std::uint16_t nDBKind, char* szPath);

    // Catalogue lookups (schema/): 1 found, 0 not found (outputs unchanged).
    int GetDBName(std::uint16_t nDBKind, char* szName);
    int GetTableName(std::uint16_t nTableKind, char* szName);
    int GetIDName(std::uint16_t nIDKind, char* szName);
    int GetFeildIDOfID(std::uint16_t nIDKind, _FieldID* peFieldID);
    std::int32_t GetFieldCount(std::uint16_t nTableKind);
    int GetFieldData(std::uint16_t nTableKind, std::int32_t lPosition, _STFIELDDATA* pstFieldData);
    int GetFieldData(std::uint16_t nTableKind, const char* szFieldName, _STFIELDDATA* pstFieldData,
                     std::int32_t* plPosition);
    int GetFieldData(std::uint16_t nTableKind, _FieldID eFieldID, _STFIELDDATA* pstFieldData,
                     std::int32_t* plPosition);
    int GetTableKindFromID(std::uint16_t nIDKind, std::uint16_t* pnTableKind);
    std::int32_t GetTableCount(std::uint16_t nDBKind);
    int IsTablePassword(std::uint16_t nTableKind, char* szPassword);
    int IsOneRecordTable(std::uint16_t nTableKind);

    // Field conversion (storage/).
    std::uint32_t GetDataFromField(std::uint16_t nTableKind, _FieldID eFieldID, void* pData,
                                   CDaoRecordset* pRecordset);
    std::uint32_t SetDataToField(std::uint16_t nTableKind, _FieldID eFieldID, void* pData,
                                 CDaoRecordset* pRecordset);
    std::uint32_t SetDefaultData(std::uint16_t nTableKind, CDaoRecordset* pRecordset);
    std::uint32_t SetSameDataToField(std::uint16_t nTableKind, _FieldID eFieldID, void* pData,
                                     CDaoRecordset* pRecordset);

    // Typed records (storage/).
    std::uint32_t GetData(_STDBSTATIONINFO* pstInfo, CDaoRecordset* pRecordset);
    std::uint32_t GetData(_STDBUNITINFO* pstInfo, CDaoRecordset* pRecordset);
    std::uint32_t GetData(_STDBDRIVEINFO* pstInfo, CDaoRecordset* pRecordset);
    std::uint32_t GetData(_STDBFILEINFO* pstInfo, CDaoRecordset* pRecordset);
    std::uint32_t GetData(_STDBHOSTINFO* pstInfo, CDaoRecordset* pRecordset);
    std::uint32_t GetData(_STDBCNCTINFO* pstInfo, CDaoRecordset* pRecordset);
    std::uint32_t GetData(std::uint16_t nTableKind, void* pData, std::int32_t lIndex, CDaoRecordset* pRecordset);
    std::uint32_t SetData(_STDBSTATIONINFO* pstInfo, CDaoRecordset* pRecordset);
    std::uint32_t SetData(_STDBUNITINFO* pstInfo, CDaoRecordset* pRecordset);
    std::uint32_t SetData(_STDBDRIVEINFO* pstInfo, CDaoRecordset* pRecordset);
    std::uint32_t SetData(_STDBFILEINFO* pstInfo, CDaoRecordset* pRecordset);
    std::uint32_t SetData(_STDBHOSTINFO* pstInfo, CDaoRecordset* pRecordset);
    std::uint32_t SetData(_STDBCNCTINFO* pstInfo, CDaoRecordset* pRecordset);
    std::uint32_t SetData(std::uint16_t nTableKind, void* pData, std::int32_t lIndex, CDaoRecordset* pRecordset);

    // Creation (dbfile/).
    std::uint32_t CreateTable(std::uint16_t nTableKind, CDaoDatabase* pDataBase);

    // Query engine (records/).
    std::uint32_t GetShareDBDataSQL(std::uint16_t nTableKind, const char* szSQL, void* pData,
                                    std::int32_t* plCount);
    std::uint32_t GetShareDBDataEx(std::uint16_t nTableKind, _FieldID eSelectField, void* pSelectValue,
                                   std::int32_t lSortOrder, _FieldID eSortField, void* pData,
                                   std::int32_t* plCount);

    // Single-field updates (topology/): writes lValue into eFieldID of the
    // first row whose identifier (kind nIDKind) is lID, or of every row of
    // the table for lID -1.
    std::uint32_t SetDataToFieldByID(std::uint16_t nTableKind, std::uint16_t nIDKind, _FieldID eFieldID,
                                     std::int32_t lID, std::int32_t lValue);

    CDaoWorkspace* m_pWorkSpace;
    CDaoDatabase* m_pDataBase;
    CDaoRecordset* m_pRecordset;

    static const _STDATABASEDATA m_stDataBaseData[];
    static const _STIDDATA m_stIDData[];
};

// Makes a new handler and stores it in *ppHandler (null on failure).
// Returns 1 when a handler was made, 0 when not (also for a null argument).
extern "C" VARNELNETDB_API std::int32_t GetVarnelShareDBObject(GCVarnelShareDBHandler_Abstruct** ppHandler);
