// One open share database file.
#pragma once

#include <memory>
#include <string>

class CDaoWorkspace;

namespace dao {
class Connection;
namespace files {
class Snapshot;
}
}  // namespace dao

class CDaoDatabase {
public:
    // A null workspace means the engine's default workspace.
    explicit CDaoDatabase(CDaoWorkspace* pWorkspace = nullptr);
    ~CDaoDatabase();
    CDaoDatabase(const CDaoDatabase&) = delete;
    CDaoDatabase& operator=(const CDaoDatabase&) = delete;

    // Makes a new, empty database file and leaves it open for writing.
    // Fails with 3204 when a file of that name exists (it is left untouched),
    // 3044 for a path whose folder does not exist.
    void Create(const char* lpszName, const char* lpszLocale, int nOptions);

    // Opens an existing database of ours: 3024 missing, 3343 not ours or not
    // a database, 3049 damaged. Exclusive opens are not supported (3219).
    // A Jet 3.0 / 4.0 file opens read-only only (3027 otherwise): it is read
    // into a database of ours in memory, and 3343 when it cannot be read.
    void Open(const char* lpszName, bool bExclusive = false, bool bReadOnly = false, const char* lpszConnect = "");

    // Opens, for a check that must leave the file exactly as it is, a
    // private copy of an existing database of ours as the next open would
    // find it (dao::files::Snapshot: an interrupted write rolled back in the
    // copy), after SQLite's quick_check of the copy (3049 naming the file
    // when it finds damage). Nothing in or beside the file is written. A
    // journal or WAL refused as damaged or foreign is 3049 naming it. Reads
    // only. Errors otherwise as Open; a Jet file is read as a read-only Open
    // reads it.
    void OpenForInspection(const char* lpszName);
    // True after OpenForInspection when a crashed writer's journal lay
    // beside the file: the next open of the file rolls that write back.
    bool InterruptedWrite() const noexcept;

    // Until the matching EndSnapshot, every read through this database sees
    // the file as it is at the first of them and locks it once (one read
    // transaction); writers elsewhere wait for its end, up to their busy
    // timeout. Only on a database opened read-only (3027 otherwise). Calls
    // nest; Close ends what is left.
    void BeginSnapshot();
    void EndSnapshot();

    // Open(lpszName, false, true) followed by BeginSnapshot, with a failure
    // of the snapshot left as BeginSnapshot's callers leave it (each read
    // then reads on its own). A connection kept from an earlier open is
    // re-checked inside the snapshot, so the open and the reads lock the
    // file once.
    void OpenSnapshot(const char* lpszName);

    // Open(lpszName, false, true) for one dao::QueryRun and nothing else
    // until Close. A connection kept from an earlier open is checked at the
    // query's first step, inside the query's own read, and only when the
    // file changed since its last check; the query then runs again inside a
    // snapshot that holds the checks.
    void OpenForQuery(const char* lpszName);

    void Close();
    bool IsOpen() const { return m_connection != nullptr; }
    bool IsReadOnly() const;

    // The locale text and format version recorded in the file.
    std::string GetConnectLocale() const;
    int GetVersion() const;

    // Internal: the engine connection behind this object (null when closed).
    dao::Connection* connection() const { return m_connection.get(); }

private:
    enum class Use { kPlain, kSnapshot, kOneQuery };
    void OpenConnection(const char* lpszName, bool bReadOnly, Use use);

    CDaoWorkspace* m_pWorkspace;
    bool m_pool = true;  // the pool setting of the last open: whether Close keeps the connection
    std::unique_ptr<dao::files::Snapshot> m_snapshot;  // what OpenForInspection reads
    std::unique_ptr<dao::Connection> m_connection;
};
