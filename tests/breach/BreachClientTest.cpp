/*
 * Exercises the breach-service client against a local fake HTTP service. It covers downloading the
 * list of breaches and keeping it in a saved file, looking up one account, and loading stored
 * answers from disk. It also covers the size bounds, error texts and status codes for bad answers.
 * A fake clock is wired into the client, so the spacing the client keeps between requests moves
 * that clock instead of sleeping. Tests that watch the message loop install a process-messages
 * hook, which TearDown removes before the client module and the log are finalized.
 */
#include "Kalvum.API.HaveIBeenPawned.h"

#include "Brelvo3.Logging.h"
#include "Platform.Files.h"
#include "Platform.MainThread.h"
#include "Platform.Process.h"
#include "TestSupport.FakeService.h"
#include "TestSupport.TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace {

// These are the two paths the fake service is told to answer: the full list of breaches, and one
// account appended to the account prefix.
const std::string BreachesPath = "/api/v2/breaches";
const std::string AccountPath = "/api/v2/breachedaccount/";
const std::string FullList = "hibp/breaches_v3_2025-02-25_escaped.json";
// TDateTime counts in days, so one second is 1/86400 of a unit; the tolerances below are written
// in it.
const TDateTime Second = 1.0 / 86400.0;

// Every test runs on a fake clock that moves only when the client sleeps, so the spacing
// between requests costs no real time.
class BreachClientTest : public TTempHomeTest {
protected:
    void SetUp() override {
        TTempHomeTest::SetUp();
        InitializeKalvumAPIHaveIBeenPawned();
        // The second function is the client's sleep: a 1500 ms wait adds 1500 * Second / 1000,
        // which is 1.5 seconds of fake time, and no real time passes.
        SetHaveIBeenPawnedClock({[this] { return FakeNow.load(); },
                                 [this](std::chrono::milliseconds duration) {
                                     FakeNow = FakeNow + duration.count() * Second / 1000.0;
                                 }});
    }
    void TearDown() override {
        // The hook is cleared first because a hook left in place would still hold references to a
        // finished test's locals.
        SetProcessMessagesHook({});
        FinalizeKalvumAPIHaveIBeenPawned();
        // The log is made in the folder of the test that first writes to it.
        FinalizeBrelvo3Logging();
        TTempHomeTest::TearDown();
    }

    // "(missing)" can never equal stored content, not even an empty file, so a test can tell "no
    // file" apart from "empty file".
    static std::string StoredBreaches() {
        std::string content;
        return ReadFileToString(GetAppConfigDir() + "storage/breaches.json", content) ? content
                                                                                      : "(missing)";
    }

    TFakeService Service;
    std::atomic<TDateTime> FakeNow = EncodeDateTime(2025, 3, 1, 12, 0, 0, 0);
};

// Each name is followed by ";", so no records give "" and one record "A" gives "A;".
std::string Names(const TCustomHaveIBeenPawnedQuery& query) {
    std::string names;
    for (const auto& r : query.Records())
        names += r->Name + ";";
    return names;
}

// This is valid JSON whose third element is a number, not a breach object. Readers reach two good
// records before the fault.
const std::string ThirdIsNumber = R"([{"Name":"A"},{"Name":"B"},3,{"Name":"D"}])";

TEST_F(BreachClientTest, ListOfAllBreaches) {
    const std::string full = ReadTestData(FullList);
    // One broken text in one breach of the list.
    std::string broken = full;
    // The 19 characters replaced are exactly the matched text, so the title only gains a lone
    // escaped surrogate. The list must still load whole and be saved byte for byte.
    broken.replace(broken.find("\"Title\":\"000webhost"), 19, "\"Title\":\"000webhost\\ud800");
    struct Case {
        int Status;
        std::string Body;
        TLookupBreachesStatus Result;
        size_t Count;
        std::string Stored; // breaches.json afterwards: only a complete list replaces it
    } cases[] = {
        {404, "", lbsLookupException, 0, "(missing)"},
        {200, full, lbsSuccess, 871, full},
        {200, broken, lbsSuccess, 871, broken},
        {200, "[]", lbsSuccess, 0, "[]"},
        {500, "{\"error\":\"busy\"}", lbsLookupException, 0, "[]"},
        {200, "<html>not json</html>", lbsParsingFailed, 0, "[]"},
        {200, "{\"Name\":\"A\"}", lbsParsingFailed, 0, "[]"},
        // A failure shows the saved list in place of what was read.
        {200, ThirdIsNumber, lbsParsingFailed, 0, "[]"},
    };
    // The cases run in order and share the saved file. After the empty list in the fourth case,
    // every later failure must leave "[]" in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body.substr(0, 40));
        Service.Answer(BreachesPath, c.Status, c.Body);
        THaveIBeenPawnedBreachedSites sites(Service.BaseUrl());
        EXPECT_EQ(sites.LookupBreaches(), c.Result);
        EXPECT_EQ(sites.StatusCode, c.Status);
        EXPECT_EQ(sites.Count(), c.Count);
        // EXPECT_TRUE on == keeps a mismatch from printing both full bodies, which EXPECT_EQ would
        // do.
        EXPECT_TRUE(sites.Data.str() == c.Body);
        EXPECT_TRUE(StoredBreaches() == c.Stored);
        // Every request, whatever its answer, carries the same fixed User-Agent header.
        EXPECT_EQ(Service.LastHeader("User-Agent"), "Brelvo-Helm-Vane/3.0");
    }
}

TEST_F(BreachClientTest, AFailedDownloadShowsTheSavedList) {
    Service.AnswerFile(BreachesPath, 200, FullList);
    // The successful download first creates the saved list that every case below falls back to.
    ASSERT_EQ(THaveIBeenPawnedBreachedSites(Service.BaseUrl()).LookupBreaches(), lbsSuccess);
    const std::string saved = StoredBreaches();
    struct Case {
        const char* What;
        std::string URL;
        std::function<void()> Serve;
        TLookupBreachesStatus Result;
    } cases[] = {
        {"no network", "http://127.0.0.1:" + std::to_string(TFakeService::UnusedPort()), [] {},
         lbsLookupException},
        {"error page", Service.BaseUrl(), [&] { Service.Answer(BreachesPath, 503, "busy"); },
         lbsLookupException},
        {"cut-off list", Service.BaseUrl(),
         [&] { Service.Answer(BreachesPath, 200, ThirdIsNumber); }, lbsParsingFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        c.Serve();
        THaveIBeenPawnedBreachedSites sites(c.URL);
        // After each failure the client shows the saved 871 breaches and marks them as coming from
        // the saved list.
        EXPECT_EQ(sites.QueryOnce(), c.Result);
        EXPECT_EQ(sites.Count(), 871u);
        EXPECT_EQ(sites.GetSite(0)->Name, "000webhost");
        EXPECT_TRUE(sites.FromSavedList());
        // The saved list stands in for the service's: the next call asks again.
        EXPECT_EQ(sites.QueryOnce(), c.Result);
        EXPECT_EQ(sites.Count(), 871u);
        EXPECT_TRUE(sites.FromSavedList());
        EXPECT_TRUE(StoredBreaches() == saved);
    }
    // A saved list that cannot be read whole shows nothing rather than a part.
    WriteFileAtomic(GetAppConfigDir() + "storage/breaches.json", ThirdIsNumber);
    Service.Answer(BreachesPath, 503, "busy");
    THaveIBeenPawnedBreachedSites sites(Service.BaseUrl());
    EXPECT_EQ(sites.LookupBreaches(), lbsLookupException);
    EXPECT_EQ(sites.Count(), 0u);
    EXPECT_EQ(sites.LastError, "\r\nStatus: 503\r\nContent Size: 4"); // the failure's own
}

TEST_F(BreachClientTest, TheSameListAgainLeavesTheSavedFileUntouched) {
    const std::string full = ReadTestData(FullList);
    const std::string file = GetAppConfigDir() + "storage/breaches.json";
    Service.Answer(BreachesPath, 200, full);
    EXPECT_EQ(THaveIBeenPawnedBreachedSites(Service.BaseUrl()).LookupBreaches(), lbsSuccess);
    const TFileStamp saved = GetFileStamp(file);
    ASSERT_EQ(saved.Size, static_cast<int64_t>(full.size()));
    EXPECT_EQ(THaveIBeenPawnedBreachedSites(Service.BaseUrl()).LookupBreaches(), lbsSuccess);
    // Downloading the same bytes again must not rewrite the file; the stamp would change if it
    // did.
    EXPECT_EQ(GetFileStamp(file), saved); // same inode, same date: not written
    // A change of one byte, at the same length, replaces it.
    std::string changed = full;
    // Both texts are 18 characters long, since the trailing blank pads "true", so the file size
    // stays the same. Only a comparison of the content can notice the change.
    changed.replace(changed.find("\"IsSpamList\":false"), 18, "\"IsSpamList\":true ");
    Service.Answer(BreachesPath, 200, changed);
    EXPECT_EQ(THaveIBeenPawnedBreachedSites(Service.BaseUrl()).LookupBreaches(), lbsSuccess);
    EXPECT_TRUE(StoredBreaches() == changed);
}

TEST_F(BreachClientTest, ALargeListIsReadAndTheNextAnswerStillParses) {
    // Beyond what the reader keeps its buffers for: they are let go and made anew.
    const std::string full = ReadTestData(FullList);
    // inner is the text between the outer brackets. Joined 20 times, it gives 871 * 20 = 17,420
    // records.
    const std::string inner = full.substr(full.find('[') + 1, full.rfind(']') - full.find('[') - 1);
    std::string large = "[" + inner;
    for (int i = 1; i < 20; ++i)
        large += "," + inner;
    large += "]";
    // The octet-stream content type shows the answer is parsed whatever type the service claims.
    Service.Answer(BreachesPath, 200, large, std::chrono::milliseconds(0),
                   "application/octet-stream");
    THaveIBeenPawnedBreachedSites sites(Service.BaseUrl());
    EXPECT_EQ(sites.LookupBreaches(), lbsSuccess);
    EXPECT_EQ(sites.Count(), 871u * 20);
    EXPECT_TRUE(StoredBreaches() == large);
    // A fresh account lookup after the large list must parse normally, so nothing left over from
    // the large read may spoil the next one.
    Service.Answer(AccountPath + "a", 200, R"([{"Name":"After"}])");
    THaveIBeenPawnedBreachedAccounts accounts(Service.BaseUrl());
    EXPECT_EQ(accounts.LookupEmailAddress("a"), lasBreached);
    EXPECT_EQ(Names(accounts), "After;");
}

TEST_F(BreachClientTest, AFailedFetchKeepsTheSavedList) {
    const std::string saved = R"([{"Name":"Saved"}])";
    Service.Answer(BreachesPath, 200, saved);
    EXPECT_EQ(THaveIBeenPawnedBreachedSites(Service.BaseUrl()).LookupBreaches(), lbsSuccess);
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(TFakeService::UnusedPort());
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        std::string Base;
        TLookupBreachesStatus Result;
    } cases[] = {
        {"refused", [] {}, nowhere, lbsLookupException},
        {"429", [&] { Service.Answer(BreachesPath, 429, "slow down"); }, Service.BaseUrl(),
         lbsLookupException},
        {"cut off", [&] { Service.AnswerInterrupted(BreachesPath, 5000, "[{\"Name\":"); },
         Service.BaseUrl(), lbsLookupException},
        {"garbage", [&] { Service.Answer(BreachesPath, 200, "\x01\x02garbage"); },
         Service.BaseUrl(), lbsParsingFailed},
    };
    // Every kind of failure, whether no connection, a status error, a cut connection or an
    // unreadable body, must leave the earlier saved list untouched.
    for (const auto& c : cases) {
        c.Arrange();
        THaveIBeenPawnedBreachedSites sites(c.Base);
        EXPECT_EQ(sites.LookupBreaches(), c.Result) << c.Name;
        EXPECT_EQ(StoredBreaches(), saved) << c.Name;
    }
}

TEST_F(BreachClientTest, ErrorTextsOfFailedLookups) {
    THaveIBeenPawnedBreachedSites sites(Service.BaseUrl());
    Service.Answer(BreachesPath, 500, "busy");
    EXPECT_EQ(sites.LookupBreaches(), lbsLookupException);
    // LastError is a report of status and content size, each on its own CRLF-led line; "busy" is 4
    // bytes.
    EXPECT_EQ(sites.LastError, "\r\nStatus: 500\r\nContent Size: 4");
    Service.Answer(BreachesPath, 200, "not json");
    EXPECT_EQ(sites.LookupBreaches(), lbsParsingFailed);
    EXPECT_FALSE(sites.LastError.empty()); // the reader's message replaces the report
    // A parse failure reports the reader's message instead, so the status report is not in it.
    EXPECT_EQ(sites.LastError.find("Status:"), std::string::npos) << sites.LastError;
}

TEST_F(BreachClientTest, BreachesOfOneAccount) {
    struct Case {
        int Status;
        std::string Body;
        TLookupAccountStatus Result;
        std::string Names;
    } cases[] = {
        {200, ReadTestData("hibp/breachedaccount_v3_truncated_5.json"), lasBreached,
         "Dropbox;Apollo;db8151dd;Gravatar;DemandScience;"},
        {200, "[]", lasBreached, ""},
        {404, "", lasNotBreached, ""},
        {404, "Not found", lasNotBreached, ""},
        {500, "Server error", lasLookupException, ""},
        {429, "Rate limit exceeded", lasLookupException, ""},
        {200, "not json", lasParsingFailed, ""},
        {200, ThirdIsNumber, lasParsingFailed, "A;B;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body.substr(0, 40));
        Service.Answer(AccountPath + "jdoe", c.Status, c.Body);
        THaveIBeenPawnedBreachedAccounts accounts(Service.BaseUrl());
        EXPECT_EQ(accounts.LookupEmailAddress("jdoe"), c.Result);
        EXPECT_EQ(accounts.StatusCode, c.Status);
        EXPECT_EQ(Names(accounts), c.Names);
        EXPECT_EQ(accounts.Data.str(), c.Body);
    }
    // Account lookups never write the saved list of breaches.
    EXPECT_EQ(StoredBreaches(), "(missing)");
}

TEST_F(BreachClientTest, NoServiceListeningIsStatusZero) {
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(TFakeService::UnusedPort());
    THaveIBeenPawnedBreachedSites sites(nowhere);
    EXPECT_EQ(sites.LookupBreaches(), lbsLookupException);
    EXPECT_EQ(sites.StatusCode, 0);
    // The downloader's report says why.
    EXPECT_EQ(sites.LastError.rfind("\r\nStatus: 0\r\nContent Size: 0\r\nConnection refused", 0),
              0u)
        << sites.LastError;
    EXPECT_EQ(StoredBreaches(), "(missing)");
    THaveIBeenPawnedBreachedAccounts accounts(nowhere);
    EXPECT_EQ(accounts.LookupEmailAddress("jdoe"), lasLookupException);
    EXPECT_EQ(accounts.StatusCode, 0);
}

TEST_F(BreachClientTest, AnUnusableServiceAddressFailsTheDownload) {
    THaveIBeenPawnedBreachedSites sites("ftp://127.0.0.1");
    // An unusable address gives LookupFailed, a status of its own, not the LookupException of a
    // failed request.
    EXPECT_EQ(sites.LookupBreaches(), lbsLookupFailed);
    THaveIBeenPawnedBreachedAccounts accounts("not a url");
    EXPECT_EQ(accounts.LookupEmailAddress("jdoe"), lasLookupFailed);
    EXPECT_EQ(accounts.StatusCode, 0);
    EXPECT_FALSE(accounts.LastError.empty());
}

TEST_F(BreachClientTest, ASlowAnswerIsAwaited) {
    // The delay here is real time: the answer comes after 700 ms and the lookup still returns it.
    Service.Answer(AccountPath + "slow", 200, "[{\"Name\":\"Late\"}]",
                   std::chrono::milliseconds(700));
    THaveIBeenPawnedBreachedAccounts accounts(Service.BaseUrl());
    EXPECT_EQ(accounts.LookupEmailAddress("slow"), lasBreached);
    EXPECT_EQ(Names(accounts), "Late;");
}

TEST_F(BreachClientTest, QueryOnceAsksUntilItHasAList) {
    THaveIBeenPawnedBreachedSites sites(Service.BaseUrl());
    Service.Answer(BreachesPath, 503, "");
    EXPECT_EQ(sites.QueryOnce(), lbsLookupException);
    Service.Answer(BreachesPath, 200, ThirdIsNumber);
    // The second call asks again because the failed first call left no list.
    EXPECT_EQ(sites.QueryOnce(), lbsParsingFailed);  // asked again: the list was empty
    EXPECT_EQ(sites.QueryOnce(), lbsAlreadyQueried); // a partial list counts
    // Only two requests were made, so the third call asked nothing.
    EXPECT_EQ(Service.RequestCount(BreachesPath), 2);

    // A second client asks on its own: its first call makes the third request, and its second call
    // makes none.
    THaveIBeenPawnedBreachedSites full(Service.BaseUrl());
    Service.AnswerFile(BreachesPath, 200, FullList);
    EXPECT_EQ(full.QueryOnce(), lbsSuccess);
    EXPECT_EQ(full.QueryOnce(), lbsAlreadyQueried);
    EXPECT_EQ(full.Count(), 871u);
    EXPECT_EQ(Service.RequestCount(BreachesPath), 3);
}

TEST_F(BreachClientTest, RequestsAreLetThroughOneAndAHalfSecondsApart) {
    // The fake service records the fake time of each request; the first answer takes a
    // second of fake time, which counts toward the spacing.
    std::vector<TDateTime> arrivals;
    Service.Handle(AccountPath + "jdoe", [&](const httplib::Request&, httplib::Response& rs) {
        arrivals.push_back(FakeNow.load());
        if (arrivals.size() == 1)
            FakeNow = FakeNow + 1 * Second;
        rs.status = 404;
    });
    int pumped = 0;
    SetProcessMessagesHook([&] { ++pumped; });
    THaveIBeenPawnedBreachedAccounts accounts(Service.BaseUrl());
    const TDateTime start = FakeNow;

    EXPECT_EQ(accounts.LookupEmailAddress("jdoe"), lasNotBreached);
    EXPECT_EQ(accounts.LookupEmailAddress("jdoe"), lasNotBreached);
    EXPECT_GT(pumped, 0);              // the window kept handling its messages
    // With the clock an hour behind the last request, the third request must not wait an hour; it
    // goes out at once.
    FakeNow = FakeNow - 3600 * Second; // the clock was set back
    const TDateTime setBack = FakeNow;
    EXPECT_EQ(accounts.LookupEmailAddress("jdoe"), lasNotBreached);

    ASSERT_EQ(arrivals.size(), 3u);
    // Arrivals are compared within 0.002 seconds of fake time, which is room for rounding in day
    // fractions.
    EXPECT_DOUBLE_EQ(arrivals[0], start); // the first request of a run never waits
    EXPECT_NEAR(arrivals[1], start + 1.5 * Second, 0.002 * Second);
    EXPECT_DOUBLE_EQ(arrivals[2], setBack);
}

TEST_F(BreachClientTest, AClockSetBackDuringTheWaitEndsIt) {
    Service.Answer(AccountPath + "jdoe", 404, "");
    THaveIBeenPawnedBreachedAccounts accounts(Service.BaseUrl());
    EXPECT_EQ(accounts.LookupEmailAddress("jdoe"), lasNotBreached);
    int pumped = 0;
    SetProcessMessagesHook([&] {
        // The first pump during the wait sets the clock back an hour. A client that kept sleeping
        // until the spacing passed would move FakeNow past `before`.
        if (++pumped == 1)
            FakeNow = FakeNow - 3600 * Second;
    });
    const TDateTime before = FakeNow;
    EXPECT_EQ(accounts.LookupEmailAddress("jdoe"), lasNotBreached);
    // Not an hour of waiting in steps while the clock catches up.
    EXPECT_LT(FakeNow.load(), before);
}

TEST_F(BreachClientTest, MessagesGoOnDuringARequestAndALookupStartedMeanwhileWaitsItsTurn) {
    using namespace std::chrono;
    // This test uses the real clock: the slow answer really takes two seconds, and the hook checks
    // that the loop keeps running meanwhile.
    Service.Answer(AccountPath + "slow", 200, R"([{"Name":"Slow"}])", milliseconds(2000));
    Service.Answer(AccountPath + "quick", 200, R"([{"Name":"Quick"}])");
    THaveIBeenPawnedBreachedAccounts first(Service.BaseUrl()), second(Service.BaseUrl());
    // Stands in for the window's message loop: a timer that fires on every call, and one
    // message that starts a second look-up while the first is under way.
    std::vector<steady_clock::time_point> ticks;
    TLookupAccountStatus secondResult = lasUnknown;
    bool secondStarted = false;
    const auto start = steady_clock::now();
    SetProcessMessagesHook([&] {
        ticks.push_back(steady_clock::now());
        if (!secondStarted && ticks.back() - start > milliseconds(300)) {
            secondStarted = true;
            // The second lookup starts from inside the hook while the first request is still open.
            // It must queue behind the first, not run beside it.
            secondResult = second.LookupEmailAddress("quick");
        }
    });
    EXPECT_EQ(first.LookupEmailAddress("slow"), lasBreached);
    SetProcessMessagesHook({});
    EXPECT_EQ(secondResult, lasBreached);
    EXPECT_EQ(Names(first), "Slow;");
    EXPECT_EQ(Names(second), "Quick;");

    const auto requests = Service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Target, AccountPath + "slow");
    EXPECT_EQ(requests[1].Target, AccountPath + "quick");
    // The second request arrives no earlier than the first was answered, so only one request is
    // ever in flight.
    EXPECT_GE(requests[1].Arrived, requests[0].Answered); // one request at a time
    // The messages kept coming for the whole two seconds.
    ASSERT_GT(ticks.size(), 20u);
    EXPECT_GT(ticks.back() - start, milliseconds(1900));
    milliseconds longestGap(0);
    for (size_t i = 1; i < ticks.size(); ++i)
        longestGap = std::max(longestGap, duration_cast<milliseconds>(ticks[i] - ticks[i - 1]));
    // More than 20 pumps over at least 1.9 s, with no gap of 500 ms or more, show the messages
    // kept flowing for the whole request.
    EXPECT_LT(longestGap, milliseconds(500));
}

TEST_F(BreachClientTest, TheServiceCanAskForALongerPause) {
    std::vector<TDateTime> arrivals;
    std::string retryAfter;
    Service.Handle(AccountPath + "a", [&](const httplib::Request&, httplib::Response& rs) {
        arrivals.push_back(FakeNow.load());
        rs.status = 429;
        if (!retryAfter.empty())
            rs.set_header("Retry-After", retryAfter);
    });
    THaveIBeenPawnedBreachedAccounts accounts(Service.BaseUrl());
    struct Case {
        std::string RetryAfter;
        double Pause; // seconds before the request that follows this answer
    } cases[] = {{"5", 5}, {"", 1.5}, {"3600", 60}, {"0", 1.5}, {"soon", 1.5}, {"", 1.5}};
    for (const auto& c : cases) {
        retryAfter = c.RetryAfter;
        EXPECT_EQ(accounts.LookupEmailAddress("a"), lasLookupException);
    }
    // One more lookup is needed to measure the pause after the last case, so there are 6 + 1 = 7
    // arrivals.
    EXPECT_EQ(accounts.LookupEmailAddress("a"), lasLookupException);
    ASSERT_EQ(arrivals.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(arrivals[i + 1] - arrivals[i], cases[i].Pause * Second, 0.02 * Second)
            << "after Retry-After \"" << cases[i].RetryAfter << "\"";
}

TEST_F(BreachClientTest, StatusNames) {
    EXPECT_EQ(LookupBreachesStatusName(lbsUnknown), "lbsUnknown");
    EXPECT_EQ(LookupBreachesStatusName(lbsLookupException), "lbsLookupException");
    EXPECT_EQ(LookupBreachesStatusName(lbsOpenSSLNotLoaded), "lbsOpenSSLNotLoaded");
    // A value outside the named ones gives an empty name.
    EXPECT_EQ(LookupBreachesStatusName(TLookupBreachesStatus(7)), "");
    EXPECT_EQ(LookupAccountStatusName(lasNotBreached), "lasNotBreached");
    EXPECT_EQ(LookupAccountStatusName(lasLookupFailed), "lasLookupFailed");
    EXPECT_EQ(LookupAccountStatusName(lasParsingFailed), "lasParsingFailed");
    EXPECT_EQ(LookupAccountStatusName(TLookupAccountStatus(3)), "");
}

TEST_F(BreachClientTest, SpacingHoldsAcrossBothKindsOfRequest) {
    std::vector<TDateTime> arrivals;
    auto record = [&](const httplib::Request&, httplib::Response& rs) {
        arrivals.push_back(FakeNow.load());
        rs.status = 404;
    };
    Service.Handle(BreachesPath, record);
    Service.Handle(AccountPath + "a", record);
    THaveIBeenPawnedBreachedSites sites(Service.BaseUrl());
    THaveIBeenPawnedBreachedAccounts accounts(Service.BaseUrl());
    sites.LookupBreaches();
    accounts.LookupEmailAddress("a");
    sites.LookupBreaches();
    ASSERT_EQ(arrivals.size(), 3u);
    // The 0.999 factor leaves room for rounding in day fractions. Spacing is shared by both kinds
    // of client, so a list request and an account request wait on each other.
    EXPECT_GE(arrivals[1] - arrivals[0], 1.5 * Second * 0.999);
    EXPECT_GE(arrivals[2] - arrivals[1], 1.5 * Second * 0.999);
}

TEST_F(BreachClientTest, TheAccountIsOnePathSegment) {
    struct Case {
        std::string Account, Target;
    } cases[] = {
        {"user@example.com", "user%40example.com"},
        {"a/b?c#d%e", "a%2Fb%3Fc%23d%25e"},
        {"../breaches", "..%2Fbreaches"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"j\xC3\xB6rg@b\xC3\xBC"
         "cher.example",
         "j%C3%B6rg%40b%C3%BCcher.example"},
        {"first last+tag", "first%20last%2Btag"},
        {"x.y_z-~", "x.y_z-~"},
    };
    THaveIBeenPawnedBreachedAccounts accounts(Service.BaseUrl());
    for (const auto& c : cases) {
        EXPECT_EQ(accounts.LookupEmailAddress(c.Account), lasNotBreached) << c.Account;
        EXPECT_EQ(Service.RequestedTargets().back(), AccountPath + c.Target) << c.Account;
    }
    // None of these accounts may reach the breaches path.
    EXPECT_EQ(Service.RequestCount(BreachesPath), 0);
}

TEST_F(BreachClientTest, LoadsStoredAnswers) {
    struct Case {
        std::string Content;
        bool Result;
        std::string Names;
    } cases[] = {
        {R"([{"Name":"A"},{"Name":"B"}])", true, "A;B;"},
        {"[]", true, ""},
        {"", false, ""}, // a stored 404 answer
        {ThirdIsNumber, false, "A;B;"},
        {"{}", false, ""},
        {" \r\n[ ]\t", true, ""},
        {R"([{"Name":"A"},{"Name":"B","DataClasses":[null]},{"Name":"C"}])", false, "A;"},
        // Text that is no JSON at all gives no records, wherever the fault lies.
        {R"([{"Name":"A"},3,{"Name":)", false, ""},
        {R"([{"Name":"A"},{"Name":"B"}] trailing)", false, ""},
        {R"([{"Name":"A"}{"Name":"B"}])", false, ""},
        {R"([{"Name":"A"},])", false, ""},
        // One escaped surrogate without its other half reads as U+FFFD; the rest stays.
        {R"([{"Name":"A\ud800"},{"Name":"B"}])", true, "A\xEF\xBF\xBD;B;"},
        {R"([{"Name":"\udc00x\ud800\u0041"}])", true,
         "\xEF\xBF\xBDx\xEF\xBF\xBD"
         "A;"},
        {R"([{"Name":"\ud83d\ude00\\\ud800","DataClasses":["\udbff"]}])", true,
         "\xF0\x9F\x98\x80\\\xEF\xBF\xBD;"},
        {R"([{"Name":"A\ud800"},{"Name":tru}])", false, ""},
        {"[{\"Name\":\"A\"},{\"Name\":\"B\xFF\"}]", false, ""}, // not UTF-8
        {R"([{"Name":"A"},{"Name":tru}])", false, ""},
    };
    // Each text also after 9 MB of blanks, which makes it large enough to be read element by
    // element: both readers must agree.
    const std::string blanks(9 << 20, ' ');
    for (const auto& c : cases)
        for (const std::string& content : {c.Content, blanks + c.Content}) {
            THaveIBeenPawnedBreachedAccounts accounts(Service.BaseUrl());
            const std::string file = WriteTempFile("email-a@b.example.json", content);
            EXPECT_EQ(accounts.LoadFromFile(file), c.Result)
                << c.Content << " after " << content.size() - c.Content.size() << " blanks";
            EXPECT_EQ(Names(accounts), c.Names) << c.Content;
            // After loading, whether or not it succeeded, Data is empty.
            EXPECT_TRUE(accounts.Data.str().empty()); // the raw text goes once parsed
        }
    THaveIBeenPawnedBreachedAccounts accounts(Service.BaseUrl());
    EXPECT_FALSE(accounts.LoadFromFile(TempDir() + "missing.json"));
    // Loading from disk never makes a request to the service.
    EXPECT_TRUE(Service.RequestedTargets().empty());
}

// A list made to cost memory or time is bounded: at most 100,000 elements, each of at most 1 MB,
// 100 data classes to a breach. Beyond the first two the list is not understood; a saved one
// that is not a regular file is not read at all.
TEST_F(BreachClientTest, AHostileListIsBounded) {
    // repeat builds a JSON array of `count` copies of `element`, separated by commas.
    const auto repeat = [](const std::string& element, int count) {
        std::string text = "[" + element;
        for (int i = 1; i < count; ++i)
            text += "," + element;
        return text + "]";
    };
    // There are 1000 data classes, the first a real name and then 999 empty strings; only the
    // first 100 are kept.
    std::string classes = "\"Email addresses\"";
    for (int i = 1; i < 1000; ++i)
        classes += ",\"\"";
    const struct {
        const char* Name;
        std::string Text;
        TLookupBreachesStatus Result;
        size_t Records; // read from the answer
    } cases[] = {
        {"100,000 breaches", repeat(R"({"Name":"A"})", 100000), lbsSuccess, 100000},
        {"100,001 breaches", repeat(R"({"Name":"A"})", 100001), lbsParsingFailed, 0},
        {"a million empty objects", repeat("{}", 1000000), lbsParsingFailed, 0},
        {"a million after one that is no breach", "[3," + repeat("{}", 1000000).substr(1),
         lbsParsingFailed, 0},
        {"an element of 5 MB",
         R"([{"Name":"A"},{"Name":"B","Description":")" + std::string(5 << 20, 'x') + "\"}]",
         lbsParsingFailed, 0},
        {"1,000 data classes", "[{\"Name\":\"A\",\"DataClasses\":[" + classes + "]}]", lbsSuccess,
         1},
    };
    const std::string saved = GetAppConfigDir() + "storage/breaches.json";
    // The storage folder is made here because no download in this test creates it.
    ForceDirectories(ExtractFilePath(saved));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        THaveIBeenPawnedBreachedSites answer(Service.BaseUrl());
        std::stringstream stream(c.Text);
        // ParseData reads straight from a stream, so the bounds are tested without the network.
        EXPECT_EQ(answer.ParseData(stream), c.Result);
        EXPECT_EQ(answer.Count(), c.Records);
        if (c.Records == 1) {
            EXPECT_EQ(answer.GetSite(0)->DataClasses.size(), 100u);
        }
        // Saved, it is read within the same bounds: whole, or not at all.
        WriteFileAtomic(saved, c.Text);
        THaveIBeenPawnedBreachedSites sites(Service.BaseUrl());
        sites.LoadSavedList();
        EXPECT_EQ(sites.Count(), c.Result == lbsSuccess ? c.Records : 0u);
        EXPECT_EQ(sites.FromSavedList(), c.Result == lbsSuccess);
    }
    // Never opened for reading: a FIFO would block, a device would never end.
    for (const char* kind : {"FIFO", "device"}) {
        SCOPED_TRACE(kind);
        DeleteFile(saved);
        if (std::string(kind) == "FIFO")
            ASSERT_EQ(mkfifo(saved.c_str(), 0600), 0);
        else
            ASSERT_EQ(symlink("/dev/zero", saved.c_str()), 0);
        THaveIBeenPawnedBreachedSites sites(Service.BaseUrl());
        sites.LoadSavedList();
        EXPECT_EQ(sites.Count(), 0u);
    }
    std::string log;
    ReadFileToString(Brelvo3Logger()->LogFileName(), log);
    // Both refusals must reach the log: the non-regular file, and the list of more than 100,000
    // breaches from the 100,001 case.
    EXPECT_NE(
        log.find("The saved list of breaches \"" + saved + "\" was not read: Not a regular file."),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("The saved list of breaches \"" + saved +
                       "\" could not be read: The list holds more than 100000 breaches."),
              std::string::npos)
        << log;
}

// The bounds hold the same for a list of the usual size, parsed whole, and for one large enough
// to be read element by element: downloaded, saved, or an account's saved answer.
TEST_F(BreachClientTest, TheBoundsAreTheSameWhateverTheListsSize) {
    // breach builds an element of exactly `bytes` bytes. For "First" at 1000, the start is 31
    // characters, so 1000 - 31 - 2 = 967 'x's go between it and the closing "}.
    const auto breach = [](const std::string& name, size_t bytes) {
        const std::string start = R"({"Name":")" + name + R"(","Description":")";
        return start + std::string(bytes - start.size() - 2, 'x') + "\"}";
    };
    std::string classes;
    for (int i = 0; i < 101; ++i)
        classes += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    const struct {
        const char* Name;
        std::string Element;
        bool Read;
    } cases[] = {
        {"an element of 1 MB", breach("Large", 1 << 20), true},
        {"an element of 1 MB and a byte", breach("Large", (1 << 20) + 1), false},
        {"an element of 1.1 MB", breach("Large", 1100 * 1024), false},
        {"101 data classes, of which 100 are kept",
         R"({"Name":"Large","DataClasses":[)" + classes + "]}", true},
    };
    // Beside 3.8 MB of ordinary breaches the list is still parsed whole; 4.8 MB is not.
    const auto listOf = [&](const std::string& element, size_t filler) {
        // The list is one "First" breach, then `filler` breaches of 1000 bytes, then the element
        // under test. That makes filler + 2 records when everything is read.
        std::string text = "[" + breach("First", 1000);
        for (size_t i = 0; i < filler; ++i)
            text += "," + breach("Filler", 1000);
        return text + "," + element + "]";
    };
    ForceDirectories(GetAppConfigDir() + "storage");
    for (const auto& c : cases)
        for (const size_t filler : {size_t(10), size_t(2600), size_t(3600)}) {
            SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(filler) + " breaches before");
            const std::string text = listOf(c.Element, filler);
            const size_t records = c.Read ? filler + 2 : 0;
            THaveIBeenPawnedBreachedSites answer(Service.BaseUrl());
            std::stringstream stream(text);
            EXPECT_EQ(answer.ParseData(stream), c.Read ? lbsSuccess : lbsParsingFailed);
            ASSERT_EQ(answer.Count(), records);
            if (c.Read)
                EXPECT_EQ(answer.GetSite(records - 1)->DataClasses.size(),
                          std::string(c.Name).find("data classes") != std::string::npos ? 100u
                                                                                        : 0u);
            else
                EXPECT_EQ(answer.LastError, "An element of the list is larger than 1024 KB.");
            WriteFileAtomic(GetAppConfigDir() + "storage/breaches.json", text);
            THaveIBeenPawnedBreachedSites saved(Service.BaseUrl());
            saved.LoadSavedList();
            EXPECT_EQ(saved.Count(), records);
            THaveIBeenPawnedBreachedAccounts account(Service.BaseUrl());
            // The same text as an account's saved answer must meet the same bounds.
            EXPECT_EQ(account.LoadFromFile(WriteTempFile("email-a@b.example.json", text)), c.Read);
            EXPECT_EQ(account.Count(), records);
        }
}

TEST_F(BreachClientTest, CountsAreNeverNegativeAndSaturate) {
    struct Case {
        const char* Count;
        int64_t Read;
    } cases[] = {
        {"123", 123},
        {"-5", 0},
        {"-1e30", 0},
        {"-100000000000000000000000", 0},
        {"1e30", INT64_MAX},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", INT64_MAX},
        {"18446744073709551615", INT64_MAX},
        {"100000000000000000000000", INT64_MAX},
        {"1.5e3", 1500},
        // Another JSON type than a number is the default, as for every field.
        {"\"123\"", 0},
        {"true", 0},
        {"null", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Count);
        THaveIBeenPawnedBreachedSites sites(Service.BaseUrl());
        std::stringstream answer(std::string(R"([{"Name":"A","PwnCount":)") + c.Count +
                                 R"(},{"Name":"B","PwnCount":7}])");
        ASSERT_EQ(sites.ParseData(answer), lbsSuccess) << sites.LastError;
        ASSERT_EQ(sites.Count(), 2u);
        EXPECT_EQ(sites.GetSite(0)->PwnCount, c.Read);
        EXPECT_EQ(sites.GetSite(1)->PwnCount, 7);
        // The sum saturates too: INT64_MAX + 7 would overflow, so it stays INT64_MAX; otherwise it
        // is the read count plus 7.
        EXPECT_EQ(sites.GetPwndAccountCountSum(), c.Read == INT64_MAX ? INT64_MAX : c.Read + 7);
    }
    // Three negative counts were read: the log heard of the first only.
    std::string log;
    ReadFileToString(Brelvo3Logger()->LogFileName(), log);
    const std::string line =
        "The breach \"A\" gives a negative number of accounts; it counts as 0.";
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos);
    // Three cases each gave a negative count to a new client, yet the warning line appears in the
    // log only once.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos);
}

TEST_F(BreachClientTest, NewestBreachAndCountSum) {
    THaveIBeenPawnedBreachedSites sites(Service.BaseUrl());
    // An empty list has no newest breach and a sum of 0.
    EXPECT_EQ(sites.GetNewestBreach(), nullptr);
    EXPECT_EQ(sites.GetPwndAccountCountSum(), 0);
    struct Entry {
        const char* Name;
        TDateTime Modified;
        int64_t Count;
    } entries[] = {{"Old", 100, 2000000000},
                   {"FirstNewest", 300, 2000000000},
                   {"SecondNewest", 300, 1000000000},
                   {"Middle", 200, 0}};
    for (const auto& e : entries) {
        auto record = std::make_unique<THaveIBeenPawnedBreachedAccount>();
        record->Name = e.Name;
        record->ModifiedDate = e.Modified;
        record->PwnCount = e.Count;
        sites.Add(std::move(record));
    }
    // The two breaches share the newest date, and the first one added wins the tie.
    EXPECT_EQ(sites.GetNewestBreach()->Name, "FirstNewest");
    // 2e9 + 2e9 + 1e9 + 0 = 5,000,000,000, more than 32 bits can hold.
    EXPECT_EQ(sites.GetPwndAccountCountSum(), 5000000000);
    // There are four records, so index 4 is past the end and throws.
    EXPECT_THROW(sites.GetSite(4), std::out_of_range);
}

TEST_F(BreachClientTest, ServiceAddressFromTheEnvironment) {
    unsetenv("BRELVO_BREACH_SERVICE_URL");
    EXPECT_EQ(HaveIBeenPawnedServiceURL(), "https://haveibeenpwned.com");
    setenv("BRELVO_BREACH_SERVICE_URL", (Service.BaseUrl() + "/").c_str(), 1);
    // The client reads the variable when it is constructed: it keeps the address after the
    // variable is unset, and drops the trailing "/".
    THaveIBeenPawnedBreachedSites sites;
    unsetenv("BRELVO_BREACH_SERVICE_URL");
    EXPECT_EQ(sites.ServiceURL(), Service.BaseUrl());
    Service.Answer(BreachesPath, 200, "[]");
    EXPECT_EQ(sites.LookupBreaches(), lbsSuccess);
    EXPECT_EQ(Service.RequestCount(BreachesPath), 1);
}

} // namespace
