#pragma once
// What the benchmark programs share: the foundation units started as the program starts them in a
// temporary per-user folder, cached answers of monitored accounts, the start of the control units
// on an offscreen application, the floor of any repaint and the resident memory of the process.

#include "BenchTargets.h"
#include "Brelvo3.Logging.h"
#include "Brelvo3.Options.h"
#include "Brelvo3.Settings.h"
#include "Brelvo3.UI.Icons.h"
#include "Brelvo3.UI.Resources.h"
#include "Brelvo3.UI.Style.FontHelper.h"
#include "Helmvane.AppName.h"
#include "Helmvane.Controller.Direct.h"
#include "Kalvum.Console.Help.h"
#include "Kalvum.Debug.Consts.h"
#include "Kalvum.Debug.h"
#include "Kalvum.Files.Paths.Fillers.h"
#include "Kalvum.Files.Paths.h"
#include "Platform.Files.h"
#include "Platform.Process.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <simdjson.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// The foundation units in the program's start-up order, on the folders the environment names.
inline void InitializeBenchFoundationUnits() {
    InitializeHelmvaneAppName();
    InitializeKalvumConsoleHelp();
    InitializeKalvumDebugConsts();
    InitializeKalvumDebug();
    InitializeKalvumFilesPathsFillers();
    InitializeKalvumFilesPaths();
    InitializeBrelvo3Logging();
    InitializeBrelvo3Options();
    InitializeBrelvo3Settings();
}

inline void FinalizeBenchFoundationUnits() {
    FinalizeBrelvo3Settings();
    FinalizeBrelvo3Options();
    FinalizeBrelvo3Logging();
    FinalizeKalvumFilesPaths();
    FinalizeKalvumFilesPathsFillers();
    FinalizeKalvumDebug();
    FinalizeKalvumDebugConsts();
    FinalizeKalvumConsoleHelp();
}

class TBenchFoundation {
public:
    TBenchFoundation() {
        char templ[] = "/tmp/brelvo-bench-XXXXXX";
        FDir = mkdtemp(templ);
        setenv("XDG_CONFIG_HOME", (FDir + "/config").c_str(), 1);
        setenv("HOME", FDir.c_str(), 1);
        SetCommandLine(std::vector<std::string>{});
        SetExecutablePathOverride(FDir + "/Brelvo3Helmvane");
        InitializeBenchFoundationUnits();
    }
    ~TBenchFoundation() {
        FinalizeBenchFoundationUnits();
        std::error_code ignored;
        std::filesystem::remove_all(FDir, ignored);
    }
    TBenchFoundation(const TBenchFoundation&) = delete;
    TBenchFoundation& operator=(const TBenchFoundation&) = delete;

private:
    std::string FDir;
};

// Runs the benchmarks named on the command line in an offscreen application with the fonts and
// icons the controls draw with. Qt's own scaling stays off: each benchmark sets the resolution it
// measures through the screen overrides.
inline int RunGuiBenchmarks(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    QApplication app(argc, argv);
    InitializeBrelvo3UIResources();
    InitializeBrelvo3UIStyleFontHelper();
    const int status = RunBenchmarksWithTargets(argc, argv);
    FinalizeBrelvo3UIIcons();
    FinalizeBrelvo3UIStyleFontHelper();
    return status;
}

// Minor page faults of the process so far: each is a page of memory touched for the first time
// since it was mapped, the cost of layers allocated anew rather than kept.
inline long MinorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Counts the page faults of a benchmark's timed loop: made before the loop, reported after it as
// the counter BenchPageFaultsCounter, per iteration, which the TARGET lines print.
class TBenchPageFaults {
public:
    explicit TBenchPageFaults(benchmark::State& state) : FState(state), FStart(MinorPageFaults()) {}
    ~TBenchPageFaults() {
        FState.counters[BenchPageFaultsCounter] = benchmark::Counter(
            static_cast<double>(MinorPageFaults() - FStart), benchmark::Counter::kAvgIterations);
    }
    TBenchPageFaults(const TBenchPageFaults&) = delete;
    TBenchPageFaults& operator=(const TBenchPageFaults&) = delete;

private:
    benchmark::State& FState;
    long FStart;
};

// The floor of any repaint of a layered control: fill a layer of the screen's size and copy it to
// the screen.
inline void MeasureFillAndCopy(benchmark::State& state, QImage& screen) {
    QImage layer(screen.size(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(screen.devicePixelRatio());
    TBenchPageFaults faults(state);
    for (auto _ : state) {
        layer.fill(QColor(0xF0, 0xF5, 0xF5));
        QPainter canvas(&screen);
        canvas.drawImage(QPointF(0, 0), layer);
        canvas.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
}

inline double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The stored state of an earlier run that fetched `list` and ended normally: its dates and digest,
// so a start reads every account from its cache and fetching the same list refreshes none.
inline void StoreFinishedRun(const std::string& list) {
    THaveIBeenPawnedBreachedSites sites;
    std::istringstream stream(list);
    sites.ParseData(stream);
    const THaveIBeenPawnedBreachedAccount* newest = sites.GetNewestBreach();
    const TDateTime date = newest ? newest->ModifiedDate : 45700;
    auto& stored = *Brelvo3Settings()->Helmvane;
    stored.LastModifiedDate.SetValue(date);
    stored.ThisModifiedDate.SetValue(date);
    stored.LastBreachListDigest.SetValue(sites.GetListDigest());
    stored.ThisBreachListDigest.SetValue(sites.GetListDigest());
}

// Cache files of `accounts` e-mail accounts ("user<n>@example.com"), each answered with
// `breachesPerAccount` breaches cut from `list` (the recorded list of all breaches); returns the
// identifiers in order.
inline std::vector<std::string> WriteCachedAccounts(const std::string& list, int accounts,
                                                    int breachesPerAccount) {
    simdjson::dom::parser parser;
    std::vector<std::string> breaches;
    for (auto element : parser.parse(list).get_array())
        breaches.push_back(simdjson::minify(element));
    std::vector<std::string> identifiers;
    for (int a = 0; a < accounts; ++a) {
        identifiers.push_back("user" + std::to_string(a) + "@example.com");
        std::string body = "[";
        for (int b = 0; b < breachesPerAccount; ++b)
            body += (b ? "," : "") + breaches[(a * 7 + b) % breaches.size()];
        body += "]";
        const THelmvaneAccount account(identifiers.back(), hvatEmailAddress);
        ForceDirectories(ExtractFilePath(account.LookupDataFileName()));
        WriteFileAtomic(account.LookupDataFileName(), body);
    }
    return identifiers;
}
