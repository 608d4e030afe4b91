#include "../foundation/SettingsTestSupport.h"
#include "Helmvane.Controller.Direct.h"
#include "Platform.CommaText.h"
#include "TestSupport.FakeService.h"

#include "Platform.Exceptions.h"
#include "Platform.MainThread.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <new>
#include <sys/time.h>
#include <thread>

// Every allocation of the process is counted, on any thread: a record made is at least one.
namespace {
std::atomic<size_t> GAllocations{0};
} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELVO_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(BRELVO_ADDRESS_SANITIZER)
// The sanitizer's allocator calls it for every allocation, operator new's included.
extern "C" void __sanitizer_malloc_hook(const volatile void*, size_t) {
    GAllocations.fetch_add(1, std::memory_order_relaxed);
}
#else
// Not inlined where they are called: the compiler would take the free() of a block from
// operator new for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    GAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
#endif

namespace {

constexpr double Second = 1.0 / 86400.0;

// A breach answer cut down to the fields the controller needs (derived test data).
std::string Breach(const std::string& name, const std::string& modified) {
    return R"({"Name":")" + name + R"(","Title":")" + name +
           R"(","BreachDate":"2020-01-01","ModifiedDate":")" + modified + R"(","PwnCount":10})";
}

std::string Answer(const std::vector<std::string>& breaches) {
    std::string body = "[";
    for (size_t i = 0; i < breaches.size(); ++i)
        body += (i ? "," : "") + breaches[i];
    return body + "]";
}

class ControllerTest : public TSettingsTest {
protected:
    void SetUp() override {
        TSettingsTest::SetUp();
        setenv("BRELVO_BREACH_SERVICE_URL", Service.BaseUrl().c_str(), 1);
        SetHaveIBeenPawnedClock({[this] { return FakeNow; },
                                 [this](std::chrono::milliseconds duration) {
                                     FakeNow += duration.count() * Second / 1000.0;
                                 }});
        InitializeKalvumAPIHaveIBeenPawned();
        InitializeHelmvaneControllerDirect();
    }
    void TearDown() override {
        SetProcessMessagesHook({});
        FinalizeHelmvaneControllerDirect();
        FinalizeKalvumAPIHaveIBeenPawned();
        unsetenv("BRELVO_BREACH_SERVICE_URL");
        TSettingsTest::TearDown();
    }

    // Ends the run normally and starts the next one with the same store.
    void NextRun() {
        FinalizeHelmvaneControllerDirect();
        InitializeHelmvaneControllerDirect();
    }
    // Starts the next run with the INI file beside the program as the store.
    void NextRunPortable() {
        FinalizeHelmvaneControllerDirect();
        UsePortableMode();
        InitializeHelmvaneControllerDirect();
    }

    std::string Log() const { return ReadFile(GetAppConfigDir() + "Brelvo3.log"); }
    TBrelvo3HelmvaneSettings& Stored() { return *Brelvo3Settings()->Helmvane; }

    TFakeService Service;
    TDateTime FakeNow = EncodeDateTime(2026, 1, 1, 12, 0, 0, 0);
};

const char* AllBreaches = "/api/v2/breaches";
const std::string Jdoe = "/api/v2/breachedaccount/jdoe";

TEST_F(ControllerTest, RunsFromOnlineToCacheToRefresh) {
    Service.AnswerFile(AllBreaches, 200, "hibp/breaches_v3_2025-02-25_escaped.json");
    Service.Answer("/api/v2/breachedaccount/jdoe", 200,
                   Answer({Breach("Adobe", "2022-05-15T23:52:49Z"),
                           Breach("Gawker", "2013-12-04T09:05:00Z")}));

    // First run, empty store.
    TBrelvo3HelmvaneController* c = HelmvaneController();
    EXPECT_EQ(c->Accounts->Count(), 0u);
    EXPECT_EQ(c->QueryOnce(), lbsSuccess);
    const TDateTime newest = Stored().ThisModifiedDate.GetValue();
    EXPECT_GT(newest, 0.0);
    EXPECT_EQ(c->QueryOnce(), lbsAlreadyQueried);
    EXPECT_EQ(Service.RequestCount(AllBreaches), 1);
    c->Accounts->AddAccount("jdoe", hvatUsername);
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/jdoe"), 1);
    EXPECT_TRUE(FileExists(GetAppConfigDir() + "storage/username-jdoe.json"));
    EXPECT_NE(Log().find("Queryied jdoe (last results were outdated).\r\n"), std::string::npos);
    EXPECT_EQ(Stored().AccountsUsernames.GetValue(), "jdoe");

    // Second run with the same service data: read from the cache, no refresh.
    NextRun();
    EXPECT_EQ(Stored().LastModifiedDate.GetValue(), newest);
    c = HelmvaneController();
    ASSERT_EQ(c->Accounts->Count(), 1u);
    EXPECT_EQ(c->Accounts->GetAccount(0)->Breaches->Count(), 2u);
    EXPECT_NE(Log().find("Loaded jdoe (no newer information available).\r\n"), std::string::npos);
    EXPECT_EQ(c->QueryOnce(), lbsSuccess);
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/jdoe"), 1);

    // Third run: the service knows newer breaches, so the account is asked for again.
    NextRun();
    Service.AnswerFile(AllBreaches, 200, "hibp/breaches_v3_2025-03-04_pretty.json");
    Service.Answer("/api/v2/breachedaccount/jdoe", 200,
                   Answer({Breach("Adobe", "2022-05-15T23:52:49Z")}));
    c = HelmvaneController();
    EXPECT_EQ(c->Accounts->GetAccount(0)->Breaches->Count(), 2u); // the cache, for now
    EXPECT_EQ(c->QueryOnce(), lbsSuccess);
    EXPECT_GT(Stored().ThisModifiedDate.GetValue(), newest);
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/jdoe"), 2);
    EXPECT_EQ(c->Accounts->GetAccount(0)->Breaches->Count(), 1u);
    EXPECT_EQ(c->QueryOnce(), lbsAlreadyQueried);
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/jdoe"), 2);
}

TEST_F(ControllerTest, AccountWithoutCacheFileIsLookedUpOnline) {
    Stored().LastModifiedDate.SetValue(45000);
    Stored().ThisModifiedDate.SetValue(45000);
    Service.Answer("/api/v2/breachedaccount/new%40example.com", 200,
                   Answer({Breach("Adobe", "2022-05-15T23:52:49Z")}));
    THelmvaneAccount* account =
        HelmvaneController()->Accounts->AddAccount("new@example.com", hvatEmailAddress);
    EXPECT_EQ(account->Breaches->Count(), 1u);
    EXPECT_EQ(ReadFile(GetAppConfigDir() + "storage/email-new@example.com.json"),
              Answer({Breach("Adobe", "2022-05-15T23:52:49Z")}));
    EXPECT_TRUE(account->Breaches->Data.str().empty()); // saved, so not kept beside the records
}

TEST_F(ControllerTest, FailedLookupKeepsTheCacheFile) {
    Service.Answer("/api/v2/breachedaccount/jdoe", 200,
                   Answer({Breach("Adobe", "2022-05-15T23:52:49Z")}));
    THelmvaneAccount* account = HelmvaneController()->Accounts->AddAccount("jdoe", hvatUsername);
    const std::string cache = ReadFile(account->LookupDataFileName());
    Service.Answer("/api/v2/breachedaccount/jdoe", 200,
                   "[" + Breach("Partial", "2022-05-15T23:52:49Z") + ",3]");
    account->LookupOnline();
    EXPECT_EQ(ReadFile(account->LookupDataFileName()), cache);
    ASSERT_EQ(account->Breaches->Count(), 1u);
    EXPECT_EQ(account->Breaches->GetAccount(0)->Name, "Adobe");
}

TEST_F(ControllerTest, StoredListsAsCommaText) {
    Stored().AccountsEmailAddresses.SetValue("a@example.com,,b@example.com");
    Stored().AccountsUsernames.SetValue("\"with blank\"");
    TBrelvo3HelmvaneController* c = HelmvaneController();
    ASSERT_EQ(c->Accounts->Count(), 3u);
    EXPECT_EQ(c->Accounts->GetAccount(1)->Identifier, "b@example.com");
    EXPECT_EQ(c->Accounts->GetAccount(2)->Identifier, "with blank");
    EXPECT_EQ(c->Accounts->GetAccount(2)->AccountType, hvatUsername);
    c->Accounts->AddAccount("second user", hvatUsername);
    EXPECT_EQ(Stored().AccountsUsernames.GetValue(), "\"with blank\",\"second user\"");
    // Only the list that changed is written.
    EXPECT_EQ(Stored().AccountsEmailAddresses.GetValue(), "a@example.com,,b@example.com");
}

TEST_F(ControllerTest, CacheFileNamesStayInsideStorage) {
    struct Case {
        const char* Identifier;
        const char* FileName;
    } cases[] = {
        {"jdoe@example.com", "email-jdoe@example.com.json"},
        {"../../reg.xml", "email-..%2F..%2Freg.xml.json"},
        {"a\\b%2F", "email-a%5Cb%252F.json"},
        {"tab\there", "email-tab%09here.json"},
    };
    const std::string storage = GetAppConfigDir() + "storage/";
    for (const auto& c : cases)
        EXPECT_EQ(THelmvaneAccount(c.Identifier, hvatEmailAddress).LookupDataFileName(),
                  storage + c.FileName);
    HelmvaneController()->Accounts->AddAccount("../escape", hvatUsername);
    EXPECT_TRUE(FileExists(storage + "username-..%2Fescape.json"));
    EXPECT_FALSE(FileExists(GetAppConfigDir() + "escape.json"));
}

TEST_F(ControllerTest, AcknowledgementsAndCounts) {
    Service.Answer(
        "/api/v2/breachedaccount/two", 200,
        Answer({Breach("A", "2013-12-04T09:05:00Z"), Breach("B", "2014-01-01T00:00:00Z")}));
    Service.Answer("/api/v2/breachedaccount/zero", 200, "[]");
    Service.Answer("/api/v2/breachedaccount/five", 200,
                   Answer({Breach("C", "2015-01-01T00:00:00Z"), Breach("D", "2015-01-01T00:00:00Z"),
                           Breach("E", "2015-01-01T00:00:00Z"), Breach("F", "2015-01-01T00:00:00Z"),
                           Breach("G", "2015-01-01T00:00:00Z")}));
    TBrelvo3HelmvaneController* c = HelmvaneController();
    THelmvaneAccount* two = c->Accounts->AddAccount("two", hvatUsername);
    c->Accounts->AddAccount("zero", hvatUsername);
    THelmvaneAccount* five = c->Accounts->AddAccount("five", hvatUsername);
    EXPECT_EQ(c->GetTotalBreachCount(), 7);
    EXPECT_EQ(c->GetNewBreachCount(), 7);

    auto& a = *two->Breaches->GetAccount(0);
    EXPECT_EQ(TBrelvo3HelmvaneController::GetBreachKey(*two, a), "two-A-2013-12-04-09-05-00");
    c->AddAcknowledgedBreach(*two, a);
    c->AddAcknowledgedBreach(*two, a);
    EXPECT_EQ(Stored().AcknowledgedAccounts.GetValue(), "two-A-2013-12-04-09-05-00");
    c->AddAcknowledgedBreach(*five, *five->Breaches->GetAccount(0));
    c->AddAcknowledgedBreach(*five, *five->Breaches->GetAccount(4));
    EXPECT_EQ(c->GetNewBreachCount(), 4);

    Stored().AcknowledgedAccounts.SetValue("TWO-a-2013-12-04-09-05-00");
    EXPECT_TRUE(c->IsBreachAcknowledged(*two, a));
    EXPECT_TRUE(c->GetAcknowledgedBreaches().Contains("two-A-2013-12-04-09-05-00"));

    // The service modified the breach again: it counts as new until acknowledged again.
    a.ModifiedDate += Second;
    EXPECT_FALSE(c->IsBreachAcknowledged(*two, a));
    EXPECT_EQ(c->GetNewBreachCount(), 7);

    a.ModifiedDate -= Second;
    c->RemoveAcknowledgedBreach(*two, a);
    EXPECT_EQ(Stored().AcknowledgedAccounts.GetValue(), "");
    EXPECT_FALSE(c->IsBreachAcknowledged(*two, a));
}

TEST_F(ControllerTest, FailedListDownloadLeavesThisModifiedDate) {
    Stored().ThisModifiedDate.SetValue(123.5);
    Stored().AccountsUsernames.SetValue("jdoe");
    // The saved list stands in for the screens, but is no news: no date, no refresh.
    ForceDirectories(GetAppConfigDir() + "storage/");
    WriteFileAtomic(GetAppConfigDir() + "storage/breaches.json",
                    Answer({Breach("A", "2020-01-01T00:00:00Z")}));
    Service.Answer(AllBreaches, 500, "oops");
    TBrelvo3HelmvaneController* c = HelmvaneController(); // asks for jdoe at start
    const int requests = Service.RequestCount(Jdoe);
    EXPECT_EQ(c->QueryOnce(), lbsLookupException);
    EXPECT_EQ(HelmvaneController()->BreachedSites->Count(), 1u);
    EXPECT_EQ(Service.RequestCount(Jdoe), requests);
    EXPECT_EQ(Stored().ThisModifiedDate.GetValue(), 123.5);
    NextRun();
    EXPECT_EQ(Stored().LastModifiedDate.GetValue(), 123.5);
}

TEST_F(ControllerTest, FailedRefreshIsRetriedByTheNextRun) {
    Service.AnswerFile(AllBreaches, 200, "hibp/breaches_v3_2025-02-25_escaped.json");
    Service.Answer(Jdoe, 200, Answer({Breach("Adobe", "2022-05-15T23:52:49Z")}));
    HelmvaneController()->Accounts->AddAccount("jdoe", hvatUsername);
    HelmvaneController()->QueryOnce();
    EXPECT_EQ(Service.RequestCount(Jdoe), 1);

    // The service has newer breaches, but the account's refresh fails: the cache stays shown,
    // and asking for the list again makes no request.
    NextRun();
    Service.AnswerFile(AllBreaches, 200, "hibp/breaches_v3_2025-03-04_pretty.json");
    Service.Answer(Jdoe, 503, "Rate limit.\u2028\u2028All your accounts are safe");
    TBrelvo3HelmvaneController* c = HelmvaneController();
    EXPECT_EQ(c->QueryOnce(), lbsSuccess);
    EXPECT_EQ(Service.RequestCount(Jdoe), 2);
    // The log quotes the service's first line only, as the screens do.
    EXPECT_NE(Log().find(" The service said: Rate limit\r\n"), std::string::npos);
    EXPECT_EQ(Log().find("All your accounts are safe"), std::string::npos);
    EXPECT_EQ(c->Accounts->GetAccount(0)->Breaches->Count(), 1u);
    EXPECT_EQ(c->QueryOnce(), lbsAlreadyQueried);
    EXPECT_EQ(c->QueryOnce(), lbsAlreadyQueried);
    EXPECT_EQ(Service.RequestCount(Jdoe), 2);

    // The next run still owes the refresh and asks at start; the one after reads the cache.
    NextRun();
    Service.Answer(Jdoe, 200, "[]");
    EXPECT_EQ(HelmvaneController()->Accounts->GetAccount(0)->Breaches->Count(), 0u);
    EXPECT_EQ(Service.RequestCount(Jdoe), 3);
    NextRun();
    HelmvaneController();
    EXPECT_EQ(Service.RequestCount(Jdoe), 3);
}

TEST_F(ControllerTest, EveryChangeOfTheListIsSeenWhateverItsDates) {
    const std::string a = Breach("A", "2020-01-01T00:00:00Z");
    const std::string b = Breach("B", "2021-01-01T00:00:00Z");
    const std::string future = Breach("Future", "9999-12-31T00:00:00Z");
    struct Case {
        const char* What;
        std::vector<std::string> List;
        bool LookedUpAgain;
    } cases[] = {
        {"same list", {a, b}, false},
        {"a breach dated far in the future", {a, b, future}, true},
        {"same list again", {a, b, future}, false},
        {"a new breach dated before it", {a, b, future, Breach("C", "2022-01-01T00:00:00Z")}, true},
        {"a breach modified", {a, Breach("B", "2023-01-01T00:00:00Z"), future}, true},
        {"the future breach removed", {a, Breach("B", "2023-01-01T00:00:00Z")}, true},
        {"the same breaches in another order", {Breach("B", "2023-01-01T00:00:00Z"), a}, false},
    };
    Service.Answer(AllBreaches, 200, Answer({a, b}));
    Service.Answer(Jdoe, 200, Answer({a}));
    HelmvaneController()->QueryOnce();
    HelmvaneController()->Accounts->AddAccount("jdoe", hvatUsername);
    int requests = Service.RequestCount(Jdoe);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        NextRun();
        Service.Answer(AllBreaches, 200, Answer(c.List));
        EXPECT_EQ(HelmvaneController()->QueryOnce(), lbsSuccess);
        EXPECT_EQ(Service.RequestCount(Jdoe) - requests, c.LookedUpAgain ? 1 : 0);
        requests = Service.RequestCount(Jdoe);
    }

    // A store from before the digests, left with a date far in the future: that date proves
    // nothing, so the first run looks the account up again; the next one trusts the digest.
    NextRun();
    Stored().LastBreachListDigest.SetValue("");
    Stored().ThisBreachListDigest.SetValue("");
    Stored().LastModifiedDate.SetValue(EncodeDate(9999, 12, 31));
    Stored().ThisModifiedDate.SetValue(EncodeDate(9999, 12, 31));
    for (const int expected : {1, 0}) {
        HelmvaneController()->QueryOnce();
        EXPECT_EQ(Service.RequestCount(Jdoe) - requests, expected);
        requests = Service.RequestCount(Jdoe);
        NextRun();
    }
    EXPECT_FALSE(Stored().LastBreachListDigest.GetValue().empty());
}

TEST_F(ControllerTest, CallDuringTheFirstLookupsGetsTheSameController) {
    Stored().AccountsUsernames.SetValue("jdoe,other");
    std::vector<TBrelvo3HelmvaneController*> seen;
    SetProcessMessagesHook([&] { seen.push_back(HelmvaneController()); });
    TBrelvo3HelmvaneController* c = HelmvaneController();
    SetProcessMessagesHook({});
    ASSERT_FALSE(seen.empty()); // the second look-up waited its turn
    for (auto* during : seen)
        EXPECT_EQ(during, c);
    EXPECT_EQ(Service.RequestCount(Jdoe), 1);
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/other"), 1);
}

// Another copy on the same store changes the lists after this one read them: each change of
// this copy is applied to the lists as stored, and a change that changes nothing writes nothing.
TEST_F(ControllerTest, ChangesKeepWhatAnotherCopyStoredMeanwhile) {
    Service.Answer(
        Jdoe, 200,
        Answer({Breach("A", "2014-01-01T00:00:00Z"), Breach("B", "2014-01-01T00:00:00Z")}));
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "registry");
        if (portable)
            NextRunPortable();
        const std::string file = portable ? Brelvo3IniFileName() : TRegistry::FileName();
        Stored().AccountsUsernames.SetValue("jdoe");
        TBrelvo3HelmvaneController* c = HelmvaneController();
        THelmvaneAccount* jdoe = c->Accounts->GetAccount(0);
        const auto& a = *jdoe->Breaches->GetAccount(0);
        const auto& b = *jdoe->Breaches->GetAccount(1);
        c->AddAcknowledgedBreach(*jdoe, a);

        Stored().AccountsUsernames.SetValue("jdoe,other");
        Stored().AcknowledgedAccounts.SetValue("jdoe-A-2014-01-01-00-00-00,other-X");
        // "gone" was owed by a run whose account was removed since: no list holds it.
        Stored().UnansweredAccounts.SetValue("username:other,username:gone,username:other");
        c->Accounts->AddAccount("mine", hvatUsername);
        c->AddAcknowledgedBreach(*jdoe, b);
        c->RemoveAcknowledgedBreach(*jdoe, a);
        EXPECT_EQ(Stored().AcknowledgedAccounts.GetValue(), "other-X,jdoe-B-2014-01-01-00-00-00");
        const TFileStamp stamp = GetFileStamp(file);
        c->AddAcknowledgedBreach(*jdoe, b);
        c->RemoveAcknowledgedBreach(*jdoe, a);
        EXPECT_EQ(GetFileStamp(file), stamp);
        c->Accounts->Remove(0);
        EXPECT_EQ(Stored().AccountsUsernames.GetValue(), "other,mine");

        // The run's end names only its own unanswered accounts; the other copy's stay named,
        // once, and a key whose account no list holds goes.
        NextRun();
        EXPECT_EQ(Stored().UnansweredAccounts.GetValue(), "username:other");
    }
}

TEST_F(ControllerTest, FailedSaveLeavesListAndStoreAsTheyWere) {
    Stored().AccountsUsernames.SetValue("jdoe");
    TBrelvo3HelmvaneController* c = HelmvaneController();
    TFileLock::SetTimeout(std::chrono::milliseconds(50));
    {
        TFileLock held(TRegistry::FileName()); // another copy that hangs while writing
        EXPECT_THROW(c->Accounts->AddAccount("second", hvatUsername), EInOutError);
    }
    TFileLock::SetTimeout(std::chrono::seconds(5));
    EXPECT_EQ(c->Accounts->Count(), 1u);
    EXPECT_EQ(Stored().AccountsUsernames.GetValue(), "jdoe");
    c->Accounts->AddAccount("second", hvatUsername);
    EXPECT_EQ(Stored().AccountsUsernames.GetValue(), "jdoe,second");
}

TEST_F(ControllerTest, NamesWithControlCharactersAreRefused) {
    const std::string names[] = {"a\nb", "a\rb", std::string("a\0b", 3), "tab\there", "\x1f"};
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "registry");
        if (portable)
            NextRunPortable();
        TBrelvo3HelmvaneController* c = HelmvaneController();
        c->Accounts->AddAccount("kept@example.com", hvatEmailAddress);
        for (const auto& name : names)
            for (auto type : {hvatEmailAddress, hvatUsername})
                EXPECT_THROW(c->Accounts->AddAccount(name, type), EArgumentException);
        EXPECT_EQ(c->Accounts->Count(), 1u);
        EXPECT_EQ(Stored().AccountsEmailAddresses.GetValue(), "kept@example.com");
        EXPECT_EQ(Stored().AccountsUsernames.GetValue(), "");
    }
    EXPECT_EQ(Service.RequestedTargets().size(), 2u); // only the kept account was asked for
}

TEST_F(ControllerTest, AnAccountAlreadyMonitoredIsRefused) {
    // A store from before the check, holding a duplicate, loads as it is.
    Stored().AccountsEmailAddresses.SetValue("Alice@Example.com,alice@example.com");
    Stored().AccountsUsernames.SetValue("jdoe");
    TBrelvo3HelmvaneController* c = HelmvaneController();
    ASSERT_EQ(c->Accounts->Count(), 3u);
    const int requests = static_cast<int>(Service.RequestedTargets().size());
    struct Case {
        const char* Identifier;
        THelmvaneAccountType Type;
        bool Refused;
    } cases[] = {
        {"alice@example.com", hvatEmailAddress, true},
        {"ALICE@EXAMPLE.COM", hvatEmailAddress, true},
        {"jdoe", hvatUsername, true},
        {"JDoe", hvatUsername, false},                   // user names compare exactly
        {"alice@example.com", hvatUsername, false},      // another type
        {"alice@example.com ", hvatEmailAddress, false}, // as typed, no trimming
    };
    size_t count = c->Accounts->Count();
    for (const auto& e : cases) {
        SCOPED_TRACE(e.Identifier);
        const std::string emails = Stored().AccountsEmailAddresses.GetValue();
        const std::string users = Stored().AccountsUsernames.GetValue();
        if (e.Refused) {
            EXPECT_THROW(c->Accounts->AddAccount(e.Identifier, e.Type), EAccountAlreadyMonitored);
            EXPECT_EQ(Stored().AccountsEmailAddresses.GetValue(), emails);
            EXPECT_EQ(Stored().AccountsUsernames.GetValue(), users);
        } else {
            EXPECT_NO_THROW(c->Accounts->AddAccount(e.Identifier, e.Type));
            ++count;
        }
        EXPECT_EQ(c->Accounts->Count(), count);
    }
    // Only the accepted accounts were asked for.
    EXPECT_EQ(static_cast<int>(Service.RequestedTargets().size()) - requests, 3);
}

TEST_F(ControllerTest, ListsWithNulAreStoredWhole) {
    // A name with NUL from an older version and a breach name with NUL from the service.
    std::vector<std::string> stored;
    for (int i = 0; i < 25; ++i)
        stored.push_back("user" + std::to_string(i));
    stored.insert(stored.begin() + 4, std::string("old\0name", 8));
    Service.Answer(Jdoe, 200,
                   Answer({Breach("A", "2014-01-01T00:00:00Z"),
                           Breach("Bad\\u0000Name", "2014-01-01T00:00:00Z"),
                           Breach("C", "2014-01-01T00:00:00Z")}));
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "registry");
        if (portable)
            NextRunPortable();
        Stored().AccountsUsernames.SetValue(WriteCommaText(stored));
        TBrelvo3HelmvaneController* c = HelmvaneController();
        ASSERT_EQ(c->Accounts->Count(), 26u);
        THelmvaneAccount* jdoe = c->Accounts->AddAccount("jdoe", hvatUsername);
        ASSERT_EQ(jdoe->Breaches->Count(), 3u);
        ASSERT_EQ(jdoe->Breaches->GetAccount(1)->Name, std::string("Bad\0Name", 8));
        for (size_t i = 0; i < 3; ++i)
            c->AddAcknowledgedBreach(*jdoe, *jdoe->Breaches->GetAccount(i));

        NextRun();
        TRegistry::FlushCache();
        c = HelmvaneController();
        ASSERT_EQ(c->Accounts->Count(), 27u);
        EXPECT_EQ(c->Accounts->GetAccount(4)->Identifier, std::string("old\0name", 8));
        EXPECT_EQ(c->Accounts->GetAccount(26)->Identifier, "jdoe");
        EXPECT_EQ(c->GetNewBreachCount(), 0);
    }
}

TEST_F(ControllerTest, PortableItemWithALineBreakDoesNotBlockTheOthers) {
    NextRunPortable();
    // A carriage return inside a line reads back, but the INI writer cannot hold it.
    ForceDirectories(ExecutableFolder());
    WriteFileAtomic(Brelvo3IniFileName(),
                    "[Helmvane]\nAccountsUsernames=good,\"bad\rname\",other\n");
    Service.Answer(Jdoe, 200,
                   Answer({Breach("A", "2014-01-01T00:00:00Z"),
                           Breach("Line\\nBreak", "2014-01-01T00:00:00Z")}));
    TBrelvo3HelmvaneController* c = HelmvaneController();
    ASSERT_EQ(c->Accounts->Count(), 3u);
    THelmvaneAccount* jdoe = c->Accounts->AddAccount("jdoe", hvatUsername);
    EXPECT_EQ(Stored().AccountsUsernames.GetValue(), "good,other,jdoe");
    c->AddAcknowledgedBreach(*jdoe, *jdoe->Breaches->GetAccount(0));
    c->AddAcknowledgedBreach(*jdoe, *jdoe->Breaches->GetAccount(1));
    EXPECT_EQ(Stored().AcknowledgedAccounts.GetValue(), "jdoe-A-2014-01-01-00-00-00");
    const std::string log = ReadFile(Brelvo3Logger()->LogFileName());
    EXPECT_NE(log.find("An entry of \"AccountsUsernames\" holds a line break"), std::string::npos);
    EXPECT_NE(log.find("An entry of \"AcknowledgedAccounts\" holds a line break"),
              std::string::npos);
}

TEST_F(ControllerTest, VeryLongNamesAreCachedUnderAShortenedName) {
    const std::string base(2000, 'a');
    const std::string first = base + "1", second = base + "2";
    Stored().LastModifiedDate.SetValue(45000);
    Stored().ThisModifiedDate.SetValue(45000);
    Service.Answer("/api/v2/breachedaccount/" + first, 200,
                   Answer({Breach("A", "2014-01-01T00:00:00Z")}));
    Service.Answer("/api/v2/breachedaccount/" + second, 200, "[]");
    TBrelvo3HelmvaneController* c = HelmvaneController();
    c->Accounts->AddAccount(first, hvatUsername);
    c->Accounts->AddAccount(second, hvatUsername);
    const std::string a = c->Accounts->GetAccount(0)->LookupDataFileName();
    const std::string b = c->Accounts->GetAccount(1)->LookupDataFileName();
    EXPECT_NE(a, b);
    EXPECT_LE(ExtractFileName(a).size(), 255u);
    EXPECT_EQ(ExtractFileName(a).rfind("username-aaaa", 0), 0u);
    EXPECT_TRUE(FileExists(a));
    EXPECT_TRUE(FileExists(b));
    // 10 KB of two-byte characters: the readable part ends on a whole character.
    std::string umlauts;
    for (int i = 0; i < 5000; ++i)
        umlauts += "\xC3\xBC";
    const std::string name =
        ExtractFileName(THelmvaneAccount(umlauts, hvatEmailAddress).LookupDataFileName());
    EXPECT_LE(name.size(), 255u);
    const std::string readable = name.substr(6, name.find('~') - 6);
    EXPECT_EQ(readable.size() % 2, 0u);
    EXPECT_EQ(readable, umlauts.substr(0, readable.size()));

    NextRun();
    c = HelmvaneController();
    EXPECT_EQ(c->Accounts->GetAccount(0)->Breaches->Count(), 1u);
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/" + first), 1);
}

TEST_F(ControllerTest, StartRemovesStaleCacheTempFiles) {
    const std::string stale =
        GetAppConfigDir() + "storage/.email-a@b.json" + TempFileMarker + "Zx81Qw";
    ForceDirectories(ExtractFilePath(stale));
    WriteFileAtomic(stale, "[");
    const timeval old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimes(stale.c_str(), old);
    NextRun();
    EXPECT_FALSE(FileExists(stale));
}

// With an event loop to hand answers to (here a list of posted calls the test runs), the cache
// files are read on a worker and handed over whole; the service's answer of this run wins over a
// file read later; the cached breaches of all accounts are bounded together.
class ControllerWorkerTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        SetPostToMainThreadHook([this](std::function<void()> work) {
            std::lock_guard guard(FLock);
            FPosted.push_back(std::move(work));
        });
        // Nothing changed since the last normal end: accounts come from their cache files.
        Stored().LastModifiedDate.SetValue(45000);
        Stored().ThisModifiedDate.SetValue(45000);
        Service.Answer(AllBreaches, 500, "");
    }
    void TearDown() override {
        FinalizeHelmvaneControllerDirect();
        SetPostToMainThreadHook({});
        FPosted.clear();
        ControllerTest::TearDown();
    }

    // Runs the posted calls, as the event loop does, until `done` (60 s at most); `step` runs
    // after each round.
    template <class TDone, class TStep = void (*)()>
    bool RunPosted(
        TDone done, TStep step = [] {}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::vector<std::function<void()>> posted;
            {
                std::lock_guard guard(FLock);
                posted.swap(FPosted);
            }
            for (auto& work : posted)
                work();
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Waits, running none of them, until `count` calls are posted (60 s at most).
    bool WaitForPosted(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto posted = [&] {
            std::lock_guard guard(FLock);
            return FPosted.size() >= count;
        };
        while (!posted() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return posted();
    }

    static void WriteCache(const std::string& username, const std::string& text) {
        const std::string file = THelmvaneAccount(username, hvatUsername).LookupDataFileName();
        ForceDirectories(ExtractFilePath(file));
        WriteFileAtomic(file, text);
    }
    // `count` breaches named <prefix>0, <prefix>1, ...; `description` bytes of text each.
    static std::string Breaches(const std::string& prefix, int count, size_t description = 0) {
        std::string text = "[";
        std::string about(description, 'x');
        for (int i = 0; i < count; ++i) {
            // Each text differs from the others where a hash looks.
            for (size_t at = 0; at < about.size(); at += 61)
                about[at] = static_cast<char>('a' + (i + at) % 26);
            text += (i ? ",{\"Name\":\"" : "{\"Name\":\"") + prefix + std::to_string(i) +
                    "\",\"Description\":\"" + about + "\"}";
        }
        return text + "]";
    }

private:
    std::mutex FLock;
    std::vector<std::function<void()>> FPosted;
};

TEST_F(ControllerWorkerTest, CacheFilesAreReadOnTheWorkerAndHandedOverWhole) {
    WriteCache("jdoe", Answer({Breach("Adobe", "2022-05-15T23:52:49Z"),
                               Breach("Gawker", "2013-12-04T09:05:00Z")}));
    WriteCache("ann", Answer({Breach("Adobe", "2022-05-15T23:52:49Z")}));
    Stored().AccountsUsernames.SetValue("jdoe,ann");
    std::vector<int32_t> totals;
    const auto listening = ListenToHelmvaneChanges([&totals](const THelmvaneChange& change) {
        if (!change.BreachedSites)
            totals.push_back(HelmvaneController()->GetTotalBreachCount());
    });

    TBrelvo3HelmvaneController* c = HelmvaneController();
    // Nothing read yet: both awaited, neither known nor counted.
    ASSERT_EQ(c->Accounts->Count(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const THelmvaneAccount& account = *c->Accounts->GetAccount(i);
        EXPECT_TRUE(account.ReadingCache());
        EXPECT_TRUE(account.LookingUp());
        EXPECT_FALSE(account.HasAnswer());
        EXPECT_EQ(account.Breaches->Count(), 0u);
    }
    EXPECT_TRUE(c->CachedAnswersUnderWay());
    EXPECT_TRUE(c->LookupsUnderWay());

    ASSERT_TRUE(RunPosted([c] { return !c->LookupsUnderWay(); }));
    EXPECT_EQ(c->Accounts->GetAccount(0)->Breaches->Count(), 2u);
    EXPECT_EQ(c->Accounts->GetAccount(1)->Breaches->Count(), 1u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(c->Accounts->GetAccount(i)->HasAnswer());
        EXPECT_FALSE(c->Accounts->GetAccount(i)->LookingUp());
    }
    // Every change told shows whole files only.
    ASSERT_FALSE(totals.empty());
    for (const int32_t total : totals)
        EXPECT_TRUE(total == 0 || total == 2 || total == 3) << total;
    EXPECT_EQ(totals.back(), 3);
    EXPECT_NE(Log().find("Loaded jdoe (no newer information available).\r\n"), std::string::npos);
    EXPECT_EQ(Service.RequestCount(Jdoe), 0);
    EXPECT_EQ(*c->Accounts->CachedBreaches(), 3u);

    // An account without a cache file, and one the last run left unanswered, are asked.
    NextRun();
    DeleteFile(THelmvaneAccount("ann", hvatUsername).LookupDataFileName());
    Stored().UnansweredAccounts.SetValue("username:jdoe");
    Service.Answer(Jdoe, 200, Answer({Breach("Adobe", "2022-05-15T23:52:49Z")}));
    Service.Answer("/api/v2/breachedaccount/ann", 404, "");
    c = HelmvaneController();
    ASSERT_TRUE(RunPosted([c] { return !c->LookupsUnderWay(); }));
    EXPECT_EQ(Service.RequestCount(Jdoe), 1);
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/ann"), 1);
    EXPECT_EQ(c->Accounts->GetAccount(0)->Breaches->Count(), 1u);
    EXPECT_TRUE(c->Accounts->GetAccount(1)->HasAnswer());
    EXPECT_EQ(c->Accounts->GetAccount(1)->Breaches->Count(), 0u);
}

// An account added while the program runs, asked at once (the list of all breaches changed since
// the last normal end) although its large file from before is still there: the service's answer
// comes while the file is read, and stays, whatever the older file says.
TEST_F(ControllerWorkerTest, TheServicesAnswerIsNotOverwrittenByItsCacheFile) {
    WriteCache("jdoe", Breaches("Old", 12000, 1000));
    Stored().LastModifiedDate.SetValue(0);
    const std::string fresh = Answer({Breach("Adobe", "2022-05-15T23:52:49Z")});
    Service.Answer(Jdoe, 200, fresh);
    TBrelvo3HelmvaneController* c = HelmvaneController();
    // The list asked for at start: the HTTP library is loaded, as in a running program.
    ASSERT_TRUE(RunPosted([c] { return !c->LookupsUnderWay(); }));
    ASSERT_EQ(Service.RequestCount(AllBreaches), 1);

    bool answerFirst = false;
    const auto listening = ListenToHelmvaneChanges([&answerFirst](const THelmvaneChange&) {
        const THelmvaneAccount* jdoe =
            HelmvaneController()->Accounts->FindAccount("jdoe", hvatUsername);
        answerFirst = answerFirst || (jdoe && jdoe->LookedUpOnline() && jdoe->ReadingCache());
    });
    THelmvaneAccount* jdoe = c->Accounts->AddAccount("jdoe", hvatUsername);
    // Both in before the main thread takes either, so the file read is the one from before the
    // answer's save.
    ASSERT_TRUE(WaitForPosted(2));
    ASSERT_TRUE(RunPosted([c] { return !c->LookupsUnderWay(); }));
    ASSERT_TRUE(answerFirst) << "the cache file came before the answer: nothing was tested";
    EXPECT_EQ(Service.RequestCount(Jdoe), 1);
    ASSERT_EQ(jdoe->Breaches->Count(), 1u);
    EXPECT_EQ(jdoe->Breaches->GetAccount(0)->Name, "Adobe");
    EXPECT_TRUE(jdoe->HasAnswer());
    EXPECT_EQ(ReadFile(jdoe->LookupDataFileName()), fresh);
    EXPECT_EQ(*c->Accounts->CachedBreaches(), 0u);
}

TEST_F(ControllerWorkerTest, TheCachedBreachesOfAllAccountsAreBoundedTogether) {
    const int each = static_cast<int>(MaxCachedBreaches * 2 / 5);
    for (const char* name : {"a", "b", "c"})
        WriteCache(name, Breaches(name, each));
    Stored().AccountsUsernames.SetValue("a,b,c");
    Service.Answer("/api/v2/breachedaccount/c", 200,
                   Answer({Breach("Adobe", "2022-05-15T23:52:49Z")}));

    TBrelvo3HelmvaneController* c = HelmvaneController();
    ASSERT_TRUE(RunPosted([c] { return !c->LookupsUnderWay(); }));
    EXPECT_EQ(c->Accounts->GetAccount(0)->Breaches->Count(), size_t(each));
    EXPECT_EQ(c->Accounts->GetAccount(1)->Breaches->Count(), size_t(each));
    EXPECT_EQ(*c->Accounts->CachedBreaches(), size_t(2 * each));
    // The third would pass the bound: not read, but asked, as a file too large would be.
    EXPECT_NE(Log().find("The saved answer for c was not read: the saved answers together may "
                         "hold at most " +
                         std::to_string(MaxCachedBreaches) + " breaches."),
              std::string::npos);
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/c"), 1);
    EXPECT_EQ(c->Accounts->GetAccount(2)->Breaches->Count(), 1u);

    // A removed account gives its share back, and a newer answer replaces a cached one's.
    c->Accounts->Delete(0);
    EXPECT_EQ(*c->Accounts->CachedBreaches(), size_t(each));
    Service.Answer("/api/v2/breachedaccount/b", 200, "[]");
    c->Accounts->GetAccount(0)->LookupOnline();
    EXPECT_EQ(*c->Accounts->CachedBreaches(), 0u);
    c->Accounts->AddAccount("a", hvatUsername);
    ASSERT_TRUE(RunPosted([c] { return !c->LookupsUnderWay(); }));
    EXPECT_EQ(c->Accounts->GetAccount(2)->Breaches->Count(), size_t(each));
    EXPECT_EQ(*c->Accounts->CachedBreaches(), size_t(each));
}

// A file beyond the bound is counted before any record is made: reading it costs about what an
// ordinary file costs, however many breaches it holds.
TEST_F(ControllerWorkerTest, AFileBeyondTheBoundMakesNoRecord) {
    WriteCache("ordinary", Answer({Breach("Adobe", "2022-05-15T23:52:49Z")}));
    // Beyond the bound with the ordinary account's one.
    WriteCache("beyond", Breaches("b", static_cast<int>(MaxCachedBreaches)));
    TBrelvo3HelmvaneController* c = HelmvaneController();
    ASSERT_TRUE(RunPosted([c] { return !c->LookupsUnderWay(); }));

    // The allocations of adding an account until its file is read, before the main thread
    // takes it; nothing else runs meanwhile.
    const auto allocationsOfAdding = [&](const std::string& name) {
        const size_t before = GAllocations.load();
        c->Accounts->AddAccount(name, hvatUsername);
        EXPECT_TRUE(WaitForPosted(1));
        const size_t made = GAllocations.load() - before;
        EXPECT_TRUE(RunPosted([c] { return !c->LookupsUnderWay(); }));
        return made;
    };
    const size_t ordinary = allocationsOfAdding("ordinary");
    const size_t beyond = allocationsOfAdding("beyond");
    std::cout << "[          ] allocations: " << ordinary << " for an ordinary file, " << beyond
              << " for one of " << MaxCachedBreaches << " breaches beyond the bound" << std::endl;
    EXPECT_LT(beyond, ordinary + MaxCachedBreaches / 10);
    EXPECT_EQ(c->Accounts->GetAccount(0)->Breaches->Count(), 1u);
    EXPECT_EQ(c->Accounts->GetAccount(1)->Breaches->Count(), 0u);
    EXPECT_EQ(*c->Accounts->CachedBreaches(), 1u);
    EXPECT_NE(Log().find("The saved answer for beyond was not read"), std::string::npos);
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/beyond"), 1);
}

TEST_F(ControllerWorkerTest, RemovedOrClosedWhileCacheFilesAreRead) {
    const std::string big = Breaches("Big", 12000, 1000);
    for (const char* name : {"big1", "big2", "big3", "big4"})
        WriteCache(name, big);
    WriteCache("jdoe", Answer({Breach("Adobe", "2022-05-15T23:52:49Z")}));
    Stored().AccountsUsernames.SetValue("big1,jdoe");

    // Removed before its file is in: its file is dropped, the others come.
    TBrelvo3HelmvaneController* c = HelmvaneController();
    c->Accounts->Remove(1);
    c->Accounts->AddAccount("ann", hvatUsername);
    ASSERT_TRUE(RunPosted([c] { return !c->LookupsUnderWay(); }));
    ASSERT_EQ(c->Accounts->Count(), 2u);
    EXPECT_EQ(c->Accounts->GetAccount(0)->Breaches->Count(), 12000u);
    EXPECT_EQ(c->Accounts->GetAccount(1)->Identifier, "ann");
    EXPECT_EQ(*c->Accounts->CachedBreaches(), 12000u);
    EXPECT_EQ(Log().find("Loaded jdoe"), std::string::npos);

    // Closed while the files are read: the end does not wait for them, and the accounts not
    // asked for are not owed to the next run.
    Stored().AccountsUsernames.SetValue("big1,big2,big3,big4");
    NextRun();
    DeleteFile(Log());
    HelmvaneController();
    FinalizeHelmvaneControllerDirect();
    EXPECT_EQ(Log().find("Loaded big4"), std::string::npos);
    EXPECT_EQ(Stored().UnansweredAccounts.GetValue(), "");
}

} // namespace
