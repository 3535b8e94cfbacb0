// Child processes of the driver: the tools under test, run with a given
// environment, their output kept.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace powercut {

using Environment = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
    int status = -1;  // the exit code, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Runs `args` (args[0] a path) with `env` added to the driver's
// environment, standard input from /dev/null, output into `scratch`.1 and
// `scratch`.2. Each time the child stops itself (SIGSTOP), `onStop` runs and
// the child is continued.
Outcome RunProgram(const std::vector<std::string>& args, const Environment& env, const std::string& scratch,
                   const std::function<void()>& onStop = {});

}  // namespace powercut
