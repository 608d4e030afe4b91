// The window answers the user while the service is being asked, closing ends the run at once
// whatever the service does, and an account the service does not answer for is asked once per
// run.

#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "ProgramTestSupport.h"
#include "TestSupport.GuiRender.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace {

using namespace std::chrono;

const char* Jane = "jane.doe@example.org";
const char* JaneSearch = "/api/v2/breachedaccount/jane.doe%40example.org";
const char* Jdoe = "jdoe";
const char* JdoeSearch = "/api/v2/breachedaccount/jdoe";

class LookupsInBackgroundTest : public TProgramTest {
protected:
    void SetUp() override {
        TProgramTest::SetUp();
        JaneAnswer = ReadTestData("hibp/breachedaccount_derived_5.json");
        Service->Answer(AllBreaches, 200, ReadTestData(OlderList), {}, "application/octet-stream");
    }

    void TearDown() override {
        Release = true;
        TProgramTest::TearDown();
    }

    TFrameHelmvaneAccounts* OpenAccounts() {
        ClickAction(*StartScreen()->GetStatusTable(), "My Accounts");
        return Current<TFrameHelmvaneAccounts>();
    }

    // A first run that adds both accounts and ends normally, then a store as a run leaves it
    // that ended before it could store its date: the next start asks for both again.
    void FirstRunWithBothAccounts() {
        Service->Answer(JaneSearch, 200, JaneAnswer);
        Service->Answer(JdoeSearch, 404, "");
        Start();
        TFrameHelmvaneAccounts* accounts = OpenAccounts();
        ASSERT_NE(accounts, nullptr);
        Dialogs.InputAnswers = {Jane};
        ClickAction(*accounts->GetMainTable(), "Add email address...");
        Dialogs.InputAnswers = {Jdoe};
        ClickAction(*accounts->GetMainTable(), "Add user name...");
        Quit();
        OutdateLastRun();
    }

    // The search for `target` is taken and never answered until the test ends.
    void Hang(const std::string& target) {
        Service->Handle(target, [this](const httplib::Request&, httplib::Response& response) {
            for (int i = 0; i < 2000 && !Release; ++i)
                std::this_thread::sleep_for(milliseconds(10));
            response.status = 404;
        });
    }

    // Handles events until `done` holds (or 20 s have passed).
    template <class TCondition> static bool WaitUntil(TCondition done) {
        const auto deadline = steady_clock::now() + seconds(20);
        while (!done() && steady_clock::now() < deadline)
            QTest::qWait(5);
        return done();
    }

    THelmvaneAccount* Account(const std::string& identifier, THelmvaneAccountType type) {
        return HelmvaneController()->Accounts->FindAccount(identifier, type);
    }

    std::string JaneAnswer;
    std::atomic<bool> Release{false};
};

TEST_F(LookupsInBackgroundTest, ClicksKeysAndRemovalActWhileAccountsAreLookedUp) {
    FirstRunWithBothAccounts();
    const std::string janeCache = FileText(CacheFile(Jane, hvatEmailAddress));
    // Each answer takes a while; the one for jane would differ from her cache file.
    Service->Answer(JaneSearch, 200, "[]", milliseconds(1500));
    Service->Answer(JdoeSearch, 404, "", milliseconds(1500));

    Launch();
    ASSERT_TRUE(WaitUntil([] { return HelmvaneController()->LookupsUnderWay(); }));
    SaveShot(Window->grab().toImage(), "lookups-start-running.png");

    // A click that opens another screen, while the service is being asked.
    auto clicked = steady_clock::now();
    ClickAction(*StartScreen()->GetStatusTable(), "My Accounts", false);
    TFrameHelmvaneAccounts* accounts = Current<TFrameHelmvaneAccounts>();
    ASSERT_NE(accounts, nullptr);
    std::cout << "[ measured ] accounts screen opened "
              << duration_cast<milliseconds>(steady_clock::now() - clicked).count()
              << " ms after the click, look-ups running\n";
    EXPECT_TRUE(HelmvaneController()->LookupsUnderWay());
    // Her saved answer shows while she is asked again.
    const auto rows = Rows(*accounts->GetMainTable()->CategoryEmailAddresses);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{Jane, "5", "5"}));
    SaveShot(Window->grab().toImage(), "lookups-accounts-running.png");

    // Her overview, and "Remove from monitoring" while her search is under way.
    ClickEntry(*accounts->GetMainTable(), 0, 0, 0);
    auto* overview = Current<TFrameHelmvaneAccountDetails>();
    ASSERT_NE(overview, nullptr);
    // Her request has reached the service (on a loaded machine the clicks can come first).
    ASSERT_TRUE(WaitUntil([this] { return Service->RequestCount(JaneSearch) == 2; }));
    ASSERT_TRUE(Account(Jane, hvatEmailAddress)->LookingUp());
    Dialogs.MessageResults = {mrYes};
    ClickAction(*overview->GetMainTable(), "Remove from monitoring", false);
    EXPECT_EQ(Account(Jane, hvatEmailAddress), nullptr);
    EXPECT_TRUE(HelmvaneController()->LookupsUnderWay());
    EXPECT_EQ(Stored().AccountsEmailAddresses.GetValue(), "");

    // Escape goes back at once too.
    ASSERT_NE(Current<TFrameHelmvaneAccounts>(), nullptr);
    PressEscape();
    EXPECT_EQ(Window->CurrentFrame(), StartScreen());
    EXPECT_TRUE(HelmvaneController()->LookupsUnderWay());

    WaitForAnswers();
    // The answer for the removed account was dropped: her cache file is as it was.
    EXPECT_EQ(FileText(CacheFile(Jane, hvatEmailAddress)), janeCache);
    ASSERT_NE(Account(Jdoe, hvatUsername), nullptr);
    EXPECT_TRUE(Account(Jdoe, hvatUsername)->HasAnswer());
    EXPECT_EQ(UsernameButton().StatusTitle(), "1 user names");
    EXPECT_EQ(EmailButton().StatusTitle(), "0 email addresses");
    // Order and turns kept: the list, then the accounts as stored.
    const auto targets = Service->RequestedTargets();
    ASSERT_GE(targets.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(targets.end() - 3, targets.end()),
              (std::vector<std::string>{AllBreaches, JaneSearch, JdoeSearch}));
}

TEST_F(LookupsInBackgroundTest, ClosingWhileARequestHangsEndsAtOnceAndKeepsWhatWasAnswered) {
    FirstRunWithBothAccounts();
    Service->Answer(JaneSearch, 200, "[]");
    Hang(JdoeSearch);

    Launch();
    ASSERT_TRUE(WaitUntil([this] {
        THelmvaneAccount* jane = Account(Jane, hvatEmailAddress);
        return jane && !jane->LookingUp() && Service->RequestCount(JdoeSearch) == 2;
    }));
    EXPECT_TRUE(Account(Jdoe, hvatUsername)->LookingUp());

    const auto closed = steady_clock::now();
    Quit();
    const auto took = duration_cast<milliseconds>(steady_clock::now() - closed);
    std::cout << "[ measured ] run ended " << took.count()
              << " ms after the window was closed with a request hanging\n";
    // Far below the 30 s after which a stalled request would end by itself.
    EXPECT_LT(took, seconds(5));
    // What was answered is kept; the unanswered account is owed to the next start.
    EXPECT_EQ(FileText(CacheFile(Jane, hvatEmailAddress)), "[]");

    Release = true;
    Service->Answer(JdoeSearch, 404, "");
    Start();
    EXPECT_EQ(Service->RequestCount(JdoeSearch), 3);
    EXPECT_TRUE(Account(Jdoe, hvatUsername)->LookedUpOnline());
}

// Today's public service answers every account search of its version-2 interface with a plain
// text notice.
TEST_F(LookupsInBackgroundTest, AnAccountTheServiceDoesNotAnswerIsAskedOncePerRun) {
    Service->AnswerAccountSearchDiscontinued();
    const std::vector<std::string> names = {"ann", "bob", "cid"};
    Start();
    TFrameHelmvaneAccounts* accounts = OpenAccounts();
    ASSERT_NE(accounts, nullptr);
    for (const std::string& name : names) {
        Dialogs.InputAnswers = {name};
        ClickAction(*accounts->GetMainTable(), "Add user name...");
    }
    Quit();
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        Start();
        for (const std::string& name : names)
            EXPECT_EQ(Service->RequestCount("/api/v2/breachedaccount/" + name), run) << name;
        EXPECT_EQ(StartScreen()->Wheel()->TickMode(), tmStatus);
        Quit();
    }
}

} // namespace
