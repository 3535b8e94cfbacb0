#include "RatioReport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <sstream>

#include "Cases.h"

namespace bench {
namespace {

// side/case/cpus[/real_time]
bool ParseName(const std::string& name, std::string& side, std::string& label, int& cpus) {
    // Takes the first three parts and ignores the rest: "ours/new_id/64/real_time" gives side
    // "ours", label "new_id" and 64 CPUs. A size that is no number, or an unknown side, keeps the
    // run out of the tables.
    std::istringstream in(name);
    std::string size;
    if (!std::getline(in, side, '/') || !std::getline(in, label, '/') || !std::getline(in, size, '/')) return false;
    try {
        cpus = std::stoi(size);
    } catch (...) {
        return false;
    }
    return side == cases::kOurs || side == cases::kSqlite || side == cases::kKept;
}

double ToMicroseconds(double value, benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond:
            return value / 1e3;
        case benchmark::kMillisecond:
            return value * 1e3;
        case benchmark::kSecond:
            return value * 1e6;
        // Microseconds, the unit the figures are kept in, arrive here unchanged.
        default:
            return value;
    }
}

template <std::size_t N>
bool In(const std::array<std::string_view, N>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

const char* Verdict(bool met) {
    // Both words are six characters wide, so the columns after them line up.
    return met ? "met   " : "MISSED";
}

// printf-style output to the report's stream; the compiler checks the format.
[[gnu::format(printf, 2, 3)]] void Print(std::ostream& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out << line;
}

}  // namespace

void RatioReport::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median stands for the case; otherwise its one run.
    const bool repeated = std::any_of(runs.begin(), runs.end(), [](const Run& run) {
        return run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    });
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        if (repeated ? run.run_type != Run::RT_Aggregate || run.aggregate_name != "median"
                     : run.run_type != Run::RT_Iteration)
            continue;
        std::string side;
        std::string label;
        int cpus = 0;
        if (!ParseName(run.benchmark_name(), side, label, cpus)) continue;
        if (m_cases.find(label) == m_cases.end()) m_order.push_back(label);
        Figures& f = m_cases[label][cpus];
        const double micros = ToMicroseconds(run.GetAdjustedRealTime(), run.time_unit);
        (side == cases::kOurs ? f.ours : side == cases::kSqlite ? f.sqlite : f.kept) = micros;
        if (auto it = run.counters.find("work"); it != run.counters.end()) f.work = it->second.value;
    }
}

void RatioReport::Finalize() {
    PrintRatios();
    PrintGrowth();
    PrintGoals();
    ConsoleReporter::Finalize();
}

void RatioReport::PrintRatios() const {
    std::ostream& out = GetOutputStream();
    Print(out, "\n%-18s %6s %12s %12s %12s %8s %8s\n", "case", "cpus", "ours (us)", "sqlite (us)", "kept (us)", "ratio",
          "to kept");
    // A time and our ratio to it, or dashes when the run has no such baseline.
    auto column = [](double ours, double base, char* time, char* ratio) {
        if (base > 0) {
            std::snprintf(time, 16, "%.1f", base);
            std::snprintf(ratio, 16, "%.2f", ours / base);
        } else {
            std::snprintf(time, 16, "-");
            std::snprintf(ratio, 16, "-");
        }
    };
    for (const std::string& label : m_order) {
        for (const auto& [cpus, f] : m_cases.at(label)) {
            char sqlite[16];
            char sqliteRatio[16];
            char kept[16];
            char keptRatio[16];
            column(f.ours, f.sqlite, sqlite, sqliteRatio);
            column(f.ours, f.kept, kept, keptRatio);
            Print(out, "%-18s %6d %12.1f %12s %12s %8s %8s\n", label.c_str(), cpus, f.ours, sqlite, kept, sqliteRatio,
                  keptRatio);
        }
    }
}

void RatioReport::PrintGrowth() const {
    std::ostream& out = GetOutputStream();
    Print(out, "\nGrowth of our time per call (and per candidate or station)\n");
    Print(out, "%-18s %10s %10s %10s %18s\n", "case", "64->512", "512->4096", "64->4096", "per unit 64->4096");
    for (const std::string& label : m_order) {
        const auto& sizes = m_cases.at(label);
        auto at = [&sizes](int cpus) { return sizes.contains(cpus) ? sizes.at(cpus) : Figures{}; };
        const Figures a = at(64);
        const Figures b = at(512);
        const Figures c = at(4096);
        if (a.ours <= 0 || b.ours <= 0 || c.ours <= 0) continue;
        Print(out, "%-18s %10.2f %10.2f %10.2f", label.c_str(), b.ours / a.ours, c.ours / b.ours, c.ours / a.ours);
        if (a.work > 0 && c.work > 0) Print(out, " %18.2f", (c.ours / c.work) / (a.ours / a.work));
        Print(out, "\n");
    }
}

void RatioReport::PrintGoals() const {
    std::ostream& out = GetOutputStream();
    Print(out, "\nGoals\n");
    // The worst ratio over the sizes to the baseline `base` picks; 0 without it.
    auto worstRatio = [this](const std::string& label, double Figures::*base) {
        double worst = 0;
        for (const auto& [cpus, f] : m_cases.at(label))
            if (f.*base > 0) worst = std::max(worst, f.ours / (f.*base));
        return worst;
    };
    auto goal = [&out](const std::string& label, const char* against, double worst, double limit) {
        if (worst <= 0) return;  // no such baseline in this run
        Print(out, "  %s %-18s worst ratio to %-8s %.2f (limit %.1f)\n", Verdict(worst <= limit), label.c_str(),
              against, worst, limit);
    };
    for (const std::string& label : m_order) {
        if (In(cases::kReads, label)) {
            goal(label, "per-call", worstRatio(label, &Figures::sqlite), cases::kReadLimit);
            goal(label, "kept", worstRatio(label, &Figures::kept), cases::kKeptReadLimit);
        } else if (In(cases::kWrites, label)) {
            goal(label, "per-call", worstRatio(label, &Figures::sqlite), cases::kWriteLimit);
        }
    }
    for (const std::string& label : m_order) {
        const auto& sizes = m_cases.at(label);
        if (!sizes.contains(64) || !sizes.contains(4096) || sizes.at(64).ours <= 0) continue;
        const Figures a = sizes.at(64);
        const Figures c = sizes.at(4096);
        if (In(cases::kLookups, label)) {
            const double growth = c.ours / a.ours;
            Print(out, "  %s %-18s lookup growth 64->4096 %.2f (limit %.1f)\n",
                  Verdict(growth <= cases::kLookupGrowthLimit), label.c_str(), growth, cases::kLookupGrowthLimit);
        } else if (In(cases::kTopology, label) && a.work > 0 && c.work > 0) {
            const double growth = (c.ours / c.work) / (a.ours / a.work);
            Print(out, "  %s %-18s time per unit of work 64->4096 %.2f (work %.0f -> %.0f, limit %.1f)\n",
                  Verdict(growth <= cases::kLookupGrowthLimit), label.c_str(), growth, a.work, c.work,
                  cases::kLookupGrowthLimit);
        }
    }
    out.flush();
}

}  // namespace bench
