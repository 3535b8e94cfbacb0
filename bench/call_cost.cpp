// The cost of one call from C++, for the Python module's comparison
// (bench/python_call.py): GetHostStation and a one-unit GetShareDBData on
// the folder given, each repeated N times on one handler; prints
// "<operation> <nanoseconds per call>" lines.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include <VarnelNetDB/ShareDBKinds.h>

#include "PluginHost.h"

namespace {

template <typename Call>
void Time(const char* name, int repetitions, Call call) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repetitions; ++i) call();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    std::cout << name << ' ' << spent.count() / repetitions << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: call_cost FOLDER UNIT_ID N\n";
        return 2;
    }
    const std::int32_t unit = std::atoi(argv[2]);
    const int repetitions = std::atoi(argv[3]);
    bench::HostSession session(argv[1]);
    auto& db = session.db();
    Time("GetHostStation", repetitions, [&] {
        std::int32_t cpu = 0;
        bench::Require(db.GetHostStation(&cpu), "GetHostStation");
    });
    Time("GetShareDBData", repetitions, [&] {
        // As the module reads: counted, then read.
        _STDBUNITINFO row{};
        std::int32_t count = 0;
        bench::Require(db.GetShareDBData(varnel::kTableUnit, varnel::kIDKindUnit, unit, nullptr, &count),
                       "GetShareDBData");
        count = 1;
        bench::Require(db.GetShareDBData(varnel::kTableUnit, varnel::kIDKindUnit, unit, &row, &count),
                       "GetShareDBData");
    });
    return 0;
}
