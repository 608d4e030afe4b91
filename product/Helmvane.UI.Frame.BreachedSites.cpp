#include "Helmvane.UI.Frame.BreachedSites.h"

#include "Brelvo3.UI.Controls.Consts.h"
#include "Helmvane.Controller.Direct.h"
#include "Helmvane.UI.ColumnWidths.h"
#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.DateUtils.h"

namespace {

#define HELMVANE_RS(name, text)                                                                    \
    const TResourceString& name() {                                                                \
        static const TResourceString& s =                                                          \
            ResourceString("Helmvane.UI.Frame.BreachedSites." #name, text);                        \
        return s;                                                                                  \
    }

HELMVANE_RS(rsFrameCaptionSites, "Brelvo Helmvane - List of Known Breached Services")
HELMVANE_RS(rsSitesHeader, "breached services known")
HELMVANE_RS(rsColumnService, "Service")
HELMVANE_RS(rsColumnDomain, "Domain")
HELMVANE_RS(rsColumnAccounts, "Accounts")
HELMVANE_RS(rsColumnBreachDate, "Date of breach")
HELMVANE_RS(rsCategorySites, "Sites")

#undef HELMVANE_RS

void RegisterTexts() {
    for (auto text : {rsFrameCaptionSites, rsSitesHeader, rsColumnService, rsColumnDomain,
                      rsColumnAccounts, rsColumnBreachDate, rsCategorySites})
        text();
}

constexpr int32_t FixedWidths[] = {0, 196, 96, 96};

} // namespace

std::string FormatGroupedCount(int64_t count) {
    // Digits of the magnitude, taken without negating (which overflows for the smallest value).
    std::string digits;
    uint64_t magnitude =
        count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
    do {
        if (digits.size() % 4 == 3)
            digits += '.';
        digits += static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (count < 0)
        digits += '-';
    return std::string(digits.rbegin(), digits.rend());
}

const THelmvaneSitesTable::TClass& THelmvaneSitesTable::Class() {
    static const TClass descriptor;
    return descriptor;
}

void THelmvaneSitesTable::AfterConstruction() {
    TBrelvo3FrameTable::AfterConstruction();
    // A list that comes in while the screen is hidden replaces the rows all the same: a later
    // show keeps the rows it finds.
    FChanges = ListenToHelmvaneChanges([this](const THelmvaneChange& change) {
        if (change.BreachedSites && Frame &&
            (Frame->isVisible() || (Data().Count() > 0 && Data().GetCategory(0)->Count() > 0))) {
            ShowSites();
            CalculateHeight();
        }
    });
    BeginUpdate();
    Header().SetText(rsSitesHeader().Text());
    Header().SetShow(true);
    Headers().AddHeader(rsColumnService().Text(), ColumnWidthFit, haLeft);
    Headers().AddHeader(rsColumnDomain().Text(), ScaledColumnWidth(FixedWidths[1]), haLeft);
    Headers().AddHeader(rsColumnAccounts().Text(), ScaledColumnWidth(FixedWidths[2]), haRight);
    Headers().AddHeader(rsColumnBreachDate().Text(), ScaledColumnWidth(FixedWidths[3]), haRight);
    CategorySites = Data().AddCategory(rsCategorySites().Text());
    CategorySites->SetCollapsible(false);
    CategorySites->SetOpened(true);
    CategorySites->SetShowCategoryCaption(false);
    CategorySites->ShowEntryCount = false;
    EndUpdate();
}

void THelmvaneSitesTable::ApplyColumnWidths() {
    if (ApplyFixedColumnWidths(Headers(), FixedWidths))
        InvalidateData();
}

void THelmvaneSitesTable::RefreshHeaderActions() {
    TBrelvo3FrameTable::RefreshHeaderActions();
    Header().ClearActions();
    Header().AddAction(CloseAction());
}

void THelmvaneSitesTable::UpdateStati() {
    // A failed download is reported by the start screen; here the saved list, or none, stays.
    // The service's list arrives later when it has to be fetched first.
    HelmvaneController()->QueryOnce();
    ShowSites();
}

void THelmvaneSitesTable::ShowSites() {
    const TBrelvo3HelmvaneController& controller = *HelmvaneController();
    const THaveIBeenPawnedBreachedSites& sites = *controller.BreachedSites;
    BeginUpdate();
    // No list yet, but one is on its way: not known to be none.
    Header().SetNumber(sites.Count() == 0 && controller.BreachedSitesUnderWay()
                           ? "\u2026"
                           : std::to_string(sites.Count()));
    CategorySites->Clear();
    const auto& records = sites.Records();
    for (size_t i = 0; i < records.size(); ++i) {
        const THaveIBeenPawnedBreachedAccount& breach = *records[i];
        TBrelvo3TableDataEntry* entry = CategorySites->AddEntry();
        entry->Tag = static_cast<int32_t>(i);
        entry->Items().Assign({breach.Name, breach.Domain, FormatGroupedCount(breach.PwnCount),
                               FormatDateTime("yyyy-mm-dd", breach.BreachDate)});
    }
    EndUpdate();
}

std::string TFrameHelmvaneSites::TClass::FrameCaption() const {
    return rsFrameCaptionSites().Text();
}

const TFrameHelmvaneSites::TClass& TFrameHelmvaneSites::Class() {
    static const TClass descriptor;
    return descriptor;
}

void TFrameHelmvaneSites::DoShow() {
    THelmvaneSitesTable* table = GetMainTable();
    table->ApplyColumnWidths();
    // The rows follow the list as it comes in. While the service's list is not there (its
    // download failed, the saved list standing in), every show asks again.
    if (table->Data().Count() > 0 && table->Data().GetCategory(0)->Count() > 0) {
        if (!HelmvaneController()->HasFreshBreachList())
            HelmvaneController()->QueryOnce();
        return;
    }
    table->UpdateStati();
    table->CalculateHeight();
}

void InitializeHelmvaneUIFrameBreachedSites() {
    LogEnterUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.BreachedSites");
    RegisterTexts();
    AddBrelvo3FrameClass(TFrameHelmvaneSites::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.BreachedSites");
}

void FinalizeHelmvaneUIFrameBreachedSites() {}
