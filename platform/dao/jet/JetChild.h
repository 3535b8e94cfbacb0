// Running the Jet reader (JetReader.h) where a fault or a hang in it cannot
// reach the caller: a forked child process with limits of time, CPU and
// memory, that may write no file and whose standard output and error go to
// /dev/null. It hands its stream over a pipe; the parent reads it within the
// time limit, kills and reaps the child when the limit passes, and treats
// every failure (a signal, a time-out, a non-zero exit, a stream that is too
// long) as a file it cannot read: 3343.
#pragma once

#include <cstddef>
#include <string>

#include "JetHeader.h"

namespace dao::jetfile {

struct ChildLimits {
    int timeoutMs;            // wall-clock time until the child is killed
    std::size_t memoryBytes;  // address space beyond the caller's; also the
                              // longest stream accepted

    // VARNEL_DAO_JET_TIMEOUT_MS (1 to 600000) and VARNEL_DAO_JET_MEMORY_MB
    // (16 to 65536); a missing or unusable value keeps the default (10 s,
    // 1024 MiB).
    static ChildLimits FromEnvironment();
};

// True when the engine was built with a Jet reader (libmdb).
bool ReaderAvailable() noexcept;

// The stream of the Jet file at `path` (header already checked). Throws 3343
// when the reader fails in any way or the engine has no reader; the mapped
// system error when no process or pipe can be made.
std::string ReadInChild(const std::string& path, const JetHeader& header, const ChildLimits& limits);

// The machinery beneath: runs `body` in the child with the pipe's write end
// and returns what it wrote, when it exits with 0 within the limits. `path`
// (the file) names failures. The body must keep to what a forked child may
// do (no locks of the parent, no exceptions out of it).
using ChildBody = int (*)(const void* context, int fd) noexcept;
std::string RunInChild(const std::string& path, const ChildLimits& limits, ChildBody body, const void* context);

}  // namespace dao::jetfile
