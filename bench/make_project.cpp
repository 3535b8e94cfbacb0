// Builds a benchmark project into a folder, for the tests and benchmarks
// that run the built tools on it.
//
// Usage: netdb_make_project DIR CPUS   (DIR must exist and hold no share
// database; CPUS a multiple of 64)
#include <cstdio>
#include <exception>
#include <string>

#include "ProjectFixture.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIR CPUS\n", argv[0]);
        return 2;
    }
    try {
        bench::BuildProject(argv[1], std::stoi(argv[2]));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "netdb_make_project: %s\n", e.what());
        return 1;
    }
}
