// The trace the recorder writes and the replayer reads: one record per
// file-system call that succeeded on a path inside the recorded folder, in
// the order the calls returned, plus the driver's marks between steps.
// Paths are relative to the recorded folder ("." for the folder itself).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace powercut {

enum class Call : std::uint32_t {
    Open = 1,   // fd, flags, path
    Write,      // fd, offset, data
    Truncate,   // fd, offset = the new size
    Sync,       // fd (a file or a folder)
    Rename,     // path -> path2; flags = renameat2's flags
    Unlink,     // path
    Link,       // path (existing) -> path2 (new name)
    Mkdir,      // path
    Close,      // fd
    Rmdir,      // path
    StepBegin,  // offset = the step's number
    StepDone,   // offset = the step's number; the step returned success
};

// The fixed part of a record; `pathLength`, `path2Length` and `dataLength`
// bytes of path, path2 and data follow it.
struct RecordHead {
    Call call;
    std::int32_t fd;
    std::int32_t flags;
    std::uint32_t pathLength;
    std::uint32_t path2Length;
    std::uint32_t reserved;
    std::uint64_t offset;
    std::uint64_t dataLength;
};

struct Record {
    Call call{};
    int fd = -1;
    int flags = 0;
    std::string path;
    std::string path2;
    std::uint64_t offset = 0;
    std::string data;
};

// Every record of the trace file at `path`; throws std::runtime_error when
// it cannot be read or ends inside a record.
std::vector<Record> ReadTrace(const std::string& path);

// Appends `record` to the trace file at `path`.
void AppendRecord(const std::string& path, const Record& record);

// The environment variables the recorder reads: the folder whose calls it
// records, and the trace file it appends to.
inline constexpr const char* kRootVariable = "POWERCUT_ROOT";
inline constexpr const char* kTraceVariable = "POWERCUT_TRACE";

}  // namespace powercut
