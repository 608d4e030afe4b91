/*
 * Builds the monitored-accounts screen: a table with two collapsible groups, e-mail addresses and
 * user names, whose rows show an identifier, its breach count and how many of those are not yet
 * acknowledged. UpdateStati rebuilds every row from the controller's account list and tags each
 * row with the account's position in that list. A click hands that position to the account details
 * screen through its static AccountIndex. The add actions run AskAndAdd, which asks for a name,
 * tries AddAccount and then rebuilds the rows, asks again or stops, depending on the refusal.
 */
#include "Helmvane.UI.Frame.Accounts.h"

#include "Brelvo3.UI.Controls.Consts.h"
#include "Brelvo3.UI.Frame.Setting.h"
#include "Helmvane.UI.AccountState.h"
#include "Helmvane.UI.ColumnWidths.h"
#include "Helmvane.UI.Frame.Account.Overview.h"
#include "Helmvane.UI.Frame.TakeAction.h"
#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Format.h"
#include "Platform.Gui.Dialogs.h"

#include <QAction>

namespace {

// Each text gets a function with a function-local static, so the resource string under the key
// "Helmvane.UI.Frame.Accounts.<name>" is looked up on the first call only.
#define HELMVANE_RS(name, text)                                                                    \
    const TResourceString& name() {                                                                \
        static const TResourceString& s =                                                          \
            ResourceString("Helmvane.UI.Frame.Accounts." #name, text);                             \
        return s;                                                                                  \
    }

HELMVANE_RS(rsFrameCaptionAccounts, "Brelvo Helmvane - Your Monitored Accounts")
HELMVANE_RS(rsAccountsHeader, "accounts")
HELMVANE_RS(rsColumnIdentity, "Identity")
HELMVANE_RS(rsColumnBreaches, "Breaches")
HELMVANE_RS(rsColumnNew, "New")
HELMVANE_RS(rsCategoryEmailAddresses, "Email addresses")
HELMVANE_RS(rsCategoryUsernames, "Usernames")
HELMVANE_RS(rsActionAddEmailAddress, "Add email address...")
HELMVANE_RS(rsActionAddUsername, "Add user name...")
HELMVANE_RS(rsActionTakeAction, "Take action!")
HELMVANE_RS(rsAddEmailCaption, "Add email account...")
HELMVANE_RS(rsAddEmailPrompt, "Please enter the email address you want to monitor:")
HELMVANE_RS(rsAddUsernameCaption, "Add login account...")
HELMVANE_RS(rsAddUsernamePrompt, "Please enter the user name you want to monitor:")
HELMVANE_RS(rsInvalidEmailAddress,
            "That does not look like a valid email address! Do you want to try again?")
HELMVANE_RS(rsInvalidUsername,
            "That does not look like a valid user name! Do you want to try again?")
HELMVANE_RS(rsAlreadyMonitored, "\"%0:s\" is already monitored. Do you want to enter another one?")
HELMVANE_RS(rsSaveFailed, "Saving failed: %0:s. The account was not added.")

#undef HELMVANE_RS

void RegisterTexts() {
    // Calls every text function once, so all strings are registered when the unit initializes
    // rather than when they are first displayed.
    for (auto text :
         {rsFrameCaptionAccounts, rsAccountsHeader, rsColumnIdentity, rsColumnBreaches, rsColumnNew,
          rsCategoryEmailAddresses, rsCategoryUsernames, rsActionAddEmailAddress,
          rsActionAddUsername, rsActionTakeAction, rsAddEmailCaption, rsAddEmailPrompt,
          rsAddUsernameCaption, rsAddUsernamePrompt, rsInvalidEmailAddress, rsInvalidUsername,
          rsAlreadyMonitored, rsSaveFailed})
        text();
}

} // namespace

// Unscaled width of the two count columns; ScaledColumnWidth adapts it to the screen.
constexpr int32_t CountColumnWidth = 96;
// One entry per header in the order AfterConstruction adds them; 0 stands for the Identity column,
// which takes ColumnWidthFit instead.
constexpr int32_t FixedWidths[] = {0, CountColumnWidth, CountColumnWidth};

const THelmvaneAccountsTable::TClass& THelmvaneAccountsTable::Class() {
    static const TClass descriptor;
    return descriptor;
}

void THelmvaneAccountsTable::AfterConstruction() {
    TBrelvo3FrameTable::AfterConstruction();
    // Reruns the whole DoShow, so column widths, rows and height all follow each answer; while the
    // frame is hidden nothing happens, and its next show rebuilds anyway.
    FChanges = ListenToHelmvaneChanges([this](const THelmvaneChange&) {
        if (Frame && Frame->isVisible())
            Frame->DoShow();
    });
    BeginUpdate();
    Header().SetText(rsAccountsHeader().Text());
    Header().SetShow(true);
    Headers().AddHeader(rsColumnIdentity().Text(), ColumnWidthFit, haLeft);
    Headers().AddHeader(rsColumnBreaches().Text(), ScaledColumnWidth(CountColumnWidth), haRight);
    Headers().AddHeader(rsColumnNew().Text(), ScaledColumnWidth(CountColumnWidth), haRight);
    CategoryEmailAddresses = Data().AddCategory(rsCategoryEmailAddresses().Text());
    CategoryEmailAddresses->SetCollapsible(true);
    // Only the e-mail group hides its entry count; the user-name group keeps the category's
    // default.
    CategoryEmailAddresses->ShowEntryCount = false;
    CategoryEmailAddresses->SetOpened(true);
    CategoryUsernames = Data().AddCategory(rsCategoryUsernames().Text());
    CategoryUsernames->SetCollapsible(true);
    CategoryUsernames->SetOpened(true);
    EndUpdate();
}

void THelmvaneAccountsTable::ApplyColumnWidths() {
    // Rows are redrawn only when ApplyFixedColumnWidths reports that a width changed.
    if (ApplyFixedColumnWidths(Headers(), FixedWidths))
        InvalidateData();
}

void THelmvaneAccountsTable::CreateActions() {
    TBrelvo3FrameTable::CreateActions();
    ActionAddEmailAddress =
        new QAction(QString::fromStdString(rsActionAddEmailAddress().Text()), this);
    connect(ActionAddEmailAddress, &QAction::triggered, this, [this] { DoAddEmailAddress(); });
    ActionAddUsername = new QAction(QString::fromStdString(rsActionAddUsername().Text()), this);
    connect(ActionAddUsername, &QAction::triggered, this, [this] { DoAddUserName(); });
    ActionTakeAction = new QAction(QString::fromStdString(rsActionTakeAction().Text()), this);
    connect(ActionTakeAction, &QAction::triggered, this, [this] { DoTakeAction(); });
    // Stays hidden until UpdateStati finds an account with at least one breach.
    ActionTakeAction->setVisible(false);
}

void THelmvaneAccountsTable::RefreshHeaderActions() {
    TBrelvo3FrameTable::RefreshHeaderActions();
    Header().ClearActions();
    Header().AddAction(CloseAction());
    Header().AddAction(ActionAddUsername);
    Header().AddAction(ActionAddEmailAddress);
    Header().AddAction(ActionTakeAction);
}

void THelmvaneAccountsTable::UpdateStati() {
    TBrelvo3HelmvaneController* controller = HelmvaneController();
    const THelmvaneAccounts& accounts = *controller->Accounts;
    const TAcknowledgedBreaches acknowledged = controller->GetAcknowledgedBreaches();
    BeginUpdate();
    bool anyBreach = false;
    // The header number counts the accounts of both types together.
    Header().SetNumber(std::to_string(accounts.Count()));
    CategoryEmailAddresses->Clear();
    CategoryUsernames->Clear();
    for (size_t i = 0; i < accounts.Count(); ++i) {
        const THelmvaneAccount& account = *accounts.GetAccount(i);
        TBrelvo3TableDataCategory* category =
            account.AccountType == hvatEmailAddress ? CategoryEmailAddresses : CategoryUsernames;
        TBrelvo3TableDataEntry* entry = category->AddEntry();
        // The tag is the index in the controller's list, not the row within the group: with
        // e-mail, user name, e-mail at 0, 1, 2, the e-mail rows carry tags 0 and 2.
        entry->Tag = static_cast<int32_t>(i);
        // Why the counts are missing or may be outdated, over the row.
        entry->Hint = AccountStateHint(account);
        if (!account.HasAnswer()) {
            // Nothing is known yet: 0 would tell the user the account is safe.
            const std::string mark = AccountCountText(account, 0);
            entry->Items().Assign({account.Identifier, mark, mark});
            continue;
        }
        // Unacknowledged breaches are those whose key is missing from the acknowledged set: 3
        // breaches with one acknowledged show "3" and "2".
        const auto& breaches = account.Breaches->Records();
        size_t unacknowledged = 0;
        for (const auto& breach : breaches)
            if (!acknowledged.Contains(TBrelvo3HelmvaneController::GetBreachKey(account, *breach)))
                ++unacknowledged;
        entry->Items().Assign(
            {account.Identifier, std::to_string(breaches.size()), std::to_string(unacknowledged)});
        // Acknowledgement does not count here: an account whose breaches are all acknowledged
        // still makes Take action visible.
        anyBreach = anyBreach || !breaches.empty();
    }
    ActionTakeAction->setVisible(anyBreach);
    EndUpdate();
}

bool THelmvaneAccountsTable::GetTextInput(const std::string& caption, const std::string& prompt,
                                          std::string& text) {
    return InputQuery(caption, prompt, text);
}

std::string THelmvaneAccountsTable::AddAccount(const std::string& identifier,
                                               THelmvaneAccountType accountType, bool& again) {
    // Starts true, so every refusal except a failed save lets the user try another name.
    again = true;
    try {
        HelmvaneController()->Accounts->AddAccount(identifier, accountType);
        return {};
    } catch (const EAccountAlreadyMonitored&) {
        // A duplicate identifier is refused with the identifier filled in for %0:s.
        return FormatResourceString(rsAlreadyMonitored(), {identifier});
    } catch (const EArgumentException&) {
        // An argument error from the controller is reported as an invalid identifier of the type
        // being added.
        return accountType == hvatEmailAddress ? rsInvalidEmailAddress().Text()
                                               : rsInvalidUsername().Text();
    } catch (const std::exception& e) {
        // The lists cannot be saved: another name would fail the same way.
        LogException(DebugLogger(), e, "THelmvaneAccountsTable.AddAccount", 4);
        again = false;
        return SaveFailedMessage(rsSaveFailed(), e);
    }
}

void THelmvaneAccountsTable::AskAndAdd(const std::string& caption, const std::string& prompt,
                                       THelmvaneAccountType accountType) {
    // Declared outside the loop, so each retry opens the input with the previous entry filled in
    // for correction.
    std::string text;
    for (;;) {
        if (!GetTextInput(caption, prompt, text))
            return;
        bool again = true;
        // An e-mail address without "@" is refused before the controller is asked, with again
        // still true; user names always go to AddAccount.
        const std::string refusal =
            accountType == hvatEmailAddress && text.find('@') == std::string::npos
                ? rsInvalidEmailAddress().Text()
                : AddAccount(text, accountType, again);
        // On success the rows are rebuilt at once rather than waiting for a change notice.
        if (refusal.empty()) {
            UpdateStati();
            return;
        }
        // A failed save gets a single message with only OK, and the loop ends.
        if (!again) {
            MessageDlg(refusal, mtError, {mbOK});
            return;
        }
        // Any other refusal asks yes or no: No ends the loop, Yes opens the input again.
        if (MessageDlg(refusal, mtError, mbYesNo) == mrNo)
            return;
    }
}

void THelmvaneAccountsTable::DoAddEmailAddress() {
    AskAndAdd(rsAddEmailCaption().Text(), rsAddEmailPrompt().Text(), hvatEmailAddress);
}

void THelmvaneAccountsTable::DoAddUserName() {
    AskAndAdd(rsAddUsernameCaption().Text(), rsAddUsernamePrompt().Text(), hvatUsername);
}

void THelmvaneAccountsTable::DoTakeAction() {
    if (Frame)
        Frame->ChangeFrame(&TFrameBrelvo3HelmvaneTakeAction::Class(), true, nullptr);
}

void THelmvaneAccountsTable::PerformEntryColumnClick(TBrelvo3TableDataEntry* entry, int32_t column,
                                                     int32_t x, int32_t y) {
    TBrelvo3FrameTable::PerformEntryColumnClick(entry, column, x, y);
    // Set before ChangeFrame, because the details screen reads this static when it opens; the base
    // handler runs first and any column of the row leads here.
    TFrameHelmvaneAccountDetails::AccountIndex = entry->Tag;
    if (Frame)
        Frame->ChangeFrame(&TFrameHelmvaneAccountDetails::Class(), true, nullptr);
}

std::string TFrameHelmvaneAccounts::TClass::FrameCaption() const {
    return rsFrameCaptionAccounts().Text();
}

const TFrameHelmvaneAccounts::TClass& TFrameHelmvaneAccounts::Class() {
    static const TClass descriptor;
    return descriptor;
}

// Widths, then rows, then height, so the height is calculated from the rebuilt row count.
void TFrameHelmvaneAccounts::DoShow() {
    THelmvaneAccountsTable* table = GetMainTable();
    table->ApplyColumnWidths();
    table->UpdateStati();
    table->CalculateHeight();
}

// Texts are registered before the frame class is added.
void InitializeHelmvaneUIFrameAccounts() {
    LogEnterUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.Accounts");
    RegisterTexts();
    AddBrelvo3FrameClass(TFrameHelmvaneAccounts::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.Accounts");
}

void FinalizeHelmvaneUIFrameAccounts() {}
