#pragma once
// Targets of the benchmarks. Each measured figure is printed beside its floor from the same run,
// its target and "met" or "MISSED"; a miss is also appended to the file that BRELVO_BENCH_MISSES
// names, which `make bench` lists at its end.
//
// The Google Benchmark programs run every benchmark in 11 repetitions, randomly interleaved with
// the others of the program (so a figure and its floor share the machine's load), show the median
// of each, and judge the targets registered with AddBenchTarget on those medians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct TBenchSamples {
    std::vector<double> Values;
    bool Empty() const { return Values.empty(); }
    double Median() const {
        std::vector<double> sorted = Values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n == 0 ? 0 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double Min() const {
        return Values.empty() ? 0 : *std::min_element(Values.begin(), Values.end());
    }
    double Max() const {
        return Values.empty() ? 0 : *std::max_element(Values.begin(), Values.end());
    }
};

struct TBenchTarget {
    TBenchTarget(std::string label, std::string measured, std::string floor, double maxValue,
                 double maxRatio = 0, std::string unit = "ms", std::string counter = {},
                 std::string floorCounter = {})
        : Label(std::move(label)), Measured(std::move(measured)), Floor(std::move(floor)),
          MaxValue(maxValue), MaxRatio(maxRatio), Unit(std::move(unit)),
          Counter(std::move(counter)), FloorCounter(std::move(floorCounter)) {}
    std::string Label;        // what is measured, as printed
    std::string Measured;     // run name of the measured benchmark ("BM_WheelSpinFrame/96")
    std::string Floor;        // run name of its floor
    double MaxValue = 0;      // at most this many units; 0: no bound of its own
    double MaxRatio = 0;      // at most this multiple of the floor; 0: no bound of its own
    std::string Unit = "ms";  // ms or us for times; any other unit is a counter's
    std::string Counter;      // a counter of the measured run instead of its time
    std::string FloorCounter; // the floor run's counter; empty: the same as Counter
};

// Where the verdicts of this program go: its name and the misses so far.
struct TBenchVerdicts {
    std::string Program = "bench";
    int Misses = 0;
};

inline TBenchVerdicts& BenchVerdicts() {
    static TBenchVerdicts verdicts;
    return verdicts;
}

inline std::string BenchTargetText(const TBenchTarget& target) {
    char text[160];
    if (target.MaxValue > 0 && target.MaxRatio > 0)
        std::snprintf(text, sizeof text, "at most %g %s and %g x the floor", target.MaxValue,
                      target.Unit.c_str(), target.MaxRatio);
    else if (target.MaxValue > 0)
        std::snprintf(text, sizeof text, "at most %g %s", target.MaxValue, target.Unit.c_str());
    else
        std::snprintf(text, sizeof text, "at most %g x the floor", target.MaxRatio);
    return text;
}

// Prints one verdict line and records a miss; true when the target is met.
inline bool ReportBenchTarget(const TBenchTarget& target, const TBenchSamples& measured,
                              const TBenchSamples& floor) {
    const double value = measured.Median(), floorValue = floor.Median();
    const double ratio = floorValue > 0 ? value / floorValue : 0;
    const bool met = !measured.Empty() && !floor.Empty() &&
                     (target.MaxValue <= 0 || value <= target.MaxValue) &&
                     (target.MaxRatio <= 0 || (floorValue > 0 && ratio <= target.MaxRatio));
    const char* unit = target.Unit.c_str();
    std::printf("TARGET %s: %.4g %s (%.4g-%.4g, %zu runs), floor %.4g %s (%zu runs), %.2f x the "
                "floor; target %s: %s\n",
                target.Label.c_str(), value, unit, measured.Min(), measured.Max(),
                measured.Values.size(), floorValue, unit, floor.Values.size(), ratio,
                BenchTargetText(target).c_str(), met ? "met" : "MISSED");
    std::fflush(stdout);
    if (!met) {
        ++BenchVerdicts().Misses;
        if (const char* file = std::getenv("BRELVO_BENCH_MISSES"); file && *file)
            if (FILE* out = std::fopen(file, "a")) {
                std::fprintf(out, "%s: %s: %.4g %s, floor %.4g %s (%.2f x); target %s\n",
                             BenchVerdicts().Program.c_str(), target.Label.c_str(), value, unit,
                             floorValue, unit, ratio, BenchTargetText(target).c_str());
                std::fclose(out);
            }
    }
    return met;
}

// The counter in which a benchmark that draws layers reports its minor page faults per
// iteration (TBenchPageFaults in BenchSupport.h).
inline constexpr const char* BenchPageFaultsCounter = "faults";

// Prints the page faults per iteration of a target's run and of its floor, when they were counted.
inline void ReportBenchPageFaults(const TBenchSamples& measured, const TBenchSamples& floor) {
    if (measured.Empty())
        return;
    if (floor.Empty())
        std::printf("  page faults per iteration: %.4g (%.4g-%.4g)\n", measured.Median(),
                    measured.Min(), measured.Max());
    else
        std::printf("  page faults per iteration: %.4g (%.4g-%.4g), floor %.4g\n",
                    measured.Median(), measured.Min(), measured.Max(), floor.Median());
    std::fflush(stdout);
}

// Prints the counters of a target's run that tell its cost beside the time: those whose names
// hold "faults", "allocs" or "per_record" (the counter "faults" has its own line above), with
// the floor's where its run has the same counter.
inline void ReportBenchCosts(const std::map<std::string, TBenchSamples>& measured,
                             const std::map<std::string, TBenchSamples>& floor) {
    for (const auto& [name, samples] : measured) {
        if (name == BenchPageFaultsCounter || samples.Empty() ||
            (name.find("faults") == std::string::npos && name.find("allocs") == std::string::npos &&
             name.find("per_record") == std::string::npos))
            continue;
        const auto other = floor.find(name);
        if (other != floor.end() && !other->second.Empty() && &floor != &measured)
            std::printf("  %s: %.4g (%.4g-%.4g), floor %.4g\n", name.c_str(), samples.Median(),
                        samples.Min(), samples.Max(), other->second.Median());
        else
            std::printf("  %s: %.4g (%.4g-%.4g)\n", name.c_str(), samples.Median(), samples.Min(),
                        samples.Max());
    }
    std::fflush(stdout);
}

inline std::vector<TBenchTarget>& BenchTargets() {
    static std::vector<TBenchTarget> targets;
    return targets;
}

// Registers a target at namespace scope: `[[maybe_unused]] const bool x = AddBenchTarget({...});`
inline bool AddBenchTarget(TBenchTarget target) {
    BenchTargets().push_back(std::move(target));
    return true;
}

// Collects the figure of every repetition and shows the median of each benchmark (or its one
// run) on the console.
class TBenchTargetReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        std::vector<Run> shown;
        for (const Run& run : reports) {
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    shown.push_back(run);
                continue;
            }
            if (run.error_occurred) {
                FFailed.push_back(run.run_name.str());
                shown.push_back(run);
            } else {
                Record(run);
            }
            if (run.repetitions <= 1 && !run.error_occurred)
                shown.push_back(run);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    TBenchSamples Samples(const std::string& name, const std::string& counter,
                          const std::string& unit) const {
        TBenchSamples samples;
        const auto found = FRuns.find(name);
        if (found == FRuns.end())
            return samples;
        for (const TRecorded& recorded : found->second) {
            if (counter.empty()) {
                samples.Values.push_back(recorded.Seconds * (unit == "us" ? 1e6 : 1e3));
            } else if (const auto c = recorded.Counters.find(counter);
                       c != recorded.Counters.end()) {
                samples.Values.push_back(c->second);
            }
        }
        return samples;
    }

    // Every counter of a run, by name.
    std::map<std::string, TBenchSamples> Counters(const std::string& name) const {
        std::map<std::string, TBenchSamples> counters;
        const auto found = FRuns.find(name);
        if (found == FRuns.end())
            return counters;
        for (const TRecorded& recorded : found->second)
            for (const auto& [counter, value] : recorded.Counters)
                counters[counter].Values.push_back(value);
        return counters;
    }

    bool Failed(const std::string& name) const {
        return std::find(FFailed.begin(), FFailed.end(), name) != FFailed.end();
    }

private:
    struct TRecorded {
        double Seconds = 0;
        std::map<std::string, double> Counters;
    };
    void Record(const Run& run) {
        TRecorded recorded;
        recorded.Seconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto& [name, counter] : run.counters)
            recorded.Counters[name] = counter.value;
        FRuns[run.run_name.str()].push_back(recorded);
    }
    std::map<std::string, std::vector<TRecorded>> FRuns;
    std::vector<std::string> FFailed;
};

// Runs the benchmarks named on the command line (11 interleaved repetitions unless the command
// line says otherwise), then judges the registered targets. Returns the exit status.
inline int RunBenchmarksWithTargets(int argc, char** argv) {
    const char* slash = std::strrchr(argv[0], '/');
    BenchVerdicts().Program = slash ? slash + 1 : argv[0];
    std::vector<char*> args(argv, argv + argc);
    auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
                return true;
        return false;
    };
    static char repetitions[] = "--benchmark_repetitions=11";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char minTime[] = "--benchmark_min_time=0.05";
    if (!given("--benchmark_repetitions"))
        args.push_back(repetitions);
    if (!given("--benchmark_enable_random_interleaving"))
        args.push_back(interleave);
    if (!given("--benchmark_min_time"))
        args.push_back(minTime);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    TBenchTargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const TBenchTarget& target : BenchTargets()) {
        const TBenchSamples measured =
            reporter.Samples(target.Measured, target.Counter, target.Unit);
        const TBenchSamples floor = reporter.Samples(
            target.Floor, target.FloorCounter.empty() ? target.Counter : target.FloorCounter,
            target.Unit);
        if (reporter.Failed(target.Measured) || reporter.Failed(target.Floor)) {
            ReportBenchTarget(target, {}, {}); // a failed run misses its target
        } else if (!measured.Empty() && !floor.Empty()) {
            ReportBenchTarget(target, measured, floor);
            ReportBenchPageFaults(reporter.Samples(target.Measured, BenchPageFaultsCounter, ""),
                                  reporter.Samples(target.Floor, BenchPageFaultsCounter, ""));
            const auto measuredCounters = reporter.Counters(target.Measured);
            if (target.Floor == target.Measured)
                ReportBenchCosts(measuredCounters, measuredCounters);
            else
                ReportBenchCosts(measuredCounters, reporter.Counters(target.Floor));
        }
        // else filtered out on the command line
    }
    return 0;
}
