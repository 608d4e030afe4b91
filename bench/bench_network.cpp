// The breach client's downloads from a local service: memory at the peak of a large list (in a
// fresh process each, as peak memory only grows), the time of the usual 1 MB list, and a cold
// start that reads 100 cached answers. Each beside its floor: plain libcurl and simdjson (and the
// same save with fsync where the client saves the list).

#include "BenchAllocations.h"
#include "BenchSupport.h"
#include "BenchTargets.h"
#include "Kalvum.API.HaveIBeenPawned.h"
#include "Kalvum.Downloader.h"
#include "Platform.Files.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <simdjson.h>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string FullList =
    std::string(BRELVO_TEST_DATA_DIR) + "/hibp/breaches_v3_2025-02-25_escaped.json";

std::string ReadAll(const std::string& path) {
    std::string text;
    ReadFileToString(path, text);
    return text;
}

// Answers every GET with the recorded list repeated `Copies` times as one JSON array. The body
// is produced piece by piece, so the service itself holds one copy of the list only.
class TLocalService {
public:
    explicit TLocalService(int copies) : FCopies(copies) {
        const std::string list = ReadAll(FullList);
        const size_t open = list.find('['), close = list.rfind(']');
        FInner = list.substr(open + 1, close - open - 1);
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(FSocket, 8);
        socklen_t length = sizeof address;
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TLocalService() {
        FStop = true;
        shutdown(FSocket, SHUT_RDWR);
        close(FSocket);
        FThread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(FPort); }
    size_t BodySize() const { return 2 + FInner.size() * FCopies + (FCopies - 1); }

private:
    void Serve() {
        while (!FStop) {
            const int client = accept(FSocket, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = read(client, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                     "Connection: close\r\nContent-Length: " +
                                     std::to_string(BodySize()) + "\r\n\r\n[";
            bool ok = Send(client, head);
            for (int i = 0; ok && i < FCopies; ++i)
                ok = (i == 0 || Send(client, ",")) && Send(client, FInner);
            if (ok)
                Send(client, "]");
            close(client);
        }
    }
    static bool Send(int client, const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t sent = send(client, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            done += static_cast<size_t>(sent);
        }
        return true;
    }

    int FCopies;
    std::string FInner;
    int FSocket = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Peak resident memory of this process so far, and now, in bytes.
size_t StatusValue(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(std::strlen(key))) * 1024;
    return 0;
}

// Runs `work` in a child process and returns what it reports (a number) through a pipe.
double InChild(const std::function<double()>& work) {
    int pipes[2];
    if (pipe(pipes) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipes[0]);
        const double value = work();
        (void)!write(pipes[1], &value, sizeof value);
        _exit(0);
    }
    close(pipes[1]);
    double value = -1;
    (void)!read(pipes[0], &value, sizeof value);
    close(pipes[0]);
    waitpid(child, nullptr, 0);
    return value;
}

// Page faults of the calling thread so far.
long ThreadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Milliseconds `work` took in a fresh child process, and the page faults it caused there (on a
// virtual machine each costs many times what it does on bare metal; their count does not vary
// between machines), and its allocations. Negative milliseconds when the child failed.
struct TChildFigures {
    double Ms = -1, Faults = 0, Allocations = 0;
};
TChildFigures TimedInChild(const std::function<void()>& work) {
    int pipes[2];
    if (pipe(pipes) != 0)
        return {-1, 0};
    const pid_t child = fork();
    if (child == 0) {
        close(pipes[0]);
        const long faults = ThreadPageFaults();
        const uint64_t allocations = BenchAllocations();
        const auto start = std::chrono::steady_clock::now();
        work();
        const TChildFigures figures{
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count(),
            static_cast<double>(ThreadPageFaults() - faults),
            static_cast<double>(BenchAllocations() - allocations)};
        (void)!write(pipes[1], &figures, sizeof figures);
        _exit(0);
    }
    close(pipes[1]);
    TChildFigures figures;
    (void)!read(pipes[0], &figures, sizeof figures);
    close(pipes[0]);
    waitpid(child, nullptr, 0);
    return figures;
}

// How far the peak rose above the memory in use when `work` began, as a multiple of `size`.
double PeakRatio(size_t size, const std::function<void()>& work) {
    return InChild([&] {
        const size_t before = StatusValue("VmRSS:");
        work();
        return static_cast<double>(StatusValue("VmHWM:") - before) / static_cast<double>(size);
    });
}

size_t CollectBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Floor: libcurl into a string reserved to the announced size, then simdjson's DOM.
size_t PlainDownloadAndParse(const std::string& url) {
    std::string body;
    body.reserve(80 << 20);
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    simdjson::dom::parser parser;
    simdjson::dom::element document;
    if (parser.parse(body).get(document))
        return 0;
    return document.get_array().size();
}

// A list of about 60 MB, under the 64 MB cap of a service answer.
constexpr int LargeCopies = 60;

void LargeListPeakMemory(benchmark::State& state) {
    TBenchFoundation foundation;
    TLocalService service(LargeCopies);
    double client = 0, floor = 0;
    for (auto _ : state) {
        client = PeakRatio(service.BodySize(), [&] {
            THaveIBeenPawnedBreachedSites sites(service.Url());
            if (sites.LookupBreaches() != lbsSuccess)
                std::abort();
        });
        floor = PeakRatio(service.BodySize(), [&] { PlainDownloadAndParse(service.Url()); });
    }
    state.counters["MB"] = static_cast<double>(service.BodySize()) / 1e6;
    state.counters["peak_x_size"] = client;
    state.counters["floor_peak_x_size"] = floor;
}
BENCHMARK(LargeListPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void FullListLookup(benchmark::State& state) {
    TBenchFoundation foundation;
    TLocalService service(1);
    InitializeKalvumAPIHaveIBeenPawned();
    // No spacing between the measured requests.
    SetHaveIBeenPawnedClock({[] {
                                 static double now = 0;
                                 return now += 1;
                             },
                             {}});
    for (auto _ : state) {
        THaveIBeenPawnedBreachedSites sites(service.Url());
        benchmark::DoNotOptimize(sites.LookupBreaches());
    }
    FinalizeKalvumAPIHaveIBeenPawned();
}
BENCHMARK(FullListLookup)->Unit(benchmark::kMillisecond);

// The downloader alone, on the main thread (window messages between network waits).
void FullListDownload(benchmark::State& state) {
    TLocalService service(1);
    for (auto _ : state) {
        std::string body;
        TCurlDownloader downloader;
        benchmark::DoNotOptimize(downloader.Download(service.Url(), body, true));
    }
}
BENCHMARK(FullListDownload)->Unit(benchmark::kMillisecond);

void FullListPlainDownloadFloor(benchmark::State& state) {
    TLocalService service(1);
    for (auto _ : state) {
        std::string body;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, service.Url().c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(FullListPlainDownloadFloor)->Unit(benchmark::kMillisecond);

// Floor of the look-up: the plain download and parse, and the body saved as the client saves the
// list: a temporary file beside the target, written, flushed with fsync and renamed.
void FullListPlainFloor(benchmark::State& state) {
    TBenchFoundation foundation;
    TLocalService service(1);
    const std::string target = GetAppConfigDir() + "floor-breaches.json";
    ForceDirectories(GetAppConfigDir());
    for (auto _ : state) {
        std::string body;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, service.Url().c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        simdjson::dom::parser parser;
        simdjson::dom::element document;
        if (parser.parse(body).get(document))
            state.SkipWithError("parse failed");
        const std::string temporary = target + ".tmp";
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        benchmark::DoNotOptimize(write(fd, body.data(), body.size()));
        fsync(fd);
        close(fd);
        rename(temporary.c_str(), target.c_str());
    }
}
BENCHMARK(FullListPlainFloor)->Unit(benchmark::kMillisecond);

// 100 cached answers of 30 breaches, read in a fresh process by 100 query objects, against one
// parser reading the same files.
void ColdCacheRead(benchmark::State& state) {
    TBenchFoundation foundation;
    simdjson::dom::parser parser;
    std::vector<std::string> breaches;
    for (auto element : parser.parse(ReadAll(FullList)).get_array())
        breaches.push_back(simdjson::minify(element));
    std::vector<std::string> files;
    for (int a = 0; a < 100; ++a) {
        std::string body = "[";
        for (int b = 0; b < 30; ++b) {
            if (b > 0)
                body += ',';
            body += breaches[(a * 7 + b) % breaches.size()];
        }
        files.push_back(GetAppConfigDir() + "storage/email-" + std::to_string(a) + ".json");
        ForceDirectories(ExtractFilePath(files.back()));
        WriteFileAtomic(files.back(), body + "]");
    }
    TChildFigures client, floor;
    for (auto _ : state) {
        client = TimedInChild([&] {
            std::vector<std::unique_ptr<THaveIBeenPawnedBreachedAccounts>> accounts;
            for (const auto& file : files) {
                accounts.push_back(std::make_unique<THaveIBeenPawnedBreachedAccounts>("x"));
                accounts.back()->LoadFromFile(file);
            }
        });
        floor = TimedInChild([&] {
            simdjson::dom::parser one;
            size_t count = 0;
            for (const auto& file : files)
                count += one.parse(ReadAll(file)).get_array().size();
            benchmark::DoNotOptimize(count);
        });
    }
    // The same in a process that has read them once already.
    const double warm = InChild([&] {
        auto read = [&] {
            std::vector<std::unique_ptr<THaveIBeenPawnedBreachedAccounts>> accounts;
            for (const auto& file : files) {
                accounts.push_back(std::make_unique<THaveIBeenPawnedBreachedAccounts>("x"));
                accounts.back()->LoadFromFile(file);
            }
        };
        read();
        const auto start = std::chrono::steady_clock::now();
        read();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    });
    state.counters["warm_ms"] = warm;
    state.counters["client_ms"] = client.Ms;
    state.counters["floor_ms"] = floor.Ms;
    state.counters["client_faults"] = client.Faults;
    state.counters["floor_faults"] = floor.Faults;
    const double records = 100 * 30;
    state.counters["client_allocs_per_record"] = client.Allocations / records;
    state.counters["floor_allocs_per_record"] = floor.Allocations / records;
}
// One sample of each per repetition, the two in turn; the repetitions give the medians.
BENCHMARK(ColdCacheRead)->Iterations(1)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool Targets = [] {
    AddBenchTarget({"peak memory of a 60 MB list, times its size",
                    "LargeListPeakMemory/iterations:1", "LargeListPeakMemory/iterations:1", 0, 2,
                    "x size", "peak_x_size", "floor_peak_x_size"});
    AddBenchTarget({"full list looked up and saved", "FullListLookup", "FullListPlainFloor", 0, 2});
    AddBenchTarget({"full list downloaded on the main thread", "FullListDownload",
                    "FullListPlainDownloadFloor", 0, 1.5});
    AddBenchTarget({"100 cached answers read in a fresh process", "ColdCacheRead/iterations:1",
                    "ColdCacheRead/iterations:1", 0, 2.5, "ms", "client_ms", "floor_ms"});
    return true;
}();

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithTargets(argc, argv);
}
