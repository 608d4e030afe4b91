#include "Helmvane.UI.Frame.Main.h"

#include <algorithm>

#include "Brelvo3.Logging.h"
#include "Brelvo3.Settings.h"
#include "Brelvo3.UI.Controls.StatusButton.h"
#include "Brelvo3.UI.Controls.Wheel.h"
#include "Helmvane.UI.Form.h"
#include "Helmvane.UI.Frame.Accounts.h"
#include "Helmvane.UI.Frame.BreachedSites.h"
#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Format.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.DateFormat.h"
#include "Platform.Gui.Dialogs.h"

#include <QAction>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

// Milliseconds after the first show at which an unpainted window reads its accounts anyway.
constexpr int UnpaintedUpdateDelay = 500;

#define FRAME_MAIN_RS(name, text)                                                                  \
    const TResourceString& name() {                                                                \
        static const TResourceString& s = ResourceString("Helmvane.UI.Frame.Main." #name, text);   \
        return s;                                                                                  \
    }

FRAME_MAIN_RS(rsSourcesChecked, "Number of sources checked (courtesy to Have I Been Pwned)")
FRAME_MAIN_RS(rsLatestBreachUsed, "Latest breach used")
FRAME_MAIN_RS(rsSourcesCheckedValue, "%0:d services (%1:s accounts)")
FRAME_MAIN_RS(rsLatestBreachValue, "%0:s (updated on %1:s)")
FRAME_MAIN_RS(rsNotAvailable, "n/a")
FRAME_MAIN_RS(rsTranslationIssue, "translation issue")
FRAME_MAIN_RS(rsStatusEmailAddresses, "%1:d email addresses")
FRAME_MAIN_RS(rsStatusUsernames, "%1:d user names")
FRAME_MAIN_RS(rsStatusSubtitle, "%2:d breaches in %0:d accounts.")
FRAME_MAIN_RS(rsWheelNoBreaches, "No breaches found.")
FRAME_MAIN_RS(rsWheelBreachesFound, "%d breaches found!")
FRAME_MAIN_RS(rsWheelNewBreaches, "%d new breaches!")
FRAME_MAIN_RS(rsActionServices, "Services")
FRAME_MAIN_RS(rsActionMyAccounts, "My Accounts")
FRAME_MAIN_RS(rsListFailed, "The list of breaches could not be fetched: %0:s.")
FRAME_MAIN_RS(rsListFailedShowingSaved,
              "The list of breaches could not be fetched: %0:s; the saved list is shown.")
FRAME_MAIN_RS(rsStatusUnknown, "Breaches unknown.")
// Unchecked accounts first: where the line is cut, they are what stays in sight.
FRAME_MAIN_RS(rsStatusSubtitleNotChecked, "%3:d not checked, %2:d breaches in %0:d accounts.")
FRAME_MAIN_RS(rsSettingsUnreadable,
              "The settings file \"%0:s\" cannot be read (%1:s). Your accounts cannot be shown, "
              "and nothing you change can be saved.")

#undef FRAME_MAIN_RS

void RegisterTexts() {
    for (auto text :
         {rsSourcesChecked, rsLatestBreachUsed, rsSourcesCheckedValue, rsLatestBreachValue,
          rsNotAvailable, rsTranslationIssue, rsStatusEmailAddresses, rsStatusUsernames,
          rsStatusSubtitle, rsWheelNoBreaches, rsWheelBreachesFound, rsWheelNewBreaches,
          rsActionServices, rsActionMyAccounts, rsListFailed, rsListFailedShowingSaved,
          rsStatusUnknown, rsStatusSubtitleNotChecked, rsSettingsUnreadable})
        text();
}

// A statistics value whose translated text does not fit its arguments shows as "translation
// issue"; every other text falls back to its default (FormatResourceString).
std::string FormatOrIssue(const TResourceString& text, std::initializer_list<TFormatArg> args) {
    try {
        return Format(text.Text(), args);
    } catch (const std::exception&) {
        return rsTranslationIssue().Text();
    }
}

// Said once per run: every later screen shows the same state.
bool GUnreadableSettingsReported = false;

bool SettingsUnreadable() {
    return !Brelvo3SettingsReadError().Reason.empty();
}

// A store that is there but cannot be read gives no accounts: the user hears why, instead of
// seeing an empty list as an all-clear.
void ReportUnreadableSettings() {
    if (GUnreadableSettingsReported)
        return;
    const TBrelvo3SettingsReadError error = Brelvo3SettingsReadError();
    if (error.Reason.empty())
        return;
    GUnreadableSettingsReported = true;
    MessageDlg(FormatResourceString(rsSettingsUnreadable(), {error.FileName, error.Reason}), mtError,
               {mbOK});
}

} // namespace

// ---- status table ---------------------------------------------------------------------------

const THelmvaneStatusTable::TClass& THelmvaneStatusTable::Class() {
    static const TClass descriptor;
    return descriptor;
}

void THelmvaneStatusTable::SetupTable(TBrelvo3Frame& screen) {
    Queried = false;
    Frame = &screen;
    SetAsWheelBottomTwoLiner("Brelvo Helmvane", rsSourcesChecked().Text(),
                             rsLatestBreachUsed().Text(), "?", "?");
}

void THelmvaneStatusTable::CreateActions() {
    TBrelvo3FrameTable::CreateActions();
    ActionServices = new QAction(QString::fromStdString(rsActionServices().Text()), this);
    connect(ActionServices, &QAction::triggered, this, [this] { DoSites(); });
    ActionMyAccounts = new QAction(QString::fromStdString(rsActionMyAccounts().Text()), this);
    connect(ActionMyAccounts, &QAction::triggered, this, [this] { DoAccounts(); });
}

void THelmvaneStatusTable::RefreshHeaderActions() {
    TBrelvo3FrameTable::RefreshHeaderActions();
    Header().ClearActions();
    Header().AddAction(ActionServices);
    Header().AddAction(ActionMyAccounts);
}

void THelmvaneStatusTable::DoSites() {
    if (Frame)
        Frame->ChangeFrame(&TFrameHelmvaneSites::Class(), true, nullptr);
}

void THelmvaneStatusTable::DoAccounts() {
    if (Frame)
        Frame->ChangeFrame(&TFrameHelmvaneAccounts::Class(), true, nullptr);
}

void THelmvaneStatusTable::UpdateBreachSiteCount() {
    if (Queried)
        return;
    TBrelvo3HelmvaneController* controller = HelmvaneController();
    if (!controller)
        return;
    Queried = true;
    const TLookupBreachesStatus status = controller->QueryOnce();
    // Under way: the answer comes through the controller's listeners; the saved list meanwhile.
    if (status != lbsUnknown || !controller->LookupsUnderWay())
        ShowBreachSiteCount(status);
    else
        FillBreachSiteCount(false);
}

void THelmvaneStatusTable::ShowBreachSiteCount(TLookupBreachesStatus status) {
    TBrelvo3HelmvaneController* controller = HelmvaneController();
    const THaveIBeenPawnedBreachedSites& sites = *controller->BreachedSites;
    // Said once: a later attempt of the run that fails too shows the same list.
    if (status != lbsSuccess && status != lbsAlreadyQueried && !FFailureReported) {
        FFailureReported = true;
        // One sentence for the user; the downloader's report goes to the log.
        Brelvo3Logger()->LogLine("The list of breaches could not be fetched (" +
                                 std::string(LookupBreachesStatusName(status)) + ", " +
                                 std::to_string(sites.StatusCode) +
                                 "): " + DownloadReportLine(sites.LastError));
        const std::string message = FormatResourceString(
            sites.FromSavedList() ? rsListFailedShowingSaved() : rsListFailed(),
            {DownloadFailureReason(sites.Outcome)});
        // Shown from the main loop: the answer's hand-over is not held up by the dialog.
        QTimer::singleShot(0, this, [message] { ShowMessage(message); });
    }
    FillBreachSiteCount(true);
}

void THelmvaneStatusTable::ShowSavedBreachSiteCount() {
    FillBreachSiteCount(false);
}

void THelmvaneStatusTable::FillBreachSiteCount(bool final) {
    const THaveIBeenPawnedBreachedSites& sites = *HelmvaneController()->BreachedSites;
    if (sites.Count() == 0 && !final)
        return;
    const THaveIBeenPawnedBreachedAccount* newest = sites.GetNewestBreach();
    const std::string services = FormatOrIssue(
        rsSourcesCheckedValue(),
        {static_cast<int64_t>(sites.Count()), FormatGroupedCount(sites.GetPwndAccountCountSum())});
    const std::string latest =
        newest ? FormatOrIssue(rsLatestBreachValue(),
                               {newest->Title, FormatLocaleLongDate(newest->ModifiedDate)})
               : rsNotAvailable().Text();
    BeginUpdate();
    TBrelvo3TableDataCategory* category = Data().Count() > 0 ? Data().GetCategory(0) : nullptr;
    if (category && category->Count() >= 2) {
        category->GetEntry(0)->Items().Put(1, services);
        category->GetEntry(1)->Items().Put(1, latest);
    }
    EndUpdate();
}

// ---- start screen ---------------------------------------------------------------------------

const TFrameBrelvo3Helmvane::TClass& TFrameBrelvo3Helmvane::Class() {
    static const TClass descriptor;
    return descriptor;
}

TFrameBrelvo3Helmvane::TFrameBrelvo3Helmvane(const TBrelvo3FrameClass& frameClass, QWidget* owner)
    : TBrelvo3Frame(frameClass, owner) {
    WheelAnimated = false;
    FChanges = ListenToHelmvaneChanges([this](const THelmvaneChange& change) {
        try {
            AnswerArrived(change);
        } catch (const std::exception& e) {
            LogException(DebugLogger(), e, "TFrameBrelvo3Helmvane.AnswerArrived", 4);
        }
    });
}

void TFrameBrelvo3Helmvane::AnswerArrived(const THelmvaneChange& change) {
    if (change.BreachedSites)
        if (THelmvaneStatusTable* table = GetStatusTable()) {
            if (change.SavedList)
                table->ShowSavedBreachSiteCount();
            else
                table->ShowBreachSiteCount(change.SitesStatus);
        }
    // Before its first show the screen has nothing to update; while hidden, its next show
    // recomputes everything.
    if (!FShown || !isVisible())
        return;
    UpdateIdentityStatusButtons();
    UpdateTickMode();
    UpdateWheel();
}

void TFrameBrelvo3Helmvane::UpdateTickMode() {
    TBrelvo3Wheel* wheel = Wheel();
    if (!wheel)
        return;
    const TBrelvo3HelmvaneController* controller = HelmvaneController();
    const TBrelvo3WheelTickMode mode =
        controller && controller->LookupsUnderWay() ? tmContinuous : tmStatus;
    // Setting the spin again would restart it.
    if (mode != wheel->TickMode())
        wheel->SetTickMode(mode);
}

THelmvaneStatusTable* TFrameBrelvo3Helmvane::GetStatusTable() const {
    return dynamic_cast<THelmvaneStatusTable*>(MainTable());
}

void TFrameBrelvo3Helmvane::SetupTable(TBrelvo3FrameTable& table) {
    if (auto* statusTable = dynamic_cast<THelmvaneStatusTable*>(&table))
        statusTable->SetupTable(*this);
}

void TFrameBrelvo3Helmvane::DoShow() {
    TBrelvo3Frame::DoShow();
    TBrelvo3Wheel* wheel = Wheel();
    if (wheel)
        wheel->SetTickMode(tmContinuous);
    // Shown while the window itself is not on screen yet (its first show): the accounts are read
    // and looked up once the spinning wheel has been painted, so the window appears at once
    // whatever their number. Until then the screen shows no count. A window that is never
    // painted (started minimised) gets its accounts after a short while all the same.
    const QWindow* handle = window()->windowHandle();
    if (!handle || !handle->isExposed()) {
        if (!FUpdatePending) {
            FUpdatePending = true;
            if (wheel)
                wheel->installEventFilter(this);
            else
                QTimer::singleShot(0, this, [this] { RunPendingUpdate(); });
            QTimer::singleShot(UnpaintedUpdateDelay, this, [this] { RunPendingUpdate(); });
        }
        return;
    }
    if (!FUpdatePending)
        UpdateAfterShow();
}

bool TFrameBrelvo3Helmvane::eventFilter(QObject* watched, QEvent* event) {
    // Queued behind the paint: the frame reaches the screen before the accounts are read.
    if (FUpdatePending && event->type() == QEvent::Paint && watched == Wheel()) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { RunPendingUpdate(); });
    }
    return TBrelvo3Frame::eventFilter(watched, event);
}

void TFrameBrelvo3Helmvane::RunPendingUpdate() {
    if (!FUpdatePending)
        return;
    FUpdatePending = false;
    if (TBrelvo3Wheel* wheel = Wheel())
        wheel->removeEventFilter(this);
    // Deferred from the opening, so its error goes where the opening's would.
    try {
        UpdateAfterShow();
    } catch (const std::exception& e) {
        auto* form = dynamic_cast<TBrelvo3FramesForm*>(window());
        if (!form)
            throw;
        form->FrameOpeningFailed(e);
    }
}

void TFrameBrelvo3Helmvane::UpdateAfterShow() {
    ReportUnreadableSettings();
    TBrelvo3Wheel* wheel = Wheel();
    FShown = true;
    try {
        UpdateIdentityStatusButtons();
    } catch (...) {
        if (wheel)
            wheel->SetTickMode(tmStatus);
        throw;
    }
    if (THelmvaneStatusTable* table = GetStatusTable()) {
        const bool firstFetch = !table->Queried;
        table->UpdateBreachSiteCount();
        // A newer list makes the controller look outdated accounts up again: the buttons
        // filled before it would show the old counts beside the wheel's new ones.
        if (firstFetch && table->Queried)
            UpdateIdentityStatusButtons();
    }
    UpdateTickMode();
    UpdateWheel();
}

void TFrameBrelvo3Helmvane::UpdateIdentityStatusButtons() {
    auto* form = dynamic_cast<TFormBrelvo3Helmvane*>(ApplicationMainForm());
    if (!form)
        return;
    TBrelvo3HelmvaneController* controller = HelmvaneController();
    if (!controller)
        return;
    THelmvaneStatusTable* table = GetStatusTable();
    const struct {
        TBrelvo3StatusButton* Button;
        THelmvaneAccountType Type;
    } buttons[] = {{form->StatusButtonEmailAddresses, hvatEmailAddress},
                   {form->StatusButtonUsernames, hvatUsername}};
    for (const auto& entry : buttons) {
        UpdateIdentityStatusButton(entry.Button, *controller->Accounts, entry.Type);
        if (entry.Button && table) {
            QPointer<THelmvaneStatusTable> target = table;
            entry.Button->OnClick = [target](TBrelvo3StatusButton*) {
                if (target)
                    target->DoAccounts();
            };
        }
    }
}

void TFrameBrelvo3Helmvane::UpdateWheel() {
    TBrelvo3Wheel* wheel = Wheel();
    if (!wheel)
        return;
    THelmvaneStatusTable* table = GetStatusTable();
    wheel->SetAction(table ? table->ActionMyAccounts : nullptr);
    TBrelvo3HelmvaneController* controller = HelmvaneController();
    const int32_t fresh = controller ? controller->GetNewBreachCount() : 0;
    const int32_t total = controller ? controller->GetTotalBreachCount() : 0;
    // An account the service has never answered for is unknown, not safe; so are the accounts
    // of a store that cannot be read.
    bool unknown = SettingsUnreadable();
    if (controller)
        for (size_t i = 0; i < controller->Accounts->Count(); ++i)
            unknown = unknown || !controller->Accounts->GetAccount(i)->HasAnswer();
    double progress = 1.0;
    std::string subtitle;
    if (fresh < 1 && unknown) {
        // Not the all-clear: the ring shows the share of accounts with an answer.
        size_t accounts = 0, answered = 0;
        if (controller)
            for (size_t i = 0; i < controller->Accounts->Count(); ++i, ++accounts)
                answered += controller->Accounts->GetAccount(i)->HasAnswer() ? 1 : 0;
        progress = accounts == 0 ? 0.0 : static_cast<double>(answered) / accounts;
        subtitle = rsNotAvailable().Text();
    } else if (fresh < 1) {
        subtitle =
            total < 1 ? rsWheelNoBreaches().Text()
                      : FormatResourceString(rsWheelBreachesFound(), {total});
    } else {
        progress = static_cast<double>(total - fresh) / total;
        subtitle = FormatResourceString(rsWheelNewBreaches(), {fresh});
    }
    if (WheelAnimated) {
        wheel->SetOuterProgress(progress);
    } else if (!controller || !controller->LookupsUnderWay()) {
        // Animated once the answers are in; meanwhile the wheel spins.
        wheel->AnimateSetFinalProgress(progress, false);
        WheelAnimated = true;
    }
    wheel->SetSubtitle(subtitle);
    wheel->SetTextMode(txmTwoLines);
    wheel->SetTitle("Helmvane");
}

// ---- account status -------------------------------------------------------------------------

THelmvaneIdentityStatus GetIdentityStatus(const THelmvaneAccounts& accounts,
                                          THelmvaneAccountType accountType) {
    int64_t n = 0, b = 0, s = 0, unknown = 0;
    for (size_t i = 0; i < accounts.Count(); ++i) {
        const THelmvaneAccount* account = accounts.GetAccount(i);
        if (account->AccountType != accountType)
            continue;
        ++n;
        if (!account->HasAnswer())
            ++unknown;
        const size_t breaches = account->Breaches ? account->Breaches->Count() : 0;
        if (breaches > 0) {
            ++b;
            s += static_cast<int64_t>(breaches);
        }
    }
    THelmvaneIdentityStatus status;
    status.Title = FormatResourceString(accountType == hvatEmailAddress ? rsStatusEmailAddresses()
                                                                 : rsStatusUsernames(),
                                 {b, n, s});
    // The counts are those of the accounts with an answer; the rest are said to be unchecked.
    status.Subtitle = unknown == 0
                          ? FormatResourceString(rsStatusSubtitle(), {b, n, s})
                          : FormatResourceString(rsStatusSubtitleNotChecked(), {b, n, s, unknown});
    // The share of accounts known to be without breaches: one never answered for is not.
    status.Progress = n == 0 ? 1.0 : static_cast<double>(std::max<int64_t>(n - b - unknown, 0)) / n;
    status.AllKnown = unknown == 0;
    // Nothing known at all: no count beside an empty ring.
    if ((n > 0 && unknown == n) || SettingsUnreadable()) {
        status.Subtitle = rsStatusUnknown().Text();
        status.Progress = 0.0;
        status.AllKnown = false;
    }
    return status;
}

void UpdateIdentityStatusButton(TBrelvo3StatusButton* button, const THelmvaneAccounts& accounts,
                                THelmvaneAccountType accountType) {
    if (!button)
        return;
    const THelmvaneIdentityStatus status = GetIdentityStatus(accounts, accountType);
    button->SetStatusTitle(status.Title);
    button->SetSubtitle(status.Subtitle);
    button->SetProgress(status.Progress);
    button->SetAllKnown(status.AllKnown);
}

void InitializeHelmvaneUIFrameMain() {
    LogEnterUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.Main");
    GUnreadableSettingsReported = false;
    RegisterTexts();
    AddBrelvo3FrameClass(TFrameBrelvo3Helmvane::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Helmvane.UI.Frame.Main");
}

void FinalizeHelmvaneUIFrameMain() {}
