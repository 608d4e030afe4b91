/*
 * Lists the breaches of one monitored account in a five-column table, with actions that stop
 * monitoring the account and open the take-action screen. The frame's AccountIndex reaches
 * ShowAccount through DoShow, and ShowAccount records the account's serial. Refresh, run by a
 * change listener, finds the account again by that serial, rebuilds the rows, and keeps the
 * focused breach and its place on screen. A click on a breach row hands the row's position and
 * name to the breach-details frame's static fields and switches to that frame.
 */
#include "Helmvane.UI.Frame.Account.Overview.h"

#include "Brelvo3.UI.Controls.Consts.h"
#include "Brelvo3.UI.Frame.Setting.h"
#include "Helmvane.Controller.Direct.h"
#include "Helmvane.UI.AccountState.h"
#include "Helmvane.UI.ColumnWidths.h"
#include "Helmvane.UI.Frame.Account.Details.h"
#include "Helmvane.UI.Frame.TakeAction.h"
#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.DateUtils.h"
#include "Platform.Gui.Dialogs.h"
#include "Platform.StrUtils.h"

#include <QAction>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

namespace {

// Each use defines a function that asks for its text once, under a key made of this unit's prefix
// and the function's name, and keeps the returned resource in a function-local static.
#define HELMVANE_RS(name, text)                                                                    \
    const TResourceString& name() {                                                                \
        static const TResourceString& s =                                                          \
            ResourceString("Helmvane.UI.Frame.Account.Overview." #name, text);                     \
        return s;                                                                                  \
    }

HELMVANE_RS(rsFrameCaptionAccountDetails, "Brelvo Helmvane - Account Details")
HELMVANE_RS(rsColumnService, "Service")
HELMVANE_RS(rsColumnDomain, "Domain")
HELMVANE_RS(rsColumnAcknowledged, "Acknowledged")
HELMVANE_RS(rsColumnBreachDate, "Date of breach")
HELMVANE_RS(rsColumnInformationUpdate, "Information Update")
HELMVANE_RS(rsYes, "Yes")
HELMVANE_RS(rsNo, "No")
HELMVANE_RS(rsActionRemove, "Remove from monitoring")
HELMVANE_RS(rsActionTakeAction, "Take action!")
HELMVANE_RS(rsCategorySites, "Sites")
HELMVANE_RS(rsBreachesForAccount, "breaches for account %0:s")
HELMVANE_RS(rsConfirmRemovalCaption, "Please confirm removal!")
HELMVANE_RS(rsConfirmRemoval,
            "Are you sure you want to remove the account %0:s from further monitoring?")
HELMVANE_RS(rsRemoveFailed, "Saving failed: %0:s. The account was not removed.")

#undef HELMVANE_RS

void RegisterTexts() {
    // Calls each text function once at unit start, so every text is requested before the screen is
    // first shown.
    for (auto text :
         {rsFrameCaptionAccountDetails, rsColumnService, rsColumnDomain, rsColumnAcknowledged,
          rsColumnBreachDate, rsColumnInformationUpdate, rsYes, rsNo, rsActionRemove,
          rsActionTakeAction, rsCategorySites, rsBreachesForAccount, rsConfirmRemovalCaption,
          rsConfirmRemoval, rsRemoveFailed})
        text();
}

// Entry 0 stands for the fitted Service column and is skipped when the widths are applied again;
// the rest are at 96 pixels per inch and also size the headers in AfterConstruction.
constexpr int32_t FixedWidths[] = {0, 196, 96, 96, 96};

THelmvaneAccount* AccountAt(int32_t index) {
    const THelmvaneAccounts& accounts = *HelmvaneController()->Accounts;
    return index >= 0 && static_cast<size_t>(index) < accounts.Count() ? accounts.GetAccount(index)
                                                                       : nullptr;
}

} // namespace

const THelmvaneAccountDetailsTable::TClass& THelmvaneAccountDetailsTable::Class() {
    static const TClass descriptor;
    return descriptor;
}

void THelmvaneAccountDetailsTable::AfterConstruction() {
    TBrelvo3FrameTable::AfterConstruction();
    // Changes flagged BreachedSites and any change while the frame is hidden are ignored; Refresh
    // deals with a removed account itself.
    FChanges = ListenToHelmvaneChanges([this](const THelmvaneChange& change) {
        if (!change.BreachedSites && Frame && Frame->isVisible())
            Refresh();
    });
    BeginUpdate();
    Header().SetText("");
    Header().SetShow(true);
    // The column order matches the items each breach row assigns in ShowAccount: name, domain,
    // acknowledged, breach date and update date.
    Headers().AddHeader(rsColumnService().Text(), ColumnWidthFit, haLeft);
    Headers().AddHeader(rsColumnDomain().Text(), ScaledColumnWidth(FixedWidths[1]), haLeft);
    Headers().AddHeader(rsColumnAcknowledged().Text(), ScaledColumnWidth(FixedWidths[2]), haRight);
    Headers().AddHeader(rsColumnBreachDate().Text(), ScaledColumnWidth(FixedWidths[3]), haRight);
    Headers().AddHeader(rsColumnInformationUpdate().Text(), ScaledColumnWidth(FixedWidths[4]),
                        haRight);
    SetCheckboxCheckedText(rsYes().Text());
    SetCheckboxUncheckedText(rsNo().Text());
    EndUpdate();
}

void THelmvaneAccountDetailsTable::ApplyColumnWidths() {
    if (ApplyFixedColumnWidths(Headers(), FixedWidths))
        InvalidateData();
}

void THelmvaneAccountDetailsTable::CreateActions() {
    TBrelvo3FrameTable::CreateActions();
    ActionRemove = new QAction(QString::fromStdString(rsActionRemove().Text()), this);
    connect(ActionRemove, &QAction::triggered, this, [this] { DoRemove(); });
    ActionTakeAction = new QAction(QString::fromStdString(rsActionTakeAction().Text()), this);
    connect(ActionTakeAction, &QAction::triggered, this, [this] { DoTakeAction(); });
    // Hidden until ShowAccount finds that the account lists at least one breach.
    ActionTakeAction->setVisible(false);
}

void THelmvaneAccountDetailsTable::RefreshHeaderActions() {
    TBrelvo3FrameTable::RefreshHeaderActions();
    Header().ClearActions();
    Header().AddAction(CloseAction());
    Header().AddAction(ActionRemove);
    Header().AddAction(ActionTakeAction);
}

void THelmvaneAccountDetailsTable::Refresh() {
    THelmvaneAccount* account = HelmvaneController()->Accounts->FindSerial(AccountSerial);
    if (!account) {
        // Removed: this screen has nothing left to show. Left after the answer's hand-over.
        if (Frame && Frame->isVisible())
            QTimer::singleShot(0, Frame, [frame = QPointer<TBrelvo3Frame>(Frame)] {
                if (frame && frame->isVisible())
                    frame->CloseFrame();
            });
        return;
    }
    // The focus stays on its breach wherever the answer puts it, and that row where it was on
    // screen; without a focused row the view stays where it was.
    TBrelvoTableSelection& focus = Renderer().FocusSelection;
    std::string focused;
    // Only a breach row counts: the hint row has Tag -1, and a focus on a header or past the last
    // row is ignored.
    if (focus.Kind == tskEntry && CategorySites && focus.Entry >= 0 &&
        focus.Entry < CategorySites->Count() && CategorySites->GetEntry(focus.Entry)->Tag >= 0)
        focused = CategorySites->GetEntry(focus.Entry)->Items().Get(0);
    // The focused row's top on screen before the rebuild, so the view can scroll by as much as the
    // row moves.
    const int32_t focusedTop = focused.empty() ? 0 : Renderer().GetFocusedBounds().Top;
    ShowAccount(HelmvaneController()->Accounts->IndexOf(account));
    if (focused.empty())
        return;
    const int32_t rows = CategorySites->Count();
    int32_t row = -1;
    // Takes the first breach row with the same name; if names repeat, the first one wins.
    for (int32_t i = 0; i < rows && row < 0; ++i)
        if (CategorySites->GetEntry(i)->Tag >= 0 &&
            CategorySites->GetEntry(i)->Items().Get(0) == focused)
            row = i;
    // Example: the focused breach was row 7 and is gone from a list that now has 5 rows, so the
    // focus moves to row 4; with no rows left, min gives -1 and the focus goes to the header.
    if (row < 0)
        row = std::min(focus.Entry, rows - 1);
    focus = row < 0 ? TBrelvoTableSelection{tskHeader, -1, -1, 0}
                    : TBrelvoTableSelection{tskEntry, 0, row, -1};
    // Example: the row moved down 40 renderer units at a scale of 2, so the view scrolls 20
    // further and the row stays where it was on screen; without a visible scroll bar, nothing
    // scrolls.
    if (row >= 0 && ScrollBar() && ScrollBar()->isVisibleTo(this)) {
        const int32_t moved = Renderer().GetFocusedBounds().Top - focusedTop;
        ScrollBar()->setValue(ScrollBar()->value() +
                              static_cast<int>(std::lround(moved / RendererScale())));
    }
    update();
}

void THelmvaneAccountDetailsTable::ShowAccount(int32_t index) {
    // Refresh passes the account's current position, so AccountIndex stays right for DoRemove and
    // row clicks after the list reorders.
    AccountIndex = index;
    TBrelvo3HelmvaneController* controller = HelmvaneController();
    THelmvaneAccount* account = AccountAt(index);
    AccountSerial = account ? account->Serial() : 0;
    const std::string identifier = account ? account->Identifier : std::string();
    // With no account, the header shows the number 0 and an empty identifier, and no rows are
    // added.
    const size_t count = account ? account->Breaches->Count() : 0;
    BeginUpdate();
    // An account the service has not answered for is not known to have 0 breaches.
    Header().SetNumber(account ? AccountCountText(*account, count) : std::to_string(count));
    Header().SetText(FormatResourceString(rsBreachesForAccount(), {identifier}));
    ActionTakeAction->setVisible(count > 0);
    Data().Clear();
    // Clear drops the old category, so the pointer is set again from a new one.
    CategorySites = Data().AddCategory(rsCategorySites().Text());
    CategorySites->SetCollapsible(false);
    CategorySites->SetOpened(true);
    CategorySites->ShowEntryCount = false;
    CategorySites->SetShowCategoryCaption(false);
    CategorySites->SetShowHeaders(true);
    if (account) {
        // The details screen gets positions in this order.
        account->SortByBreachDate();
        // Taken once for the whole loop rather than asked for on each breach.
        const TAcknowledgedBreaches acknowledged = controller->GetAcknowledgedBreaches();
        const std::string yes = rsYes().Text();
        const std::string no = rsNo().Text();
        const auto& breaches = account->Breaches->Records();
        for (size_t i = 0; i < breaches.size(); ++i) {
            const THaveIBeenPawnedBreachedAccount& breach = *breaches[i];
            TBrelvo3TableDataEntry* entry = CategorySites->AddEntry();
            entry->Tag = static_cast<int32_t>(i);
            const bool isAcknowledged =
                acknowledged.Contains(TBrelvo3HelmvaneController::GetBreachKey(*account, breach));
            entry->Items().Assign({breach.Name, breach.Domain, isAcknowledged ? yes : no,
                                   FormatDateTime("yyyy-mm-dd", breach.BreachDate),
                                   FormatDateTime("yyyy-mm-dd hh:nn", breach.ModifiedDate)});
        }
    }
    // Why the list is missing or may be outdated, over the header line; while nothing is known,
    // the one row says it too, across the columns, and opens nothing.
    Header().SetHint(account ? AccountStateHint(*account) : std::string());
    // The hint row appears only for an account without an answer; a list that may be outdated
    // keeps its rows and shows the hint on the header alone.
    const std::string hint = account && !account->HasAnswer() ? Header().Hint() : std::string();
    SetColumnSpanning(!hint.empty());
    if (!hint.empty()) {
        // No breach columns to name.
        CategorySites->SetShowHeaders(false);
        TBrelvo3TableDataEntry* entry = CategorySites->AddEntry();
        // Tag -1 makes PerformEntryClick and Refresh pass over this row.
        entry->Tag = -1;
        entry->Items().Assign({hint, "", "", "", ""});
    }
    EndUpdate();
}

void THelmvaneAccountDetailsTable::DoRemove() {
    const THelmvaneAccount* account = AccountAt(AccountIndex);
    if (!account)
        return;
    // Shown, not stored: the dialog must not let the name reorder the question around it.
    const std::string shown = ShowBidiControls(account->Identifier);
    if (MessageDlg(rsConfirmRemovalCaption().Text(),
                   FormatResourceString(rsConfirmRemoval(), {shown}), mtConfirmation,
                   mbYesNo) != mrYes)
        return;
    THelmvaneAccounts& accounts = *HelmvaneController()->Accounts;
    // The list may have changed while the question was open; the removal goes ahead only if the
    // same account still stands at this position.
    if (AccountAt(AccountIndex) != account)
        return;
    // The cache file and the acknowledgement keys stay: adding the account again finds them.
    try {
        accounts.Remove(static_cast<size_t>(AccountIndex));
    } catch (const std::exception& e) {
        // Still monitored, in the list and in the store: the screen stays on it.
        LogException(DebugLogger(), e, "THelmvaneAccountDetailsTable.DoRemove", 4);
        MessageDlg(SaveFailedMessage(rsRemoveFailed(), e), mtError, {mbOK});
        return;
    }
    if (Frame)
        Frame->CloseFrame();
}

void THelmvaneAccountDetailsTable::DoTakeAction() {
    if (Frame)
        Frame->ChangeFrame(&TFrameBrelvo3HelmvaneTakeAction::Class(), true, nullptr);
}

void THelmvaneAccountDetailsTable::PerformEntryClick(TBrelvo3TableDataEntry* entry) {
    TBrelvo3FrameTable::PerformEntryClick(entry);
    const THelmvaneAccount* account = AccountAt(AccountIndex);
    // The Tag is checked against the current breach count, and the hint row's Tag -1 is refused.
    if (!entry || !account || entry->Tag < 0 ||
        static_cast<size_t>(entry->Tag) >= account->Breaches->Count())
        return;
    TFrameBrelvo3HelmvaneAccountDetail::AccountIndex = AccountIndex;
    TFrameBrelvo3HelmvaneAccountDetail::SiteIndex = entry->Tag;
    // The name lets the details screen find this breach again if a later answer moves it.
    TFrameBrelvo3HelmvaneAccountDetail::SiteName =
        account->Breaches->Items(static_cast<size_t>(entry->Tag))->Name;
    if (Frame)
        Frame->ChangeFrame(&TFrameBrelvo3HelmvaneAccountDetail::Class(), true, nullptr);
}

std::string TFrameHelmvaneAccountDetails::TClass::FrameCaption() const {
    return rsFrameCaptionAccountDetails().Text();
}

const TFrameHelmvaneAccountDetails::TClass& TFrameHelmvaneAccountDetails::Class() {
    static const TClass descriptor;
    return descriptor;
}

void TFrameHelmvaneAccountDetails::DoShow() {
    THelmvaneAccountDetailsTable* table = GetMainTable();
    // Widths are applied on each show, so a change of screen density since the last show is picked
    // up.
    table->ApplyColumnWidths();
    table->ShowAccount(AccountIndex);
    table->CalculateHeight();
}

void InitializeHelmvaneUIFrameAccountOverview() {
    LogEnterUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.Account.Overview");
    RegisterTexts();
    // Registers the frame class with the family's list of frames.
    AddBrelvo3FrameClass(TFrameHelmvaneAccountDetails::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.Account.Overview");
}

void FinalizeHelmvaneUIFrameAccountOverview() {}
