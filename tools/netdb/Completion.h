// The bash completion of netdb, made from the same command table that
// drives parsing and help, so that a new command or option completes
// without further work.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace netdb {

// The completion script for `app` and its visible subcommands: command
// names, each command's options, and for each value (an option's or a
// positional's) its choices (a validator's set), folders (named DIR or
// FOLDER), files (named FILE, or plain text) or nothing (numbers, IDs).
std::string BashCompletion(const CLI::App& app);

// Adds the hidden flag --bash-completion, which prints the script and exits 0.
void AddCompletionFlag(CLI::App& app);

}  // namespace netdb
