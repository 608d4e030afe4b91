// Start-up of the program: from process start to the first painted frame of the start screen,
// with 20 monitored accounts read from their cache files and the list of all breaches from a
// local service (its last answer already cached), on the offscreen platform. The floor is a
// minimal Qt Widgets program that shows one window, started the same way in the same run.
// Both write a line once their first frame is painted; the time is taken from the start to that
// line. The target is at most twice the floor; a miss is reported (the other benchmarks still
// run), a failed run ends with status 1.

#include "BenchSupport.h"
#include "Helmvane.Controller.Direct.h"
#include "Platform.CommaText.h"
#include "Platform.Files.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int AccountCount = 20, BreachesPerAccount = 10, Runs = 11;
constexpr double AllowedRatio = 2.0;

using TClock = std::chrono::steady_clock;

// Milliseconds from spawning `program` to the line "painted" on its standard output; negative
// when it failed or ended without it.
double TimeFirstPaint(const char* program) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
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
        return -1;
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
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return elapsed;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    stored.LastModifiedDate.SetValue(99999);
    stored.ThisModifiedDate.SetValue(99999);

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
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // One run each to warm the file cache, then alternating runs.
    TimeFirstPaint(BRELVO_FLOOR_PROGRAM);
    TimeFirstPaint(BRELVO_PROGRAM);
    std::vector<double> floor, program;
    for (int i = 0; i < Runs; ++i) {
        floor.push_back(TimeFirstPaint(BRELVO_FLOOR_PROGRAM));
        program.push_back(TimeFirstPaint(BRELVO_PROGRAM));
    }
    service.stop();
    serving.join();

    if (*std::min_element(floor.begin(), floor.end()) < 0 ||
        *std::min_element(program.begin(), program.end()) < 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double floorMs = Median(floor), programMs = Median(program);
    const double ratio = programMs / floorMs;
    std::printf("start-up to first painted start screen (median of %d, offscreen)\n", Runs);
    std::printf("  minimal Qt Widgets window (floor)  %8.1f ms\n", floorMs);
    std::printf("  program, %d cached accounts        %8.1f ms\n", AccountCount, programMs);
    std::printf("  ratio %.2f (target at most %.1f): %s\n", ratio, AllowedRatio,
                ratio <= AllowedRatio ? "met" : "MISSED");
    return 0;
}
