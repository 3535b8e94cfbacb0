#include "Instructions.h"

#include <cstdint>
#include <cstdio>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_COUNTING RUNNING_ON_VALGRIND
#define BENCH_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#define BENCH_ZERO() CALLGRIND_ZERO_STATS
#else
#define BENCH_ZERO()
#define BENCH_COUNTING 0
#define BENCH_TOGGLE()
#endif

namespace bench {
namespace {
std::uint64_t g_calls = 0;
}

// Each run of a case starts the count anew, so that what is left at the end
// is the last run's: the earlier ones (the library's first open and
// prepares among them) only warm it up.
Counted::Counted(benchmark::State& state) : m_state(state) {
    if (!BENCH_COUNTING) return;
    BENCH_ZERO();
    BENCH_TOGGLE();
    m_counting = true;
}

void Counted::Stop() {
    if (!m_counting) return;
    m_counting = false;
    BENCH_TOGGLE();
    g_calls = static_cast<std::uint64_t>(m_state.iterations());
}

void ReportCountedCalls() {
    if (BENCH_COUNTING) std::fprintf(stderr, "calls counted: %llu\n", static_cast<unsigned long long>(g_calls));
}

}  // namespace bench
