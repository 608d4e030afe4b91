// Cost of one application-log line (policy read, size check, open, append, close) and of one
// debug line reaching the log through its handler, against the floor of the same file work done
// plainly: a size check, an open for appending, one write and a close.

#include "BenchSupport.h"
#include "Platform.Registry.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void BM_FloorAppendLine(benchmark::State& state) {
    TLogFixture fixture;
    const std::string file = GetAppConfigDir() + "floor.log";
    const std::string line = std::string(80, 'x') + "\n";
    for (auto _ : state) {
        struct stat info {};
        stat(file.c_str(), &info);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        benchmark::DoNotOptimize(write(fd, line.data(), line.size()));
        close(fd);
    }
}
BENCHMARK(BM_FloorAppendLine);

// Floor of a line below the threshold: reading the threshold and comparing.
void BM_FloorCompareLevel(benchmark::State& state) {
    std::atomic<int> threshold{4};
    for (auto _ : state)
        benchmark::DoNotOptimize(threshold.load(std::memory_order_relaxed) <= 3);
}
BENCHMARK(BM_FloorCompareLevel);

[[maybe_unused]] const bool Targets = [] {
    AddBenchTarget({"application-log line", "BM_LogLine", "BM_FloorAppendLine", 0, 3, "us"});
    AddBenchTarget({"debug error line reaching the log", "BM_DebugErrorToLog", "BM_FloorAppendLine",
                    0, 3, "us"});
    AddBenchTarget({"debug line below the threshold", "BM_DebugLineBelowThreshold",
                    "BM_FloorCompareLevel", 0.1, 0, "us"});
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithTargets(argc, argv);
}
