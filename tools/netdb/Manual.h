// The man page of netdb, made from the same command table that drives
// parsing, help and completion: every command with every option, so that
// the page cannot fall behind the tool.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace netdb {

// netdb(1) in roff: NAME, SYNOPSIS, DESCRIPTION, COMMANDS (one section per
// command: its usage, what it does, each argument and option, its own
// notes), EXIT STATUS, ENVIRONMENT, FILES, EXAMPLES (each apart), SEE ALSO.
// `description` is the general text of `netdb --help`; `files` the lines of
// FILES as "PATH\tMEANING".
std::string ManPage(const CLI::App& app, const std::string& description, const std::string& files);

// Adds the hidden flag --man, which prints the page and exits 0.
void AddManFlag(CLI::App& app, const std::string& description, const std::string& files);

}  // namespace netdb
