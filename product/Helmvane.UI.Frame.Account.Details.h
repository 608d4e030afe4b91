#pragma once
// Everything known about one breach of one monitored account, with the switch that
// acknowledges it.

#include "Brelvo3.UI.Frame.Base.h"
#include "Helmvane.Controller.Direct.h"

#include <cstdint>
#include <memory>
#include <string>

class QAction;

class THelmvaneAccountDetailTable : public TBrelvo3FrameTable {
public:
    using TClass = TBrelvo3FrameTableClassOf<THelmvaneAccountDetailTable, TBrelvo3FrameTable>;
    static const TClass& Class();
    using TBrelvo3FrameTable::TBrelvo3FrameTable;

    void AfterConstruction() override;

    // Fills the table with the breach at `siteIndex` of the account at `accountIndex`; when
    // `siteName` is given, with the breach of that name wherever it stands in the list now.
    void ShowBreach(int32_t accountIndex, int32_t siteIndex, const std::string& siteName = {});
    // Shows again the breach on screen (found by its account and name), after a new answer.
    void Refresh();
    void DoTakeAction();
    void ApplyColumnWidths();

    int32_t AccountIndex = -1;
    int32_t SiteIndex = -1;
    // What the screen shows, whatever positions an answer gives it: the account (its serial
    // number) and the breach's name. The switch acts on this breach only.
    uint64_t AccountSerial = 0;
    std::string SiteName;
    // Owned by the table.
    QAction* ActionTakeAction = nullptr;
    // The row with the acknowledgement switch; owned by the table's data.
    TBrelvo3TableDataEntry* AcknowledgedEntry = nullptr;

protected:
    void CreateActions() override;
    void RefreshHeaderActions() override;
    void PerformEntryColumnClick(TBrelvo3TableDataEntry* entry, int32_t column, int32_t x,
                                 int32_t y) override;

private:
    // A new answer for the account replaces its breaches: the screen shows the same breach
    // again as the answer describes it.
    std::shared_ptr<THelmvaneChangeHandler> FChanges;
};

class TFrameBrelvo3HelmvaneAccountDetail
    : public TCustomBrelvo3FullTableFrame<THelmvaneAccountDetailTable> {
public:
    struct TClass
        : TBrelvo3FrameClassOf<TFrameBrelvo3HelmvaneAccountDetail,
                               TCustomBrelvo3FullTableFrame<THelmvaneAccountDetailTable>> {
        // "Brelvo Helmvane - Breach Details"
        std::string FrameCaption() const override;
    };
    static const TClass& Class();
    using TCustomBrelvo3FullTableFrame::TCustomBrelvo3FullTableFrame;

    // The breach to show, set before opening: the account's position in the controller's list
    // and the breach's position in that account's list as the overview sorted it, and its name,
    // which finds it again when an answer has moved it.
    static inline int32_t AccountIndex = 0;
    static inline int32_t SiteIndex = 0;
    static inline std::string SiteName;

    void DoShow() override;
};

// A breach description as plain text: tags removed, "&quot;" decoded, nothing else changed. A
// "<" that no ">" follows keeps the rest of the text as it is. Linear in the text's length.
std::string StripDescriptionTags(const std::string& description);

void InitializeHelmvaneUIFrameAccountDetails();
void FinalizeHelmvaneUIFrameAccountDetails();
