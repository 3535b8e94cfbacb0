// The console report of the suite, followed by the summary tables: for every
// case and size our time, the per-call and the kept baselines' times from the
// same run and our ratio to each; how each case's time grows from 64 to 512
// to 4096 CPUs; and the goals, each met or missed with its figure.
//
// Cases are named side/case/cpus, side "ours" (through the plug-in), "sqlite"
// (the baseline opening per call) or "kept" (the baseline on a kept
// connection); a counter "work" (candidates or stations, when a case has it)
// gives the per-unit growth as well.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

class RatioReport : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figures {
        double ours = 0;    // microseconds per call
        double sqlite = 0;  // 0 when the run has no such baseline
        double kept = 0;
        double work = 0;  // candidates or stations per call, 0 when none
    };
    void PrintRatios() const;
    void PrintGrowth() const;
    void PrintGoals() const;

    // case -> cpus -> figures, cases in the order they first ran
    std::vector<std::string> m_order;
    std::map<std::string, std::map<int, Figures>> m_cases;
};

}  // namespace bench
