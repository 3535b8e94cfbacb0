// Where the Jet test files are: the folder VARNEL_JET_FIXTURES names, else
// the CMake cache variable VARNEL_FIXTURES_DIR compiled into the test, else
// ../shared/fixtures beside the repository. The files are read in place,
// never copied into the project.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace jettest {

inline std::string FixturesRoot() {
    if (const char* set = std::getenv("VARNEL_JET_FIXTURES"); set != nullptr && *set != '\0') return set;
#ifdef VARNEL_FIXTURES_DIR
    return VARNEL_FIXTURES_DIR;
#endif
    return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "shared" / "fixtures").string();
}

// The folder `name` (jet, jet-bad) of the fixtures; empty when absent.
inline std::string FixtureFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(FixturesRoot()) / name;
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) ? folder.string() : std::string();
}

// The .mdb files of a fixture folder, sorted; empty when it is absent.
inline std::vector<std::string> FixtureFiles(const std::string& name) {
    std::vector<std::string> files;
    const std::string folder = FixtureFolder(name);
    if (folder.empty()) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".mdb") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string FixtureFile(const std::string& folder, const std::string& file) {
    const std::string dir = FixtureFolder(folder);
    return dir.empty() ? std::string() : dir + "/" + file;
}

}  // namespace jettest

// Skips the test, saying why, when the fixture folder is missing.
#define JET_REQUIRE_FIXTURES(folder)                                                            \
    do {                                                                                        \
        if (jettest::FixtureFolder(folder).empty()) {                                           \
            GTEST_SKIP() << "Jet fixtures not found: set VARNEL_FIXTURES_DIR (CMake) or "       \
                            "VARNEL_JET_FIXTURES to the folder holding " folder "/ (looked in " \
                         << jettest::FixturesRoot() << ")";                                     \
        }                                                                                       \
    } while (false)
