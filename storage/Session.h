// The engine session behind one handler: its workspace, the database and the
// recordset that every service opens and closes within one call, and the
// selection of the share database (the active quessor's selector, reached
// through the host binding of the handler). Everything below the boundary
// works over one Session; the boundary owns it.
//
// The open operations store an object only once the engine has accepted it,
// so after a failed open the member is null and nothing is left to close.
// The closes release the object on every path, also when the engine raises
// while closing.
#pragma once

#include <cstdint>
#include <memory>

#include <VarnelNetDB/ShareDBRecords.h>

#include "schema/Catalogue.h"
#include "schema/Lookups.h"
#include "storage/Status.h"

#include <VarnelHost/CString.h>

class CDaoDatabase;
class CDaoRecordset;
class CDaoWorkspace;
class GCVarnelCFile;
class GCVarnelErrorHandler;

namespace varnel {

// How a session reaches what the host binds to its handler; the boundary
// supplies both (the host's objects admit the handler only).
struct HostLink {
    // The active quessor's resident open object; null when no manager is
    // bound or no quessor is active.
    GCVarnelCFile* (*selector)(GCVarnelErrorHandler& host);
    // The manager's network-information folder; empty without a manager.
    CString (*netInfoPath)(GCVarnelErrorHandler& host);
};

class Session {
public:
    // `host` is the handler the host binds its manager to; it outlives the
    // session.
    Session(GCVarnelErrorHandler& host, HostLink link);
    // The database and recordset never outlive an operation; only the
    // workspace can still be open here, and it is closed.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the engine's workspace (lpszName null: the default); the engine's
    // refusal is raised, with no workspace kept.
    Status OpenWorkSpace(const char* lpszName);
    void CloseWorkSpace();

    // HostLink::selector.
    GCVarnelCFile* GetShareDBSelectorObject() { return m_link.selector(m_host); }
    // The selector's value; kNoKind when it cannot be reached.
    std::uint16_t GetShareDBKind();

    // Writes folder + '/' + database name into szPath (kPathSize bytes). A
    // path that does not fit leaves szPath empty, which the engine refuses
    // (3044).
    void GetDBPath(std::uint16_t nDBKind, char* szPath);

    // What a read-only open serves: reads of their own, reads in one snapshot
    // begun at the open (CDaoDatabase::OpenSnapshot; the close ends it), or
    // one query run and nothing else (CDaoDatabase::OpenForQuery).
    enum class ReadUse : std::uint8_t { kReads, kSnapshot, kOneQuery };
    // Opens the share database (read-only when nReadOnly is nonzero, for
    // `use`; a writable open ignores it).
    Status OpenDataBase(std::uint16_t nReadOnly, ReadUse use = ReadUse::kReads);
    Status CloseDataBase();
    Status OpenRecordset(const char* szSQL, std::int32_t lOpenType, std::int32_t lOptions);
    // Closing ends the recordset's write transaction: its failure (the
    // commit's) is the only failure reported.
    Status CloseRecordset();
    // Opens the share database and one recordset over szSQL; on failure
    // nothing stays open.
    Status OpenSession(std::uint16_t nReadOnly, const char* szSQL, std::int32_t lOpenType, std::int32_t lOptions);
    // Closes the recordset and the database. Returns status, or, when it
    // succeeded, the failure of the close (a write transaction's commit).
    Status CloseSession(Status status);
    // Refuses (3265, raised) a recordset over a catalogue table whose columns
    // are not the catalogue's fields by name in catalogue order.
    void CheckColumns(const CDaoRecordset& recordset);

    // Catalogue lookups in the selected database (schema/Lookups.h).
    int GetTableName(std::uint16_t nTableKind, char* szName) {
        return varnel::GetTableName(GetShareDBKind(), nTableKind, szName);
    }
    std::int32_t GetFieldCount(std::uint16_t nTableKind) { return varnel::GetFieldCount(GetShareDBKind(), nTableKind); }
    int GetFieldData(std::uint16_t nTableKind, std::int32_t lPosition, _STFIELDDATA* pstFieldData) {
        return varnel::GetFieldData(GetShareDBKind(), nTableKind, lPosition, pstFieldData);
    }
    int GetFieldData(std::uint16_t nTableKind, const char* szFieldName, _STFIELDDATA* pstFieldData,
                     std::int32_t* plPosition) {
        return varnel::GetFieldData(GetShareDBKind(), nTableKind, szFieldName, pstFieldData, plPosition);
    }
    int GetFieldData(std::uint16_t nTableKind, _FieldID eFieldID, _STFIELDDATA* pstFieldData,
                     std::int32_t* plPosition) {
        return varnel::GetFieldData(GetShareDBKind(), nTableKind, eFieldID, pstFieldData, plPosition);
    }
    int GetTableKindFromID(std::uint16_t nIDKind, std::uint16_t* pnTableKind) {
        return varnel::GetTableKindFromID(GetShareDBKind(), nIDKind, pnTableKind);
    }
    int IsTablePassword(std::uint16_t nTableKind, char* szPassword) {
        return varnel::IsTablePassword(GetShareDBKind(), nTableKind, szPassword);
    }
    int IsOneRecordTable(std::uint16_t nTableKind) { return varnel::IsOneRecordTable(GetShareDBKind(), nTableKind); }

    // Field conversion (storage/FieldConversion.cpp): one field of the
    // current row, found by identifier in the selected database's table
    // (Absent when it lacks the field).
    Status GetDataFromField(std::uint16_t nTableKind, _FieldID eFieldID, void* pData, CDaoRecordset* pRecordset);
    Status SetDataToField(std::uint16_t nTableKind, _FieldID eFieldID, void* pData, CDaoRecordset* pRecordset);
    // Every field of the row being edited set to its catalogue default.
    Status SetDefaultData(std::uint16_t nTableKind, CDaoRecordset* pRecordset);
    // One value written into the field of every row of the recordset.
    Status SetSameDataToField(std::uint16_t nTableKind, _FieldID eFieldID, void* pData, CDaoRecordset* pRecordset);

    // Records (storage/TypedRecords.cpp): the current row to and from element
    // lIndex of an array of the table's record type.
    Status GetData(std::uint16_t nTableKind, void* pData, std::int32_t lIndex, CDaoRecordset* pRecordset);
    Status SetData(std::uint16_t nTableKind, void* pData, std::int32_t lIndex, CDaoRecordset* pRecordset);

    // The engine objects; each null while closed.
    CDaoWorkspace* m_pWorkSpace = nullptr;
    CDaoDatabase* m_pDataBase = nullptr;
    CDaoRecordset* m_pRecordset = nullptr;

private:
    GCVarnelErrorHandler& m_host;
    HostLink m_link;
    // A closed database object kept for the next open (of this workspace),
    // so that an open allocates none.
    std::unique_ptr<CDaoDatabase> m_spareDatabase;
};

// Closes the session's recordset and database when the scope ends, on every
// path out (a raised engine error included), exactly once: Close reports the
// close's failure where the operation's status depends on it, after which
// the destructor does nothing.
class SessionCloser {
public:
    explicit SessionCloser(Session& session) : m_session(&session) {}
    ~SessionCloser() {
        if (m_session != nullptr) (void)m_session->CloseSession(Status::Ok());
    }
    SessionCloser(const SessionCloser&) = delete;
    SessionCloser& operator=(const SessionCloser&) = delete;

    // Session::CloseSession(status), once.
    Status Close(Status status) {
        Session* session = m_session;
        m_session = nullptr;
        return session != nullptr ? session->CloseSession(status) : status;
    }

private:
    Session* m_session;
};

}  // namespace varnel
