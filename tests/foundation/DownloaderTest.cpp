#include "Kalvum.Downloader.h"

#include "TestSupport.FakeService.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string Report(int status, size_t size) {
    return "\r\nStatus: " + std::to_string(status) + "\r\nContent Size: " + std::to_string(size);
}

class DownloaderTest : public ::testing::Test {
protected:
    TFakeService Service;
    std::unique_ptr<TCustomDownloader> Downloader = TCustomDownloader::CreateInstance();
    std::ostringstream Stream;

    bool Get(const std::string& target, bool encoded = true) {
        return Downloader->Download(Service.BaseUrl() + target, Stream, encoded);
    }
};

TEST_F(DownloaderTest, AppendsTheBodyAndReportsWhateverTheStatus) {
    struct Case {
        int Status;
        std::string Body;
    } cases[] = {{200, "[{\"Name\":\"A\"}]"}, {404, ""}, {500, "server error"}};
    for (const auto& c : cases) {
        Service.Answer("/x", c.Status, c.Body);
        Stream.str("");
        Stream << "kept:";
        EXPECT_TRUE(Get("/x")) << c.Status;
        EXPECT_EQ(Downloader->StatusCode, c.Status);
        EXPECT_EQ(Downloader->StatusText, Report(c.Status, c.Body.size()));
        EXPECT_EQ(Stream.str(), "kept:" + c.Body);
    }
}

TEST_F(DownloaderTest, SendsTheUserAgent) {
    Service.Answer("/ua", 200, "ok");
    EXPECT_TRUE(Get("/ua"));
    EXPECT_EQ(Service.LastHeader("User-Agent"), "Feldrane Downloader/0.1");
    Downloader->UserAgent = "Brelvo/3.1";
    EXPECT_TRUE(Get("/ua"));
    EXPECT_EQ(Service.LastHeader("User-Agent"), "Brelvo/3.1");
}

TEST_F(DownloaderTest, NoResponseGivesStatusZeroAndStartsEachCallAfresh) {
    Service.Answer("/x", 404, "");
    EXPECT_TRUE(Get("/x"));
    const std::string unused = "http://127.0.0.1:" + std::to_string(TFakeService::UnusedPort());
    EXPECT_TRUE(Downloader->Download(unused + "/x", Stream, true));
    EXPECT_EQ(Downloader->StatusCode, 0);
    EXPECT_EQ(Downloader->StatusText, Report(0, 0));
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
    Service.AnswerInterrupted("/cut", 1000, "[{\"Name\":");
    EXPECT_TRUE(Get("/cut"));
    EXPECT_EQ(Downloader->StatusCode, 0);
    EXPECT_EQ(Downloader->StatusText, Report(0, 0));
    EXPECT_EQ(Stream.str(), "");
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
    static_cast<TCurlDownloader&>(*Downloader).Timeout = std::chrono::milliseconds(2000);

    EXPECT_TRUE(Get("/hop"));
    EXPECT_EQ(Downloader->StatusCode, 200);
    EXPECT_TRUE(Get("/local"));
    EXPECT_EQ(Downloader->StatusCode, 200);
    EXPECT_EQ(Stream.str(), "landedlanded");
    EXPECT_TRUE(Get("/away"));
    EXPECT_EQ(Downloader->StatusCode, 302);
    EXPECT_EQ(Service.RequestCount("/final"), 2);
}

TEST_F(DownloaderTest, ASlowServiceTimesOutAsNoResponse) {
    Service.Answer("/slow", 200, "late", std::chrono::milliseconds(1500));
    static_cast<TCurlDownloader&>(*Downloader).Timeout = std::chrono::milliseconds(200);
    EXPECT_TRUE(Get("/slow"));
    EXPECT_EQ(Downloader->StatusCode, 0);
    EXPECT_EQ(Stream.str(), "");
}

} // namespace
