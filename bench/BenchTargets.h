#pragma once
// A figure beside its floor measured in the same run, interleaved sample by sample so a load on
// the machine weighs on both alike, and its target: printed with "met" or "MISSED".

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Milliseconds `work` took.
inline double MillisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Medians of `samples` runs of each, alternating; each returns the milliseconds it measured (so
// it can leave out its own preparation).
inline std::pair<double, double> InterleavedMedians(int samples,
                                                    const std::function<double()>& measured,
                                                    const std::function<double()>& floor) {
    std::vector<double> figures, floors;
    for (int i = 0; i < samples; ++i) {
        figures.push_back(measured());
        floors.push_back(floor());
    }
    const auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {median(figures), median(floors)};
}

// Prints one line and sets the counters; `maxRatio` (figure / floor) and `maxFigure` are the
// targets, 0 for none. Returns whether both were met.
inline bool ReportAgainstFloor(benchmark::State& state, const std::string& what, double figure,
                               double floor, const char* unit, double maxRatio,
                               double maxFigure = 0) {
    const double ratio = floor > 0 ? figure / floor : 0;
    const bool met =
        (maxRatio <= 0 || ratio <= maxRatio) && (maxFigure <= 0 || figure <= maxFigure);
    std::string target;
    if (maxRatio > 0)
        target += "<= " + std::to_string(maxRatio).substr(0, 4) + " x floor";
    if (maxFigure > 0)
        target += std::string(target.empty() ? "" : ", ") +
                  "<= " + std::to_string(static_cast<long long>(maxFigure)) + " " + unit;
    std::printf("%s: %.1f %s, floor %.1f %s (%.2f x), target %s: %s\n", what.c_str(), figure, unit,
                floor, unit, ratio, target.c_str(), met ? "met" : "MISSED");
    std::fflush(stdout);
    state.counters["figure"] = figure;
    state.counters["floor"] = floor;
    state.counters["ratio"] = ratio;
    state.counters["met"] = met ? 1 : 0;
    return met;
}
