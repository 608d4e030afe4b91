// The service failing in the ways a network fails, and the public service's discontinued
// account search: the program says so, keeps running and keeps what it had.

#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "ProgramTestSupport.h"

namespace {

const char* Jane = "jane.doe@example.org";
const char* JaneSearch = "/api/v2/breachedaccount/jane.doe%40example.org";

using TRows = std::vector<std::vector<std::string>>;

class FaultTest : public TProgramTest {
protected:
    void SetUp() override {
        TProgramTest::SetUp();
        List = ReadTestData(OlderList);
        JaneAnswer = ReadTestData("hibp/breachedaccount_derived_5.json");
    }

    void ServeList() { Service->Answer(AllBreaches, 200, List, {}, "application/octet-stream"); }

    TFrameHelmvaneAccounts* OpenAccounts() {
        ClickAction(*StartScreen()->GetStatusTable(), "My Accounts");
        return Current<TFrameHelmvaneAccounts>();
    }

    // Adds an account through the accounts screen, as the user does.
    void Add(const std::string& identifier, const char* action) {
        TFrameHelmvaneAccounts* accounts = OpenAccounts();
        ASSERT_NE(accounts, nullptr);
        Dialogs.InputAnswers = {identifier};
        ClickAction(*accounts->GetMainTable(), action);
        PressEscape();
    }

    std::string List, JaneAnswer;
};

TEST_F(FaultTest, AFailingServiceIsReportedAndChangesNothing) {
    // A first run leaves the list, the account and its cache file.
    ServeList();
    Service->Answer(JaneSearch, 200, JaneAnswer);
    Start();
    Add(Jane, "Add email address...");
    Quit();

    struct TFault {
        const char* Name;
        std::function<void(TFakeService&)> Arrange;
        const char* Message; // the one sentence the user reads
        bool Unreachable = false;
    };
    const TFault faults[] = {
        {"unreachable",
         {},
         "The list of breaches could not be fetched: the connection was refused; the saved list "
         "is shown.",
         true},
        {"500",
         [](TFakeService& s) {
             s.Answer(AllBreaches, 500, "oops");
             s.Answer(JaneSearch, 500, "oops");
         },
         "The list of breaches could not be fetched: the service answered 500: \u201coops\u201d; "
         "the saved list is shown."},
        {"429",
         [](TFakeService& s) {
             s.AnswerWithHeaders(AllBreaches, 429, "", {{"Retry-After", "2"}});
             s.AnswerWithHeaders(JaneSearch, 429, "", {{"Retry-After", "2"}});
         },
         "The list of breaches could not be fetched: the service answered 429; the saved list is "
         "shown."},
        {"garbage",
         [](TFakeService& s) {
             s.Answer(AllBreaches, 200, "<html>Service unavailable</html>");
             s.Answer(JaneSearch, 200, "{\"Name\":");
         },
         "The list of breaches could not be fetched: the service sent a web page where data was "
         "expected; the saved list is shown."},
        {"cut off",
         [this](TFakeService& s) {
             s.AnswerInterrupted(AllBreaches, List.size(), List.substr(0, List.size() / 2));
             s.AnswerInterrupted(JaneSearch, JaneAnswer.size(), JaneAnswer.substr(0, 100));
         },
         "The list of breaches could not be fetched: the connection broke off before the answer "
         "was complete; the saved list is shown."},
    };
    for (const TFault& fault : faults) {
        SCOPED_TRACE(fault.Name);
        // The previous run ended before it could store its date, so the account is asked again
        // as well as the list.
        OutdateLastRun();
        const auto before = FilesOnDisk();
        Service = std::make_unique<TFakeService>();
        if (fault.Unreachable)
            setenv("BRELVO_BREACH_SERVICE_URL",
                   ("http://127.0.0.1:" + std::to_string(TFakeService::UnusedPort())).c_str(), 1);
        else
            setenv("BRELVO_BREACH_SERVICE_URL", Service->BaseUrl().c_str(), 1);
        if (fault.Arrange)
            fault.Arrange(*Service);
        const size_t dialogs = Dialogs.Calls.size();

        Start();
        ASSERT_EQ(Dialogs.Calls.size(), dialogs + 1);
        const std::string message = Dialogs.Calls.back().Message;
        EXPECT_EQ(Dialogs.Calls.back().Kind, TFakeDialogs::ckShowMessage);
        EXPECT_EQ(message, fault.Message);
        if (!fault.Unreachable) {
            EXPECT_EQ(Service->RequestCount(JaneSearch), 1);
        }
        // Still running: the statistics come from the saved list, the account shows its cache.
        const TRows statistics = Rows(*StartScreen()->GetStatusTable()->Data().GetCategory(0));
        EXPECT_EQ(statistics[0][1], "833 services (14.370.897.565 accounts)");
        EXPECT_EQ(statistics[1][1].rfind("FlipaClip (updated on ", 0), 0u) << statistics[1][1];
        EXPECT_EQ(EmailButton().Subtitle(), "5 breaches in 1 accounts.");
        TFrameHelmvaneAccounts* accounts = OpenAccounts();
        ASSERT_NE(accounts, nullptr);
        EXPECT_EQ(Rows(*accounts->GetMainTable()->CategoryEmailAddresses),
                  (TRows{{Jane, "5", "5"}}));
        PressEscape();
        Quit();
        // Nothing but the note that the account is owed an answer (with the dates that say
        // every other account is up to date).
        auto after = FilesOnDisk(), kept = before;
        after.erase(Folder() + "reg.xml");
        kept.erase(Folder() + "reg.xml");
        EXPECT_EQ(after, kept);
        {
            TRegistry::FlushCache();
            TRegistry registry;
            ASSERT_TRUE(registry.OpenKey("\\Software\\Feldrane Ltd.\\Brelvo 3\\Helmvane", false));
            EXPECT_EQ(registry.ReadString("UnansweredAccounts"), std::string("email:") + Jane);
        }

        // The service back: the next start is whole again.
        setenv("BRELVO_BREACH_SERVICE_URL", Service->BaseUrl().c_str(), 1);
        ServeList();
        Service->Answer(JaneSearch, 200, JaneAnswer);
        Start();
        EXPECT_EQ(Dialogs.Calls.size(), dialogs + 1);
        EXPECT_EQ(Rows(*StartScreen()->GetStatusTable()->Data().GetCategory(0))[0][1].rfind(
                      "833 services", 0),
                  0u);
        Quit();
    }
}

// The public service answers account searches of its version-2 interface with a short text
// that it was discontinued. The account must read as unknown, never as safe, while the list of
// all breaches still comes.
TEST_F(FaultTest, ADiscontinuedAccountSearchShowsNotAvailable) {
    ServeList();
    int added = 0;
    for (int status : {200, 400, 403}) {
        SCOPED_TRACE(status);
        Service->AnswerAccountSearchDiscontinued(status);
        Start();
        const std::string identifier = "user" + std::to_string(status) + "@example.org";
        Add(identifier, "Add email address...");
        TFrameHelmvaneAccounts* accounts = OpenAccounts();
        ASSERT_NE(accounts, nullptr);
        const TRows rows = Rows(*accounts->GetMainTable()->CategoryEmailAddresses);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back(), (std::vector<std::string>{identifier, "n/a", "n/a"}));
        EXPECT_EQ(FileText(CacheFile(identifier, hvatEmailAddress)), "<missing>");
        PressEscape();
        // Not "no breaches" on the start screen either: unknown, and nothing counted as safe.
        EXPECT_EQ(StartScreen()->Wheel()->Subtitle(), "n/a");
        EXPECT_EQ(StartScreen()->Wheel()->GetOuterProgress(), 0.0);
        EXPECT_EQ(EmailButton().StatusTitle(), std::to_string(++added) + " email addresses");
        EXPECT_EQ(EmailButton().Progress(), 0.0);
        EXPECT_EQ(Rows(*StartScreen()->GetStatusTable()->Data().GetCategory(0))[0][1].rfind(
                      "833 services", 0),
                  0u);
        ClickAction(*StartScreen()->GetStatusTable(), "Services");
        auto* sites = Current<TFrameHelmvaneSites>();
        ASSERT_NE(sites, nullptr);
        EXPECT_EQ(sites->GetMainTable()->CategorySites->Count(), 833);
        PressEscape();
        Quit();
    }
}

} // namespace
