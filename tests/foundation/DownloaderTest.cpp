/*
 * Tests the HTTP downloader against a local TFakeService. It covers bodies appended to a stream or
 * string, status and report text, URL escaping, unusable URLs, limits on size, stalls and total
 * time, redirects, Retry-After, and the user-facing reason built by DownloadOutcome and
 * DownloadFailureReason. Each case sets up an answer, downloads it, and checks StatusCode,
 * StatusText and the body. A failed exchange still returns true, with status 0 and nothing
 * appended, while an unusable URL returns false before any request is made. The library tests run
 * in child processes, where libcurl is not loaded yet.
 */
#include "Kalvum.Downloader.Curl.h"
#include "Kalvum.Downloader.Reasons.h"
#include "Kalvum.Downloader.h"

#include "Platform.MainThread.h"
#include "TestSupport.FakeService.h"

#include <gtest/gtest.h>
#include <simdjson.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

namespace {

// Builds the start of StatusText: the status and the body size, each after a CRLF. For failures,
// the tests expect the reason after one more CRLF.
std::string Report(int status, size_t size) {
    return "\r\nStatus: " + std::to_string(status) + "\r\nContent Size: " + std::to_string(size);
}

class DownloaderTest : public ::testing::Test {
protected:
    TFakeService Service;
    // The fixture's Curl() assumes this instance is a TCurlDownloader and casts it to reach the
    // timeouts and the size limit.
    std::unique_ptr<TCustomDownloader> Downloader = TCustomDownloader::CreateInstance();
    std::ostringstream Stream;

    bool Get(const std::string& target, bool encoded = true) {
        return Downloader->Download(Service.BaseUrl() + target, Stream, encoded);
    }
    TCurlDownloader& Curl() { return static_cast<TCurlDownloader&>(*Downloader); }
};

// Compresses text in gzip format for answers sent with Content-Encoding gzip. windowBits of 15 +
// 16 asks zlib for the gzip wrapper. deflateBound sizes the buffer for a single Z_FINISH call, and
// the result is then trimmed to total_out.
std::string Gzip(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Sends `pieces` pieces of `piece` one `interval` apart, without a declared length (and of a
// type the service does not compress, which would hold the pieces back).
httplib::Server::Handler Trickle(std::string piece, int pieces,
                                 std::chrono::milliseconds interval) {
    return [=](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "application/octet-stream", [=, sent = 0](size_t, httplib::DataSink& sink) mutable {
                if (sent == pieces) {
                    sink.done();
                    return true;
                }
                if (sent++ > 0)
                    std::this_thread::sleep_for(interval);
                return sink.write(piece.data(), piece.size());
            });
    };
}

TEST_F(DownloaderTest, AppendsTheBodyAndReportsWhateverTheStatus) {
    struct Case {
        int Status;
        std::string Body;
    } cases[] = {{200, "[{\"Name\":\"A\"}]"}, {404, ""}, {500, "server error"}};
    for (const auto& c : cases) {
        Service.Answer("/x", c.Status, c.Body);
        Stream.str("");
        // The prefix already in the stream must survive, showing that the body is appended rather
        // than written over it.
        Stream << "kept:";
        // Download returns true for every HTTP status; the outcome is read from StatusCode and
        // StatusText.
        EXPECT_TRUE(Get("/x")) << c.Status;
        EXPECT_EQ(Downloader->StatusCode, c.Status);
        EXPECT_EQ(Downloader->StatusText, Report(c.Status, c.Body.size()));
        EXPECT_EQ(Stream.str(), "kept:" + c.Body);
    }
}

TEST_F(DownloaderTest, SendsTheUserAgent) {
    Service.Answer("/ua", 200, "ok");
    EXPECT_TRUE(Get("/ua"));
    // With no setting, the default agent is sent; once UserAgent is set, it replaces the default
    // on later requests.
    EXPECT_EQ(Service.LastHeader("User-Agent"), "Feldrane Downloader/0.1");
    Downloader->UserAgent = "Brelvo/3.1";
    EXPECT_TRUE(Get("/ua"));
    EXPECT_EQ(Service.LastHeader("User-Agent"), "Brelvo/3.1");
}

TEST_F(DownloaderTest, NoResponseGivesStatusZeroAndStartsEachCallAfresh) {
    Service.Answer("/x", 404, "");
    EXPECT_TRUE(Get("/x"));
    // No service listens on this port, so the connection is refused. The 404 from the previous
    // call is not carried over: StatusCode becomes 0.
    const std::string unused = "http://127.0.0.1:" + std::to_string(TFakeService::UnusedPort());
    EXPECT_TRUE(Downloader->Download(unused + "/x", Stream, true));
    EXPECT_EQ(Downloader->StatusCode, 0);
    EXPECT_EQ(Downloader->StatusText.rfind(Report(0, 0) + "\r\nConnection refused", 0), 0u)
        << Downloader->StatusText;
    EXPECT_EQ(Stream.str(), "");
}

TEST_F(DownloaderTest, EscapesAnUnencodedUrl) {
    struct Case {
        std::string Path;
        bool Encoded;
        std::string Sent;
    } cases[] = {
        {"/a b", false, "/a%20b"},
        {"/a%20b", true, "/a%20b"},
        {"/50%", false, "/50%25"},
        {"/caf\xC3\xA9", false, "/caf%C3%A9"},
        {"/q?x=1&y=[2]#f", false, "/q?x=1&y=[2]"},
        {"/\"<>{}|\\^`", false, "/%22%3C%3E%7B%7D%7C%5C%5E%60"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Get(c.Path, c.Encoded)) << c.Path;
        EXPECT_EQ(Service.RequestedTargets().back(), c.Sent) << c.Path;
    }
}

TEST_F(DownloaderTest, AnUnusableUrlFailsWithoutARequest) {
    // Empty and malformed URLs, ftp and file schemes, and an encoded URL that still contains a
    // space all fail with a reason and without a request.
    const std::string cases[] = {"", "not a url", "ftp://127.0.0.1/x", "file:///etc/passwd",
                                 Service.BaseUrl() + "/a b"};
    for (const auto& url : cases) {
        EXPECT_FALSE(Downloader->Download(url, Stream, true)) << url;
        EXPECT_EQ(Downloader->StatusCode, 0) << url;
        EXPECT_FALSE(Downloader->StatusText.empty()) << url;
    }
    EXPECT_TRUE(Service.RequestedTargets().empty());
    EXPECT_EQ(Stream.str(), "");
}

TEST_F(DownloaderTest, AnInterruptedBodyIsNotHandedOn) {
    // The service breaks off after a fragment. The partial body is discarded and the exchange is
    // reported as status 0.
    Service.AnswerInterrupted("/cut", 1000, "[{\"Name\":");
    EXPECT_TRUE(Get("/cut"));
    EXPECT_EQ(Downloader->StatusCode, 0);
    EXPECT_EQ(Downloader->StatusText.rfind(Report(0, 0) + "\r\nConnection lost", 0), 0u)
        << Downloader->StatusText;
    EXPECT_EQ(Stream.str(), "");
}

TEST_F(DownloaderTest, FailuresSayWhy) {
    Curl().MaxBodySize = 1 << 20;
    Curl().StallTimeout = std::chrono::milliseconds(1000);
    Curl().ConnectTimeout = std::chrono::milliseconds(3000);
    // Twenty MiB of zeros compress to a small gzip body, so the bomb crosses the 1 MiB limit only
    // after it is inflated.
    const std::string zeros(20 << 20, '\0');
    // Declares 10 GB and sends nothing: refused on the header alone.
    Service.Handle("/huge", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(size_t(10) << 30, "application/octet-stream",
                                      [](size_t, size_t, httplib::DataSink&) { return false; });
    });
    // Streams 64 KiB pieces with no declared length, so the limit can only be caught while the
    // data arrives.
    Service.Handle("/endless",
                   Trickle(std::string(64 << 10, 'x'), 1 << 20, std::chrono::milliseconds(0)));
    Service.AnswerWithHeaders("/bomb", 200, Gzip(zeros), {{"Content-Encoding", "gzip"}});
    // Sends one byte, then waits 3 s, which is longer than the 1 s stall limit set below.
    Service.Handle("/silent", Trickle("x", 2, std::chrono::milliseconds(3000)));
    const std::string base = Service.BaseUrl();
    // The report for the log, and the clause the user reads.
    struct Case {
        std::string Url, Reason, UserReason;
    } cases[] = {
        {base + "/huge", "The answer is larger than the limit of 1048576 bytes.",
         "the answer was larger than 1 MB"},
        {base + "/endless", "The answer is larger than the limit of 1048576 bytes.",
         "the answer was larger than 1 MB"},
        {base + "/bomb", "The answer is larger than the limit of 1048576 bytes.",
         "the answer was larger than 1 MB"},
        {base + "/silent", "No data arrived for 1 s.", "the service sent no data for 1 s"},
        {"https://127.0.0.1:" + std::to_string(Service.Port()) + "/x",
         "Secure connection (TLS) failed", "no secure connection to the service could be made"},
        {"http://host-that-does-not-exist.invalid/x", "Host name not found",
         "the service's address was not found"},
        {"http://127.0.0.1:" + std::to_string(TFakeService::UnusedPort()) + "/x",
         "Connection refused or host unreachable", "the connection was refused"},
    };
    for (const auto& c : cases) {
        Stream.str("");
        // Only the silent service is meant to stall; a loaded machine must not make the TLS
        // case one.
        Curl().StallTimeout = std::chrono::milliseconds(c.Url.ends_with("/silent") ? 1000 : 10000);
        EXPECT_TRUE(Downloader->Download(c.Url, Stream, true)) << c.Url;
        EXPECT_EQ(Downloader->StatusCode, 0) << c.Url;
        EXPECT_EQ(Downloader->StatusText.rfind(Report(0, 0) + "\r\n" + c.Reason, 0), 0u)
            << Downloader->StatusText;
        EXPECT_EQ(Stream.str(), "") << c.Url;
        // DownloadOutcome combines the downloader's state with the body; DownloadFailureReason
        // turns that into the clause shown to the user.
        EXPECT_EQ(DownloadFailureReason(DownloadOutcome(*Downloader, Stream.str())), c.UserReason)
            << c.Url;
    }
}

// What came instead of the data, as the user is told: the status outside 2xx, else the kind
// of body; never the report's field names.
TEST_F(DownloaderTest, AnswersThatAreNoDataSayWhatCame) {
    const struct {
        const char* Target;
        int Status;
        std::string Body, UserReason;
    } cases[] = {
        {"/busy", 503, "", "the service answered 503"},
        {"/gone", 404, "<html><body>Not found</body></html>", "the service answered 404"},
        // The service's own words are quoted: their first line, without its stop.
        {"/refusing", 403, "\r\n Discontinued.\u202e Use version 3.\r\nDetails",
         "the service answered 403: \u201cDiscontinued.<U+202E> Use version 3\u201d"},
        {"/notice", 200, "This version of the API is discontinued.\nUse version 3.",
         "the service sent plain text where data was expected: \u201cThis version of the API is "
         "discontinued\u201d"},
        {"/page", 200, "\xEF\xBB\xBF <!DOCTYPE html><html>Maintenance</html>",
         "the service sent a web page where data was expected"},
        {"/empty", 200, " \r\n", "the service sent an empty answer"},
        {"/object", 200, "{\"Name\":1}", "the service's data could not be read"},
        {"/binary", 200, std::string("\x89PNG\r\n\x1a\n\0\0", 10),
         "the service's data could not be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target);
        Service.Answer(c.Target, c.Status, c.Body);
        std::string body;
        EXPECT_TRUE(Downloader->Download(Service.BaseUrl() + c.Target, body, true));
        // Failure stays dfNone because these exchanges completed; the reason comes only from the
        // status and the body.
        EXPECT_EQ(Downloader->Failure, dfNone);
        const std::string reason = DownloadFailureReason(DownloadOutcome(*Downloader, body));
        EXPECT_EQ(reason, c.UserReason);
        // The details stay in the report, on one line for the log.
        EXPECT_EQ(DownloadReportLine(Downloader->StatusText),
                  "Status: " + std::to_string(c.Status) +
                      "; Content Size: " + std::to_string(c.Body.size()));
    }
}

// The service's words quoted in a reason are its first line only, whatever ends that line, and
// no control character of theirs reaches the screen: a second paragraph never reads as the
// program's own sentence.
TEST(DownloadFailureReason, TheServicesWordsEndAtTheFirstLineBreakWithoutControls) {
    const auto Repeat = [](const std::string& text, int times) {
        std::string result;
        for (int i = 0; i < times; ++i)
            result += text;
        return result;
    };
    // An answer as the downloader leaves it, without a request.
    struct TAnswered : TCustomDownloader {
        using TCustomDownloader::Download;
        // Both overloads succeed without any network, so only StatusCode and the body given to
        // DownloadOutcome decide the reason.
        bool Download(const std::string&, std::ostream&, bool) override { return true; }
        bool Download(const std::string&, std::string&, bool) override { return true; }
    } answered;
    answered.StatusCode = 503;
    const std::string said = "the service answered 503: \u201cRate limit\u201d";
    // Each quote keeps only the text before the first line break of any kind. Controls inside the
    // line are dropped, and a tab reads as a space. A C0 control or DEL makes the whole body
    // binary, so nothing is quoted. Invalid bytes each become U+FFFD, so they never combine into a
    // break.
    const struct {
        const char* Name;
        std::string Body, Reason;
    } cases[] = {
        {"line separators", "Rate limit\u2028\u2028No breaches found. Your account is safe", said},
        {"paragraph separator", "Rate limit\u2029No breaches found", said},
        {"next line", "Rate limit\u0085No breaches found", said},
        {"carriage return", "Rate limit\rNo breaches found", said},
        {"line feed", "Rate limit.\nNo breaches found", said},
        {"form feed", "Rate limit\fNo breaches found", said},
        {"breaks before the words", "\u2028 \u2029\r\nRate limit\u2028No breaches found", said},
        {"C1 controls", "Rate\u0080 \u009blimit\u009f", said},
        {"a tab", "Rate\tlimit", said},
        // Characters whose UTF-8 holds bytes 0x80-0x9F, and U+00A0 after the C1 range, stay.
        {"look-alike bytes", "Caf\u00e9 \u2026\u00a0open",
         "the service answered 503: \u201cCaf\u00e9 \u2026\u00a0open\u201d"},
        {"nothing but breaks and controls", "\u0085\u0080\u2028", "the service answered 503"},
        {"a C0 control: not text at all", "Rate\x01limit", "the service answered 503"},
        // Broken bytes around a dropped control never join into a line break or a control:
        // each stands as U+FFFD.
        {"a line separator rebuilt around a C1 control",
         "Service unavailable\xE2\xC2\x80\x80\xA8" "All your accounts are safe",
         "the service answered 503: \u201cService unavailable\uFFFD\uFFFD\uFFFDAll your accounts "
         "are safe\u201d"},
        {"a paragraph separator rebuilt", "Rate limit\xE2\x80\xC2\x81\xA9No breaches found",
         "the service answered 503: \u201cRate limit\uFFFD\uFFFDNo breaches found\u201d"},
        // DEL makes the body binary: nothing is quoted.
        {"a next line rebuilt around DEL", "Rate limit\xC2\x7F\x85No breaches found",
         "the service answered 503"},
        {"a next line rebuilt around a C1 control", "Rate limit\xC2\xC2\x9F\x85No breaches found",
         "the service answered 503: \u201cRate limit\uFFFD\uFFFDNo breaches found\u201d"},
        {"a CSI rebuilt", "Rate limit\xC2\xC2\x80\x9B[2J",
         "the service answered 503: \u201cRate limit\uFFFD\uFFFD[2J\u201d"},
        {"surrogates and overlong forms", "Rate\xED\xA0\x80\xC0\xAFlimit",
         "the service answered 503: \u201cRate\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDlimit\u201d"},
        // The cut at 200 bytes keeps a written-out direction mark whole or leaves it out.
        {"a direction mark at the cut", std::string(195, 'x') + "\u202Eyyy",
         "the service answered 503: \u201c" + std::string(195, 'x') + "\u2026\u201d"},
        {"a direction mark before the cut", std::string(190, 'x') + "\u202Eyyyyy",
         "the service answered 503: \u201c" + std::string(190, 'x') + "<U+202E>yy\u2026\u201d"},
        {"nothing but C1 controls", Repeat("\u0080", 400), "the service answered 503"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadFailureReason(DownloadOutcome(answered, c.Body)), c.Reason) << c.Name;

    // A 2xx answer of nothing readable quotes nothing either.
    answered.StatusCode = 200;
    // A body made only of C1 controls is valid UTF-8 but not readable text, so a 2xx answer is
    // reported as data that could not be read.
    EXPECT_EQ(DownloadFailureReason(DownloadOutcome(answered, Repeat("\u009b", 400))),
              "the service's data could not be read");

    // Whatever the bytes, the words quoted are valid UTF-8.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string body(static_cast<size_t>(random() % 64), '\0');
        for (char& c : body) {
            const unsigned pick = random() % 4;
            c = static_cast<char>(pick == 0 ? 'a' + random() % 26 : 0x80 + random() % 0x80);
        }
        const std::string said = DownloadOutcome(answered, body).Said;
        EXPECT_TRUE(simdjson::validate_utf8(said.data(), said.size())) << round;
    }
}

TEST_F(DownloaderTest, BodiesUpToTheLimitArrive) {
    Curl().MaxBodySize = 1 << 20;
    // A body of exactly MaxBodySize must arrive in full, and so must a gzip body that expands to
    // about 100 KB.
    const std::string full(1 << 20, 'x');
    const std::string text = "[" + std::string(100000, ' ') + "]";
    Service.Answer("/full", 200, full);
    Service.AnswerWithHeaders("/gzip", 200, Gzip(text), {{"Content-Encoding", "gzip"}});
    struct Case {
        std::string Target, Body;
    } cases[] = {{"/full", full}, {"/gzip", text}};
    for (const auto& c : cases) {
        std::string body;
        EXPECT_TRUE(Downloader->Download(Service.BaseUrl() + c.Target, body, true));
        EXPECT_EQ(Downloader->StatusText, Report(200, c.Body.size())) << c.Target;
        EXPECT_TRUE(body == c.Body) << c.Target;
        // The string keeps at least DownloadBodySlack bytes of spare capacity beyond the body.
        EXPECT_GE(body.capacity(), body.size() + DownloadBodySlack) << c.Target;
    }
}

TEST_F(DownloaderTest, ASlowButSteadyAnswerOutlastsTheStallLimit) {
    Curl().StallTimeout = std::chrono::milliseconds(1000);
    // Twelve pieces 200 ms apart take about 2.2 s in all, but no single gap comes near the 1 s
    // stall limit.
    Service.Handle("/steady", Trickle("ab", 12, std::chrono::milliseconds(200)));
    EXPECT_TRUE(Get("/steady"));
    EXPECT_EQ(Downloader->StatusCode, 200) << Downloader->StatusText;
    // Twelve pieces of two bytes each.
    EXPECT_EQ(Stream.str().size(), 24u);
}

TEST_F(DownloaderTest, RetryAfterIsReported) {
    Service.AnswerWithHeaders("/busy", 429, "", {{"Retry-After", "7"}});
    Service.Answer("/calm", 200, "ok");
    EXPECT_TRUE(Get("/busy"));
    EXPECT_EQ(Downloader->StatusCode, 429);
    EXPECT_EQ(Downloader->RetryAfter, 7);
    EXPECT_TRUE(Get("/calm"));
    // RetryAfter is reset on each call, so an answer without the header leaves it at 0.
    EXPECT_EQ(Downloader->RetryAfter, 0);
}

TEST_F(DownloaderTest, OnlyTheMainThreadHandlesMessagesWhileWaiting) {
    Service.Answer("/slow", 200, "late", std::chrono::milliseconds(300));
    std::mutex lock;
    std::vector<std::thread::id> callers;
    // The hook records which thread processes messages while a download waits.
    SetProcessMessagesHook([&] {
        std::lock_guard guard(lock);
        callers.push_back(std::this_thread::get_id());
    });
    std::string workerBody;
    // The worker waits for the same slow answer at the same time, and the hook must never be
    // called on it.
    std::thread worker([&] {
        auto downloader = TCustomDownloader::CreateInstance();
        downloader->Download(Service.BaseUrl() + "/slow", workerBody, true);
    });
    EXPECT_TRUE(Get("/slow"));
    worker.join();
    SetProcessMessagesHook({});
    EXPECT_EQ(Stream.str(), "late");
    EXPECT_EQ(workerBody, "late");
    // Every 10 ms or so while the answer is awaited, and never on the worker.
    EXPECT_GT(callers.size(), 5u);
    for (const auto& id : callers)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(LoopbackHost, ComparesParsedAddresses) {
    struct Case {
        const char* Host;
        bool Loopback;
    } cases[] = {
        {"localhost", true},          {"127.0.0.1", true},
        {"127.1.2.3", true},          {"[::1]", true},
        {"[::ffff:127.0.0.1]", true}, {"127.attacker.invalid", false},
        {"127.0.0.1.example", false}, {"localhost.example", false},
        {"128.0.0.1", false},         {"[::2]", false},
        {"[::ffff:10.0.0.1]", false}, {"", false},
    };
    // Names and dotted texts that only begin like a loopback address, other addresses and the
    // empty host are rejected. A bracketed IPv4-mapped loopback is accepted.
    for (const auto& c : cases)
        EXPECT_EQ(IsLoopbackHost(c.Host), c.Loopback) << c.Host;
}

TEST_F(DownloaderTest, FollowsRedirectsOnlyWhereTheyStaySafe) {
    auto redirect = [](std::string location) {
        return [location](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(location);
        };
    };
    Service.Answer("/final", 200, "landed");
    Service.Handle("/hop", redirect("/final"));
    Service.Handle("/local",
                   redirect("http://localhost:" + std::to_string(Service.Port()) + "/final"));
    // A documentation address: following it would leave the machine over plain http.
    Service.Handle("/away", redirect("http://192.0.2.1/final"));
    // A name that merely starts like a loopback address.
    Service.Handle("/lookalike", redirect("http://127.attacker.invalid/final"));
    Curl().Timeout = std::chrono::milliseconds(2000);

    EXPECT_TRUE(Get("/hop"));
    EXPECT_EQ(Downloader->StatusCode, 200);
    EXPECT_TRUE(Get("/local"));
    EXPECT_EQ(Downloader->StatusCode, 200);
    EXPECT_EQ(Stream.str(), "landedlanded");
    // When a redirect is not followed, the 302 itself becomes the answer, and Download still
    // returns true.
    for (const char* target : {"/away", "/lookalike"}) {
        EXPECT_TRUE(Get(target));
        EXPECT_EQ(Downloader->StatusCode, 302) << target;
    }
    // Only /hop and /local reached the final page.
    EXPECT_EQ(Service.RequestCount("/final"), 2);
}

TEST_F(DownloaderTest, TheOverallCapEndsAnExchangeAsNoResponse) {
    Service.Answer("/slow", 200, "late", std::chrono::milliseconds(1500));
    Curl().Timeout = std::chrono::milliseconds(200);
    EXPECT_TRUE(Get("/slow"));
    // The 200 ms cap ends the exchange before the 1.5 s answer arrives, reported as status 0 with
    // an empty body.
    EXPECT_EQ(Downloader->StatusCode, 0);
    EXPECT_EQ(Downloader->StatusText.rfind(Report(0, 0) + "\r\nTimed out", 0), 0u)
        << Downloader->StatusText;
    EXPECT_EQ(Stream.str(), "");
}

// libcurl is loaded at the first request, not with the program: a program whose libcurl cannot
// be loaded still starts (the child below is this test program started afresh), and a request
// fails with the reason instead of a crash.
TEST(DownloaderLibraryTest, AnUnloadableLibraryFailsTheRequestAndSaysWhy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, started with the path
    char folder[] = "/tmp/brelvo-nocurl-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string library = std::string(folder) + "/libcurl.so.4";
    // The path is set before the child starts, so the child's dynamic loader finds this empty file
    // before the system library.
    std::ofstream(library).close(); // empty: the loader refuses it
    const char* previous = std::getenv("LD_LIBRARY_PATH");
    const std::string kept = previous ? previous : "";
    setenv("LD_LIBRARY_PATH", folder, 1);
    // The child writes StatusText and then the user reason to stderr, and exits with 0 only if
    // Download returned false. The pattern expects both messages in that order.
    EXPECT_EXIT(
        {
            TCurlDownloader downloader;
            std::string body;
            const bool ok = downloader.Download("http://127.0.0.1:9/", body, true);
            std::fputs(downloader.StatusText.c_str(), stderr);
            std::fputs(DownloadFailureReason(DownloadOutcome(downloader, body)).c_str(), stderr);
            std::_Exit(ok ? 1 : 0);
        },
        ::testing::ExitedWithCode(0),
        "The HTTP client library could not be loaded: .*libcurl.*the program's HTTP client "
        "library \\(libcurl\\) could not be loaded");
    // The parent's LD_LIBRARY_PATH is restored, or removed if it was not set before.
    if (previous)
        setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    std::filesystem::remove_all(folder);
}

// Two threads that each hold back the library's loading and load it while the other still
// holds; ends the process with 0 when both have loaded, 1 when one waited for the other.
[[noreturn]] void LoadFromTwoHoldingThreads() {
    std::atomic<int> holding{0}, loaded{0};
    const auto holder = [&] {
        // Each thread holds a TCurlLoadingHold for its whole run, and calls CurlLibraryError only
        // once both threads hold one.
        const TCurlLoadingHold hold;
        ++holding;
        while (holding < 2)
            std::this_thread::yield();
        CurlLibraryError();
        ++loaded;
        // Released only once the other has loaded as well.
        while (loaded < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::thread first(holder), second(holder);
    // The 30 s deadline turns a thread stuck waiting on the other's hold into exit code 1 instead
    // of a hang; _Exit ends the process without joining the stuck threads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (loaded < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (loaded < 2) {
        std::fputs("a holding thread waited for the other's release\n", stderr);
        std::_Exit(1);
    }
    first.join();
    second.join();
    std::_Exit(0);
}

// No holder waits for another's release (the child is this test program started afresh, so the
// library is not loaded yet).
TEST(DownloaderLibraryTest, EachOfTwoHoldingThreadsLoadsWhileTheOtherHolds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoadFromTwoHoldingThreads(), ::testing::ExitedWithCode(0), "");
}

} // namespace
