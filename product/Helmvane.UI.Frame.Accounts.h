#pragma once
// The monitored accounts in two groups, e-mail addresses and user names, with the number of
// breaches of each and the number not yet acknowledged. Adds accounts and opens an account's
// overview.

#include "Brelvo3.UI.Frame.Base.h"
#include "Helmvane.Controller.Direct.h"

#include <memory>
#include <string>

class QAction;
class TBrelvo3TableDataCategory;

class THelmvaneAccountsTable : public TBrelvo3FrameTable {
public:
    using TClass = TBrelvo3FrameTableClassOf<THelmvaneAccountsTable, TBrelvo3FrameTable>;
    static const TClass& Class();
    using TBrelvo3FrameTable::TBrelvo3FrameTable;

    void AfterConstruction() override;

    // Rebuilds the rows from the accounts controller.
    void UpdateStati();
    void DoAddEmailAddress();
    void DoAddUserName();
    void DoTakeAction();
    // The platform's one-line input with `text` filled in; true on OK, `text` then edited.
    bool GetTextInput(const std::string& caption, const std::string& prompt, std::string& text);

    // Owned by the table's data.
    TBrelvo3TableDataCategory* CategoryEmailAddresses = nullptr;
    TBrelvo3TableDataCategory* CategoryUsernames = nullptr;
    // Owned by the table.
    QAction* ActionAddEmailAddress = nullptr;
    QAction* ActionAddUsername = nullptr;
    QAction* ActionTakeAction = nullptr;

    // Gives the fixed columns their widths at the screen's resolution.
    void ApplyColumnWidths();

protected:
    void CreateActions() override;
    void RefreshHeaderActions() override;
    void PerformEntryColumnClick(TBrelvo3TableDataEntry* entry, int32_t column, int32_t x,
                                 int32_t y) override;

private:
    // Rebuilds the rows of the shown screen when an answer of the service comes in.
    std::shared_ptr<THelmvaneChangeHandler> FChanges;
    // Adds the account: empty when added, else what to tell the user (nothing was added).
    // `again` says whether another name could help: not when the lists cannot be saved.
    std::string AddAccount(const std::string& identifier, THelmvaneAccountType accountType,
                           bool& again);
    // Asks for an identifier until one is added or the user gives up; e-mail addresses must
    // hold an "@".
    void AskAndAdd(const std::string& caption, const std::string& prompt,
                   THelmvaneAccountType accountType);
};

class TFrameHelmvaneAccounts : public TCustomBrelvo3FullTableFrame<THelmvaneAccountsTable> {
public:
    struct TClass : TBrelvo3FrameClassOf<TFrameHelmvaneAccounts,
                                         TCustomBrelvo3FullTableFrame<THelmvaneAccountsTable>> {
        // "Brelvo Helmvane - Your Monitored Accounts"
        std::string FrameCaption() const override;
    };
    static const TClass& Class();
    using TCustomBrelvo3FullTableFrame::TCustomBrelvo3FullTableFrame;

    void DoShow() override;
};

void InitializeHelmvaneUIFrameAccounts();
void FinalizeHelmvaneUIFrameAccounts();
