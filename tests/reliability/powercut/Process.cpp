/*
 * Runs a child to its end and returns its status and output. Whatever needs memory is prepared
 * before the fork; the child then only redirects its standard streams and executes the program.
 * The parent waits in a loop that also handles stops, and reads the output files once the child
 * has ended.
 */
#include "Process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace powercut {
namespace {

// A file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The driver's environment with `env` put in; made before fork(), as a
// child of a threaded process may only make async-signal-safe calls.
std::vector<std::string> EnvironmentWith(const Environment& env) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // The "=" is part of the comparison, so setting HOME replaces "HOME=..." but leaves
        // "HOMEDIR=..." alone.
        for (const auto& [name, value] : env) replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced) entries.push_back(entry);
    }
    for (const auto& [name, value] : env) entries.push_back(std::string(name).append("=").append(value));
    return entries;
}

// The pointers lead into `strings`, which must outlive them unchanged. execve() needs the closing
// null.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Runs in the child after fork(). It leaves by _exit(), so the parent's exit handlers and copied
// stream buffers are not run or flushed a second time. Status 126 means a stream could not be
// opened, 127 that execve() failed.
[[noreturn]] void Exec(char* const* argv, char* const* envp, const std::string& out1, const std::string& out2) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out1.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(out2.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

}  // namespace

Outcome RunProgram(const std::vector<std::string>& args, const Environment& env, const std::string& scratch,
                   const std::function<void()>& onStop) {
    const std::vector<std::string> environment = EnvironmentWith(env);
    const std::vector<char*> argv = Pointers(args);
    const std::vector<char*> envp = Pointers(environment);
    const std::string out1 = scratch + ".1";
    const std::string out2 = scratch + ".2";
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) Exec(argv.data(), envp.data(), out1, out2);
    Outcome outcome;
    for (;;) {
        int status = 0;
        // WUNTRACED makes stops visible too; without it a child that stops itself would be waited
        // for without end.
        if (::waitpid(pid, &status, WUNTRACED) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("waitpid failed");
        }
        if (WIFSTOPPED(status)) {
            // The child stays stopped until the callback returns.
            if (onStop) onStop();
            ::kill(pid, SIGCONT);
            continue;
        }
        // An exit code of 3 gives 3; an end by SIGKILL, signal 9, gives 137.
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
    }
    outcome.out = Slurp(scratch + ".1");
    outcome.err = Slurp(scratch + ".2");
    return outcome;
}

}  // namespace powercut
