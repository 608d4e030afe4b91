/*
 * Shows one breach of one monitored account as a two-column table of labels and values, with a
 * switch row that records or withdraws the acknowledgement through the controller. The frame's
 * static AccountIndex, SiteIndex and SiteName reach the table's ShowBreach through DoShow, which
 * turns them into an account serial and a breach name. From then on Refresh and the switch find
 * the breach again by serial and name, so an answer that reorders or drops breaches never makes
 * the screen act on another breach. A change listener refreshes the table, or closes the frame
 * once the account is gone.
 */
#include "Helmvane.UI.Frame.Account.Details.h"

#include "Brelvo3.UI.Controls.Consts.h"
#include "Brelvo3.UI.Frame.Setting.h"
#include "Helmvane.Controller.Direct.h"
#include "Helmvane.UI.ColumnWidths.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Helmvane.UI.Frame.TakeAction.h"
#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.DateUtils.h"
#include "Platform.Gui.DateFormat.h"
#include "Platform.Gui.Dialogs.h"
#include "Platform.StrUtils.h"

#include <QAction>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {

// Each use defines a function that asks for its text once, under a key made of this unit's prefix
// and the function's name, and keeps the returned resource in a function-local static.
#define HELMVANE_RS(name, text)                                                                    \
    const TResourceString& name() {                                                                \
        static const TResourceString& s =                                                          \
            ResourceString("Helmvane.UI.Frame.Account.Details." #name, text);                      \
        return s;                                                                                  \
    }

HELMVANE_RS(rsFrameCaptionBreachDetails, "Brelvo Helmvane - Breach Details")
HELMVANE_RS(rsYes, "Yes")
HELMVANE_RS(rsNo, "No")
HELMVANE_RS(rsActionTakeAction, "Take action!")
HELMVANE_RS(rsAcknowledged, "I have acknowledged and reacted to the breach:")
HELMVANE_RS(rsDomain, "Domain of breached service")
HELMVANE_RS(rsBreachDate, "Breach Date")
HELMVANE_RS(rsDataClass, "My breached data")
HELMVANE_RS(rsVerified, "Was the breach verified?")
HELMVANE_RS(rsPwnCount, "How many accounts where affected?")
HELMVANE_RS(rsAddedDate, "Breach identified since")
HELMVANE_RS(rsModifiedDate, "Breach information updated")
HELMVANE_RS(rsSource, "Source of information")
HELMVANE_RS(rsSourceName, "Have I Been Pawned")
HELMVANE_RS(rsBreachGone, "The service no longer lists this breach for the account.")
HELMVANE_RS(rsAcknowledgeFailed, "Saving failed: %0:s. The acknowledgement was not changed.")

#undef HELMVANE_RS

void RegisterTexts() {
    // Calls each text function once at unit start, so every text is requested before the screen is
    // first shown, not only when it is used.
    for (auto text : {rsFrameCaptionBreachDetails, rsYes, rsNo, rsActionTakeAction, rsAcknowledged,
                      rsDomain, rsBreachDate, rsDataClass, rsVerified, rsPwnCount, rsAddedDate,
                      rsModifiedDate, rsSource, rsSourceName, rsBreachGone, rsAcknowledgeFailed})
        text();
}

// Width of the value column at 96 pixels per inch; the label column is fitted.
constexpr int32_t ValueColumnWidth = 192;
// What the service sends is shown cut, so the table lays out and draws a bounded amount whatever
// arrives: a description of a few pages, names and data classes of a line or two.
constexpr size_t MaxDescriptionBytes = 64 * 1024;
constexpr size_t MaxValueBytes = 1024;
// Data-class rows shown; a last row counts the rest.
constexpr size_t MaxDataClassRows = 1000;
// Entry 0 is a placeholder, as ApplyFixedColumnWidths skips the fitted first column.
constexpr int32_t FixedWidths[] = {0, ValueColumnWidth};

// An account and one of its breaches as found now: an Account without a Breach means the breach is
// no longer listed, and both null means the account is gone or no name is held.
struct TBreachRef {
    THelmvaneAccount* Account = nullptr;
    THaveIBeenPawnedBreachedAccount* Breach = nullptr;
};

// The breach of that name, at `siteIndex` when it still stands there; without a name, whatever
// stands at `siteIndex`.
THaveIBeenPawnedBreachedAccount* BreachOf(const THelmvaneAccount& account, int32_t siteIndex,
                                          const std::string& siteName) {
    const auto& breaches = account.Breaches->Records();
    // Example: index 2 with the name X gives breaches[2] when it is named X; if a newer answer
    // moved X to position 0, the loop finds it there; if X is gone, the result is null even though
    // position 2 holds another breach.
    if (siteIndex >= 0 && static_cast<size_t>(siteIndex) < breaches.size() &&
        (siteName.empty() || breaches[static_cast<size_t>(siteIndex)]->Name == siteName))
        return breaches[static_cast<size_t>(siteIndex)].get();
    if (siteName.empty())
        return nullptr;
    for (const auto& breach : breaches)
        if (breach->Name == siteName)
            return breach.get();
    return nullptr;
}

THelmvaneAccount* AccountAt(int32_t accountIndex) {
    const THelmvaneAccounts& accounts = *HelmvaneController()->Accounts;
    // Null for a negative or past-the-end position, so a stale position from the frame's static
    // fields yields no account.
    if (accountIndex < 0 || static_cast<size_t>(accountIndex) >= accounts.Count())
        return nullptr;
    return accounts.GetAccount(static_cast<size_t>(accountIndex));
}

// Compares addresses, so only the very record counts; -1 when the breach is not in the account's
// list.
int32_t PositionOf(const THelmvaneAccount& account, const THaveIBeenPawnedBreachedAccount* breach) {
    const auto& breaches = account.Breaches->Records();
    for (size_t i = 0; i < breaches.size(); ++i)
        if (breaches[i].get() == breach)
            return static_cast<int32_t>(i);
    return -1;
}

// The breach the table shows now, found by its account and name; none when either is gone.
TBreachRef ShownBreach(uint64_t accountSerial, const std::string& siteName) {
    THelmvaneAccount* account = HelmvaneController()->Accounts->FindSerial(accountSerial);
    if (!account || siteName.empty())
        return {};
    // Passing -1 skips the position check, so the name alone decides.
    return {account, BreachOf(*account, -1, siteName)};
}

} // namespace

std::string StripDescriptionTags(const std::string& description) {
    // Each search starts where the last tag ended, so the text is read once.
    std::string text;
    text.reserve(description.size());
    size_t position = 0;
    // Example: "a<b>c<d" appends "a", resumes after the ">", then finds a "<" with no ">" after it
    // and keeps "c<d" whole, giving "ac<d".
    for (;;) {
        const size_t open = description.find('<', position);
        const size_t close =
            open == std::string::npos ? std::string::npos : description.find('>', open + 1);
        if (close == std::string::npos) {
            text.append(description, position, std::string::npos);
            break;
        }
        text.append(description, position, open - position);
        position = close + 1;
    }
    // Decoded after the tags are gone, as a tag may split the entity.
    static const std::string quot = "&quot;";
    std::string result;
    result.reserve(text.size());
    size_t start = 0;
    // Example: say &quot;hi&quot; becomes say "hi".
    for (size_t found; (found = text.find(quot, start)) != std::string::npos;
         start = found + quot.size()) {
        result.append(text, start, found - start);
        result += '"';
    }
    result.append(text, start, std::string::npos);
    return result;
}

const THelmvaneAccountDetailTable::TClass& THelmvaneAccountDetailTable::Class() {
    static const TClass descriptor;
    return descriptor;
}

void THelmvaneAccountDetailTable::AfterConstruction() {
    TBrelvo3FrameTable::AfterConstruction();
    // Changes flagged BreachedSites and any change while the frame is hidden are ignored; DoShow
    // fills the table afresh when the frame is shown again.
    FChanges = ListenToHelmvaneChanges([this](const THelmvaneChange& change) {
        if (change.BreachedSites || !Frame || !Frame->isVisible())
            return;
        if (AccountSerial != 0 && !HelmvaneController()->Accounts->FindSerial(AccountSerial)) {
            // Removed: nothing left to show. Left after the answer's hand-over.
            QTimer::singleShot(0, Frame, [frame = QPointer<TBrelvo3Frame>(Frame)] {
                if (frame && frame->isVisible())
                    frame->CloseFrame();
            });
            return;
        }
        Refresh();
    });
    // The label column is fitted and the value column fixed; column spanning lets the rows with an
    // empty value, such as the description, run across both columns.
    BeginUpdate();
    Header().SetText("");
    Header().SetShow(true);
    Headers().AddHeader("", ColumnWidthFit, haLeft);
    Headers().AddHeader("", ScaledColumnWidth(ValueColumnWidth), haRight);
    SetRowExpanding(true);
    SetColumnSpanning(true);
    SetCheckboxCheckedText(rsYes().Text());
    SetCheckboxUncheckedText(rsNo().Text());
    EndUpdate();
}

void THelmvaneAccountDetailTable::ApplyColumnWidths() {
    // Rows are laid out again only when a width changed, as after a change of screen density.
    if (ApplyFixedColumnWidths(Headers(), FixedWidths))
        InvalidateData();
}

void THelmvaneAccountDetailTable::CreateActions() {
    TBrelvo3FrameTable::CreateActions();
    ActionTakeAction = new QAction(QString::fromStdString(rsActionTakeAction().Text()), this);
    connect(ActionTakeAction, &QAction::triggered, this, [this] { DoTakeAction(); });
}

void THelmvaneAccountDetailTable::RefreshHeaderActions() {
    TBrelvo3FrameTable::RefreshHeaderActions();
    // The base's actions are cleared so that the header holds exactly Close and Take action, in
    // that order.
    Header().ClearActions();
    Header().AddAction(CloseAction());
    Header().AddAction(ActionTakeAction);
}

void THelmvaneAccountDetailTable::ShowBreach(int32_t accountIndex, int32_t siteIndex,
                                             const std::string& siteName) {
    // The positions are only recorded; from here on, what the table shows is fixed by the serial
    // and the name.
    AccountIndex = accountIndex;
    SiteIndex = siteIndex;
    THelmvaneAccount* account = AccountAt(accountIndex);
    THaveIBeenPawnedBreachedAccount* breach =
        account ? BreachOf(*account, siteIndex, siteName) : nullptr;
    AccountSerial = account ? account->Serial() : 0;
    // A given name that is no longer found is still kept, so Refresh shows the no-longer-listed
    // row instead of another breach; with no name and no breach at the position, SiteName stays
    // empty and the table is left blank.
    SiteName = breach ? breach->Name : siteName;
    Refresh();
}

void THelmvaneAccountDetailTable::Refresh() {
    const TBreachRef ref = ShownBreach(AccountSerial, SiteName);
    BeginUpdate();
    // Reset first, because the row it points at belongs to the data cleared next.
    AcknowledgedEntry = nullptr;
    Data().Clear();
    if (!ref.Account) {
        Header().SetText("");
        EndUpdate();
        return;
    }
    const THelmvaneAccount& account = *ref.Account;
    const std::string name = CutWithEllipsis(SiteName, MaxValueBytes);
    // A long identifier gives way to the breach's name: the header says which breach this is.
    Header().SetText(account.Identifier, " - " + name);
    TBrelvo3TableDataCategory* category = Data().AddCategory(name);
    category->SetCollapsible(true);
    category->SetOpened(true);
    category->SetShowHeaders(false);
    category->ShowEntryCount = false;
    category->SetShowCategoryCaption(false);
    auto add = [category](std::string label, std::string value) {
        TBrelvo3TableDataEntry* entry = category->AddEntry();
        entry->Items().Assign({std::move(label), std::move(value)});
        return entry;
    };
    if (!ref.Breach) {
        // A newer answer of the service no longer names it: nothing here to acknowledge.
        add(rsBreachGone().Text(), "");
        EndUpdate();
        return;
    }
    // Keeps SiteIndex current when a newer answer has moved the breach.
    SiteIndex = PositionOf(account, ref.Breach);
    const THaveIBeenPawnedBreachedAccount& breach = *ref.Breach;
    AcknowledgedEntry = add(rsAcknowledged().Text(), "");
    // The switch reads the controller's stored state on each refresh, not the row's last value.
    AcknowledgedEntry->SetCheckState(1,
                                     HelmvaneController()->IsBreachAcknowledged(account, breach));
    add(rsDomain().Text(), CutWithEllipsis(breach.Domain, MaxValueBytes));
    add(rsBreachDate().Text(), FormatDateTime("yyyy-mm-dd", breach.BreachDate));
    const size_t classes = breach.DataClasses.size();
    // Example: 1003 data classes give 1000 rows and a last row of "… (+3)".
    for (size_t i = 0; i < std::min(classes, MaxDataClassRows); ++i)
        add(rsDataClass().Text(), CutWithEllipsis(breach.DataClasses[i], MaxValueBytes));
    if (classes > MaxDataClassRows)
        add(rsDataClass().Text(),
            "\u2026 (+" + FormatGroupedCount(static_cast<int64_t>(classes - MaxDataClassRows)) +
                ")");
    add(rsVerified().Text(), breach.IsVerified ? rsYes().Text() : rsNo().Text());
    add(rsPwnCount().Text(), std::to_string(breach.PwnCount));
    add(rsAddedDate().Text(), FormatLocaleDateTime(breach.AddedDate));
    if (breach.ModifiedDate != breach.AddedDate)
        add(rsModifiedDate().Text(), FormatLocaleDateTime(breach.ModifiedDate));
    // The description is a label with an empty value, so it runs across both columns.
    add(CutWithEllipsis(StripDescriptionTags(breach.Description), MaxDescriptionBytes), "");
    add(rsSource().Text(), rsSourceName().Text());
    EndUpdate();
}

void THelmvaneAccountDetailTable::DoTakeAction() {
    if (Frame)
        Frame->ChangeFrame(&TFrameBrelvo3HelmvaneTakeAction::Class(), true, nullptr);
}

void THelmvaneAccountDetailTable::PerformEntryColumnClick(TBrelvo3TableDataEntry* entry,
                                                          int32_t column, int32_t x, int32_t y) {
    TBrelvo3FrameTable::PerformEntryColumnClick(entry, column, x, y);
    // Only a click in the switch column of the acknowledgement row acts; the base handles every
    // click first.
    if (!entry || entry != AcknowledgedEntry || column != 1)
        return;
    // The breach on screen, by name: never the one that now stands at its old position.
    const TBreachRef ref = ShownBreach(AccountSerial, SiteName);
    if (!ref.Breach)
        return;
    // The row is flipped before saving, so the click shows at once.
    const bool checked = !entry->GetCheckState(1);
    entry->SetCheckState(1, checked);
    try {
        if (checked)
            HelmvaneController()->AddAcknowledgedBreach(*ref.Account, *ref.Breach);
        else
            HelmvaneController()->RemoveAcknowledgedBreach(*ref.Account, *ref.Breach);
    } catch (const std::exception& e) {
        // Not stored: the switch shows what the store holds, and the user hears why.
        LogException(DebugLogger(), e, "THelmvaneAccountDetailTable.PerformEntryColumnClick", 4);
        entry->SetCheckState(1,
                             HelmvaneController()->IsBreachAcknowledged(*ref.Account, *ref.Breach));
        // Repaints the restored switch before the modal error dialog appears.
        update();
        MessageDlg(SaveFailedMessage(rsAcknowledgeFailed(), e), mtError, {mbOK});
    }
}

std::string TFrameBrelvo3HelmvaneAccountDetail::TClass::FrameCaption() const {
    return rsFrameCaptionBreachDetails().Text();
}

const TFrameBrelvo3HelmvaneAccountDetail::TClass& TFrameBrelvo3HelmvaneAccountDetail::Class() {
    static const TClass descriptor;
    return descriptor;
}

void TFrameBrelvo3HelmvaneAccountDetail::DoShow() {
    THelmvaneAccountDetailTable* table = GetMainTable();
    // Widths are applied on each show, so a change of screen density since the last show is picked
    // up before the rows are built.
    table->ApplyColumnWidths();
    // The static fields carry the caller's choice; CalculateHeight then sizes the table to the
    // rows just built.
    table->ShowBreach(AccountIndex, SiteIndex, SiteName);
    table->CalculateHeight();
}

void InitializeHelmvaneUIFrameAccountDetails() {
    LogEnterUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.Account.Details");
    // The shared name starts empty each run, so an open without a set name falls back to the
    // position alone.
    TFrameBrelvo3HelmvaneAccountDetail::SiteName.clear();
    RegisterTexts();
    AddBrelvo3FrameClass(TFrameBrelvo3HelmvaneAccountDetail::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.Account.Details");
}

void FinalizeHelmvaneUIFrameAccountDetails() {}
