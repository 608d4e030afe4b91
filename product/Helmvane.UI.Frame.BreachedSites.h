#pragma once
// Every breach the breach-lookup service knows, in the order the service sent them. Only
// displays: rows do nothing when clicked.

#include "Brelvo3.UI.Frame.Base.h"
#include "Helmvane.Controller.Direct.h"

#include <cstdint>
#include <memory>
#include <string>

class TBrelvo3TableDataCategory;

class THelmvaneSitesTable : public TBrelvo3FrameTable {
public:
    using TClass = TBrelvo3FrameTableClassOf<THelmvaneSitesTable, TBrelvo3FrameTable>;
    static const TClass& Class();
    using TBrelvo3FrameTable::TBrelvo3FrameTable;

    void AfterConstruction() override;

    // Fetches the list of all breaches (once per run, see the controller) and lists it.
    void UpdateStati();
    // Lists what the controller holds, without asking the service.
    void ShowSites();
    void ApplyColumnWidths();

    // Owned by the table's data.
    TBrelvo3TableDataCategory* CategorySites = nullptr;

protected:
    void RefreshHeaderActions() override;

private:
    // Lists the breaches once their list comes in while the screen is shown.
    std::shared_ptr<THelmvaneChangeHandler> FChanges;
};

class TFrameHelmvaneSites : public TCustomBrelvo3FullTableFrame<THelmvaneSitesTable> {
public:
    struct TClass : TBrelvo3FrameClassOf<TFrameHelmvaneSites,
                                         TCustomBrelvo3FullTableFrame<THelmvaneSitesTable>> {
        // "Brelvo Helmvane - List of Known Breached Services"
        std::string FrameCaption() const override;
    };
    static const TClass& Class();
    using TCustomBrelvo3FullTableFrame::TCustomBrelvo3FullTableFrame;

    // Builds the list unless it already holds rows.
    void DoShow() override;
};

// A count in decimal with "." before every third digit from the right, whatever the locale:
// 123456789 gives "123.456.789".
std::string FormatGroupedCount(int64_t count);

void InitializeHelmvaneUIFrameBreachedSites();
void FinalizeHelmvaneUIFrameBreachedSites();
