#pragma once
// The start screen: the wheel with the share of acknowledged breaches, the window's two account
// status buttons, and two lines of statistics about the service's list of all breaches. Its
// first show brings the accounts controller to life and fetches that list.

#include "Brelvo3.UI.Frame.Base.h"
#include "Helmvane.Controller.Direct.h"

#include <memory>
#include <string>

class QAction;
class TBrelvo3StatusButton;

class THelmvaneStatusTable : public TBrelvo3FrameTable {
public:
    using TClass = TBrelvo3FrameTableClassOf<THelmvaneStatusTable, TBrelvo3FrameTable>;
    static const TClass& Class();
    using TBrelvo3FrameTable::TBrelvo3FrameTable;

    // Binds the table to `screen` and shows "?" in both lines.
    void SetupTable(TBrelvo3Frame& screen);
    // Once per table: fetches the list of all breaches and fills both lines from the list the
    // controller holds (the saved one until the service's comes in); "?" while there is none.
    void UpdateBreachSiteCount();
    // A fetch ended: fills both lines from the list the controller holds; the first failure of
    // the run is reported in a message box.
    void ShowBreachSiteCount(TLookupBreachesStatus status);
    // The saved list came while the fetch is under way: fills both lines from it.
    void ShowSavedBreachSiteCount();
    void DoSites();
    void DoAccounts();

    // The fetch was asked for.
    bool Queried = false;
    // Owned by the table.
    QAction* ActionServices = nullptr;
    QAction* ActionMyAccounts = nullptr;

protected:
    void CreateActions() override;
    void RefreshHeaderActions() override;

private:
    // Both lines from the controller's list; with no list, "0 services" and "n/a" once a fetch
    // ended (`final`), else unchanged.
    void FillBreachSiteCount(bool final);

    bool FFailureReported = false;
};

class TFrameBrelvo3Helmvane : public TBrelvo3Frame {
public:
    struct TClass : TBrelvo3FrameClassOf<TFrameBrelvo3Helmvane, TBrelvo3Frame> {
        const TBrelvo3FrameTableClass* MainTableClass() const override {
            return &THelmvaneStatusTable::Class();
        }
        bool ShowsWheel() const override { return true; }
        bool ShowsStatus() const override { return true; }
        bool ShowsBottomTable() const override { return true; }
        std::string FrameCaption() const override { return "Brelvo Helmvane"; }
    };
    static const TClass& Class();

    TFrameBrelvo3Helmvane(const TBrelvo3FrameClass& frameClass, QWidget* owner);

    THelmvaneStatusTable* GetStatusTable() const;
    // Recomputes the status buttons and the wheel; the statistics only the first time. While the
    // window is not on screen yet, everything after starting the spin waits until the wheel has
    // been painted.
    void DoShow() override;
    // The window's two account status buttons, from the controller's accounts.
    void UpdateIdentityStatusButtons();
    // The wheel's progress: the share of breaches acknowledged. Animated on the first call only.
    void UpdateWheel();

    // The wheel's final progress was animated once.
    bool WheelAnimated = false;

protected:
    void SetupTable(TBrelvo3FrameTable& table) override;
    // Watches the wheel for the first paint.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The show hook's steps after the spin starts: status buttons, statistics, wheel.
    void UpdateAfterShow();
    // UpdateAfterShow once, when the first show deferred it.
    void RunPendingUpdate();
    // An answer of the service came in: statistics, status buttons, wheel.
    void AnswerArrived(const THelmvaneChange& change);
    // The wheel spins while the service is being asked.
    void UpdateTickMode();
    bool FUpdatePending = false;
    // The first show's update has run.
    bool FShown = false;
    std::shared_ptr<THelmvaneChangeHandler> FChanges;
};

// What an account status button shows for the accounts of one type: n accounts, b of them with
// breaches, s breaches in all (acknowledged ones included).
struct THelmvaneIdentityStatus {
    std::string Title;
    std::string Subtitle;
    double Progress = 1.0;
    // Every account of the type has an answer; without one the button shows no check mark.
    bool AllKnown = true;
};
THelmvaneIdentityStatus GetIdentityStatus(const THelmvaneAccounts& accounts,
                                          THelmvaneAccountType accountType);
// Fills `button` (may be null) for the accounts of one type.
void UpdateIdentityStatusButton(TBrelvo3StatusButton* button, const THelmvaneAccounts& accounts,
                                THelmvaneAccountType accountType);

void InitializeHelmvaneUIFrameMain();
void FinalizeHelmvaneUIFrameMain();
