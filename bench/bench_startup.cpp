// Start-up of the program: from process start to the first painted frame of the start screen,
// with 20 monitored accounts read from their cache files and the list of all breaches from a
// local service (its last answer already cached), on the offscreen platform. The floor is a
// minimal Qt Widgets program that shows one window, started the same way in the same run.
// Both write a line once their first frame is painted; the time is taken from the start to that
// line, the peak resident memory when the process has ended. On the offscreen platform, and on
// xcb against an Xvfb server of its own when Xvfb is installed. Targets: at most twice the floor's
// time and 1.7 times its peak memory; a miss is reported, a failed run ends with status 1.
//
// Growth with the number of accounts: the program with 2,000 cached accounts against the program
// with none, each in a per-user folder of its own, started in turn in the same run. Target: the
// first paint at most 1.5 times as late.

#include "BenchSupport.h"
#include "BenchTargets.h"
#include "Helmvane.Controller.Direct.h"
#include "Platform.CommaText.h"
#include "Platform.Files.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int AccountCount = 20, BreachesPerAccount = 10, Runs = 11;
constexpr double AllowedRatio = 2.0, AllowedMemoryRatio = 1.7;
constexpr int ManyAccounts = 2000;
constexpr double AllowedGrowthRatio = 1.5;

using TClock = std::chrono::steady_clock;

struct TStart {
    double Milliseconds = -1; // to the line "painted"; negative when it failed or ended without it
    double PeakMegabytes = 0;
};

// Spawns `program`, times it to the line "painted" on its standard output and reads its peak
// resident memory once it has ended.
TStart TimeFirstPaint(const char* program) {
    TStart result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const TClock::time_point start = TClock::now();
    pid_t pid = 0;
    char* const argv[] = {const_cast<char*>(program), nullptr};
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return result;
    }
    std::string output;
    double elapsed = -1;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<size_t>(n));
        if (elapsed < 0 && output.find("painted\n") != std::string::npos)
            elapsed = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    }
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return result;
    result.Milliseconds = elapsed;
    result.PeakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return result;
}

// An X server of this run on a free display, while Xvfb is installed; ends with the object.
class TXvfb {
public:
    TXvfb() {
        for (int display = 90; display < 120 && FPid == 0; ++display) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            if (access(socket.c_str(), F_OK) == 0)
                continue;
            std::string name = std::to_string(display);
            name.insert(name.begin(), ':'); // (operator+ trips a false -Wrestrict)
            char* const argv[] = {
                const_cast<char*>("Xvfb"),         const_cast<char*>(name.c_str()),
                const_cast<char*>("-screen"),      const_cast<char*>("0"),
                const_cast<char*>("1280x1024x24"), const_cast<char*>("-nolisten"),
                const_cast<char*>("tcp"),          nullptr};
            pid_t pid = 0;
            if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv, environ) != 0)
                return; // not installed
            for (int i = 0; i < 500 && access(socket.c_str(), F_OK) != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (access(socket.c_str(), F_OK) != 0 || waitpid(pid, nullptr, WNOHANG) != 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
                continue;
            }
            FPid = pid;
            Display = name;
        }
    }
    ~TXvfb() {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;
    std::string Display; // empty when no server runs

private:
    pid_t FPid = 0;
};

// The floor and the program in turn, after one run each to warm the file cache; reports both
// targets. False when a run failed.
bool MeasurePlatform(const std::string& platform) {
    // Another build of the program (BRELVO_BENCH_COMPARE_PROGRAM, for example before a change)
    // joins the same interleaved runs; it is printed, not judged.
    const char* compare = std::getenv("BRELVO_BENCH_COMPARE_PROGRAM");
    if (compare && !*compare)
        compare = nullptr;
    TimeFirstPaint(BRELVO_FLOOR_PROGRAM);
    TimeFirstPaint(BRELVO_PROGRAM);
    if (compare)
        TimeFirstPaint(compare);
    TBenchSamples floorMs, programMs, floorMB, programMB, compareMs, compareMB;
    for (int i = 0; i < Runs; ++i) {
        const TStart floor = TimeFirstPaint(BRELVO_FLOOR_PROGRAM);
        const TStart program = TimeFirstPaint(BRELVO_PROGRAM);
        if (floor.Milliseconds < 0 || program.Milliseconds < 0)
            return false;
        floorMs.Values.push_back(floor.Milliseconds);
        programMs.Values.push_back(program.Milliseconds);
        floorMB.Values.push_back(floor.PeakMegabytes);
        programMB.Values.push_back(program.PeakMegabytes);
        if (compare) {
            const TStart other = TimeFirstPaint(compare);
            compareMs.Values.push_back(other.Milliseconds);
            compareMB.Values.push_back(other.PeakMegabytes);
        }
    }
    const std::string what = std::to_string(AccountCount) + " cached accounts, " + platform;
    ReportBenchTarget({"start to first painted start screen, " + what, "", "", 0, AllowedRatio},
                      programMs, floorMs);
    ReportBenchTarget({"peak memory to the end, " + what, "", "", 0, AllowedMemoryRatio, "MB"},
                      programMB, floorMB);
    if (compare)
        std::printf("  %s, same runs: %.4g ms (%.4g-%.4g), %.4g MB\n", compare, compareMs.Median(),
                    compareMs.Min(), compareMs.Max(), compareMB.Median());
    return true;
}

// A per-user folder named `name` beside the current one with `accounts` cached accounts and the
// cached list, the stored dates those of a finished earlier run; returns the folder. The current
// folder stays the one the environment names.
std::string PrepareConfigFolder(const std::string& name, const std::string& list, int accounts) {
    const std::string previous = std::getenv("XDG_CONFIG_HOME");
    const std::string folder = std::string(std::getenv("HOME")) + "/" + name;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    const std::vector<std::string> identifiers =
        WriteCachedAccounts(list, accounts, BreachesPerAccount);
    ForceDirectories(GetAppConfigDir() + "storage/");
    WriteFileAtomic(GetAppConfigDir() + "storage/breaches.json", list);
    auto& stored = *Brelvo3Settings()->Helmvane;
    stored.AccountsEmailAddresses.SetValue(WriteCommaText(identifiers));
    StoreFinishedRun(list);
    setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    return folder;
}

// The program on the folder with many accounts and on the one with none, in turn, after one run
// each to warm the file cache. False when a run failed.
bool MeasureAccountGrowth(const std::string& none, const std::string& many) {
    const std::string previous = std::getenv("XDG_CONFIG_HOME");
    auto start = [](const std::string& folder) {
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        return TimeFirstPaint(BRELVO_PROGRAM).Milliseconds;
    };
    start(none);
    start(many);
    TBenchSamples noneMs, manyMs;
    bool ok = true;
    for (int i = 0; i < Runs && ok; ++i) {
        noneMs.Values.push_back(start(none));
        manyMs.Values.push_back(start(many));
        ok = noneMs.Values.back() >= 0 && manyMs.Values.back() >= 0;
    }
    setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    if (ok)
        ReportBenchTarget({"start to first painted start screen, " + std::to_string(ManyAccounts) +
                               " cached accounts (floor: the same start with none)",
                           "", "", 0, AllowedGrowthRatio},
                          manyMs, noneMs);
    return ok;
}

} // namespace

int main() {
    TBenchFoundation foundation; // temporary per-user folder, inherited by the children

    std::string list;
    if (!ReadFileToString(std::string(BRELVO_TEST_DATA_DIR) +
                              "/hibp/breaches_v3_2025-02-25_escaped.json",
                          list)) {
        std::fprintf(stderr, "recorded breach list missing\n");
        return 1;
    }
    // Accounts with cached answers cut from the recorded list; the stored dates are the list's,
    // so no account is asked for again.
    const std::vector<std::string> identifiers =
        WriteCachedAccounts(list, AccountCount, BreachesPerAccount);
    WriteFileAtomic(GetAppConfigDir() + "storage/breaches.json", list);
    auto& stored = *Brelvo3Settings()->Helmvane;
    stored.AccountsEmailAddresses.SetValue(WriteCommaText(identifiers));
    StoreFinishedRun(list);

    httplib::Server service;
    service.Get("/api/v2/breaches", [&list](const httplib::Request&, httplib::Response& response) {
        // Not a type the server compresses: its brotli would cost more than the whole start.
        response.set_content(list, "application/octet-stream");
    });
    const int port = service.bind_to_any_port("127.0.0.1");
    std::thread serving([&service] { service.listen_after_bind(); });
    while (!service.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    setenv("BRELVO_BREACH_SERVICE_URL", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
    setenv("BRELVO_REPORT_FIRST_PAINT", "1", 1);
    // A runtime folder of this run: no other copy's single-instance channel is met there.
    const std::string runtime = std::string(std::getenv("HOME")) + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    BenchVerdicts().Program = "bench_startup";
    bool ok = MeasurePlatform("offscreen");
    ok = MeasureAccountGrowth(PrepareConfigFolder("config-none", list, 0),
                              PrepareConfigFolder("config-many", list, ManyAccounts)) &&
         ok;
    {
        TXvfb server;
        if (server.Display.empty()) {
            std::printf("xcb: not measured (Xvfb is not installed)\n");
        } else {
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            setenv("DISPLAY", server.Display.c_str(), 1);
            ok = MeasurePlatform("xcb on Xvfb") && ok;
        }
    }
    service.stop();
    serving.join();
    if (!ok) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    return 0;
}
