// Cost of one application-log line (policy read, size check, open, append, close) and of one
// debug line reaching the log through its handler.

#include "Brelvo3.Logging.h"
#include "Brelvo3.Options.h"
#include "Helmvane.AppName.h"
#include "Kalvum.Console.Help.h"
#include "Kalvum.Debug.Consts.h"
#include "Kalvum.Debug.h"
#include "Platform.Process.h"
#include "Platform.Registry.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class TLogFixture {
public:
    TLogFixture() {
        char templ[] = "/tmp/brelvo-bench-XXXXXX";
        FDir = mkdtemp(templ);
        setenv("XDG_CONFIG_HOME", (FDir + "/config").c_str(), 1);
        setenv("HOME", FDir.c_str(), 1);
        SetCommandLine(std::vector<std::string>{});
        SetExecutablePathOverride(FDir + "/Brelvo3Helmvane");
        InitializeHelmvaneAppName();
        InitializeKalvumConsoleHelp();
        InitializeKalvumDebugConsts();
        InitializeKalvumDebug();
        InitializeBrelvo3Logging();
        InitializeBrelvo3Options();
        // A registry store with a few values, as a running program has.
        TRegistry reg(HKEY_CURRENT_USER);
        reg.OpenKey("\\SOFTWARE\\Feldrane Ltd.\\Brelvo 3\\UI", true);
        reg.WriteInteger("DarkMode", 1);
    }
    ~TLogFixture() {
        FinalizeBrelvo3Options();
        FinalizeBrelvo3Logging();
        FinalizeKalvumDebug();
        FinalizeKalvumDebugConsts();
        FinalizeKalvumConsoleHelp();
        std::filesystem::remove_all(FDir);
    }

private:
    std::string FDir;
};

void BM_LogLine(benchmark::State& state) {
    TLogFixture fixture;
    const std::string line(80, 'x');
    for (auto _ : state)
        Brelvo3Logger()->LogLine(line);
}
BENCHMARK(BM_LogLine);

void BM_DebugErrorToLog(benchmark::State& state) {
    TLogFixture fixture;
    for (auto _ : state)
        LogError(DebugLogger(), "Frame not found", 4);
}
BENCHMARK(BM_DebugErrorToLog);

void BM_DebugLineBelowThreshold(benchmark::State& state) {
    TLogFixture fixture;
    for (auto _ : state)
        LogEnterMethod(DebugLogger(), "TBrelvo3Table.Paint", 3);
}
BENCHMARK(BM_DebugLineBelowThreshold);

} // namespace

BENCHMARK_MAIN();
