// A new user's way through the program, in the real window against the fake service: first
// start, adding accounts, looking at breaches, acknowledging one, removing an account, quitting
// and starting again from the cache files, and a later start when the service knows a new breach.

#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Platform.CommaText.h"
#include "ProgramTestSupport.h"

namespace {

// The search paths carry each identifier as the fake service is asked for it, with the "@"
// percent-encoded as %40; the same strings key both the canned answers and RequestCount.
const char* Jane = "jane.doe@example.org";
const char* JaneSearch = "/api/v2/breachedaccount/jane.doe%40example.org";
const char* Jdoe = "jdoe";
const char* JdoeSearch = "/api/v2/breachedaccount/jdoe";

// The breach objects named, cut unchanged from a recorded list, as one answer (derived data).
std::string CutBreaches(const std::string& list, const std::vector<std::string>& names) {
    // Each named object is found by its opening text and copied up to its first closing brace, so
    // the name must be the object's first key. For {"Adobe", "Gawker"} the result is
    // "[{...Adobe...},{...Gawker...}]": the comma is added only once the answer holds more than
    // "[". A name that is not found throws instead of producing a shorter array.
    std::string answer = "[";
    for (const std::string& name : names) {
        const size_t start = list.find("{\"Name\":\"" + name + "\"");
        const size_t end = list.find('}', start); // breach objects hold no nested objects
        if (start == std::string::npos || end == std::string::npos)
            throw std::runtime_error("no breach " + name);
        answer += (answer.size() > 1 ? "," : "") + list.substr(start, end + 1 - start);
    }
    return answer + "]";
}

using TRows = std::vector<std::vector<std::string>>;

class JourneyTest : public TProgramTest {
protected:
    // jdoe's answer is cut from the older list, so its two breaches are ones that list knows. The
    // newer list is read now but served only for the later start.
    void SetUp() override {
        TProgramTest::SetUp();
        Older = ReadTestData(OlderList);
        Newer = ReadTestData(NewerList);
        JaneAnswer = ReadTestData("hibp/breachedaccount_derived_5.json");
        JdoeAnswer = CutBreaches(Older, {"Adobe", "Gawker"});
        ServeList(Older);
        Service->Answer(JaneSearch, 200, JaneAnswer);
        Service->Answer(JdoeSearch, 200, JdoeAnswer);
    }

    // Sent uncompressed: compressing a megabyte under the sanitizers takes a second each time.
    void ServeList(const std::string& list) {
        Service->Answer(AllBreaches, 200, list, {}, "application/octet-stream");
    }

    // Returns the accounts screen if it is already shown. Otherwise it expects the start screen
    // and clicks "My Accounts". It can still return null, so callers assert on the result.
    TFrameHelmvaneAccounts* OpenAccounts() {
        if (auto* accounts = Current<TFrameHelmvaneAccounts>())
            return accounts;
        EXPECT_NE(StartScreen(), nullptr);
        EXPECT_EQ(Window->CurrentFrame(), StartScreen());
        ClickAction(*StartScreen()->GetStatusTable(), "My Accounts");
        return Current<TFrameHelmvaneAccounts>();
    }

    std::string WheelSubtitle() const { return StartScreen()->Wheel()->Subtitle(); }
    // Stored lists are comma text; an empty value gives an empty vector, which the removal checks
    // rely on.
    std::vector<std::string> StoredList(TBrelvo3SettingStringValue& value) {
        return ReadCommaText(value.GetValue());
    }

    std::string Older, Newer, JaneAnswer, JdoeAnswer;
};

TEST_F(JourneyTest, FromAFirstStartToALaterStartWithANewBreach) {
    // First start: no files at all.
    Start();
    {
        SCOPED_TRACE("first start");
        EXPECT_TRUE(Dialogs.Calls.empty());
        // Category 0 of the status table holds two rows: the list's service count and the latest
        // breach. Column 1 holds the shown text.
        const TRows statistics = Rows(*StartScreen()->GetStatusTable()->Data().GetCategory(0));
        ASSERT_EQ(statistics.size(), 2u);
        EXPECT_EQ(statistics[0][1].rfind("833 services (", 0), 0u) << statistics[0][1];
        EXPECT_NE(statistics[1][1], "n/a");
        EXPECT_EQ(EmailButton().StatusTitle(), "0 email addresses");
        EXPECT_EQ(UsernameButton().StatusTitle(), "0 user names");
        EXPECT_EQ(WheelSubtitle(), "No breaches found.");
        EXPECT_EQ(FileText(Storage() + "breaches.json"), Older);
        // The first download sets this list's date. No earlier list exists yet, so the last date
        // stays 0.
        EXPECT_GT(Stored().ThisModifiedDate.GetValue(), 0);
        EXPECT_EQ(Stored().LastModifiedDate.GetValue(), 0);
    }

    // An address without "@" is refused with the offer to try again, then the right one.
    auto* accounts = OpenAccounts();
    ASSERT_NE(accounts, nullptr);
    // Input answers are used in order: "jane.doe" is rejected, Yes accepts the offer to retry, and
    // Jane is the second input. That makes three dialog calls: input, message, input.
    Dialogs.InputAnswers = {"jane.doe", Jane};
    Dialogs.MessageResults = {mrYes};
    ClickAction(*accounts->GetMainTable(), "Add email address...");
    {
        SCOPED_TRACE("e-mail address added");
        ASSERT_EQ(Dialogs.Calls.size(), 3u);
        EXPECT_EQ(Dialogs.Calls[1].Message,
                  "That does not look like a valid email address! Do you want to try again?");
        EXPECT_EQ(Dialogs.Calls[2].Value, "jane.doe"); // the rejected text, offered again
        EXPECT_EQ(Rows(*accounts->GetMainTable()->CategoryEmailAddresses),
                  (TRows{{Jane, "5", "5"}}));
        EXPECT_EQ(FileText(CacheFile(Jane, hvatEmailAddress)), JaneAnswer);
        EXPECT_EQ(StoredList(Stored().AccountsEmailAddresses), std::vector<std::string>{Jane});
    }
    Dialogs.InputAnswers = {Jdoe};
    ClickAction(*accounts->GetMainTable(), "Add user name...");
    {
        SCOPED_TRACE("user name added");
        EXPECT_EQ(Rows(*accounts->GetMainTable()->CategoryUsernames), (TRows{{Jdoe, "2", "2"}}));
        EXPECT_EQ(FileText(CacheFile(Jdoe, hvatUsername)), JdoeAnswer);
        EXPECT_EQ(StoredList(Stored().AccountsUsernames), std::vector<std::string>{Jdoe});
        EXPECT_EQ(accounts->GetMainTable()->Header().Number(), "2");
    }

    // The address's breaches, newest first; the newest one acknowledged on its details screen.
    ClickEntry(*accounts->GetMainTable(), 0, 0, 0);
    auto* overview = Current<TFrameHelmvaneAccountDetails>();
    ASSERT_NE(overview, nullptr);
    const TRows breaches = Rows(*overview->GetMainTable()->CategorySites);
    ASSERT_EQ(breaches.size(), 5u);
    EXPECT_EQ(overview->GetMainTable()->Header().Text(),
              std::string("breaches for account ") + Jane);
    // Column 3 is compared as text, pair by pair down the list.
    for (size_t i = 1; i < breaches.size(); ++i)
        EXPECT_GE(breaches[i - 1][3], breaches[i][3]) << "newest breach first";
    EXPECT_EQ(breaches[0][2], "No");
    ClickEntry(*overview->GetMainTable(), 0, 0, 0);
    auto* details = Current<TFrameBrelvo3HelmvaneAccountDetail>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->GetMainTable()->Header().Text(), std::string(Jane) + " - " + breaches[0][0]);
    // The stored key must begin with "<address>-<breach>-". Whatever follows the second dash is
    // not checked.
    ClickEntry(*details->GetMainTable(), 0, 0, 1); // the acknowledgement switch
    {
        SCOPED_TRACE("acknowledged");
        const auto keys = StoredList(Stored().AcknowledgedAccounts);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].rfind(std::string(Jane) + "-" + breaches[0][0] + "-", 0), 0u) << keys[0];
    }
    // The counts follow on every screen that shows them.
    PressEscape();
    ASSERT_EQ(Current<TFrameHelmvaneAccountDetails>(), overview);
    EXPECT_EQ(Rows(*overview->GetMainTable()->CategorySites)[0][2], "Yes");
    PressEscape();
    ASSERT_EQ(Current<TFrameHelmvaneAccounts>(), accounts);
    EXPECT_EQ(Rows(*accounts->GetMainTable()->CategoryEmailAddresses), (TRows{{Jane, "5", "4"}}));
    PressEscape();
    ASSERT_EQ(Window->CurrentFrame(), StartScreen());
    {
        SCOPED_TRACE("start screen after acknowledging");
        // Six counts the unacknowledged breaches of all accounts: Jane's 5 minus 1 acknowledged,
        // plus jdoe's 2.
        EXPECT_EQ(WheelSubtitle(), "6 new breaches!");
        EXPECT_EQ(EmailButton().StatusTitle(), "1 email addresses");
        EXPECT_EQ(EmailButton().Subtitle(), "5 breaches in 1 accounts.");
        EXPECT_EQ(UsernameButton().Subtitle(), "2 breaches in 1 accounts.");
    }

    // The user name removed from monitoring; its cache file stays.
    accounts = OpenAccounts();
    ASSERT_NE(accounts, nullptr);
    ClickEntry(*accounts->GetMainTable(), 1, 0, 0);
    overview = Current<TFrameHelmvaneAccountDetails>();
    ASSERT_NE(overview, nullptr);
    Dialogs.MessageResults = {mrYes};
    ClickAction(*overview->GetMainTable(), "Remove from monitoring");
    {
        SCOPED_TRACE("user name removed");
        ASSERT_EQ(Current<TFrameHelmvaneAccounts>(), accounts);
        EXPECT_EQ(Dialogs.Calls.back().Caption, "Please confirm removal!");
        EXPECT_TRUE(Rows(*accounts->GetMainTable()->CategoryUsernames).empty());
        EXPECT_TRUE(StoredList(Stored().AccountsUsernames).empty());
        // Removing an account drops it from the stored list and the table, but its cache file on
        // disk is kept.
        EXPECT_EQ(FileText(CacheFile(Jdoe, hvatUsername)), JdoeAnswer);
    }
    // Kept to check that the next start moves this date into LastModifiedDate, and that the newer
    // list later sets a later one.
    const TDateTime listDate = Stored().ThisModifiedDate.GetValue();
    Quit();

    // Started again: everything comes from the cache files, nothing is asked but the list.
    {
        SCOPED_TRACE("second start");
        const auto files = FilesOnDisk();
        // Nothing changed, so nothing is written: the store and the saved list keep their
        // inode and date.
        const TFileStamp store = GetFileStamp(Folder() + "reg.xml");
        const TFileStamp list = GetFileStamp(Storage() + "breaches.json");
        // Jane is not asked again on this start. jdoe stays at its one request from when it was
        // added, since a removed account is not searched.
        const int janeAsked = Service->RequestCount(JaneSearch);
        const size_t dialogs = Dialogs.Calls.size();
        Start();
        EXPECT_EQ(Stored().LastModifiedDate.GetValue(), listDate);
        EXPECT_EQ(Service->RequestCount(JaneSearch), janeAsked);
        EXPECT_EQ(Service->RequestCount(JdoeSearch), 1);
        EXPECT_EQ(Dialogs.Calls.size(), dialogs) << Dialogs.Calls.back().Message;
        // After jdoe's removal only Jane's 4 unacknowledged breaches remain, so the subtitle drops
        // from 6 to 4.
        EXPECT_EQ(WheelSubtitle(), "4 new breaches!");
        EXPECT_EQ(EmailButton().Subtitle(), "5 breaches in 1 accounts.");
        EXPECT_EQ(UsernameButton().StatusTitle(), "0 user names");
        accounts = OpenAccounts();
        ASSERT_NE(accounts, nullptr);
        EXPECT_EQ(Rows(*accounts->GetMainTable()->CategoryEmailAddresses),
                  (TRows{{Jane, "5", "4"}}));
        Quit();
        // The file list and both stamps are taken before Start and compared after Quit. Any
        // rewrite, even of identical content, would change the stamp.
        EXPECT_EQ(FilesOnDisk(), files);
        EXPECT_EQ(GetFileStamp(Folder() + "reg.xml"), store);
        EXPECT_EQ(GetFileStamp(Storage() + "breaches.json"), list);
    }

    // Two days later the service knows one more breach, which the address is in too.
    ServeList(Newer);
    // Drops the final "]" of Jane's answer and appends the cut object without its "[". For
    // example, "[A,B]" becomes "[A,B,{TheRealWorld}]". This relies on JaneAnswer ending exactly in
    // "]".
    const std::string janeLater = JaneAnswer.substr(0, JaneAnswer.size() - 1) + "," +
                                  CutBreaches(Newer, {"TheRealWorld"}).substr(1);
    Service->Answer(JaneSearch, 200, janeLater);
    FakeNow += 2;
    {
        SCOPED_TRACE("start with a newer list");
        const int janeAsked = Service->RequestCount(JaneSearch);
        Start();
        // With the newer list and the clock two days on, Jane is searched once more and her cache
        // file is replaced by the new answer.
        EXPECT_EQ(Service->RequestCount(JaneSearch), janeAsked + 1);
        EXPECT_EQ(FileText(CacheFile(Jane, hvatEmailAddress)), janeLater);
        EXPECT_EQ(FileText(Storage() + "breaches.json"), Newer);
        const TRows statistics = Rows(*StartScreen()->GetStatusTable()->Data().GetCategory(0));
        // 834 is the 833 services of the older list plus TheRealWorld.
        EXPECT_EQ(statistics[0][1].rfind("834 services (", 0), 0u) << statistics[0][1];
        EXPECT_EQ(statistics[1][1].rfind("The Real World (updated on ", 0), 0u) << statistics[1][1];
        EXPECT_EQ(WheelSubtitle(), "5 new breaches!");
        EXPECT_EQ(EmailButton().Subtitle(), "6 breaches in 1 accounts.");
        accounts = OpenAccounts();
        ASSERT_NE(accounts, nullptr);
        EXPECT_EQ(Rows(*accounts->GetMainTable()->CategoryEmailAddresses),
                  (TRows{{Jane, "6", "5"}}));
        ClickEntry(*accounts->GetMainTable(), 0, 0, 0);
        overview = Current<TFrameHelmvaneAccountDetails>();
        ASSERT_NE(overview, nullptr);
        // The added breach is the newest, so it sorts to the top of the overview.
        EXPECT_EQ(Rows(*overview->GetMainTable()->CategorySites)[0][0], "TheRealWorld");
        EXPECT_GT(Stored().ThisModifiedDate.GetValue(), listDate);
    }
}

} // namespace
