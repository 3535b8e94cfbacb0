// How `netdb graph` grows with the project: the time of the command on the
// benchmark projects of 512 and 4096 CPUs (the median of three runs each),
// and their ratio. A picture that grows with the project gives about 8 for
// eight times the CPUs; one that grows with its square, about 64.
//
// Usage: netdb_graph_growth NETDB [ARGS...]   (ARGS are added to `graph DIR`,
// e.g. --full, or -o x.svg to include the rendering)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "ProjectFixture.h"

namespace {

constexpr int kRuns = 3;

// Seconds of one run of `netdb graph DIR ARGS...`, its output discarded.
double TimeGraph(const std::string& netdb, const std::string& folder, const std::vector<std::string>& extra) {
    std::vector<std::string> args{netdb, "graph", folder};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, netdb.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot run " + netdb);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("netdb graph failed on " + folder);
    return std::chrono::duration<double>(end - start).count();
}

double Median(const std::string& netdb, const std::string& folder, const std::vector<std::string>& extra) {
    std::vector<double> times;
    times.reserve(kRuns);
    for (int i = 0; i < kRuns; ++i) times.push_back(TimeGraph(netdb, folder, extra));
    std::sort(times.begin(), times.end());
    return times[kRuns / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s NETDB [graph options...]\n", argv[0]);
        return 2;
    }
    try {
        const std::string netdb = argv[1];
        const std::vector<std::string> extra(argv + 2, argv + argc);
        std::string options;
        for (const auto& e : extra) options += " " + e;
        const double small = Median(netdb, bench::Project::Of(512).folder(), extra);
        const double large = Median(netdb, bench::Project::Of(4096).folder(), extra);
        std::printf(
            "netdb graph%s: 512 CPUs %.3f s, 4096 CPUs %.3f s: growth %.1f for 8 times the CPUs "
            "(8 grows with the project, 64 with its square)\n",
            options.c_str(), small, large, large / small);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "netdb_graph_growth: %s\n", e.what());
        return 1;
    }
}
