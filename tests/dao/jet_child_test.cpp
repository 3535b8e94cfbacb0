// The child process that runs the Jet reader: its output is taken only when
// it ends well within its limits; every other end is an engine error, and
// the child is always reaped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include <VarnelDao/JetError.h>

#include "JetTestSupport.h"

namespace {

using dao::jetfile::ChildLimits;
using dao::jetfile::RunInChild;
using daotest::JetCode;

// The size_t operand carries into the products below, so 1024 * kMiB is worked out as a size_t,
// 1073741824, and not as an int.
constexpr std::size_t kMiB = std::size_t{1024} * 1024;

// Loops because one write may take only part of the text. Returns 0 once all n bytes are out and 1
// on an error or an empty write, so a body can return the result as its own status.
int WriteAll(int fd, const char* text, std::size_t n) noexcept {
    while (n > 0) {
        const ssize_t w = ::write(fd, text, n);
        if (w <= 0) return 1;
        text += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

int Hello(const void*, int fd) noexcept {
    return WriteAll(fd, "hello", 5);
}
// The text goes out whole before the bad status: WriteAll gives 0, so the body returns 3, or 4 if
// the write failed. Bytes already received must not count as a result.
int ExitThree(const void*, int fd) noexcept {
    return WriteAll(fd, "partial", 7) + 3;
}
// Writes first, so that the stream already holds bytes when the signal ends the child.
int Crash(const void*, int fd) noexcept {
    WriteAll(fd, "partial", 7);
    ::raise(SIGSEGV);
    return 0;
}
// Keeps the pipe open and writes nothing, so the parent sees neither data nor an end of the
// stream. The loop is needed because pause returns after a handled signal.
int Hang(const void*, int) noexcept {
    for (;;) ::pause();
}
// Here the stream ends early while the process lives on, so the wait for the exit has to obey the
// time limit too, not just the reading.
int CloseAndHang(const void*, int fd) noexcept {
    ::close(fd);
    for (;;) ::pause();
}
int Spin(const void*, int) noexcept {
    // Accesses to a volatile are side effects, so the compiler may not assume that the loop ends
    // and drop it. The unsigned counter wraps to 0 without undefined behaviour.
    volatile unsigned long i = 0;
    for (;;) {
        const unsigned long next = i + 1;
        i = next;
    }
}
int TwoMiB(const void*, int fd) noexcept {
    // Static, to keep 1 MiB off the stack. The block goes out twice, 2 MiB in all, against the 1
    // MiB allowance of its case.
    static char block[kMiB];
    std::memset(block, 'x', sizeof block);
    return WriteAll(fd, block, sizeof block) + WriteAll(fd, block, sizeof block);
}
int Allocate256MiB(const void*, int fd) noexcept {
    void* p = std::malloc(256 * kMiB);
    if (p == nullptr) return 7;
    // Touching the block makes the system back it with real memory instead of only reserving
    // addresses.
    std::memset(p, 1, 256 * kMiB);
    std::free(p);
    return WriteAll(fd, "done", 4);
}
int WriteAFile(const void* context, int fd) noexcept {
    // The context is the path. Without O_CREAT the file must exist beforehand; a refused open or
    // write ends in status 5.
    const int file = ::open(static_cast<const char*>(context), O_WRONLY);
    if (file < 0 || ::write(file, "changed", 7) != 7) return 5;
    return WriteAll(fd, "wrote", 5);
}

ChildLimits Limits(int timeoutMs = 5000, std::size_t memory = 64 * kMiB) {
    return ChildLimits{timeoutMs, memory};
}

// No child of this process is left, reaped or not.
bool NoChildLeft() {
    // waitpid gives 0 while a child still runs and a process id for one that it has just reaped;
    // only -1 with ECHILD means that there are none.
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(JetChild, HandsOverWhatAChildThatEndsWellWrote) {
    EXPECT_EQ(RunInChild("f", Limits(), Hello, nullptr), "hello");
    EXPECT_TRUE(NoChildLeft());
}

TEST(JetChild, EveryOtherEndIsUnrecognizedFormatWithinItsTime) {
    const struct {
        const char* name;
        dao::jetfile::ChildBody body;
        ChildLimits limits;
    } cases[] = {
        {"non-zero exit", ExitThree, Limits()},
        {"crash", Crash, Limits()},
        {"hang", Hang, Limits(300)},
        {"pipe closed, then hang", CloseAndHang, Limits(300)},
        {"endless work", Spin, Limits(300)},
        {"more output than the memory limit", TwoMiB, Limits(5000, kMiB)},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(JetCode([&] { RunInChild("f", c.limits, c.body, nullptr); }), dao::jet::kUnrecognizedFormat)
            << c.name;
        // The 2000 ms on top of the limit leave room to start, stop and reap the child: a 300 ms
        // case must be over within 2300 ms.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.limits.timeoutMs + 2000))
            << c.name;
        EXPECT_TRUE(NoChildLeft()) << c.name;
    }
}

TEST(JetChild, MemoryBeyondTheAllowanceIsRefused) {
    // The same body runs under both allowances, so the refusal at 16 MiB comes from the limit and
    // not from the body.
    EXPECT_EQ(RunInChild("f", Limits(10000, 1024 * kMiB), Allocate256MiB, nullptr), "done");
    EXPECT_EQ(JetCode([] { RunInChild("f", Limits(10000, 16 * kMiB), Allocate256MiB, nullptr); }),
              dao::jet::kUnrecognizedFormat);
    EXPECT_TRUE(NoChildLeft());
}

TEST(JetChild, TheChildCanWriteNoFile) {
    TempDir dir;
    const std::string path = dir.file("victim");
    daotest::WriteFile(path, "original");
    EXPECT_EQ(JetCode([&] { RunInChild("f", Limits(), WriteAFile, path.c_str()); }), dao::jet::kUnrecognizedFormat);
    // The error code alone would not show whether bytes reached the file before the child ended,
    // so the content is compared as well.
    EXPECT_EQ(daotest::ReadFile(path), "original");
}

TEST(JetChild, ALostExitStatusLeavesTheStreamToDecide) {
    // A process that ignores SIGCHLD has its children reaped by the system.
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &ignore, &old);
    std::string out;
    // Code and output are kept in variables so that the old SIGCHLD action is back in place before
    // anything is checked.
    const std::int32_t code = JetCode([&] { out = RunInChild("f", Limits(), Hello, nullptr); });
    ::sigaction(SIGCHLD, &old, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "hello");
}

TEST(JetChild, LimitsComeFromTheEnvironmentWithinBounds) {
    // A null entry stands for an unset variable. Values out of range are not clamped: 600001 gives
    // the default timeout, as do 0 and the malformed 12s.
    const struct {
        const char* timeout;
        const char* memory;
        int timeoutMs;
        std::size_t memoryBytes;
    } cases[] = {
        {nullptr, nullptr, dao::kDefaultJetTimeoutMs, dao::kDefaultJetMemoryMb * kMiB},
        {"2500", "64", 2500, 64 * kMiB},
        {"0", "8", dao::kDefaultJetTimeoutMs, dao::kDefaultJetMemoryMb * kMiB},
        {"600001", "65537", dao::kDefaultJetTimeoutMs, dao::kDefaultJetMemoryMb * kMiB},
        {"12s", "-1", dao::kDefaultJetTimeoutMs, dao::kDefaultJetMemoryMb * kMiB},
    };
    for (const auto& c : cases) {
        if (c.timeout)
            ::setenv(dao::kEnvJetTimeout, c.timeout, 1);
        else
            ::unsetenv(dao::kEnvJetTimeout);
        if (c.memory)
            ::setenv(dao::kEnvJetMemory, c.memory, 1);
        else
            ::unsetenv(dao::kEnvJetMemory);
        const ChildLimits limits = ChildLimits::FromEnvironment();
        EXPECT_EQ(limits.timeoutMs, c.timeoutMs) << (c.timeout ? c.timeout : "unset");
        EXPECT_EQ(limits.memoryBytes, c.memoryBytes) << (c.memory ? c.memory : "unset");
    }
    ::unsetenv(dao::kEnvJetTimeout);
    ::unsetenv(dao::kEnvJetMemory);
}

}  // namespace
