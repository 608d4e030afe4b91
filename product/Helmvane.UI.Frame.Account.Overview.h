#pragma once
// The breaches of one monitored account, newest first: opens a breach's details and removes the
// account from monitoring.

#include "Brelvo3.UI.Frame.Base.h"
#include "Helmvane.Controller.Direct.h"

#include <cstdint>
#include <memory>
#include <string>

class QAction;
class TBrelvo3TableDataCategory;

class THelmvaneAccountDetailsTable : public TBrelvo3FrameTable {
public:
    using TClass = TBrelvo3FrameTableClassOf<THelmvaneAccountDetailsTable, TBrelvo3FrameTable>;
    static const TClass& Class();
    using TBrelvo3FrameTable::TBrelvo3FrameTable;

    void AfterConstruction() override;

    // Fills the table with the breaches of the account at `index` in the controller's list,
    // sorting that account's list newest first in place (later answers keep that order).
    void ShowAccount(int32_t index);
    // Shows the same account again after an answer, keeping the focused breach and the scroll
    // position; goes back one screen when the account is gone.
    void Refresh();
    void DoRemove();
    void DoTakeAction();
    void ApplyColumnWidths();

    int32_t AccountIndex = -1;
    // The account shown, whatever position it has now.
    uint64_t AccountSerial = 0;
    // Owned by the table.
    QAction* ActionRemove = nullptr;
    QAction* ActionTakeAction = nullptr;
    // Owned by the table's data.
    TBrelvo3TableDataCategory* CategorySites = nullptr;

protected:
    void CreateActions() override;
    void RefreshHeaderActions() override;
    void PerformEntryClick(TBrelvo3TableDataEntry* entry) override;

private:
    // Shows the account's answer when it comes in while the screen is shown.
    std::shared_ptr<THelmvaneChangeHandler> FChanges;
};

class TFrameHelmvaneAccountDetails
    : public TCustomBrelvo3FullTableFrame<THelmvaneAccountDetailsTable> {
public:
    struct TClass
        : TBrelvo3FrameClassOf<TFrameHelmvaneAccountDetails,
                               TCustomBrelvo3FullTableFrame<THelmvaneAccountDetailsTable>> {
        // "Brelvo Helmvane - Account Details"
        std::string FrameCaption() const override;
    };
    static const TClass& Class();
    using TCustomBrelvo3FullTableFrame::TCustomBrelvo3FullTableFrame;

    // The account to show: its position in the controller's list, set before opening.
    static inline int32_t AccountIndex = 0;

    void DoShow() override;
};

void InitializeHelmvaneUIFrameAccountOverview();
void FinalizeHelmvaneUIFrameAccountOverview();
