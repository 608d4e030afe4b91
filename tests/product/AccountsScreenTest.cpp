/*
 * Checks the monitored-accounts screen and the screens reached from it through the TScreensTest
 * fixture: the registered screen classes and their captions, the table that groups accounts by
 * type with breach and new-breach counts, the sentence that tells why a look-up failed in a row's
 * tooltip and in the overview, and the add actions with their validation, duplicate and
 * save-failure messages. Further tests follow a row click into an account's overview and the Take
 * action! action from every screen that offers it. Most tests store accounts with canned answers,
 * open a frame with Open, trigger its QActions, then read back the fake dialog calls, the stored
 * settings and the table's rows.
 */
#include "Helmvane.UI.Frame.TakeAction.h"
#include "Kalvum.PoFile.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.CommaText.h"
#include "Platform.Registry.h"
#include "ScreensTestSupport.h"
#include "TestSupport.GuiToolTip.h"

#include <QAction>
#include <QHelpEvent>
#include <QTest>
#include <cerrno>
#include <cstring>

namespace {

using TRows = std::vector<std::vector<std::string>>;

class AccountsScreenTest : public TScreensTest {
protected:
    THelmvaneAccountsTable& Table(TFrameHelmvaneAccounts* frame) { return *frame->GetMainTable(); }
};

TEST_F(AccountsScreenTest, ScreenClassesAreRegisteredWithTheirCaptions) {
    // Each of these four classes must be found by name with its caption and a main table, and none
    // of them shows a wheel, a status line, a bottom table or a scroll box.
    const std::vector<std::pair<std::string, std::string>> screens = {
        {"TFrameHelmvaneAccounts", "Brelvo Helmvane - Your Monitored Accounts"},
        {"TFrameHelmvaneSites", "Brelvo Helmvane - List of Known Breached Services"},
        {"TFrameHelmvaneAccountDetails", "Brelvo Helmvane - Account Details"},
        {"TFrameBrelvo3HelmvaneAccountDetail", "Brelvo Helmvane - Breach Details"},
    };
    for (const auto& [name, caption] : screens) {
        const TBrelvo3FrameClass* frameClass = FindBrelvo3FrameClass(name);
        ASSERT_NE(frameClass, nullptr) << name;
        EXPECT_EQ(frameClass->FrameCaption(), caption);
        EXPECT_NE(frameClass->MainTableClass(), nullptr);
        EXPECT_FALSE(frameClass->ShowsWheel() || frameClass->ShowsStatus() ||
                     frameClass->ShowsBottomTable() || frameClass->HasScrollBox());
    }
}

TEST_F(AccountsScreenTest, RowsGroupAccountsByTypeWithCountsAndUnknownCounts) {
    Service.Answer("/api/v2/breachedaccount/second%40example.org", 500, "");
    StoreAccounts({
        {hvatEmailAddress, "first@example.org", ""}, // answered "not breached"
        {hvatUsername, "jdoe",
         Answer({Breach("A", "2014-01-01"), Breach("B", "2015-01-01"), Breach("C", "2016-01-01")})},
        {hvatEmailAddress, "second@example.org", std::nullopt}, // look-up fails, nothing cached
    });
    // Stored lists put every e-mail address first.
    THelmvaneAccount& jdoe = *Controller().Accounts->GetAccount(2);
    ASSERT_EQ(jdoe.Identifier, "jdoe");
    // Acknowledging B, one of jdoe's three breaches, leaves two new, so jdoe's row reads 3
    // breaches and 2 new.
    Controller().AddAcknowledgedBreach(jdoe, *jdoe.Breaches->Items(1));

    THelmvaneAccountsTable& table = Table(Open<TFrameHelmvaneAccounts>());
    EXPECT_EQ(table.Header().Number(), "3");
    EXPECT_EQ(table.Header().Text(), "accounts");
    ASSERT_EQ(table.Headers().Count(), 3);
    EXPECT_EQ(table.Headers().GetHeader(0)->Caption, "Identity");
    EXPECT_EQ(table.Headers().GetHeader(0)->WidthSpec, ColumnWidthFit);
    EXPECT_EQ(table.Headers().GetHeader(1)->Caption, "Breaches");
    EXPECT_EQ(table.Headers().GetHeader(2)->Caption, "New");
    EXPECT_EQ(table.Headers().GetHeader(2)->Alignment, haRight);
    EXPECT_EQ(table.CategoryEmailAddresses->Caption(), "Email addresses");
    // Only the user name category shows how many entries it holds.
    EXPECT_FALSE(table.CategoryEmailAddresses->ShowEntryCount);
    EXPECT_TRUE(table.CategoryUsernames->ShowEntryCount);
    EXPECT_TRUE(table.CategoryEmailAddresses->Opened() && table.CategoryUsernames->Opened());

    // Nothing is known about the failed account: "n/a", never a reassuring 0.
    EXPECT_EQ(Rows(*table.CategoryEmailAddresses),
              (TRows{{"first@example.org", "0", "0"}, {"second@example.org", "n/a", "n/a"}}));
    EXPECT_EQ(Rows(*table.CategoryUsernames), (TRows{{"jdoe", "3", "2"}}));
    EXPECT_EQ(table.CategoryEmailAddresses->GetEntry(1)->Tag, 1);
    EXPECT_EQ(table.CategoryUsernames->GetEntry(0)->Tag, 2);
    EXPECT_TRUE(table.ActionTakeAction->isVisible());

    // Header actions in the design's order; the Close action is not listed.
    std::vector<std::string> captions;
    for (QAction* action : table.Header().Actions())
        captions.push_back(action->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"Add user name...", "Add email address...",
                                                  "Take action!"}));

    // Shown again after a change elsewhere: rebuilt from the controller.
    Controller().Accounts->Delete(2);
    // Opening the frame again keeps the same table object, which the old reference still reads,
    // and rebuilds it from the controller: two accounts left, no user names, no breaches anywhere,
    // so Take action! is hidden.
    Open<TFrameHelmvaneAccounts>();
    EXPECT_EQ(table.Header().Number(), "2");
    EXPECT_EQ(table.CategoryUsernames->Count(), 0);
    EXPECT_FALSE(table.ActionTakeAction->isVisible());
}

// The tooltip the row shows where the pointer rests on it.
std::string RowToolTip(THelmvaneAccountsTable& table, int32_t category, int32_t entry) {
    // A tip hidden before takes a moment to go.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    // The layout is worked out first so that EntryRects holds every row's rectangle; the row's
    // centre is then divided by the renderer scale to get widget coordinates, so a row from Top 40
    // to Bottom 80 at scale 2 gives y = (40 + 80) / 2 / 2 = 30.
    table.AssignRuntimeProperties();
    table.Renderer().GetControlHeight();
    const TRect& row = table.Renderer().EntryRects.at(category).at(entry);
    const QPoint at(static_cast<int>((row.Left + row.Right) / 2 / table.RendererScale()),
                    static_cast<int>((row.Top + row.Bottom) / 2 / table.RendererScale()));
    QHelpEvent help(QEvent::ToolTip, at, table.mapToGlobal(at));
    // The help event is sent directly, so the tip's text can be read at once; it is hidden again
    // so the next call starts with no tip showing.
    QApplication::sendEvent(&table, &help);
    const std::string text = ShownToolTipText().toStdString();
    QToolTip::hideText();
    return text;
}

// Why a look-up failed, as the row's tooltip and the overview say it: one sentence, what failed
// and why, never the downloader's field names or line breaks; the log keeps those.
TEST_F(AccountsScreenTest, AFailedLookUpSaysWhyInOneSentence) {
    const std::string search = "/api/v2/breachedaccount/jdoe";
    // Each case arranges how the service fails and gives the sentence expected in the row's hint,
    // its tooltip and the overview; an empty Reason means no failure is told.
    const struct {
        const char* Name;
        std::function<void(TFakeService&)> Arrange;
        std::string Reason;
    } cases[] = {
        {"refused", {}, "The last look-up failed: the connection was refused."},
        {"5xx", [&](TFakeService& s) { s.Answer(search, 503, ""); },
         "The last look-up failed: the service answered 503."},
        // The service's second paragraph is not quoted as if the program said it.
        {"5xx with two paragraphs",
         [&](TFakeService& s) {
             // Two paragraph separators split the body; only the first paragraph is quoted, the
             // text after them is dropped.
             s.Answer(search, 503, "Rate limit\u2028\u2028No breaches found. Your account is safe");
         },
         "The last look-up failed: the service answered 503: \u201cRate limit\u201d."},
        {"refused with a notice", [](TFakeService& s) { s.AnswerAccountSearchDiscontinued(); },
         "The last look-up failed: the service answered 403: \u201cThis version of the API has "
         "been discontinued, please use the current version\u201d."},
        {"plain text for data",
         [&](TFakeService& s) {
             // A 200 with a plain-text body: only the first sentence is quoted, without its full
             // stop and without the line after it.
             s.Answer(search, 200, "Rate limit exceeded.\nTry later.", std::chrono::milliseconds(0),
                      "text/plain");
         },
         "The last look-up failed: the service sent plain text where data was expected: "
         "\u201cRate limit exceeded\u201d."},
        {"a web page for data",
         [&](TFakeService& s) { s.Answer(search, 200, "<html><body>Down</body></html>"); },
         "The last look-up failed: the service sent a web page where data was expected."},
        {"not breached", [&](TFakeService& s) { s.Answer(search, 404, ""); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The controller is cleared and stopped and jdoe's cache file deleted, so each case's
        // look-up starts without the answer left by the one before.
        Controller().Accounts->Clear();
        FinalizeHelmvaneControllerDirect();
        DeleteFile(THelmvaneAccount("jdoe", hvatUsername).LookupDataFileName());
        TFakeService service;
        // A case without Arrange points the controller at a port where nothing listens, so the
        // connection is refused; every other case uses the fresh service made for it.
        setenv("BRELVO_BREACH_SERVICE_URL",
               c.Arrange
                   ? service.BaseUrl().c_str()
                   : ("http://127.0.0.1:" + std::to_string(TFakeService::UnusedPort())).c_str(),
               1);
        if (c.Arrange)
            c.Arrange(service);
        // The controller starts again only after the URL is set and the answers arranged, since
        // the service of the previous case is gone.
        InitializeHelmvaneControllerDirect();
        StoreAccounts({{hvatUsername, "jdoe", std::nullopt}}); // asked online: nothing cached
        THelmvaneAccountsTable& table = Table(Open<TFrameHelmvaneAccounts>());
        ASSERT_EQ(table.CategoryUsernames->Count(), 1);
        EXPECT_EQ(table.CategoryUsernames->GetEntry(0)->Hint, c.Reason);
        // Category 1 is the user names, where jdoe's only row is entry 0.
        EXPECT_EQ(RowToolTip(table, 1, 0), c.Reason);
        // A 404 counts as not breached: there is no reason to tell, so the overview is not opened.
        if (!c.Reason.empty()) {
            // The overview says the same over its header and in its one row.
            TFrameHelmvaneAccountDetails::AccountIndex = 0;
            THelmvaneAccountDetailsTable& overview =
                *Open<TFrameHelmvaneAccountDetails>()->GetMainTable();
            EXPECT_EQ(overview.Header().Hint(), c.Reason);
            EXPECT_EQ(overview.CategorySites->GetEntry(0)->Items().Get(0), c.Reason);
            // Back leaves the overview so the next case again opens the account list on top of the
            // stack.
            Window->Back();
        }
    }
    // The variable was pointed at each case's own service in the loop; it is set back to the
    // fixture's service.
    setenv("BRELVO_BREACH_SERVICE_URL", Service.BaseUrl().c_str(), 1);
}

// An account whose refresh found no data for 30 s: the sentence names the time-out and says
// the breaches shown are the saved ones; the log has the downloader's report.
TEST_F(AccountsScreenTest, ATimedOutRefreshKeepsTheSavedBreachesAndSaysWhy) {
    StoreAccounts({{hvatUsername, "jdoe", Answer({Breach("A", "2014-01-01")})}});
    THelmvaneAccount& jdoe = *Controller().Accounts->GetAccount(0);
    // A failed refresh is applied by hand: LastError carries the downloader's report with CR LF
    // breaks, which the log shows joined by semicolons, while the saved breach stays.
    auto answer = std::make_unique<THaveIBeenPawnedBreachedAccounts>();
    answer->LastError = "\r\nStatus: 0\r\nContent Size: 0\r\nNo data arrived for 30 s.";
    answer->Outcome = {0, dfStalled, 30, akEmpty, ""};
    jdoe.ApplyLookup(std::move(answer), lasLookupException);

    THelmvaneAccountsTable& table = Table(Open<TFrameHelmvaneAccounts>());
    const std::string reason = "The last look-up failed: the service sent no data for 30 s; the "
                               "breaches shown are those of the last answer.";
    // The row still counts the one saved breach, and it is still new.
    EXPECT_EQ(Rows(*table.CategoryUsernames), (TRows{{"jdoe", "1", "1"}}));
    EXPECT_EQ(RowToolTip(table, 1, 0), reason);
    const std::string log = ReadFile(GetAppConfigDir() + "Brelvo3.log");
    EXPECT_NE(log.find("The look-up of jdoe failed (lasLookupException): Status: 0; Content Size: "
                       "0; No data arrived for 30 s."),
              std::string::npos)
        << log;
}

// With nothing stored the header shows 0, both categories are empty and Take action! is hidden.
TEST_F(AccountsScreenTest, NoAccounts) {
    THelmvaneAccountsTable& table = Table(Open<TFrameHelmvaneAccounts>());
    EXPECT_EQ(table.Header().Number(), "0");
    EXPECT_EQ(table.CategoryEmailAddresses->Count() + table.CategoryUsernames->Count(), 0);
    EXPECT_FALSE(table.ActionTakeAction->isVisible());
}

TEST_F(AccountsScreenTest, AddDialogs) {
    const std::string question =
        "That does not look like a valid email address! Do you want to try again?";
    // Inputs are answered in turn by the fake input dialog, nullopt standing for a cancelled
    // dialog, and Answers reply to the retry questions in turn.
    struct TCase {
        const char* Name;
        bool Email;
        std::vector<std::optional<std::string>> Inputs;
        std::vector<TModalResult> Answers;
        std::vector<std::string> ExpectedPrefills; // the text each input dialog starts with
        int ExpectedQuestions;
        std::vector<std::string> ExpectedStored; // the stored list of that type
        std::string Question = "";               // when not the one about e-mail addresses
    };
    // In "no @, retried" the first text fails the check, the question is answered Yes, and the
    // second input dialog starts with the rejected text, so the prefills are "" then
    // "me.example.org". User names are not checked for @, and even an empty one is stored; a line
    // break is refused, with a question of its own.
    const std::vector<TCase> cases = {
        {"valid address", true, {"me@example.org"}, {}, {""}, 0, {"me@example.org"}},
        {"no @, retried",
         true,
         {"me.example.org", "me@example.org"},
         {mrYes},
         {"", "me.example.org"},
         1,
         {"me@example.org"}},
        {"no @, given up", true, {"me.example.org"}, {mrNo}, {""}, 1, {}},
        {"cancelled", true, {std::nullopt}, {}, {""}, 0, {}},
        {"control character refused", true, {"a\tb@example.org"}, {mrNo}, {""}, 1, {}},
        {"user name unchecked", false, {"no at sign"}, {}, {""}, 0, {"no at sign"}},
        {"empty user name added", false, {""}, {}, {""}, 0, {""}},
        {"user name with a line break refused",
         false,
         {"a\nb", "ab"},
         {mrYes},
         {"", "a\nb"},
         1,
         {"ab"},
         "That does not look like a valid user name! Do you want to try again?"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Stored().AccountsEmailAddresses.SetValue("");
        Stored().AccountsUsernames.SetValue("");
        Controller().Accounts->Clear();
        Dialogs.Calls.clear();
        // The fake answers are queued before trigger, since the whole dialog sequence has run by
        // the time trigger returns and the checks read it.
        Dialogs.InputAnswers.assign(c.Inputs.begin(), c.Inputs.end());
        Dialogs.MessageResults.assign(c.Answers.begin(), c.Answers.end());
        THelmvaneAccountsTable& table = Table(Open<TFrameHelmvaneAccounts>());
        (c.Email ? table.ActionAddEmailAddress : table.ActionAddUsername)->trigger();

        std::vector<std::string> prefills;
        int questions = 0;
        // Calls are split by kind: input queries give the prefills, and every other call is
        // counted as a retry question.
        for (const auto& call : Dialogs.Calls) {
            if (call.Kind == TFakeDialogs::ckInputQuery) {
                prefills.push_back(call.Value);
                EXPECT_EQ(call.Caption, c.Email ? "Add email account..." : "Add login account...");
                EXPECT_EQ(call.Message, c.Email
                                            ? "Please enter the email address you want to monitor:"
                                            : "Please enter the user name you want to monitor:");
            } else {
                ++questions;
                EXPECT_EQ(call.Message, c.Question.empty() ? question : c.Question);
                EXPECT_EQ(call.Type, mtError);
                EXPECT_EQ(call.Buttons, mbYesNo);
            }
        }
        EXPECT_EQ(prefills, c.ExpectedPrefills);
        EXPECT_EQ(questions, c.ExpectedQuestions);
        const std::string stored = c.Email ? Stored().AccountsEmailAddresses.GetValue()
                                           : Stored().AccountsUsernames.GetValue();
        EXPECT_EQ(ReadCommaText(stored), c.ExpectedStored);
        // The header number follows the controller's list, whatever the case added.
        EXPECT_EQ(table.Header().Number(), std::to_string(Controller().Accounts->Count()));
    }
}

TEST_F(AccountsScreenTest, AnAccountAlreadyMonitoredOrAFailedSaveIsToldAndNothingIsStored) {
    // Each case feeds one input and expects the second dialog call to be the error with this text
    // and these buttons.
    struct TCase {
        const char* Name;
        bool Email;
        std::string Input;
        std::string Message;
        TMsgDlgButtons Buttons;
        bool Locked = false; // another copy holds the store while it writes
        // A translation of the question that does not fit its argument.
        const char* Translation = nullptr;
    };
    const std::vector<TCase> cases = {
        {"address in other letter case", true, "ME@example.ORG",
         "\"ME@example.ORG\" is already monitored. Do you want to enter another one?", mbYesNo},
        {"same user name", false, "jdoe",
         "\"jdoe\" is already monitored. Do you want to enter another one?", mbYesNo},
        {"store locked",
         true,
         "new@example.org",
         "Saving failed: another copy of the program keeps the settings file locked. The account "
         "was not added.",
         {mbOK},
         true},
        {"a translation that does not fit: the English question", false, "jdoe",
         "\"jdoe\" is already monitored. Do you want to enter another one?", mbYesNo, false,
         "%0:d wird schon \u00fcberwacht."},
    };
    // A short lock time-out lets the locked case fail quickly; it is set back to 5 s after the
    // loop.
    TFileLock::SetTimeout(std::chrono::milliseconds(50));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        StoreAccounts({{hvatEmailAddress, "me@example.org", ""}, {hvatUsername, "jdoe", ""}});
        Controller().LoadAccounts();
        Dialogs.Calls.clear();
        Dialogs.InputAnswers = {c.Input};
        Dialogs.MessageResults = {mrNo};
        THelmvaneAccountsTable& table = Table(Open<TFrameHelmvaneAccounts>());
        {
            // While held, the lock on the registry file keeps the save from going through, so the
            // add reports the failed save with an OK button only.
            std::optional<TFileLock> held;
            if (c.Locked)
                held.emplace(TRegistry::FileName());
            // The catalogue replaces the duplicate question with a text whose placeholder does not
            // fit its argument; the English question must be shown instead.
            if (c.Translation) {
                TPOFile catalogue;
                ASSERT_TRUE(catalogue.LoadFromString(
                    std::string("#: helmvane.ui.frame.accounts.rsalreadymonitored\n"
                                "msgid \"x\"\nmsgstr \"") +
                    c.Translation + "\"\n"));
                ApplyTranslations(catalogue);
            }
            ClickHeaderAction(table,
                              c.Email ? table.ActionAddEmailAddress : table.ActionAddUsername);
            ResetTranslations();
        }
        // Two calls: the input dialog and the error; mrNo is queued, so no second input dialog
        // follows.
        ASSERT_EQ(Dialogs.Calls.size(), 2u);
        EXPECT_EQ(Dialogs.Calls[1].Message, c.Message);
        EXPECT_EQ(Dialogs.Calls[1].Type, mtError);
        EXPECT_EQ(Dialogs.Calls[1].Buttons, c.Buttons);
        // Stored lists, controller and header keep their two accounts in every case.
        EXPECT_EQ(Stored().AccountsEmailAddresses.GetValue(), "me@example.org");
        EXPECT_EQ(Stored().AccountsUsernames.GetValue(), "jdoe");
        EXPECT_EQ(Controller().Accounts->Count(), 2u);
        EXPECT_EQ(table.Header().Number(), "2");
    }
    TFileLock::SetTimeout(std::chrono::seconds(5));
}

TEST_F(AccountsScreenTest, AnAddressAddedAfterUserNamesStandsUnderItsTypeWithItsListPosition) {
    // The new address becomes list position 2, after the two user names, though it is the first
    // row of its category.
    StoreAccounts({{hvatUsername, "jdoe", ""}, {hvatUsername, "jane", ""}});
    THelmvaneAccountsTable& table = Table(Open<TFrameHelmvaneAccounts>());
    Dialogs.InputAnswers.push_back("me@example.org");
    table.ActionAddEmailAddress->trigger();
    // The added account is looked up at once; waiting lets its answer arrive before its request
    // and row are checked.
    WaitForAnswers();
    EXPECT_EQ(Service.RequestCount("/api/v2/breachedaccount/me%40example.org"), 1);
    ASSERT_EQ(table.CategoryEmailAddresses->Count(), 1);
    EXPECT_EQ(table.CategoryEmailAddresses->GetEntry(0)->Tag, 2);
    EXPECT_EQ(Rows(*table.CategoryEmailAddresses), (TRows{{"me@example.org", "0", "0"}}));
    EXPECT_EQ(table.Header().Number(), "3");
}

TEST_F(AccountsScreenTest, AClickOnARowOpensThatAccountsOverviewAndAGapDoesNothing) {
    StoreAccounts({{hvatEmailAddress, "me@example.org", ""},
                   {hvatUsername, "jdoe", ""},
                   {hvatUsername, "jane", Answer({Breach("A", "2014-01-01")})}});
    TFrameHelmvaneAccounts* frame = Open<TFrameHelmvaneAccounts>();
    THelmvaneAccountsTable& table = Table(frame);
    // The index is set to -1 first so that a click which opens no overview leaves it there.
    TFrameHelmvaneAccountDetails::AccountIndex = -1;

    // The two clicks differ only in their last argument: with -1 the account list stays current,
    // with 2 the overview of jane, at position 2, opens on top, making two frames on the stack.
    ClickRow(table, 1, 1, -1);
    EXPECT_EQ(Current(), frame);
    ClickRow(table, 1, 1, 2);
    ASSERT_NE(Current(), frame);
    EXPECT_EQ(&Current()->ClassType(), &TFrameHelmvaneAccountDetails::Class());
    EXPECT_EQ(TFrameHelmvaneAccountDetails::AccountIndex, 2);
    EXPECT_EQ(FrameStack().Count(), 2u);
    EXPECT_EQ(
        static_cast<TFrameHelmvaneAccountDetails*>(Current())->GetMainTable()->Header().Text(),
        "breaches for account jane");
}

TEST_F(AccountsScreenTest, TakeActionOpensTheNextStepsScreenFromEveryScreenThatOffersIt) {
    StoreAccounts({{hvatUsername, "jdoe", Answer({Breach("A", "2014-01-01")})}});
    TFrameHelmvaneAccountDetails::AccountIndex = 0;
    TFrameBrelvo3HelmvaneAccountDetail::AccountIndex = 0;
    TFrameBrelvo3HelmvaneAccountDetail::SiteIndex = 0;
    Open<TFrameHelmvaneAccounts>();
    // Each screen holds its action in its own table type; the last branch serves the breach detail
    // screen.
    const auto takeAction = [](TBrelvo3Frame* frame) -> QAction* {
        if (auto* f = dynamic_cast<TFrameHelmvaneAccounts*>(frame))
            return f->GetMainTable()->ActionTakeAction;
        if (auto* f = dynamic_cast<TFrameHelmvaneAccountDetails*>(frame))
            return f->GetMainTable()->ActionTakeAction;
        return static_cast<TFrameBrelvo3HelmvaneAccountDetail*>(frame)
            ->GetMainTable()
            ->ActionTakeAction;
    };
    // Each screen is opened on top of the current one, the static indices set above giving the two
    // detail screens an account and a breach; Back must return to the very frame that was opened.
    for (const TBrelvo3FrameClass* screen :
         {static_cast<const TBrelvo3FrameClass*>(&TFrameHelmvaneAccounts::Class()),
          static_cast<const TBrelvo3FrameClass*>(&TFrameHelmvaneAccountDetails::Class()),
          static_cast<const TBrelvo3FrameClass*>(&TFrameBrelvo3HelmvaneAccountDetail::Class())}) {
        TBrelvo3Frame* frame = Window->Open(*screen);
        QAction* action = takeAction(frame);
        ASSERT_TRUE(action->isVisible());
        action->trigger();
        EXPECT_EQ(&Current()->ClassType(), &TFrameBrelvo3HelmvaneTakeAction::Class());
        Window->Back();
        EXPECT_EQ(Current(), frame);
    }
}

} // namespace
