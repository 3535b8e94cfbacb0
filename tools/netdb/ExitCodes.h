// netdb's exit statuses: one table for every command, printed by --help and
// the man page, so that a script can tell a "no" from a failure, a failure
// worth retrying (busy) from one that is not, and a write that happened from
// one that did not.
#pragma once

#include <array>
#include <cstdint>

namespace netdb {

enum ExitCode : int {
    kExitOk = 0,
    kExitNo = 1,           // a negative answer: not found, no, not sound, findings
    kExitUsage = 2,        // bad usage
    kExitBadInput = 3,     // an input file that cannot be imported
    kExitBusy = 4,         // another program holds the file locked
    kExitNotDatabase = 5,  // a file that cannot be opened as a share database
    kExitIo = 6,           // an I/O or permission failure
    kExitOutputLost = 7,   // the change was committed, but its output was lost
};

struct ExitCodeEntry {
    ExitCode code;
    const char* name;     // the "error" member of a JSON failure
    const char* meaning;  // for --help and the man page
};

constexpr std::array<ExitCodeEntry, 8> kExitCodes{{
    {kExitOk, "ok", "done; yes (exists); sound (check); clean (lint)"},
    {kExitNo, "no", "a negative answer: not found, no (exists), not sound (check), findings (lint)"},
    {kExitUsage, "usage", "bad usage (unknown command or option, a missing or bad argument)"},
    {kExitBadInput, "input", "bad input: a file that cannot be imported (nothing was written)"},
    {kExitBusy, "busy", "busy: another program holds the database locked past --timeout"},
    {kExitNotDatabase, "database",
     "a file that cannot be opened as a share database (damaged, foreign, tables missing)"},
    {kExitIo, "io", "an I/O or permission failure (a file or folder that cannot be read or written)"},
    {kExitOutputLost, "output", "the change was committed, but writing its output failed: do not retry it"},
}};

// The exit status of an engine or library status (a Jet error number, or 1).
ExitCode ExitCodeOfStatus(std::uint32_t status);

// The table as help text, one "  N  meaning" line a status.
const char* ExitCodeHelp();

}  // namespace netdb
