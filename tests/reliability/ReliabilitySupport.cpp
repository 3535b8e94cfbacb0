/*
 * Runs test work in forked children or on threads, brings the results back, and looks at database
 * files from outside the library. A ChildProcess forks in its constructor, sends one-byte marks
 * through a pipe and is collected by Wait(), which also reads the marks still in the pipe.
 * RunTogether() and StatusInChild() build on it. The file checks use SQLite or plain file calls,
 * while Project and UnitCount() go through the library.
 */
#include "reliability/ReliabilitySupport.h"

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "schema/Catalogue.h"

namespace reliability {

// Constant-initialised, so it already holds its value when the dynamic initialiser of kPasswordSet
// reads it.
const char* const kClearPassword = "reliability";

namespace {

// The library takes the password once, at its first catalogue lookup: it is
// in place before main() starts.
const bool kPasswordSet = [] {
    ::setenv(varnel::kClearPasswordVariable, kClearPassword, 1);
    return true;
}();

}  // namespace

// The manager is built from m_folder, not from the parameter, which has been moved from by then;
// m_folder must therefore stay declared before m_manager.
Project::Project(std::string folder) : m_folder(std::move(folder)), m_manager(m_folder.c_str()) {
    m_manager.SetActiveQuessor(&m_quessor);
    m_handler.SetTarnManagerAddr(&m_manager);
    EXPECT_EQ(m_handler.Initialize(), 0u);
    EXPECT_EQ(m_handler.OpenShareDataBase(varnel::kDBNetworkInformation, 0), 0u);
}

// Undoes the constructor's steps in reverse: the share database is closed while the handler is
// still initialised.
Project::~Project() {
    m_handler.CloseShareDataBase();
    m_handler.Terminate();
}

ChildProcess::ChildProcess(const std::function<int(ChildProcess&)>& body) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    m_read = fds[0];
    m_write = fds[1];
    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("fork");
    if (m_pid == 0) {
        ::close(m_read);
        int code = 1;
        // No exception may leave this block, or the child would carry on as a second test runner.
        // _exit() then skips exit handlers and stdio flushing, so output the parent had buffered
        // at the fork is not printed twice.
        try {
            code = body(*this);
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    ::close(m_write);
    // The parent has to give up its write end: while it held one, read() would never report the
    // end of the pipe and DrainToEnd() would hang.
    m_write = -1;
}

ChildProcess::~ChildProcess() {
    if (!m_reaped) {
        Kill();
        Wait();
    }
    ::close(m_read);
}

void ChildProcess::Mark(char mark) const {
    if (::write(m_write, &mark, 1) != 1) ::_exit(3);
}

void ChildProcess::DrainToEnd() {
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(m_read, buffer, sizeof buffer);
        if (got <= 0) return;
        m_marks.append(buffer, static_cast<std::size_t>(got));
    }
}

// Marks are kept, not consumed: one that arrived along with an earlier mark is found at once, and
// waiting again for the same mark returns true immediately. The deadline is fixed on entry, so
// other marks do not extend it.
bool ChildProcess::WaitForMark(char mark, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (m_marks.find(mark) != std::string::npos) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Looks at the pipe at least once, even when no time is left.
        pollfd p{m_read, POLLIN, 0};
        // Clamped at 0 because a negative timeout makes poll() wait without limit.
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready > 0) {
            char buffer[64];
            const ssize_t got = ::read(m_read, buffer, sizeof buffer);
            if (got <= 0) return m_marks.find(mark) != std::string::npos;  // the child is gone
            m_marks.append(buffer, static_cast<std::size_t>(got));
        } else if (left.count() <= 0) {
            return false;
        }
    }
}

// Once the child is reaped its process number may belong to another process, and kill() with -1
// would signal every process it may reach; both are excluded here.
void ChildProcess::Kill() const {
    if (!m_reaped && m_pid > 0) ::kill(m_pid, SIGKILL);
}

// Only the first call yields the result, later ones return -1. A child ended by SIGKILL (9) gives
// 128 + 9 = 137.
int ChildProcess::Wait() {
    if (m_reaped) return -1;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_reaped = true;
    DrainToEnd();
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

std::vector<int> RunTogether(const std::vector<std::function<int()>>& jobs, bool inProcesses) {
    std::vector<int> codes(jobs.size(), -1);
    if (inProcesses) {
        std::vector<std::unique_ptr<ChildProcess>> children;
        children.reserve(jobs.size());
        for (const auto& job : jobs) {
            children.push_back(std::make_unique<ChildProcess>([&job](ChildProcess&) { return job(); }));
        }
        // Waiting starts only after all children are forked, so that they overlap; codes keep the
        // order of the jobs.
        for (std::size_t i = 0; i < children.size(); ++i) codes[i] = children[i]->Wait();
        return codes;
    }
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // Each thread writes only its own element of a vector that no longer grows, so no lock is
        // needed; i is captured by value because the loop goes on changing it.
        threads.emplace_back([&jobs, &codes, i] {
            try {
                codes[i] = jobs[i]();
            } catch (...) {
                // An exception leaving a thread function would terminate the process; 2 is also
                // what a child process returns for one.
                codes[i] = 2;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    return codes;
}

std::optional<std::uint32_t> StatusInChild(const std::function<void()>& setup,
                                           const std::function<std::uint32_t()>& call) {
    // An exit code keeps only 8 bits, too few for a 32-bit status, so the status travels through
    // shared memory.
    SharedArray<std::uint32_t> result(2);  // [0] the status, [1] 1 once it is there
    ChildProcess child([&](ChildProcess&) {
        setup();
        result[0] = call();
        result[1] = 1;
        return 0;
    });
    if (child.Wait() != 0 || result[1] != 1) return std::nullopt;
    return result[0];
}

std::string IntegrityCheck(const std::string& path) {
    return QueryRows(path, "PRAGMA integrity_check");
}

std::string QueryRows(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string verdict = "cannot open";
    // Without SQLITE_OPEN_CREATE a missing file is reported, not made. Opened for writing, SQLite
    // may roll back a hot journal during the query, so look for the journal first.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            verdict.clear();
            while (sqlite3_step(st) == SQLITE_ROW) {
                // Only the first column of each row is used; NULL counts as empty text.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                verdict += verdict.empty() ? "" : "; ";
                verdict += text != nullptr ? text : "";
            }
        } else {
            verdict = sqlite3_errmsg(db);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return verdict;
}

bool HotJournalLeft(const std::string& path) {
    // Read with plain file calls, since a query through SQLite could roll the journal back and
    // remove it.
    const int fd = ::open((path + "-journal").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char first = 0;
    const bool hot = ::read(fd, &first, 1) == 1 && first != 0;
    ::close(fd);
    return hot;
}

std::vector<std::string> StrayFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != kDBName) names.push_back(name);
    }
    return names;
}

// An existing file of no bytes gives an empty string, not an empty optional.
std::optional<std::string> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// chmod() comes last so that the mode is exact, whatever the umask or an existing file's mode was.
void PutFile(const std::string& path, const std::string& bytes, mode_t mode) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) throw std::runtime_error("cannot write " + path);
    }
    ::chmod(path.c_str(), mode);
}

std::int32_t UnitCount(GCVarnelShareDBHandler_Abstruct& db, std::int32_t cpu) {
    std::int32_t count = -1;
    if (db.GetShareDBData(varnel::kTableUnit, varnel::kIDKindCpu, cpu, nullptr, &count) != 0) return -1;
    return count;
}

int SettingOr(const char* variable, int fallback) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') return fallback;
    const char* end = value + std::strlen(value);
    int parsed = 0;
    // The whole text must be a positive int: "20" gives 20, while "20x", "0", "-5" and an
    // overflowing number give the fallback.
    const auto [ptr, ec] = std::from_chars(value, end, parsed);
    return ec == std::errc() && ptr == end && parsed > 0 ? parsed : fallback;
}

Figures& Figures::Add(const std::string& name, std::int64_t value) {
    m_items.emplace_back(name, value);
    return *this;
}

void Figures::Print() const {
    std::string line = "[ figures  ] " + m_subject + ":";
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        line += (i == 0 ? " " : ", ") + m_items[i].first + ": " + std::to_string(m_items[i].second);
        std::string key = m_subject + "_" + m_items[i].first;
        // Turns "SetShareDBData_integrity ok" into "SetShareDBData_integrity_ok"; the cast matters
        // because isalnum() is undefined for negative values.
        for (char& c : key) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        ::testing::Test::RecordProperty(key, std::to_string(m_items[i].second));
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace reliability
