#include "jet/JetChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "ErrorMap.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"
#include "jet/JetReader.h"

namespace dao::jetfile {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollSliceMs = 50;  // how often a silent child is looked at
constexpr std::size_t kReadChunk = std::size_t{64} * 1024;
constexpr std::size_t kMiB = std::size_t{1024} * 1024;

int EnvInt(const char* name, int fallback, int min, int max) {
    const char* value = std::getenv(name);
    if (value == nullptr) return fallback;
    int n = 0;
    const char* end = value + std::strlen(value);
    const auto [ptr, ec] = std::from_chars(value, end, n);
    return ec == std::errc() && ptr == end && n >= min && n <= max ? n : fallback;
}

// The address space the process maps now (0 when unknown): the child's
// limit is counted from it, so that a process that reserves much (as the
// sanitizers do) still leaves the reader its allowance.
std::size_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    if (!(statm >> pages)) return 0;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pageSize > 0 ? pages * static_cast<std::size_t>(pageSize) : 0;
}

// A file descriptor closed at scope exit (or earlier, by Close).
class Fd {
public:
    explicit Fd(int fd) noexcept : m_fd(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const noexcept { return m_fd; }
    void Close() noexcept {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// In the child, before the reader runs: limits, no output, and default
// handling of the signals a fault raises.
void PrepareChild(int timeoutMs, std::size_t addressLimit) noexcept {
    const auto seconds = static_cast<rlim_t>(timeoutMs / 1000) + 1;
    const rlimit cpu{seconds, seconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    if (addressLimit != 0) {
        const rlimit as{addressLimit, addressLimit};
        ::setrlimit(RLIMIT_AS, &as);
    }
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);  // the reader writes no file
    ::setrlimit(RLIMIT_CORE, &none);
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull >= 0) {
        ::dup2(devnull, STDIN_FILENO);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);  // libmdb's warnings
        if (devnull > STDERR_FILENO) ::close(devnull);
    }
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE, SIGXCPU, SIGXFSZ, SIGTERM}) {
        ::signal(sig, SIG_DFL);
    }
    sigset_t all;
    sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
}

// The child process: killed and reaped unless it was reaped already.
class Child {
public:
    explicit Child(pid_t pid) noexcept : m_pid(pid) {}
    ~Child() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Reaps the child if it has ended. True once it has; `succeeded` tells
    // whether it exited with kDone (also taken as true when its status is
    // lost because the process ignores SIGCHLD: the stream's end mark is
    // then the only evidence, and the parser requires it).
    bool TryReap() noexcept {
        if (m_pid <= 0) return true;
        int status = 0;
        const pid_t rc = ::waitpid(m_pid, &status, WNOHANG);
        if (rc == 0 || (rc < 0 && errno == EINTR)) return false;
        m_succeeded = rc < 0 ? errno == ECHILD : WIFEXITED(status) && WEXITSTATUS(status) == exitcode::kDone;
        m_pid = 0;
        return true;
    }
    bool succeeded() const noexcept { return m_succeeded; }

private:
    pid_t m_pid;
    bool m_succeeded = false;
};

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, kPollSliceMs));
}

}  // namespace

ChildLimits ChildLimits::FromEnvironment() {
    ChildLimits limits{};
    limits.timeoutMs = EnvInt(kEnvJetTimeout, kDefaultJetTimeoutMs, kMinJetTimeoutMs, kMaxJetTimeoutMs);
    limits.memoryBytes =
        static_cast<std::size_t>(EnvInt(kEnvJetMemory, kDefaultJetMemoryMb, kMinJetMemoryMb, kMaxJetMemoryMb)) * kMiB;
    return limits;
}

bool ReaderAvailable() noexcept {
#ifdef VARNEL_DAO_HAVE_JET
    return true;
#else
    return false;
#endif
}

std::string ReadInChild(const std::string& path, const JetHeader& header, const ChildLimits& limits) {
    if (!ReaderAvailable()) ThrowJetError(jet::kUnrecognizedFormat, path);
    struct Job {
        const std::string& path;
        const JetHeader& header;
    } job{path, header};
    return RunInChild(
        path, limits,
        [](const void* context, int fd) noexcept {
            const auto* j = static_cast<const Job*>(context);
            return ReadJetFile(j->path.c_str(), j->header, fd);
        },
        &job);
}

namespace {

// Waits up to `wait` ms for the pipe to be readable. A child that has ended
// while another process still holds the pipe counts as readable once: what
// is buffered is taken without waiting for the end (`reaped` is set).
bool Readable(const Fd& readEnd, Child& child, int wait, bool& reaped, const std::string& path) {
    pollfd ready{readEnd.get(), POLLIN, 0};
    const int rc = ::poll(&ready, 1, wait);
    if (rc < 0 && errno != EINTR) ThrowErrno(errno, path);
    if (rc > 0) return true;
    if (rc == 0 && child.TryReap()) {
        reaped = true;
        ::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);
        return true;
    }
    return false;
}

// Reads one chunk onto `stream`, within the memory limit; false once the
// pipe has ended.
bool ReadChunk(const Fd& readEnd, std::string& chunk, std::string& stream, std::size_t limit, bool reaped,
               const std::string& path) {
    const ssize_t n = ::read(readEnd.get(), chunk.data(), chunk.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return !reaped;
    if (n < 0) ThrowErrno(errno, path);
    if (n == 0) return false;
    if (stream.size() + static_cast<std::size_t>(n) > limit) ThrowJetError(jet::kUnrecognizedFormat, path);
    stream.append(chunk.data(), static_cast<std::size_t>(n));
    return true;
}

// What the child writes, until the pipe ends and the child is reaped, within
// the time and memory limits.
std::string Collect(const Fd& readEnd, Child& child, const ChildLimits& limits, const std::string& path) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.timeoutMs);
    std::string stream;
    std::string chunk(kReadChunk, '\0');
    bool open = true;
    bool reaped = false;
    while (open || !reaped) {
        const int wait = MillisecondsUntil(deadline);
        if (wait == 0) ThrowJetError(jet::kUnrecognizedFormat, path);  // the child dies with `child`
        if (!open) {
            reaped = child.TryReap();
            if (!reaped) ::poll(nullptr, 0, std::min(wait, 1));
        } else if (Readable(readEnd, child, wait, reaped, path)) {
            open = ReadChunk(readEnd, chunk, stream, limits.memoryBytes, reaped, path);
        }
    }
    return stream;
}

}  // namespace

std::string RunInChild(const std::string& path, const ChildLimits& limits, ChildBody body, const void* context) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) ThrowErrno(errno, path);
    Fd readEnd(fds[0]);
    Fd writeEnd(fds[1]);
    const std::size_t mapped = MappedBytes();
    const std::size_t addressLimit = mapped != 0 ? mapped + limits.memoryBytes : 0;

    const pid_t pid = ::fork();
    if (pid < 0) ThrowErrno(errno, path);
    if (pid == 0) {
        ::close(fds[0]);
        PrepareChild(limits.timeoutMs, addressLimit);
        ::_exit(body(context, fds[1]));
    }
    Child child(pid);
    writeEnd.Close();

    std::string stream = Collect(readEnd, child, limits, path);
    if (!child.succeeded()) ThrowJetError(jet::kUnrecognizedFormat, path);
    return stream;
}

}  // namespace dao::jetfile
