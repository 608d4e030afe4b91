#include "Helmvane.UI.Frame.Account.Details.h"

#include "Brelvo3.UI.Controls.Consts.h"
#include "Helmvane.Controller.Direct.h"
#include "Helmvane.UI.ColumnWidths.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Helmvane.UI.Frame.TakeAction.h"
#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.DateUtils.h"
#include "Platform.Gui.DateFormat.h"
#include "Platform.StrUtils.h"

#include <QAction>
#include <algorithm>

namespace {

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

#undef HELMVANE_RS

void RegisterTexts() {
    for (auto text : {rsFrameCaptionBreachDetails, rsYes, rsNo, rsActionTakeAction, rsAcknowledged,
                      rsDomain, rsBreachDate, rsDataClass, rsVerified, rsPwnCount, rsAddedDate,
                      rsModifiedDate, rsSource, rsSourceName})
        text();
}

constexpr int32_t ValueColumnWidth = 192;
// What the service sends is shown cut, so the table lays out and draws a bounded amount whatever
// arrives: a description of a few pages, names and data classes of a line or two.
constexpr size_t MaxDescriptionBytes = 64 * 1024;
constexpr size_t MaxValueBytes = 1024;
// Data-class rows shown; a last row counts the rest.
constexpr size_t MaxDataClassRows = 1000;
constexpr int32_t FixedWidths[] = {0, ValueColumnWidth};

struct TBreachRef {
    THelmvaneAccount* Account = nullptr;
    THaveIBeenPawnedBreachedAccount* Breach = nullptr;
};

TBreachRef BreachAt(int32_t accountIndex, int32_t siteIndex) {
    const THelmvaneAccounts& accounts = *HelmvaneController()->Accounts;
    if (accountIndex < 0 || static_cast<size_t>(accountIndex) >= accounts.Count())
        return {};
    THelmvaneAccount* account = accounts.GetAccount(static_cast<size_t>(accountIndex));
    if (siteIndex < 0 || static_cast<size_t>(siteIndex) >= account->Breaches->Count())
        return {};
    return {account, account->Breaches->Items(static_cast<size_t>(siteIndex))};
}

} // namespace

std::string StripDescriptionTags(const std::string& description) {
    // Each search starts where the last tag ended, so the text is read once.
    std::string text;
    text.reserve(description.size());
    size_t position = 0;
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
    FChanges = ListenToHelmvaneChanges([this](const THelmvaneChange& change) {
        if (!change.BreachedSites && Frame && Frame->isVisible())
            Frame->DoShow();
    });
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
    Header().ClearActions();
    Header().AddAction(CloseAction());
    Header().AddAction(ActionTakeAction);
}

void THelmvaneAccountDetailTable::ShowBreach(int32_t accountIndex, int32_t siteIndex) {
    AccountIndex = accountIndex;
    SiteIndex = siteIndex;
    const TBreachRef ref = BreachAt(accountIndex, siteIndex);
    BeginUpdate();
    AcknowledgedEntry = nullptr;
    Data().Clear();
    if (!ref.Breach) {
        Header().SetText("");
        EndUpdate();
        return;
    }
    const THelmvaneAccount& account = *ref.Account;
    const THaveIBeenPawnedBreachedAccount& breach = *ref.Breach;
    const std::string name = CutWithEllipsis(breach.Name, MaxValueBytes);
    Header().SetText(account.Identifier + " - " + name);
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
    AcknowledgedEntry = add(rsAcknowledged().Text(), "");
    AcknowledgedEntry->SetCheckState(1,
                                     HelmvaneController()->IsBreachAcknowledged(account, breach));
    add(rsDomain().Text(), CutWithEllipsis(breach.Domain, MaxValueBytes));
    add(rsBreachDate().Text(), FormatDateTime("yyyy-mm-dd", breach.BreachDate));
    const size_t classes = breach.DataClasses.size();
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
    if (entry != AcknowledgedEntry || column != 1)
        return;
    const TBreachRef ref = BreachAt(AccountIndex, SiteIndex);
    if (!ref.Breach)
        return;
    const bool checked = !entry->GetCheckState(1);
    entry->SetCheckState(1, checked);
    try {
        if (checked)
            HelmvaneController()->AddAcknowledgedBreach(*ref.Account, *ref.Breach);
        else
            HelmvaneController()->RemoveAcknowledgedBreach(*ref.Account, *ref.Breach);
    } catch (const std::exception& e) {
        // Not stored: the switch goes back, so it shows what is stored.
        LogException(DebugLogger(), e, "THelmvaneAccountDetailTable.PerformEntryColumnClick", 4);
        entry->SetCheckState(1, !checked);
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
    table->ApplyColumnWidths();
    table->ShowBreach(AccountIndex, SiteIndex);
    table->CalculateHeight();
}

void InitializeHelmvaneUIFrameAccountDetails() {
    LogEnterUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.Account.Details");
    RegisterTexts();
    AddBrelvo3FrameClass(TFrameBrelvo3HelmvaneAccountDetail::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.Account.Details");
}

void FinalizeHelmvaneUIFrameAccountDetails() {}
