// Start-up of the accounts controller with 100 cached accounts of 30 breaches each, and the
// count of new breaches over those 3,000 pairs with 1,500 of them acknowledged.
//
// The cold case builds the controller once in a fresh process, as the program does at start
// (with its look-up worker, which fetches the list of all breaches meanwhile), where nothing
// allocated earlier can be reused; its floor is reading and parsing the same 100 cache files
// with one parser, also first thing in a fresh process. The two run one sample per repetition,
// the repetitions of both randomly interleaved. Beside the time, the page faults of the main
// thread ("faults"): on a virtual machine a fault costs many times what it costs on bare metal,
// and their count does not vary between machines, and the allocations per breach record
// ("allocs_per_record"). The same construction with an empty libcurl.so.4 first on the library
// path shows whether loading the HTTP library on the worker slows it.
//
// Memory: what 2,000 cached accounts of 10 breaches add to the resident memory of a fresh
// process, per breach, against the bytes of the breach's JSON in the cache files (a figure that
// does not shrink with the records), and what a plain list of the records takes per record.

#include "BenchAllocations.h"
#include "BenchSupport.h"
#include "Helmvane.Controller.Direct.h"
#include "Kalvum.API.HaveIBeenPawned.h"
#include "Platform.CommaText.h"
#include "Platform.Files.h"
#include "Platform.MainThread.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_set>

namespace {

constexpr int AccountCount = 100, BreachesPerAccount = 30;
// The memory case: many accounts of 10 breaches each, in a per-user folder of their own.
constexpr int ManyAccounts = 2000, BreachesPerManyAccount = 10;
constexpr const char* ManyFolder = "config-many";
// Resident bytes a cached breach may add, per byte of its JSON in the cache file.
constexpr double MaxMemoryPerJSONByte = 0.35;

class TControllerFixture {
public:
    TControllerFixture() {
        // Nothing may reach the network: every account is read from its cache.
        setenv("BRELVO_BREACH_SERVICE_URL", "http://127.0.0.1:9", 1);
        InitializeKalvumAPIHaveIBeenPawned();
        InitializeHelmvaneControllerDirect();

        // Cache files of 30 breaches each, cut from the recorded list.
        std::string list;
        ReadFileToString(
            std::string(BRELVO_TEST_DATA_DIR) + "/hibp/breaches_v3_2025-02-25_escaped.json", list);
        const std::vector<std::string> identifiers =
            WriteCachedAccounts(list, AccountCount, BreachesPerAccount);
        auto& stored = *Brelvo3Settings()->Helmvane;
        stored.AccountsEmailAddresses.SetValue(WriteCommaText(identifiers));
        stored.LastModifiedDate.SetValue(45700);
        stored.ThisModifiedDate.SetValue(45700);

        // The same beside it with many accounts, for the memory case.
        const std::string previous = std::getenv("XDG_CONFIG_HOME");
        setenv("XDG_CONFIG_HOME", (std::string(std::getenv("HOME")) + "/" + ManyFolder).c_str(), 1);
        stored.AccountsEmailAddresses.SetValue(
            WriteCommaText(WriteCachedAccounts(list, ManyAccounts, BreachesPerManyAccount)));
        stored.LastModifiedDate.SetValue(45700);
        stored.ThisModifiedDate.SetValue(45700);
        setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    }

    ~TControllerFixture() {
        FinalizeHelmvaneControllerDirect();
        FinalizeKalvumAPIHaveIBeenPawned();
    }

private:
    TBenchFoundation FFoundation;
};

TControllerFixture& Fixture() {
    static TControllerFixture fixture;
    return fixture;
}

// The floor's work: every cache file read and parsed with one parser.
size_t CountBreachesInFolder(const std::string& folder, simdjson::dom::parser& parser) {
    size_t count = 0;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* entry = dir ? readdir(dir) : nullptr) {
        if (entry->d_name[0] == '.')
            continue;
        std::string content;
        ReadFileToString(folder + entry->d_name, content);
        simdjson::dom::array list;
        if (!parser.parse(content).get_array().get(list))
            count += list.size();
    }
    if (dir)
        closedir(dir);
    return count;
}

void BM_CreateControllerFromCache(benchmark::State& state) {
    Fixture();
    for (auto _ : state) {
        auto controller = std::make_unique<TBrelvo3HelmvaneController>();
        benchmark::DoNotOptimize(controller->Accounts->Count());
        state.PauseTiming();
        controller.reset(); // stores the dates: not part of start-up
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateControllerFromCache)->Unit(benchmark::kMillisecond);

// Floor of the construction: the same 100 cache files read and parsed with one parser.
void BM_FloorReadAndParse100CacheFiles(benchmark::State& state) {
    Fixture();
    const std::string folder = GetAppConfigDir() + "storage/";
    simdjson::dom::parser parser;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CountBreachesInFolder(folder, parser));
    }
}
BENCHMARK(BM_FloorReadAndParse100CacheFiles)->Unit(benchmark::kMillisecond);

void BM_NewBreachCount(benchmark::State& state) {
    Fixture();
    TBrelvo3HelmvaneController controller;
    std::vector<std::string> keys;
    for (size_t a = 0; a < controller.Accounts->Count(); ++a) {
        const THelmvaneAccount& account = *controller.Accounts->GetAccount(a);
        for (size_t b = 0; b < account.Breaches->Count(); b += 2)
            keys.push_back(TBrelvo3HelmvaneController::GetBreachKey(
                account, *account.Breaches->GetAccount(b)));
    }
    Brelvo3Settings()->Helmvane->AcknowledgedAccounts.SetValue(WriteCommaText(keys));
    for (auto _ : state)
        benchmark::DoNotOptimize(controller.GetNewBreachCount());
    state.counters["pairs"] = controller.GetTotalBreachCount();
    state.counters["acknowledged"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_NewBreachCount)->Unit(benchmark::kMillisecond);

// Floor of the count: the same 1,500 keys read into a case-insensitive set, 3,000 keys looked up.
void BM_FloorCountInKeySet(benchmark::State& state) {
    Fixture();
    std::vector<std::string> keys, probes;
    for (int a = 0; a < AccountCount; ++a)
        for (int b = 0; b < BreachesPerAccount; ++b) {
            probes.push_back("user" + std::to_string(a) + "@example.com|Breach" +
                             std::to_string(b));
            if (b % 2 == 0)
                keys.push_back(probes.back());
        }
    const std::string stored = WriteCommaText(keys);
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (auto _ : state) {
        std::unordered_set<std::string> set;
        for (const std::string& key : ReadCommaText(stored))
            set.insert(lower(key));
        size_t fresh = 0;
        for (const std::string& probe : probes)
            fresh += set.count(lower(probe)) == 0;
        benchmark::DoNotOptimize(fresh);
    }
}
BENCHMARK(BM_FloorCountInKeySet)->Unit(benchmark::kMillisecond);

// --- cold start in a fresh process -------------------------------------------------------------

using TClock = std::chrono::steady_clock;

// Page faults of the calling thread so far.
long ThreadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

double MillisecondsSince(TClock::time_point start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// The bytes of the files in a folder.
size_t FolderBytes(const std::string& folder) {
    size_t bytes = 0;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* entry = dir ? readdir(dir) : nullptr) {
        struct stat info {};
        if (entry->d_name[0] != '.' && stat((folder + entry->d_name).c_str(), &info) == 0)
            bytes += static_cast<size_t>(info.st_size);
    }
    if (dir)
        closedir(dir);
    return bytes;
}

// Child side: the units as the program starts them, on the folder the parent prepared (its
// environment is inherited), then one measured step. Prints milliseconds, or for the memory
// cases the megabytes the step added to the resident memory; then the breaches read, the page
// faults and the allocations of the step, and the bytes of the cache files.
int RunColdChild(const std::string& what) {
    if (what.rfind("memory-", 0) == 0)
        setenv("XDG_CONFIG_HOME", (std::string(std::getenv("HOME")) + "/" + ManyFolder).c_str(), 1);
    SetCommandLine(std::vector<std::string>{});
    InitializeBenchFoundationUnits();
    InitializeKalvumAPIHaveIBeenPawned();
    InitializeHelmvaneControllerDirect();
    double ms = 0;
    size_t count = 0;
    long faults = 0;
    // Of the main thread, as the page faults: the worker fetches the list meanwhile.
    const uint64_t allocationsBefore = BenchThreadAllocations();
    if (what == "controller") {
        // As under the window: answers would be handed to the main thread, so the controller
        // asks on its worker. They are not taken over here.
        SetPostToMainThreadHook([](std::function<void()>) {});
        const long faultsBefore = ThreadPageFaults();
        const auto start = TClock::now();
        auto* controller = new TBrelvo3HelmvaneController();
        // The cache files are read on the controller's worker: taken over here as the posted
        // call would.
        controller->WaitForCachedAnswers();
        ms = MillisecondsSince(start);
        faults = ThreadPageFaults() - faultsBefore;
        count = controller->Accounts->Count();
    } else if (what == "memory-controller") {
        const double before = ResidentMegabytes();
        auto* controller = new TBrelvo3HelmvaneController();
        ms = ResidentMegabytes() - before;
        count = static_cast<size_t>(controller->GetTotalBreachCount());
    } else if (what == "memory-records") {
        // What the records need: each file read into one buffer and parsed with one parser into
        // breach records, kept in plain lists.
        const double before = ResidentMegabytes();
        const std::string folder = GetAppConfigDir() + "storage/";
        simdjson::dom::parser parser;
        std::string content;
        std::vector<std::vector<std::unique_ptr<THaveIBeenPawnedBreachedAccount>>> lists;
        DIR* dir = opendir(folder.c_str());
        while (const dirent* entry = dir ? readdir(dir) : nullptr) {
            if (entry->d_name[0] == '.')
                continue;
            ReadFileToString(folder + entry->d_name, content);
            simdjson::dom::array array;
            if (parser.parse(content).get_array().get(array))
                continue;
            auto& records = lists.emplace_back();
            for (simdjson::dom::element element : array) {
                simdjson::dom::object object;
                if (element.get_object().get(object))
                    continue;
                records.push_back(std::make_unique<THaveIBeenPawnedBreachedAccount>());
                records.back()->LoadFromJSON(object);
                ++count;
            }
        }
        if (dir)
            closedir(dir);
        ms = ResidentMegabytes() - before;
        benchmark::DoNotOptimize(lists.data());
    } else {
        const std::string folder = GetAppConfigDir() + "storage/";
        const long faultsBefore = ThreadPageFaults();
        const auto start = TClock::now();
        simdjson::dom::parser parser;
        count = CountBreachesInFolder(folder, parser);
        ms = MillisecondsSince(start);
        faults = ThreadPageFaults() - faultsBefore;
    }
    const uint64_t allocations = BenchThreadAllocations() - allocationsBefore;
    std::printf("%.4f %zu %ld %llu %zu\n", ms, count, faults,
                static_cast<unsigned long long>(allocations),
                FolderBytes(GetAppConfigDir() + "storage/"));
    std::fflush(stdout);
    _exit(0); // the dates are not stored: the parent's store stays as prepared
}

// A folder holding an empty libcurl.so.4, which the loader takes for the library and refuses.
std::string EmptyCurlFolder() {
    const std::string folder = std::string(std::getenv("HOME")) + "/no-curl";
    ForceDirectories(folder);
    close(open((folder + "/libcurl.so.4").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    return folder;
}

struct TColdFigure {
    double Value = -1; // milliseconds, or megabytes for the memory cases
    double Count = 0;  // breaches read
    double Faults = 0;
    double Allocations = 0;
    double FileBytes = 0; // of the cache files
};

// Parent side: runs this program again as a child and reads its figures; `libraryPath` first on
// the child's library path when given.
TColdFigure RunCold(const char* what, const std::string& libraryPath = {}) {
    TColdFigure figure;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return figure;
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        if (!libraryPath.empty())
            setenv("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
        const std::string arg = std::string("--cold-child=") + what;
        execl("/proc/self/exe", "bench_controller", arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[256] = {};
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer - 1);
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    if (n > 0) {
        const char* end = buffer + n;
        const char* at = std::from_chars(buffer, end, figure.Value).ptr;
        for (double* field :
             {&figure.Count, &figure.Faults, &figure.Allocations, &figure.FileBytes}) {
            while (at < end && *at == ' ')
                ++at;
            at = std::from_chars(at, end, *field).ptr;
        }
    }
    return figure;
}

void ColdCase(benchmark::State& state, const char* what, const std::string& libraryPath = {}) {
    Fixture();
    for (auto _ : state) {
        const TColdFigure figure = RunCold(what, libraryPath);
        if (figure.Value < 0) {
            state.SkipWithError("the child process failed");
            return;
        }
        state.SetIterationTime(figure.Value / 1000.0);
        state.counters["faults"] = figure.Faults;
        state.counters["allocs_per_record"] = figure.Allocations / std::max(figure.Count, 1.0);
    }
}

void BM_ColdFloorReadAndParse100CacheFiles(benchmark::State& state) {
    ColdCase(state, "floor");
}
BENCHMARK(BM_ColdFloorReadAndParse100CacheFiles)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ColdFirstControllerConstruction(benchmark::State& state) {
    ColdCase(state, "controller");
}
BENCHMARK(BM_ColdFirstControllerConstruction)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The same where the HTTP library cannot be loaded: the worker's attempt ends at once.
void BM_ColdFirstControllerConstructionWithoutCurl(benchmark::State& state) {
    ColdCase(state, "controller", EmptyCurlFolder());
}
BENCHMARK(BM_ColdFirstControllerConstructionWithoutCurl)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Resident memory added by 2,000 cached accounts, as the counter "MB", and per breach read
// ("bytes_per_record") beside the bytes of a breach in the cache files ("json_bytes_per_record").
void ColdMemoryCase(benchmark::State& state, const char* what) {
    Fixture();
    for (auto _ : state) {
        const TColdFigure figure = RunCold(what);
        if (figure.Value < 0 || figure.Count <= 0) {
            state.SkipWithError("the child process failed");
            return;
        }
        state.SetIterationTime(1e-3);
        state.counters["MB"] = figure.Value;
        state.counters["bytes_per_record"] = figure.Value * 1048576.0 / figure.Count;
        state.counters["json_bytes_per_record"] = figure.FileBytes / figure.Count;
        state.counters["allocs_per_record"] = figure.Allocations / figure.Count;
    }
}

void BM_ColdMemoryFloorRecordsOf2000CacheFiles(benchmark::State& state) {
    ColdMemoryCase(state, "memory-records");
}
BENCHMARK(BM_ColdMemoryFloorRecordsOf2000CacheFiles)->UseManualTime()->Iterations(1);

void BM_ColdMemoryOfController2000Accounts(benchmark::State& state) {
    ColdMemoryCase(state, "memory-controller");
}
BENCHMARK(BM_ColdMemoryOfController2000Accounts)->UseManualTime()->Iterations(1);

[[maybe_unused]] const bool Targets = [] {
    AddBenchTarget({"controller built from 100 cached accounts", "BM_CreateControllerFromCache",
                    "BM_FloorReadAndParse100CacheFiles", 60});
    AddBenchTarget(
        {"new-breach count over 3,000 pairs", "BM_NewBreachCount", "BM_FloorCountInKeySet", 5});
    AddBenchTarget({"controller built first thing in a fresh process",
                    "BM_ColdFirstControllerConstruction/iterations:1/manual_time",
                    "BM_ColdFloorReadAndParse100CacheFiles/iterations:1/manual_time", 0, 2.5});
    AddBenchTarget({"controller built first thing in a fresh process, libcurl present against "
                    "missing",
                    "BM_ColdFirstControllerConstruction/iterations:1/manual_time",
                    "BM_ColdFirstControllerConstructionWithoutCurl/iterations:1/manual_time", 0,
                    1.2});
    // Against the cache files' bytes, which do not shrink with the records.
    AddBenchTarget({"memory added per breach by 2,000 cached accounts of 10, against its JSON",
                    "BM_ColdMemoryOfController2000Accounts/iterations:1/manual_time",
                    "BM_ColdMemoryOfController2000Accounts/iterations:1/manual_time", 0,
                    MaxMemoryPerJSONByte, "bytes", "bytes_per_record", "json_bytes_per_record"});
    AddBenchTarget({"memory per breach record in plain lists, against its JSON",
                    "BM_ColdMemoryFloorRecordsOf2000CacheFiles/iterations:1/manual_time",
                    "BM_ColdMemoryFloorRecordsOf2000CacheFiles/iterations:1/manual_time", 0,
                    MaxMemoryPerJSONByte, "bytes", "bytes_per_record", "json_bytes_per_record"});
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], "--cold-child=", 13) == 0)
        return RunColdChild(argv[1] + 13);
    return RunBenchmarksWithTargets(argc, argv);
}
