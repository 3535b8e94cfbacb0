// Shared helpers of the engine's tests: a sample database, raw SQLite access
// that bypasses the engine, and the Jet code of a failing call.
#pragma once

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/CDaoTableDef.h>
#include <VarnelDao/COleVariant.h>
#include <VarnelDao/DaoConstants.h>

#include "TempDir.h"

namespace daotest {

// The Jet code `f` fails with, or 0 when it succeeds.
template <typename F>
std::int32_t JetCode(F&& f) {
    try {
        f();
    } catch (const CDaoException& e) {
        return e.m_pErrorInfo->m_lErrorCode;
    }
    return 0;
}

// Columns of the sample table "Unit", in creation order.
enum SampleColumn { kCpuId = 0, kName = 1, kFlag = 2, kCount = 3 };

// Makes a database at `path` holding "Unit" (CPU ID Long, Name Text(20),
// Flag Boolean, Count Integer) and, when asked, rows CPU ID 1..rows named
// "U<n>".
inline void CreateSample(const std::string& path, int rows = 0, const char* locale = dao::kLocaleGeneral) {
    CDaoDatabase db;
    db.Create(path.c_str(), locale, dao::kVersion30);
    CDaoTableDef def(&db);
    def.Create("Unit");
    def.CreateField("CPU ID", dao::kTypeLong, 4);
    def.CreateField("Name", dao::kTypeText, 20);
    def.CreateField("Flag", dao::kTypeBoolean, 1);
    def.CreateField("Count", dao::kTypeInteger, 2);
    def.Append();
    if (rows > 0) {
        CDaoRecordset rs(&db);
        rs.Open(dao::kOpenDynaset, "SELECT * FROM [Unit]", dao::kInconsistent);
        for (int i = 1; i <= rows; ++i) {
            rs.AddNew();
            rs.SetFieldValue(kCpuId, COleVariant(std::int32_t(i)));
            rs.SetFieldValue(kName, COleVariant(("U" + std::to_string(i)).c_str()));
            rs.SetFieldValue(kFlag, COleVariant::Boolean(i % 2 == 0));
            rs.SetFieldValue(kCount, COleVariant(std::int16_t(i * 10)));
            rs.Update();
        }
        rs.Close();
    }
    db.Close();
}

// The CPU IDs of every row of `sql`, walked from the first row.
inline std::vector<std::int32_t> CpuIds(CDaoDatabase& db, const char* sql = "SELECT * FROM [Unit]",
                                        int type = dao::kOpenSnapshot) {
    CDaoRecordset rs(&db);
    rs.Open(type, sql, dao::kReadOnly);
    std::vector<std::int32_t> ids;
    for (; !rs.IsEOF(); rs.MoveNext()) ids.push_back(rs.GetFieldValue(kCpuId).lVal);
    return ids;
}

inline std::vector<std::int32_t> CpuIdsAt(const std::string& path) {
    CDaoDatabase db;
    db.Open(path.c_str(), false, true);
    return CpuIds(db);
}

// Direct SQLite access, as another tool would have it.
class RawDb {
public:
    explicit RawDb(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            throw std::runtime_error("cannot open " + path);
        }
    }
    ~RawDb() { sqlite3_close(m_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs `sql`; returns the SQLite result code.
    int Exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr); }

    // The first column of every row of `sql`, as text ("NULL" for null).
    std::vector<std::string> Column(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        std::vector<std::string> out;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(m_db));
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out.emplace_back(text != nullptr ? std::string(text, sqlite3_column_bytes(st, 0)) : "NULL");
        }
        sqlite3_finalize(st);
        return out;
    }
    std::string Scalar(const std::string& sql) {
        auto column = Column(sql);
        return column.empty() ? std::string() : column.front();
    }

    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `body` in a child process and returns its exit status (-1 when it did
// not exit normally). With `runExitHandlers` the child leaves through exit(),
// so its static objects (the pool among them) are destroyed as at a normal end.
inline int InChild(const std::function<int()>& body, bool runExitHandlers = false) {
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 1;
        try {
            status = body();
        } catch (...) {
            status = 2;
        }
        if (runExitHandlers) exit(status);
        _exit(status);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace daotest
