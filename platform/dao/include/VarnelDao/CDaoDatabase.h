// One open share database file.
#pragma once

#include <memory>
#include <string>

class CDaoWorkspace;

namespace dao { class Connection; }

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
    void Open(const char* lpszName, bool bExclusive = false, bool bReadOnly = false,
              const char* lpszConnect = "");

    // Opens an existing database of ours strictly read-only, for a check that
    // must leave the file exactly as it is: nothing in or beside it is
    // written, so a file holding a crashed writer's journal is refused (3027)
    // rather than recovered. Errors otherwise as Open.
    void OpenForInspection(const char* lpszName);

    void Close();
    bool IsOpen() const { return m_connection != nullptr; }
    bool IsReadOnly() const;

    // The locale text and format version recorded in the file.
    std::string GetConnectLocale() const;
    int GetVersion() const;

    // Internal: the engine connection behind this object (null when closed).
    dao::Connection* connection() const { return m_connection.get(); }

private:
    CDaoWorkspace* m_pWorkspace;
    std::unique_ptr<dao::Connection> m_connection;
};
