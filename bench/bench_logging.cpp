// Cost of one application-log line (policy read, size check, open, append, close) and of one
// debug line reaching the log through its handler.

#include "BenchSupport.h"
#include "Platform.Registry.h"

#include <benchmark/benchmark.h>

namespace {

class TLogFixture {
public:
    TLogFixture() {
        // A registry store with a few values, as a running program has.
        TRegistry reg(HKEY_CURRENT_USER);
        reg.OpenKey("\\SOFTWARE\\Feldrane Ltd.\\Brelvo 3\\UI", true);
        reg.WriteInteger("DarkMode", 1);
    }

private:
    TBenchFoundation FFoundation;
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
