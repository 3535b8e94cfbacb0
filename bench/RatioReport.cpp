#include "RatioReport.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "Cases.h"

namespace bench {
namespace {

// side/case/cpus[/real_time]
bool ParseName(const std::string& name, std::string& side, std::string& label, int& cpus) {
    std::istringstream in(name);
    std::string size;
    if (!std::getline(in, side, '/') || !std::getline(in, label, '/') || !std::getline(in, size, '/')) return false;
    try {
        cpus = std::stoi(size);
    } catch (...) {
        return false;
    }
    return side == cases::kOurs || side == cases::kSqlite;
}

double ToMicroseconds(double value, benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond: return value / 1e3;
    case benchmark::kMillisecond: return value * 1e3;
    case benchmark::kSecond: return value * 1e6;
    default: return value;
    }
}

template <std::size_t N>
bool In(const std::array<std::string_view, N>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

const char* Verdict(bool met) { return met ? "met   " : "MISSED"; }

// printf-style output to the report's stream.
template <typename... Args>
void Print(std::ostream& out, const char* format, Args... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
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
        std::string side, label;
        int cpus = 0;
        if (!ParseName(run.benchmark_name(), side, label, cpus)) continue;
        if (m_cases.find(label) == m_cases.end()) m_order.push_back(label);
        Figures& f = m_cases[label][cpus];
        const double micros = ToMicroseconds(run.GetAdjustedRealTime(), run.time_unit);
        (side == cases::kOurs ? f.ours : f.sqlite) = micros;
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
    Print(out, "\n%-18s %6s %14s %14s %8s\n", "case", "cpus", "ours (us)", "sqlite (us)", "ratio");
    for (const std::string& label : m_order) {
        for (const auto& [cpus, f] : m_cases.at(label)) {
            if (f.sqlite > 0)
                Print(out, "%-18s %6d %14.1f %14.1f %8.2f\n", label.c_str(), cpus, f.ours, f.sqlite,
                             f.ours / f.sqlite);
            else
                Print(out, "%-18s %6d %14.1f %14s %8s\n", label.c_str(), cpus, f.ours, "-", "-");
        }
    }
}

void RatioReport::PrintGrowth() const {
    std::ostream& out = GetOutputStream();
    Print(out, "\nGrowth of our time per call (and per candidate or station)\n");
    Print(out, "%-18s %10s %10s %10s %18s\n", "case", "64->512", "512->4096", "64->4096", "per unit 64->4096");
    for (const std::string& label : m_order) {
        const auto& sizes = m_cases.at(label);
        auto at = [&sizes](int cpus) { return sizes.count(cpus) ? sizes.at(cpus) : Figures{}; };
        const Figures a = at(64), b = at(512), c = at(4096);
        if (a.ours <= 0 || b.ours <= 0 || c.ours <= 0) continue;
        Print(out, "%-18s %10.2f %10.2f %10.2f", label.c_str(), b.ours / a.ours, c.ours / b.ours,
                     c.ours / a.ours);
        if (a.work > 0 && c.work > 0)
            Print(out, " %18.2f", (c.ours / c.work) / (a.ours / a.work));
        Print(out, "\n");
    }
}

void RatioReport::PrintGoals() const {
    std::ostream& out = GetOutputStream();
    Print(out, "\nGoals\n");
    auto worstRatio = [this](const std::string& label) {
        double worst = 0;
        for (const auto& [cpus, f] : m_cases.at(label))
            if (f.sqlite > 0) worst = std::max(worst, f.ours / f.sqlite);
        return worst;
    };
    for (const std::string& label : m_order) {
        const bool read = In(cases::kReads, label);
        if (!read && !In(cases::kWrites, label)) continue;
        const double limit = read ? cases::kReadLimit : cases::kWriteLimit;
        const double worst = worstRatio(label);
        if (worst <= 0) continue;  // no baseline in this run
        Print(out, "  %s %-18s worst ratio %.2f (limit %.1f)\n", Verdict(worst <= limit), label.c_str(), worst,
                     limit);
    }
    for (const std::string& label : m_order) {
        const auto& sizes = m_cases.at(label);
        if (!sizes.count(64) || !sizes.count(4096) || sizes.at(64).ours <= 0) continue;
        const Figures a = sizes.at(64), c = sizes.at(4096);
        if (In(cases::kLookups, label)) {
            const double growth = c.ours / a.ours;
            Print(out, "  %s %-18s lookup growth 64->4096 %.2f (limit %.1f)\n",
                         Verdict(growth <= cases::kLookupGrowthLimit), label.c_str(), growth,
                         cases::kLookupGrowthLimit);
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
