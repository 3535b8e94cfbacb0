// Instructions per call: run under valgrind's callgrind with collection off
// at the start (bench/run does), a case collects only inside its measured
// loop, and each run of the loop starts the count anew: the instructions
// counted at the end divided by the calls of the last run (printed here) are
// the instructions of one call, the loop's own few included. Without
// valgrind nothing is done.
#pragma once

#include <benchmark/benchmark.h>

namespace bench {

// Collects while it lives; construct it just before the measured loop.
class Counted {
public:
    explicit Counted(benchmark::State& state);
    ~Counted() { Stop(); }
    // Ends the collection (once); what follows the loop is not counted.
    void Stop();
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

private:
    benchmark::State& m_state;
    bool m_counting = false;
};

// Under valgrind, prints "calls counted: N" (the last run's) on stderr,
// which bench/run reads.
void ReportCountedCalls();

}  // namespace bench
