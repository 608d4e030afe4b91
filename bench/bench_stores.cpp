// Loading an INI file of 100,000 sections (portable mode reads the file for every setting), with
// its floor: reading the same bytes and parsing them plainly into sections, keys and values. And
// opening it again while it has not changed, which reuses the parsed file (floor: one stat).

#include "BenchTargets.h"
#include "Platform.Files.h"
#include "Platform.IniFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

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

// Floor: the same bytes read and parsed plainly into sections of trimmed keys and values, the
// sections found by their lower-case names.
void BM_FloorParseKeysAndValues(benchmark::State& state) {
    const TIniFixture& f = Fixture();
    auto trim = [](std::string_view text) {
        const size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string_view::npos)
            return std::string_view();
        return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
    };
    for (auto _ : state) {
        std::string content;
        ReadFileToString(f.FileName, content);
        std::vector<std::vector<std::pair<std::string, std::string>>> sections;
        std::unordered_map<std::string, size_t> byName;
        std::string_view rest(content);
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            const std::string_view line = trim(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
                std::string name(line.substr(1, line.size() - 2));
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                byName.emplace(std::move(name), sections.size());
                sections.emplace_back();
            } else if (const size_t equals = line.find('=');
                       equals != std::string_view::npos && !sections.empty()) {
                sections.back().emplace_back(trim(line.substr(0, equals)),
                                             trim(line.substr(equals + 1)));
            }
        }
        benchmark::DoNotOptimize(sections[byName.at("section 99999")].front().second);
    }
}
BENCHMARK(BM_FloorParseKeysAndValues)->Unit(benchmark::kMillisecond);

// Floor of opening an unchanged file: asking the file system whether it changed.
void BM_FloorStatFile(benchmark::State& state) {
    const TIniFixture& f = Fixture();
    for (auto _ : state) {
        struct stat info {};
        benchmark::DoNotOptimize(stat(f.FileName.c_str(), &info));
    }
}
BENCHMARK(BM_FloorStatFile)->Unit(benchmark::kMicrosecond);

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

[[maybe_unused]] const bool Targets = [] {
    AddBenchTarget({"INI file of 100,000 sections loaded", "BM_IniLoad100kSections",
                    "BM_FloorParseKeysAndValues", 0, 3});
    AddBenchTarget({"INI file of 100,000 sections opened unchanged",
                    "BM_IniOpenUnchanged100kSections", "BM_FloorStatFile", 100, 0, "us"});
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithTargets(argc, argv);
}
