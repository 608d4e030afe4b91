// Loading an INI file of 100,000 sections (portable mode reads the file for every setting), with
// its floor: reading the same bytes and splitting them into lines. And opening it again while it
// has not changed, which reuses the parsed file.

#include "Platform.Files.h"
#include "Platform.IniFiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int SectionCount = 100000;

class TIniFixture {
public:
    TIniFixture() {
        char templ[] = "/tmp/brelvo-bench-ini-XXXXXX";
        FDir = mkdtemp(templ);
        FileName = FDir + "/Brelvo3.ini";
        std::string content;
        for (int i = 0; i < SectionCount; ++i)
            content += "[Section " + std::to_string(i) + "]\nAutoCheck=1\nName=value " +
                       std::to_string(i) + "\n\n";
        WriteFileAtomic(FileName, content);
    }
    ~TIniFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(FDir, ignored);
    }
    // A new modification time, so the next object parses the file again.
    void Touch() const {
        const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
        utimensat(AT_FDCWD, FileName.c_str(), times, 0);
    }

    std::string FileName;

private:
    std::string FDir;
};

TIniFixture& Fixture() {
    static TIniFixture fixture;
    return fixture;
}

void BM_FloorReadAndSplitLines(benchmark::State& state) {
    const TIniFixture& f = Fixture();
    for (auto _ : state) {
        std::string content;
        ReadFileToString(f.FileName, content);
        size_t lines = 0, pos = 0;
        while ((pos = content.find('\n', pos)) != std::string::npos) {
            ++lines;
            ++pos;
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_FloorReadAndSplitLines)->Unit(benchmark::kMillisecond);

void BM_IniLoad100kSections(benchmark::State& state) {
    const TIniFixture& f = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.Touch();
        state.ResumeTiming();
        TMemIniFile ini(f.FileName);
        benchmark::DoNotOptimize(ini.ReadInteger("section 99999", "autocheck", 0));
    }
}
BENCHMARK(BM_IniLoad100kSections)->Unit(benchmark::kMillisecond);

void BM_IniOpenUnchanged100kSections(benchmark::State& state) {
    const TIniFixture& f = Fixture();
    TMemIniFile first(f.FileName);
    for (auto _ : state) {
        TMemIniFile ini(f.FileName);
        benchmark::DoNotOptimize(ini.ReadInteger("section 99999", "autocheck", 0));
    }
}
BENCHMARK(BM_IniOpenUnchanged100kSections)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
