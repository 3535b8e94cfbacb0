// Shared pieces of the reliability suite: a host project over a given
// folder, child processes that can be killed at any moment, memory that
// children share with the test, the file's own integrity check, and the
// figures each test prints.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "reliability/Services.h"

namespace reliability {

inline const char* const kDBName = "NetworkInformation.mdb";

// The clearing password of "ID Master" the suite runs with (set before any
// catalogue lookup, see ReliabilitySupport.cpp).
extern const char* const kClearPassword;

// A host's project over `folder`: its own manager, quessor and handler,
// initialised, with the network information database selected. Projects of
// one folder share its share database, as programs of one project folder do.
class Project {
public:
    explicit Project(std::string folder);
    ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    GCVarnelShareDBHandler_Abstruct& api() { return m_handler; }
    std::string Path() const { return m_folder + "/" + kDBName; }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    GCDataQuessor m_quessor;
    GCDataQuessorManager m_manager;
    GCVarnelShareDBHandler m_handler;
};

// Objects of type T in memory shared with every child forked afterwards.
// T must be trivially copyable (or atomic): no constructor runs in a child.
template <typename T>
class SharedArray {
public:
    explicit SharedArray(std::size_t count) : m_count(count) {
        void* memory = ::mmap(nullptr, Bytes(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
        m_data = static_cast<T*>(memory);
        for (std::size_t i = 0; i < count; ++i) new (&m_data[i]) T();
    }
    ~SharedArray() { ::munmap(m_data, Bytes()); }
    SharedArray(const SharedArray&) = delete;
    SharedArray& operator=(const SharedArray&) = delete;

    T& operator[](std::size_t i) { return m_data[i]; }
    std::size_t size() const { return m_count; }

private:
    std::size_t Bytes() const { return m_count * sizeof(T) > 0 ? m_count * sizeof(T) : 1; }
    std::size_t m_count;
    T* m_data = nullptr;
};

// A forked child running `body`, which returns its exit code. The child
// reports its progress to the test with Mark(); it never returns into the
// test runner. A child still running when the object dies is killed.
class ChildProcess {
public:
    // Marks of a kill test: the call starts, the call returned.
    static constexpr char kStarted = 'S';
    static constexpr char kFinished = 'F';

    explicit ChildProcess(const std::function<int(ChildProcess&)>& body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // In the child: tells the test that `mark` was reached.
    void Mark(char mark) const;

    // In the test: waits (up to `timeout`) until the child sends `mark`.
    bool WaitForMark(char mark, std::chrono::milliseconds timeout);
    // Sends SIGKILL.
    void Kill() const;
    // Waits for the child's end: its exit code, or 128 + the signal that
    // ended it. Afterwards Marks() holds everything it sent.
    int Wait();
    const std::string& Marks() const { return m_marks; }

private:
    // Reads what the child sent until its end of the pipe is closed.
    void DrainToEnd();

    pid_t m_pid = -1;
    int m_read = -1;
    int m_write = -1;
    bool m_reaped = false;
    std::string m_marks;
};

// Runs every job at once, each in a child process of its own or each on a
// thread of its own, and hands back their results (exit codes).
std::vector<int> RunTogether(const std::vector<std::function<int()>>& jobs, bool inProcesses);

// Runs `setup` and then `call` in a child process and hands back the
// call's status; empty when the child did not get that far (setup threw,
// or the child crashed).
std::optional<std::uint32_t> StatusInChild(const std::function<void()>& setup,
                                           const std::function<std::uint32_t()>& call);

// SQLite's own verdict on the file: "ok" for a sound one.
std::string IntegrityCheck(const std::string& path);

// The rows `sql` yields on the file at `path` (opened by SQLite directly),
// joined with "; "; SQLite's message when it cannot run.
std::string QueryRows(const std::string& path, const char* sql);

// True when a hot rollback journal lies beside `path`: one whose header
// SQLite completed, so that the file may hold pages of an unfinished
// transaction. (A journal whose header is still zero was cut short before
// any page of the file was written; SQLite ignores it.)
bool HotJournalLeft(const std::string& path);

// The names in `folder` other than the database itself: journals and
// temporary files left behind show here.
std::vector<std::string> StrayFiles(const std::string& folder);

// The bytes of the file at `path`; empty when there is no such file.
std::optional<std::string> FileBytes(const std::string& path);
// Writes `bytes` into the file at `path` (made or truncated), with `mode`.
void PutFile(const std::string& path, const std::string& bytes, mode_t mode);

// The number of units of `cpu` read through the library; -1 when the read failed.
std::int32_t UnitCount(GCVarnelShareDBHandler_Abstruct& db, std::int32_t cpu);

// A whole number from the environment, or `fallback`. The suite's size
// settings: the normal run uses the fallbacks; a slow (sanitizer) build may
// lower them.
int SettingOr(const char* variable, int fallback);

// Prints one line of figures for the test, e.g.
// "[ figures  ] SetShareDBData: kills: 50, integrity ok: 50, partial calls: 0",
// and records each figure as a property of the test.
class Figures {
public:
    explicit Figures(std::string subject) : m_subject(std::move(subject)) {}
    Figures& Add(const std::string& name, std::int64_t value);
    void Print() const;

private:
    std::string m_subject;
    std::vector<std::pair<std::string, std::int64_t>> m_items;
};

}  // namespace reliability
