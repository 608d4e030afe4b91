#pragma once
// Timed cases measured against a floor: the same work without the fault, on this machine now.
// Timings swing with the machine's load, so a floor is the median of three runs, and a case that
// misses is measured again after a fresh floor run of its own, at most three runs in all: the
// load drifts over the seconds the runs take. A case that is slow on its own misses every run.

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

// Milliseconds, the median of three runs of `run`.
inline double MedianOfThreeRuns(const std::function<double()>& run) {
    std::vector<double> runs = {run(), run(), run()};
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

struct TAgainstFloor {
    double Case = 0, Floor = 0; // milliseconds, of the last attempt
    bool Held = false;
};

// Runs `runCase` until `holds(case, floor)`, at most three times; the floor is `floor` first and
// a fresh `runFloor` before each further attempt.
inline TAgainstFloor TimeAgainstFloor(const std::string& name, double floor,
                                      const std::function<double()>& runCase,
                                      const std::function<double()>& runFloor,
                                      const std::function<bool(double, double)>& holds) {
    TAgainstFloor measured;
    for (int attempt = 0; attempt < 3 && !measured.Held; ++attempt) {
        measured.Floor = attempt == 0 ? floor : runFloor();
        measured.Case = runCase();
        measured.Held = holds(measured.Case, measured.Floor);
        std::cout << "[          ] " << name << ": " << measured.Case << " ms against a floor of "
                  << measured.Floor << " ms" << (measured.Held ? "" : ", missed") << std::endl;
    }
    return measured;
}
