// netdb's failures as the user reads them: one line on standard error that
// names the file and the cause, "netdb: FILE: WHAT: CAUSE".
#pragma once

#include <cstdint>
#include <string>

#include "Library.h"

namespace netdb {

// A failure on one file; `code` is the exit status (ExitCodes.h).
class FileError : public ToolError {
public:
    FileError(std::string file, const std::string& what, int code = kExitNo);
    const std::string& file() const { return m_file; }

private:
    std::string m_file;
};

// What an engine error number means for a share database file: the
// engine's text and, where one is known, the likely cause ("not a share
// database", "the share tables are missing"...).
std::string StatusCause(std::uint32_t status);

// Prints the exception in flight (StatusError, ToolError, the engine's and
// the host's errors, any std::exception) as netdb's message on standard
// error and returns its exit status (ExitCodes.h); with `json`, also a JSON
// error object on standard output, where the answer would have been.
// `subject` is the database file the command works on, named when the
// failure does not name one itself; empty for none.
int ReportFailure(const std::string& subject, bool json = false);

// Prints a failure known by its message and exit status, as ReportFailure.
int ReportMessage(const std::string& message, int code, bool json);

}  // namespace netdb
