/*
 * Tests the upgrade check and upgrade download workers against a local fake service, which is
 * selected through the BRELVO_VERSION_SERVICE_URL variable. Workers are created with handler
 * callbacks that run on the worker thread. TRecorder stores their arguments under a mutex, and the
 * test thread waits on its condition variable. Fixture tests end by polling RunningUpgradeThreads
 * down to zero before the variable is removed. The stop tests check that, after
 * StopUpgradeThreads, no handler runs and no new worker starts.
 */
#include "Brelvo.UpgradeCheck.h"
#include "Brelvo3.Version.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "TestSupport.FakeService.h"
#include "TestSupport.Floor.h"
#include "TestSupport.TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Without a GUI the hand-overs run on the worker; this collects them for the test thread.
struct TRecorder {
    // Guards all four fields below. Handlers write under it, and the test reads under it once the
    // workers are done.
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::tuple<int32_t, std::string, std::string, std::string>> Results;
    std::vector<std::pair<int64_t, int64_t>> Progress;
    // Set by the download's terminate handler, which the download tests wait for as their end.
    bool Terminated = false;

    TUpgradeCheckResultEvent ResultEvent() {
        return [this](int32_t code, const std::string& version, const std::string& log,
                      const std::string& link) {
            std::lock_guard guard(Lock);
            Results.emplace_back(code, version, log, link);
            Changed.notify_all();
        };
    }
    TUpgradeProgressEvent ProgressEvent() {
        return [this](int64_t done, int64_t total) {
            std::lock_guard guard(Lock);
            Progress.emplace_back(done, total);
            Changed.notify_all();
        };
    }
    TThreadTerminateEvent TerminateEvent() {
        return [this] {
            std::lock_guard guard(Lock);
            Terminated = true;
            Changed.notify_all();
        };
    }
    // Returns false if the predicate still fails after 20 seconds, so a worker that never reports
    // fails the test instead of hanging it.
    template <class P> bool WaitFor(P predicate) {
        std::unique_lock guard(Lock);
        return Changed.wait_for(guard, 20s, predicate);
    }
};

// Answers one connection on 127.0.0.1 with a fixed response, byte for byte.
class TRawAnswer {
public:
    // Binding port 0 lets the system choose a free port, which getsockname then reads back. Only
    // one connection is served: the thread reads one request of up to 4096 bytes and sends the
    // response unchanged.
    explicit TRawAnswer(std::string response) {
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(FSocket, 1);
        socklen_t length = sizeof address;
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this, response] {
            const int client = accept(FSocket, nullptr, nullptr);
            if (client < 0)
                return;
            char buffer[4096];
            (void)!recv(client, buffer, sizeof buffer, 0);
            (void)!send(client, response.data(), response.size(), MSG_NOSIGNAL);
            close(client);
        });
    }
    // Shutting down the listening socket wakes an accept that never got a client, so the join
    // cannot hang when no request came.
    ~TRawAnswer() {
        shutdown(FSocket, SHUT_RDWR);
        FThread.join();
        close(FSocket);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/u"; }

private:
    int FSocket = -1;
    int FPort = 0;
    std::thread FThread;
};

// Polls up to 4000 times every 5 ms, about 20 seconds, then fails if any worker is still running.
void WaitForWorkers() {
    for (int i = 0; i < 4000 && RunningUpgradeThreads() > 0; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(RunningUpgradeThreads(), 0);
}

class UpgradeCheck : public TTempHomeTest {
protected:
    void SetUp() override {
        TTempHomeTest::SetUp();
        InitializeBrelvoUpgradeCheck();
        // Set after the initialization, so every check in the fixture goes to the fake service.
        setenv("BRELVO_VERSION_SERVICE_URL", FService.BaseUrl().c_str(), 1);
    }
    void TearDown() override {
        // Workers are waited for before the variable goes, so none of them reads the default host
        // mid-test.
        WaitForWorkers();
        unsetenv("BRELVO_VERSION_SERVICE_URL");
        TTempHomeTest::TearDown();
    }

    // Waits for the first result, then for the worker to end. It expects exactly one result. If
    // none came, it returns a tuple with code -1 so the comparison fails.
    std::tuple<int32_t, std::string, std::string, std::string> Check(const std::string& name) {
        TRecorder recorder;
        TCheckForUpgradesThread::Create(name, recorder.ResultEvent());
        EXPECT_TRUE(recorder.WaitFor([&] { return !recorder.Results.empty(); }));
        WaitForWorkers();
        EXPECT_EQ(recorder.Results.size(), 1u);
        return recorder.Results.empty()
                   ? std::make_tuple(-1, std::string(), std::string(), std::string())
                   : recorder.Results.front();
    }

    TFakeService FService;
    // The app name is percent-encoded in the query: a space becomes %20.
    const std::string FTarget = "/api/version/1/?app=Brelvo%20Helmvane";
};

TEST_F(UpgradeCheck, UrlAndDefaultHost) {
    EXPECT_EQ(TCheckForUpgradesThread::CheckURL("Brelvo Helmvane"), FService.BaseUrl() + FTarget);
    // Each space is encoded on its own, so two spaces give %20%20.
    EXPECT_EQ(TCheckForUpgradesThread::CheckURL("A  B"),
              FService.BaseUrl() + "/api/version/1/?app=A%20%20B");
    unsetenv("BRELVO_VERSION_SERVICE_URL");
    EXPECT_EQ(VersionServiceURL(), std::string("https://") + BrelvoVersionServiceHost);
    EXPECT_NE(VersionServiceURL().find(".example"), std::string::npos);
}

TEST_F(UpgradeCheck, Answers) {
    // Compared with the program's own version (the build's), part by part.
    ASSERT_EQ(std::string(BrelvoProgramVersion).find_first_not_of("0123456789."),
              std::string::npos);
    const std::string newer = "99.0.0";
    FService.Answer(FTarget, 200,
                    R"({"version":")" + newer +
                        R"(","changelog":"Fixes","downloadlink":"https://x.example/u.dmg"})");
    // Code 2 means the service's version is newer; the changelog and link are passed on.
    EXPECT_EQ(Check("Brelvo Helmvane"), std::make_tuple(2, newer, std::string("Fixes"),
                                                        std::string("https://x.example/u.dmg")));
    EXPECT_EQ(FService.LastHeader("User-Agent"), "Brelvo/3.1");
    // The same version and an older one both give code 1.
    for (const std::string& same : {std::string(BrelvoProgramVersion), std::string("0.9")}) {
        FService.Answer(FTarget, 200,
                        R"({"version":")" + same + R"(","changelog":"","downloadlink":"l"})");
        EXPECT_EQ(Check("Brelvo Helmvane"),
                  std::make_tuple(1, same, std::string(), std::string("l")));
    }

    FService.Answer("/api/version/1/?app=A%20%20B", 200,
                    R"({"version":99.2,"changelog":"","downloadlink":"l"})");
    EXPECT_EQ(Check("A  B"),
              std::make_tuple(2, std::string("99.2"), std::string(), std::string("l")));

    // A failure is one sentence for the user, whatever went wrong.
    struct TFailure {
        int Status;
        const char* Body;
        const char* Text;
    };
    const TFailure failures[] = {
        {200, R"({"version":"3.2.0","changelog":"Fixes"})",
         "The check failed: the service's data could not be read."}, // no download link
        {200, R"({"version":null,"changelog":"","downloadlink":""})",
         "The check failed: the service's data could not be read."},
        {200, R"(["version"])", "The check failed: the service's data could not be read."},
        {200, "", "The check failed: the service sent an empty answer."},
        {200, "<html>Moved</html>",
         "The check failed: the service sent a web page where data "
         "was expected."},
        {500, R"({"version":"3.2.0","changelog":"Fixes","downloadlink":"l"})",
         "The check failed: the service answered 500."},
    };
    // Every failure gives code 0, empty version and link, and one sentence in the log field.
    for (const TFailure& f : failures) {
        FService.Answer(FTarget, f.Status, f.Body);
        const auto [code, version, log, link] = Check("Brelvo Helmvane");
        EXPECT_EQ(code, 0) << f.Body;
        EXPECT_EQ(log, f.Text);
        EXPECT_EQ(version, "");
        EXPECT_EQ(link, "");
    }
}

TEST_F(UpgradeCheck, NoService) {
    // A port with nothing listening, so the connection is refused.
    setenv("BRELVO_VERSION_SERVICE_URL",
           ("http://127.0.0.1:" + std::to_string(TFakeService::UnusedPort())).c_str(), 1);
    const auto [code, version, log, link] = Check("Brelvo Helmvane");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log, "The check failed: the connection was refused.");
}

TEST(SizeFromHeaderLine, Cases) {
    // The name matches only with this exact case and only at the start of the line. Any other line
    // gives -1, and a value that is no number throws.
    EXPECT_EQ(SizeFromHeaderLine("Content-Length: 1000\r\n"), 1000);
    EXPECT_EQ(SizeFromHeaderLine("content-length: 1000\r\n"), -1);
    EXPECT_EQ(SizeFromHeaderLine("X-Note: Content-Length: 5\r\n"), -1);
    EXPECT_EQ(SizeFromHeaderLine("HTTP/1.1 200 OK\r\n"), -1);
    EXPECT_THROW(SizeFromHeaderLine("Content-Length: ten\r\n"), EConvertError);
}

class UpgradeDownload : public UpgradeCheck {
protected:
    // Serves `body` in chunks of 100 bytes with the given headers.
    void ServeChunked(const std::string& target, std::string body, bool lowerCase) {
        // The content provider writes at most 100 bytes per call with a 2 ms pause. For a
        // 1000-byte body that makes about ten pieces, so progress is reported more than once.
        FService.Handle(target, [body, lowerCase](const httplib::Request&, httplib::Response& rs) {
            rs.status = 200;
            rs.set_header(lowerCase ? "content-length" : "Content-Length",
                          std::to_string(body.size()));
            rs.set_content_provider(body.size(), "application/octet-stream",
                                    [body](size_t offset, size_t, httplib::DataSink& sink) {
                                        std::this_thread::sleep_for(2ms);
                                        sink.write(body.data() + offset,
                                                   std::min<size_t>(100, body.size() - offset));
                                        return true;
                                    });
        });
    }

    std::vector<std::pair<int64_t, int64_t>> Download(const std::string& target,
                                                      const std::string& file) {
        return DownloadUrl(FService.BaseUrl() + target, file);
    }
    // Waits for the terminate handler and then for the worker. It returns every (received, total)
    // pair that was reported.
    std::vector<std::pair<int64_t, int64_t>> DownloadUrl(const std::string& url,
                                                         const std::string& file) {
        TRecorder recorder;
        TDownloadUpgradesThread::Create(url, file, recorder.ProgressEvent(),
                                        recorder.TerminateEvent());
        EXPECT_TRUE(recorder.WaitFor([&] { return recorder.Terminated; }));
        WaitForWorkers();
        std::lock_guard guard(recorder.Lock);
        return recorder.Progress;
    }
};

TEST_F(UpgradeDownload, ProgressAndFile) {
    const std::string body(1000, 'u');
    ServeChunked("/u.dmg", body, false);
    ForceDirectories(TempDir() + "Updates");
    const std::string file = TempDir() + "Updates/u.dmg";
    // An older file already sits at the target and must be replaced.
    WriteFileAtomic(file, "an older upgrade");
    const auto progress = Download("/u.dmg", file);
    ASSERT_GT(progress.size(), 1u);
    int64_t previous = 0;
    // The total is the declared 1000 each time. Each report adds more than zero bytes and at most
    // 1000.
    for (const auto& [done, total] : progress) {
        EXPECT_EQ(total, 1000);
        EXPECT_GT(done, previous);
        EXPECT_LE(done - previous, 1000);
        previous = done;
    }
    // The response header counts as received data too.
    EXPECT_GT(progress.back().first, 1000);
    std::string saved;
    ASSERT_TRUE(ReadFileToString(file, saved));
    EXPECT_EQ(saved, body);
}

TEST_F(UpgradeDownload, TotalUnknownWithoutExactHeader) {
    // The test service writes header names its own way, so this answer is written by hand.
    TRawAnswer lower("HTTP/1.1 200 OK\r\ncontent-length: 300\r\nConnection: close\r\n\r\n" +
                     std::string(300, 'l'));
    // Without a declared length the body arrives chunked: no size at all.
    FService.Handle("/chunked", [](const httplib::Request&, httplib::Response& rs) {
        rs.set_chunked_content_provider("application/octet-stream",
                                        [](size_t offset, httplib::DataSink& sink) {
                                            // Three 100-byte pieces, then the end, so 300 bytes
                                            // arrive with no declared size.
                                            if (offset >= 300) {
                                                sink.done();
                                                return true;
                                            }
                                            sink.write(std::string(100, 'c').data(), 100);
                                            return true;
                                        });
    });
    for (const std::string& url : {lower.Url(), FService.BaseUrl() + "/chunked"}) {
        const std::string file = TempDir() + "u";
        DeleteFile(file);
        const auto progress = DownloadUrl(url, file);
        ASSERT_FALSE(progress.empty()) << url;
        for (const auto& [done, total] : progress)
            EXPECT_EQ(total, -1) << url;
        EXPECT_EQ(FileSize(file), 300) << url;
    }
}

TEST_F(UpgradeDownload, FailuresLeaveNoFile) {
    FService.Answer("/missing", 404, "<html>not found</html>", 0ms, "text/html");
    FService.AnswerInterrupted("/cut", 5000, std::string(1000, 'x'));
    // A size line that is no number ends the download.
    FService.Handle("/badsize", [](const httplib::Request&, httplib::Response& rs) {
        // The header name only ends in Content-Length. Since SizeFromHeaderLine requires the name
        // at the start of the line, this line gives -1 and not an exception.
        rs.set_header("A-Content-Length", "ten");
        rs.set_content("body", "text/plain");
    });
    struct TCase {
        std::string Url, File;
    };
    const std::string folder = TempDir() + "Updates/";
    ForceDirectories(folder);
    // Each case must end with no file: a 404, a body cut short, a misleading size header, a folder
    // that does not exist, a file URL, plain http to a non-loopback address, and a host name that
    // only begins with 127.
    const TCase cases[] = {
        {FService.BaseUrl() + "/missing", folder + "missing"},
        {FService.BaseUrl() + "/cut", folder + "cut"},
        {FService.BaseUrl() + "/badsize", folder + "badsize"},
        {FService.BaseUrl() + "/missing", TempDir() + "no/such/folder/u"},
        {"file:///etc/hostname", folder + "local"},
        {"http://192.0.2.1/u", folder + "plainhttp"}, // plain http only on this machine
        {"http://127.attacker.invalid/u", folder + "lookalike"},
    };
    for (const TCase& c : cases) {
        TRecorder recorder;
        TDownloadUpgradesThread::Create(c.Url, c.File, recorder.ProgressEvent(),
                                        recorder.TerminateEvent());
        EXPECT_TRUE(recorder.WaitFor([&] { return recorder.Terminated; })) << c.Url;
        WaitForWorkers();
        EXPECT_FALSE(FileExists(c.File)) << c.Url;
    }
    // No temporary file is left behind either.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().string());
    // gtest streams the message only when the check fails, so front() is read only when the list
    // is not empty.
    EXPECT_TRUE(left.empty()) << left.front();
}

// A worker still running when its handlers go away must not call them.
TEST_F(UpgradeDownload, StopCutsOffRunningWorkers) {
    // Static, so the handlers can count into it without capturing anything. It stays valid after
    // target is deleted.
    static std::atomic<int> calledAfterStop{0};
    struct THandlerTarget {
        std::atomic<bool> Stopped{false};
        std::string Seen;
    };
    // A slow download and a slow check.
    FService.Handle("/slow", [](const httplib::Request&, httplib::Response& rs) {
        // Each piece sleeps 20 ms. At 100 bytes per piece the million-byte body takes far longer
        // than the test.
        rs.set_content_provider(1000000, "application/octet-stream",
                                [](size_t, size_t, httplib::DataSink& sink) {
                                    std::this_thread::sleep_for(20ms);
                                    return sink.write(std::string(100, 's').data(), 100);
                                });
    });
    // The answer comes after 600 ms, so the check is still waiting when the stop comes.
    FService.Answer(FTarget, 200, R"({"version":"1","changelog":"","downloadlink":""})", 600ms);

    auto* target = new THandlerTarget;
    std::atomic<bool> firstProgress{false};
    TDownloadUpgradesThread::Create(
        FService.BaseUrl() + "/slow", TempDir() + "slow",
        [target, &firstProgress](int64_t, int64_t) {
            if (target->Stopped)
                ++calledAfterStop;
            target->Seen += "p";
            firstProgress = true;
        },
        [target] {
            if (target->Stopped)
                ++calledAfterStop;
            target->Seen += "t";
        });
    TCheckForUpgradesThread::Create(
        "Brelvo Helmvane",
        [target](int32_t, const std::string&, const std::string&, const std::string&) {
            if (target->Stopped)
                ++calledAfterStop;
            target->Seen += "r";
        });
    for (int i = 0; i < 2000 && !firstProgress; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(firstProgress);

    // Without waiting: the check is still waiting for its answer.
    StopUpgradeThreads(0ms);
    target->Stopped = true;
    delete target; // any later call would touch freed memory
    // A stop with zero wait returns while the workers still run.
    EXPECT_GT(RunningUpgradeThreads(), 0);

    // The download is aborted, the check ends when its answer comes; neither delivers.
    WaitForWorkers();
    EXPECT_EQ(calledAfterStop, 0);
    // The aborted download leaves no partial file.
    EXPECT_FALSE(FileExists(TempDir() + "slow"));

    // Once stopped, new workers do not start.
    bool called = false;
    TCheckForUpgradesThread::Create("Brelvo Helmvane",
                                    [&](int32_t, const std::string&, const std::string&,
                                        const std::string&) { called = true; });
    // The new check is refused at once, and its handler is never called.
    EXPECT_EQ(RunningUpgradeThreads(), 0);
    EXPECT_FALSE(called);
}

// A stop ends the workers within a moment, whatever the service does: a check whose answer does
// not come (not a byte of it), downloads that stopped delivering. Each download starts a quarter
// of a second after the one before, so a stop that waited for libcurl's own progress reports
// (a second apart while nothing arrives) would wait most of a second for one of them. Measured
// against the same stop while the service keeps sending, on this machine now.
TEST_F(UpgradeDownload, AStopEndsTheWorkersAtOnceWhateverTheServiceDoes) {
    constexpr size_t Downloads = 4;
    // A check and the downloads, then a stop; the milliseconds the stop took.
    const auto stop = [&](bool stalled) {
        // Each run gets its own service, so the silent and sending runs do not share handlers.
        TFakeService service;
        // A byte of the check's answer, or of a download past its first 100, every 20 ms.
        const auto trickle = [](size_t, size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(20ms);
            return sink.write(" ", 1);
        };
        if (stalled)
            service.HoldPrefix("/api/version/");
        else
            service.HandlePrefix("/api/version/",
                                 [trickle](const httplib::Request&, httplib::Response& rs) {
                                     rs.set_content_provider(1000000, "application/json", trickle);
                                 });
        service.Handle("/transfer", [stalled, trickle](const httplib::Request&,
                                                       httplib::Response& rs) {
            rs.set_content_provider(
                1000000, "application/octet-stream",
                [stalled, trickle](size_t offset, size_t length, httplib::DataSink& sink) {
                    // Every download sends its first 100 bytes, so it reports progress at least
                    // once. After that a stalled download writes nothing and only sleeps.
                    if (offset == 0)
                        return sink.write(std::string(100, 's').data(), 100);
                    if (!stalled)
                        return trickle(offset, length, sink);
                    std::this_thread::sleep_for(20ms);
                    return true;
                });
        });
        setenv("BRELVO_VERSION_SERVICE_URL", service.BaseUrl().c_str(), 1);
        // The stop of the run before keeps new workers from starting.
        InitializeBrelvoUpgradeCheck();
        TRecorder recorder;
        // The check is created first, so it is already waiting on the service while the downloads
        // start.
        TCheckForUpgradesThread::Create("Brelvo Helmvane", recorder.ResultEvent());
        for (size_t i = 0; i < Downloads; ++i) {
            TDownloadUpgradesThread::Create(service.BaseUrl() + "/transfer",
                                            TempDir() + "transfer" + std::to_string(i),
                                            recorder.ProgressEvent(), {});
            // Waits until this download's first progress report before starting the next one. In
            // practice the reports here come from the download just started.
            EXPECT_TRUE(recorder.WaitFor([&] { return recorder.Progress.size() > i; }));
            std::this_thread::sleep_for(250ms);
        }
        // The check made exactly one request and is still waiting on it.
        EXPECT_EQ(service.RequestCount(FTarget), 1);

        const auto start = std::chrono::steady_clock::now();
        // The stop may wait up to 2 s. Afterwards no worker may run, the check must not have
        // delivered a result, and no download may have left a file.
        StopUpgradeThreads(2s);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        EXPECT_EQ(RunningUpgradeThreads(), 0);
        std::lock_guard guard(recorder.Lock);
        EXPECT_TRUE(recorder.Results.empty());
        for (size_t i = 0; i < Downloads; ++i)
            EXPECT_FALSE(FileExists(TempDir() + "transfer" + std::to_string(i)));
        return took.count();
    };
    const auto whileSending = [&] { return stop(false); };
    // At most 0.3 s longer than while the service sends.
    const TAgainstFloor measured = TimeAgainstFloor(
        "a stop while the service is silent", MedianOfThreeRuns(whileSending),
        [&] { return stop(true); }, whileSending,
        [](double silent, double sending) { return silent < sending + 300; });
    EXPECT_TRUE(measured.Held) << measured.Case << " ms, while the service sends "
                               << measured.Floor << " ms";
}

} // namespace
