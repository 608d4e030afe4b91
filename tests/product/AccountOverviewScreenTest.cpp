/*
 * Drives the account overview screen through the TScreensTest fixture: accounts are stored with
 * canned answers, the overview is opened for one list position, and its table's header, columns,
 * rows, tags and header actions are checked. The tests also follow a row click into the breach
 * detail screen and back, show what the overview says when an account has no breaches or no answer
 * at all, and walk the removal action through its confirmation dialog. OpenOverview sets the frame
 * class's static AccountIndex before Open runs, so the index is in place when the frame is built.
 */
#include "Platform.CommaText.h"
#include "ScreensTestSupport.h"

#include <QAction>

namespace {

using TRows = std::vector<std::vector<std::string>>;

class AccountOverviewScreenTest : public TScreensTest {
protected:
    THelmvaneAccountDetailsTable& OpenOverview(int32_t accountIndex) {
        TFrameHelmvaneAccountDetails::AccountIndex = accountIndex;
        return *Open<TFrameHelmvaneAccountDetails>()->GetMainTable();
    }
};

TEST_F(AccountOverviewScreenTest, BreachesNewestFirstWithTheirTexts) {
    // jdoe's three breaches are stored out of date order, Middle first, so the newest-first rows
    // checked below must come from sorting, not from the stored order.
    StoreAccounts({{hvatUsername, "jane", ""},
                   {hvatUsername, "jdoe",
                    Answer({Breach("Middle", "2014-03-03", "2015-10-25T13:57:41Z", 1234567),
                            Breach("Newest", "2016-05-05", "2016-06-01T00:00:00Z"),
                            Breach("Oldest", "2012-01-01", "2012-02-02T23:59:59Z")})}});
    THelmvaneAccount& jdoe = *Controller().Accounts->GetAccount(1);
    // Index 2 is Oldest both in the stored order (Middle, Newest, Oldest) and in the sorted one
    // (Newest, Middle, Oldest), so the acknowledgement lands on Oldest whichever order the list
    // has at this point.
    Controller().AddAcknowledgedBreach(jdoe, *jdoe.Breaches->Items(2)); // Oldest

    THelmvaneAccountDetailsTable& table = OpenOverview(1);
    EXPECT_EQ(table.AccountIndex, 1);
    // The header number counts jdoe's breaches, 3, not the accounts, of which there are two.
    EXPECT_EQ(table.Header().Number(), "3");
    EXPECT_EQ(table.Header().Text(), "breaches for account jdoe");
    std::vector<std::string> captions;
    for (int32_t i = 0; i < table.Headers().Count(); ++i)
        captions.push_back(table.Headers().GetHeader(i)->Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Service", "Domain", "Acknowledged",
                                                  "Date of breach", "Information Update"}));
    // All breaches sit in the one category CategorySites, shown without a caption and without a
    // collapse control.
    ASSERT_EQ(table.Data().Count(), 1);
    EXPECT_FALSE(table.CategorySites->ShowCategoryCaption());
    EXPECT_FALSE(table.CategorySites->Collapsible());
    // The stored time is shown as read: no zone conversion.
    EXPECT_EQ(Rows(*table.CategorySites),
              (TRows{{"Newest", "Newest.example", "No", "2016-05-05", "2016-06-01 00:00"},
                     {"Middle", "Middle.example", "No", "2014-03-03", "2015-10-25 13:57"},
                     {"Oldest", "Oldest.example", "Yes", "2012-01-01", "2012-02-02 23:59"}}));
    // Each row's Tag is its position in the account's sorted breach list, 0 for Newest up to 2 for
    // Oldest; the next check shows that the list itself is in that order.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(table.CategorySites->GetEntry(i)->Tag, i);
    // The account's own list is sorted, so positions handed on refer to it.
    EXPECT_EQ(jdoe.Breaches->Items(0)->Name, "Newest");
    // Take action! is shown because the account has breaches; in the test without breaches it
    // stays hidden.
    EXPECT_TRUE(table.ActionTakeAction->isVisible());
    std::vector<std::string> actions;
    for (QAction* action : table.Header().Actions())
        actions.push_back(action->text().toStdString());
    EXPECT_EQ(actions, (std::vector<std::string>{"Remove from monitoring", "Take action!"}));

    // A click on the first row opens the details of the newest breach.
    ClickRow(table, 0, 0, -1);
    // The click on row 0 opens the breach detail screen with its static AccountIndex set to the
    // overview's account, 1, and SiteIndex to the row's tag, 0.
    ASSERT_EQ(&Current()->ClassType(), &TFrameBrelvo3HelmvaneAccountDetail::Class());
    EXPECT_EQ(TFrameBrelvo3HelmvaneAccountDetail::AccountIndex, 1);
    EXPECT_EQ(TFrameBrelvo3HelmvaneAccountDetail::SiteIndex, 0);
    auto& details = *static_cast<TFrameBrelvo3HelmvaneAccountDetail*>(Current())->GetMainTable();
    EXPECT_EQ(details.Header().Text(), "jdoe - Newest");

    // Acknowledged there, then back: the row says so.
    ClickRow(details, 0, 0, 1);
    Window->Back();
    EXPECT_EQ(&Current()->ClassType(), &TFrameHelmvaneAccountDetails::Class());
    // Back returns to the same overview object, so the reference taken before reads the rebuilt
    // row: Items()[2] is the Acknowledged column, now Yes for Newest.
    EXPECT_EQ(table.CategorySites->GetEntry(0)->Items()[2], "Yes");
}

TEST_F(AccountOverviewScreenTest, AccountsWithoutBreaches) {
    // Each case stores jdoe with a different cache: an empty answer, an empty list, or nothing at
    // all, which makes the controller ask the service.
    struct TCase {
        const char* Name;
        std::optional<std::string> Cached;
        const char* ExpectedNumber;
        // The one row that says why nothing is known; none when something is.
        const char* Reason;
    };
    // Without any answer nothing is known, so no 0 is shown either.
    for (const TCase& c :
         {TCase{"not breached", "", "0", nullptr}, TCase{"empty answer", "[]", "0", nullptr},
          TCase{"never answered", std::nullopt, "n/a",
                "The last look-up failed: the service answered 503."}}) {
        SCOPED_TRACE(c.Name);
        // The 503 matters only where nothing is cached; the other two cases still show 0 and no
        // reason row, so their cached answer stands.
        Service.Answer("/api/v2/breachedaccount/jdoe", 503, "");
        // The controller is restarted and jdoe's cache file deleted so that no case sees the
        // accounts, answers or files left by the one before.
        Controller().Accounts->Clear();
        FinalizeHelmvaneControllerDirect();
        InitializeHelmvaneControllerDirect();
        DeleteFile(THelmvaneAccount("jdoe", hvatUsername).LookupDataFileName());
        StoreAccounts({{hvatUsername, "jdoe", c.Cached}});
        THelmvaneAccountDetailsTable& table = OpenOverview(0);
        EXPECT_EQ(table.Header().Number(), c.ExpectedNumber);
        EXPECT_EQ(table.Header().Text(), "breaches for account jdoe");
        // A row exists only to carry the reason; the cases with a cached answer show no rows at
        // all.
        ASSERT_EQ(table.CategorySites->Count(), c.Reason ? 1 : 0);
        if (c.Reason) {
            EXPECT_EQ(table.CategorySites->GetEntry(0)->Items().Get(0), c.Reason);
        }
        EXPECT_FALSE(table.ActionTakeAction->isVisible());
    }
}

TEST_F(AccountOverviewScreenTest, RemovalAsksAndGoesBackWithoutTheAccount) {
    // jdoe at position 1 gets one breach, acknowledged here so the stored acknowledgements and the
    // cache file have something that must outlive the removal.
    StoreAccounts(
        {{hvatUsername, "jane", ""}, {hvatUsername, "jdoe", Answer({Breach("A", "2014-03-03")})}});
    THelmvaneAccount& jdoe = *Controller().Accounts->GetAccount(1);
    Controller().AddAcknowledgedBreach(jdoe, *jdoe.Breaches->Items(0));
    const std::string acknowledged = Stored().AcknowledgedAccounts.GetValue();
    const std::string cache = jdoe.LookupDataFileName();

    // The account list is opened first so that it lies under the overview on the frame stack and
    // removal can go back to it.
    TFrameHelmvaneAccounts* accounts = Open<TFrameHelmvaneAccounts>();
    THelmvaneAccountDetailsTable& table = OpenOverview(1);

    // The first confirmation is answered No: the account count stays at 2 and the overview stays
    // current.
    Dialogs.MessageResults.push_back(mrNo);
    table.ActionRemove->trigger();
    ASSERT_EQ(Dialogs.Calls.size(), 1u);
    EXPECT_EQ(Dialogs.Calls[0].Caption, "Please confirm removal!");
    EXPECT_EQ(Dialogs.Calls[0].Message,
              "Are you sure you want to remove the account jdoe from further monitoring?");
    EXPECT_EQ(Dialogs.Calls[0].Type, mtConfirmation);
    EXPECT_EQ(Dialogs.Calls[0].Buttons, mbYesNo);
    EXPECT_EQ(Controller().Accounts->Count(), 2u);
    EXPECT_EQ(&Current()->ClassType(), &TFrameHelmvaneAccountDetails::Class());

    // Answered Yes, jdoe is removed, the stored user names keep only jane, and the screen goes
    // back to the account list, whose table is rebuilt with jane's row only.
    Dialogs.MessageResults.push_back(mrYes);
    table.ActionRemove->trigger();
    EXPECT_EQ(Current(), accounts);
    ASSERT_EQ(Controller().Accounts->Count(), 1u);
    EXPECT_EQ(ReadCommaText(Stored().AccountsUsernames.GetValue()),
              (std::vector<std::string>{"jane"}));
    EXPECT_EQ(Rows(*accounts->GetMainTable()->CategoryUsernames), (TRows{{"jane", "0", "0"}}));
    // What the account left behind stays for the day it is added again.
    EXPECT_TRUE(FileExists(cache));
    EXPECT_EQ(Stored().AcknowledgedAccounts.GetValue(), acknowledged);

    // With no account at the position there is nothing to remove.
    Dialogs.Calls.clear();
    // With one account left, position 5 names none, so the action returns before asking anything.
    table.AccountIndex = 5;
    table.ActionRemove->trigger();
    EXPECT_TRUE(Dialogs.Calls.empty());
}

} // namespace
