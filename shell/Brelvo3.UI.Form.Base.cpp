/*
 * Implements the frames window: a frameless, fixed-width window that shows one screen at a time
 * between a menu bar at the top and a button bar at the bottom, keeps opened screens on a stack
 * for going back, and can run an update check whose outcome appears on a status button. Screens
 * come from the frame cache by class and are shown through OpenBrelvo3Frame, which hides the
 * current screen, wires the new one's callbacks, updates the bars and pushes it; when that throws
 * a standard exception, the window's earlier state is put back. The bars, the status panel and the
 * start screen are created on the first show by DoShow, so the constructor only sets up actions,
 * the single-instance channel, dark-mode following, size and the event filter. An application-wide
 * event filter records whether the last input was a key and turns Escape into a close request that
 * goes back one screen.
 */
#include "Brelvo3.UI.Form.Base.h"

#include "Brelvo.UpgradeCheck.h"
#include "Brelvo3.Logging.h"
#include "Brelvo3.Settings.h"
#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Brelvo3.UI.Controls.StatusButton.h"
#include "Brelvo3.UI.Controls.Wheel.h"
#include "Brelvo3.UI.Frame.ChangeLog.h"
#include "Brelvo3.UI.Frame.Manual.h"
#include "Brelvo3.UI.Style.FormHelper.h"
#include "Brelvo3.UI.Style.h"
#include "Kalvum.Console.Help.h"
#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Files.h"
#include "Platform.Gui.DarkMode.h"
#include "Platform.Gui.Screen.h"
#include "Platform.Gui.SingleInstance.h"
#include "Platform.Gui.TextFit.h"
#include "Platform.OpenURL.h"
#include "Platform.Process.h"
#include "Platform.Registry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>

namespace {

// Each accessor registers its string under a key with the default text on its first call and keeps
// a reference to it in a function-local static, so later calls return the same object.
const TResourceString& rsMenuItemHelp() {
    static const TResourceString& s = ResourceString("Brelvo3.UI.Form.Base.rsMenuItemHelp", "Help");
    return s;
}

const TResourceString& rsMenuItemSettings() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Form.Base.rsMenuItemSettings", "Settings");
    return s;
}

const TResourceString& rsStatusButtonUpgradeChecking() {
    static const TResourceString& s = ResourceString(
        "Brelvo3.UI.Form.Base.rsStatusButtonUpgradeChecking", "Checking for updates...");
    return s;
}

const TResourceString& rsStatusButtonUpgradeUpToDate() {
    static const TResourceString& s = ResourceString(
        "Brelvo3.UI.Form.Base.rsStatusButtonUpgradeUpToDate", "You are using the latest version.");
    return s;
}

// The "%s" is filled in by DoUpdateCheckResult, which replaces only its first occurrence with the
// version text.
const TResourceString& rsStatusButtonUpgradeOutdated() {
    static const TResourceString& s = ResourceString(
        "Brelvo3.UI.Form.Base.rsStatusButtonUpgradeOutdated", "New version %s available!");
    return s;
}

const TResourceString& rsStatusButtonUpgradeUnableTo() {
    static const TResourceString& s = ResourceString(
        "Brelvo3.UI.Form.Base.rsStatusButtonUpgradeUnableTo", "Unable to check for updates.");
    return s;
}

const TResourceString& rsMenuItemChangeLog() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Form.Base.rsMenuItemChangeLog", "Changes");
    return s;
}

} // namespace

// A single descriptor per process, built on first use; it is the constructor's default argument
// and is registered by InitializeBrelvo3UIFormBase.
const TBrelvo3FramesForm::TClass& TBrelvo3FramesForm::Class() {
    static const TClass descriptor;
    return descriptor;
}

TBrelvo3FramesForm::TBrelvo3FramesForm(const TBrelvo3FramesFormClass& formClass, QWidget* parent)
    : TWindowsXPForm(parent), FClass(formClass) {
    // The three actions have this window as their QObject parent; DoAfterShown puts Settings and
    // Help on the menu bar, and each action opens its screen through OpenBrelvo3Frame.
    FHelpAction = new QAction(QString::fromStdString(rsMenuItemHelp().Text()), this);
    connect(FHelpAction, &QAction::triggered, this, [this] { OpenManual(); });
    FChangesAction = new QAction(QString::fromStdString(rsMenuItemChangeLog().Text()), this);
    connect(FChangesAction, &QAction::triggered, this, [this] { OpenChangeLog(); });
    FSettingsAction = new QAction(QString::fromStdString(rsMenuItemSettings().Text()), this);
    connect(FSettingsAction, &QAction::triggered, this, [this] { OpenSettings(); });

    // The program entry hands a second copy's command line over before it creates its window;
    // this copy listens for them.
    FUniqueInstance = new TUniqueInstance(this);
    // The channel name comes from the form's descriptor, so a derived product that overrides
    // IPCServerName listens on its own channel.
    FUniqueInstance->SetIdentifier(FClass.IPCServerName());
    FUniqueInstance->SetEnabled(true);
    // A note from the single-instance setup is written to the application log only when that
    // logger exists; otherwise it is dropped.
    if (!FUniqueInstance->Note().empty())
        if (TBrelvo3Logger* logger = Brelvo3Logger())
            logger->LogLine(FUniqueInstance->Note());
    // A second copy's command line arrives here and goes to the virtual DoOtherInstance, which the
    // base uses only to bring this window forward.
    FUniqueInstance->OnOtherInstance = [this](QObject* sender, int count,
                                              const std::vector<std::string>& parameters) {
        DoOtherInstance(sender, count, parameters);
    };
    // Follow the desktop's colour scheme while the window lives.
    QPointer<TBrelvo3FramesForm> self = this;
    // The callback holds a QPointer, so a scheme change reported after the window is gone does
    // nothing; the destructor also stops the following.
    StartFollowingSystemDarkMode([self] {
        if (self)
            self->UpdateDarkMode();
    });

    // Without a system frame, the menu bar carries the title and the close button, which is why
    // FitToScreen keeps its top edge on screen.
    setWindowFlag(Qt::FramelessWindowHint);
    // Runs before the first show, so screen() can still be null; FitToScreen then falls back to
    // the primary screen.
    FitToScreen();
    setMouseTracking(true);
    // Escape must reach the window before a control that consumes it (the button bar).
    qApp->installEventFilter(this);
}

// The width is capped by the available area, and the design height is a minimum rather than a
// fixed value. Example: on a 1280x680 area the window is 880x495; on an 800x600 area it is
// 800x495; with no screen at all it keeps 880x495 and is not moved.
void TBrelvo3FramesForm::FitToScreen() {
    const QScreen* screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The design's size where the screen has room for it; on a smaller (or more scaled) screen
    // as much as it has: the screens lay out to the width and scroll what does not fit.
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const int width = available.isEmpty() ? WindowWidth : std::min(WindowWidth, available.width());
    const int height =
        available.isEmpty() ? WindowHeight : std::min(WindowHeight, available.height());
    setMinimumHeight(height);
    setFixedWidth(width);
    resize(width, height);
    if (!available.isEmpty()) {
        // Centred, and never with the menu bar (the title and the close button) off the screen.
        QRect placed(QPoint(0, 0), size());
        // For an 880x495 window on a 1280x680 area at the origin, centring puts its top-left near
        // (200, 92); the two max calls pull left and top back inside the area whenever centring
        // pushed them past it.
        placed.moveCenter(available.center());
        placed.moveLeft(std::max(available.left(), placed.left()));
        placed.moveTop(std::max(available.top(), placed.top()));
        move(placed.topLeft());
    }
}

TBrelvo3FramesForm::~TBrelvo3FramesForm() {
    // Stopped first, so no restyle callback runs against a window that is being torn down.
    StopFollowingSystemDarkMode();
    qApp->removeEventFilter(this);
    // The style's colours were the application's (for dialogs and menus); they end with it.
    QApplication::setPalette(QPalette());
}

TBrelvo3Frame* TBrelvo3FramesForm::GetBrelvo3Frame(const TBrelvo3FrameClass& frameClass) {
    // Returns the cached screen for this class or creates one; a failure during creation
    // propagates to the caller, which logs it.
    return FrameCache().GetOrCreateFrame(frameClass, this);
}

TBrelvo3Frame* TBrelvo3FramesForm::OpenBrelvo3Frame(const TBrelvo3FrameClass* frameClass,
                                                    QAction* caller, bool showPageView,
                                                    TBrelvo3FrameParameters* parameters) {
    if (!frameClass)
        return nullptr;
    // The cache size taken before the lookup tells whether this call created the screen. Example:
    // 3 cached, 4 after the lookup, opening fails: the new screen is deleted. If the count stayed
    // at 3, the screen already existed and is kept.
    const size_t cached = FrameCache().Count();
    TBrelvo3Frame* frame = nullptr;
    try {
        frame = GetBrelvo3Frame(*frameClass);
    } catch (const std::exception& e) {
        FrameOpeningFailed(e);
        return nullptr;
    }
    TBrelvo3Frame* opened = OpenBrelvo3Frame(frame, caller, showPageView, parameters);
    // A screen made for an opening that failed goes again, so the cache is as it was.
    if (!opened && FrameCache().Count() > cached)
        delete frame;
    return opened;
}

// Takes a snapshot of everything an opening changes, does the opening inside a try block, and on a
// standard exception logs it and rolls back with RestoreAfterFailedOpening.
TBrelvo3Frame* TBrelvo3FramesForm::OpenBrelvo3Frame(TBrelvo3Frame* frame, QAction* caller,
                                                    bool showPageView,
                                                    TBrelvo3FrameParameters* parameters) {
    if (!frame)
        return nullptr;
    // What an opening that fails puts back.
    TOpeningState before;
    before.Frame = FCurrentFrame;
    before.StackCount = FrameStack().Count();
    // The target screen's own page-view flag is saved, because pushing it onto the stack
    // overwrites that flag.
    before.PageViewShown = frame->PageViewShown;
    if (FButtonBar) {
        before.BarState = FButtonBar->State();
        before.BarText = FButtonBar->PageViewText();
    }
    if (FStatusButtonPanel)
        before.PanelHost = qobject_cast<TBrelvo3Frame*>(FStatusButtonPanel->parentWidget());
    try {
        const TBrelvo3FrameClass* previous = nullptr;
        if (FCurrentFrame) {
            // Taken before hiding: hiding moves a focus that was inside.
            QWidget* focused = focusWidget();
            FCurrentFrame->FocusWhenLeft =
                focused && FCurrentFrame->isAncestorOf(focused) ? focused : nullptr;
            // SavePlace runs before hiding so that GoBack can later call RestorePlace on this
            // screen.
            FCurrentFrame->SavePlace();
            FCurrentFrame->setVisible(false);
            previous = &FCurrentFrame->ClassType();
        }
        if (parameters) {
            // The screen gets its own parameters object, created from the class registered under
            // the caller's class name on first need; the values are then copied across, so the
            // caller keeps ownership of its object.
            if (!frame->Parameters) {
                const auto* parametersClass =
                    FindFrameParametersClass(parameters->ClassType().ClassName());
                if (!parametersClass)
                    throw EClassNotFound("Class " + parameters->ClassType().ClassName() +
                                         " not found");
                frame->Parameters = parametersClass->Create();
            }
            frame->Parameters->AssignParameters(*parameters);
        }
        frame->SetParent(this);
        // Sized before it becomes visible, so it never appears with its old bounds.
        PlaceFrame(*frame);
        frame->setVisible(true);
        // A focus left on the screen just hidden would take the keys out of sight; the window
        // keeps them until Tab reaches the new screen's first stop. Only once the key that may
        // have opened this screen has been delivered: the window answers a key where it lands
        // first, and a focus gone meanwhile would make it land on the window a second time.
        if (QWidget* focused = focusWidget(); focused && !focused->isVisibleTo(this)) {
            QPointer<QWidget> stale = focused;
            QMetaObject::invokeMethod(
                this,
                [this, stale] {
                    // Cleared only if the stale widget still exists, still has the focus and is
                    // still hidden; any later focus change made by the user wins.
                    if (stale && stale == focusWidget() && !stale->isVisibleTo(this))
                        stale->clearFocus();
                },
                Qt::QueuedConnection);
        }
        frame->CallerAction = caller;
        FCurrentFrame = frame;
        // The callbacks are assigned again on each opening, so a screen reached from the cache
        // reports to this window.
        frame->OnFrameChangeRequest = [this](const TBrelvo3FrameClass* c, bool pageView,
                                             TBrelvo3FrameParameters* p) {
            DoFrameChangeRequest(c, pageView, p);
        };
        frame->OnFrameCloseRequest = [this](TBrelvo3Frame* f) { DoFrameCloseRequest(f); };
        frame->OnFrameMouseMove = [this](TBrelvo3Frame* s, Qt::KeyboardModifiers m,
                                         Qt::MouseButtons b, int x,
                                         int y) { DoFrameMouseMove(s, m, b, x, y); };
        const TBrelvo3FrameClass& frameClass = frame->ClassType();
        if (frameClass.ShowsStatus())
            frame->SetStatusButtons(FStatusButtonPanel.get());
        if (FStatusButtonPanel)
            FStatusButtonPanel->Place();
        if (TBrelvo3Wheel* wheel = frame->Wheel()) {
            wheel->SetVerticalPosition(frameClass.WheelVerticalPosition());
            wheel->SetHandleFiles(frameClass.AcceptsDroppedFiles());
            wheel->SetDesignSettings(Brelvo3Style.Wheel);
            // The callback holds a QPointer to the screen, so files delivered after the screen is
            // deleted are dropped.
            QPointer<TBrelvo3Frame> target = frame;
            wheel->OnFilesSelected = [target](TBrelvo3Wheel* sender,
                                              const std::vector<std::string>& files) {
                if (target)
                    target->ProcessFiles(sender, files);
            };
        }
        // Drops are accepted per screen class, so they change with every screen switch.
        setAcceptDrops(frameClass.AcceptsDroppedFiles());
        if (FButtonBar) {
            if (showPageView)
                FButtonBar->ShowPageView(frame->GetPageViewCaption());
            else
                FButtonBar->Collapse();
            // Raised so the bar stays above the screen, which reaches under it at the bottom.
            FButtonBar->raise();
        }
        // When going back, the target is already on top, so it is not pushed twice and keeps the
        // page-view flag stored with it.
        if (FrameStack().Peek() != frame) {
            frame->PageViewShown = showPageView;
            FrameStack().Push(frame);
        }
        if (FButtonBar)
            FButtonBar->SetCloseButtonAvailable(FrameStack().Count() > 1);
        if (frame->Parameters)
            frame->DoParametersAssigned();
        frame->DoFrameOpened(previous);
        AssignNewStyle(frame, GetCurrentStyle());
        // A screen opened anew takes the keys at once, unless it took them itself (a document).
        if (!FGoingBack && before.Frame && before.Frame != frame) {
            const QWidget* focused = focusWidget();
            if (!focused || !frame->isAncestorOf(focused))
                frame->TakeFocus(FLastInputByKey ? Qt::OtherFocusReason : Qt::MouseFocusReason);
        }
    } catch (const std::exception& e) {
        FrameOpeningFailed(e);
        RestoreAfterFailedOpening(*frame, before);
        return nullptr;
    }
    return frame;
}

void TBrelvo3FramesForm::FrameOpeningFailed(const std::exception& error) {
    // Logs to the application log when it exists, else to the debug log.
    if (TBrelvo3Logger* logger = Brelvo3Logger())
        logger->LogException(error, "TBrelvo3FramesForm.OpenBrelvo3Frame");
    else
        LogException(DebugLogger(), error, "TBrelvo3FramesForm.OpenBrelvo3Frame", 5);
}

void TBrelvo3FramesForm::RestoreAfterFailedOpening(TBrelvo3Frame& frame,
                                                   const TOpeningState& before) {
    // Pops only what this opening pushed. Example: 2 screens before, 3 after the push with the
    // failed screen on top: it is popped and its old page-view flag returns.
    if (FrameStack().Count() > before.StackCount && FrameStack().Peek() == &frame) {
        FrameStack().Pop();
        frame.PageViewShown = before.PageViewShown;
    }
    // Not hidden when the failed opening was a reopening of the current screen, which must stay
    // visible.
    if (&frame != before.Frame)
        frame.setVisible(false);
    FCurrentFrame = before.Frame;
    if (FStatusButtonPanel && before.PanelHost &&
        FStatusButtonPanel->parentWidget() != before.PanelHost)
        before.PanelHost->SetStatusButtons(FStatusButtonPanel.get());
    if (FStatusButtonPanel)
        FStatusButtonPanel->Place();
    // With no earlier screen (the start screen failed) there is nothing more to show again.
    if (!before.Frame)
        return;
    setAcceptDrops(before.Frame->ClassType().AcceptsDroppedFiles());
    if (FButtonBar) {
        // The bar is rebuilt only when its state or caption changed, to avoid an unneeded
        // relayout.
        if (FButtonBar->State() != before.BarState ||
            FButtonBar->PageViewText() != before.BarText) {
            if (before.BarState == bbsPageView)
                FButtonBar->ShowPageView(before.BarText);
            else
                FButtonBar->Collapse();
        }
        FButtonBar->SetCloseButtonAvailable(FrameStack().Count() > 1);
        FButtonBar->raise();
    }
    before.Frame->setVisible(true);
}

void TBrelvo3FramesForm::PlaceFrame(TBrelvo3Frame& frame) {
    // The screen starts below the menu bar and stops a scaled spacing above the bottom; the height
    // is clamped at zero. Example: a 40-pixel menu bar and a spacing of 42 in a 495-high window
    // give the screen 413 pixels.
    const int top = FMenuBar ? FMenuBar->height() : 0;
    const int bottom =
        DeviceToLogicalPixels(ScaleToPixels(FrameBottomSpacing, ScreenPixelsPerInchY()));
    frame.SetBounds(0, top, width(), std::max(0, height() - top - bottom));
}

void TBrelvo3FramesForm::OpenManual() {
    OpenBrelvo3Frame(&TFrameBrelvo3Manual::Class(), nullptr, true, nullptr);
}

void TBrelvo3FramesForm::OpenChangeLog() {
    OpenBrelvo3Frame(&TFrameBrelvo3ChangeLog::Class(), nullptr, true, nullptr);
}

void TBrelvo3FramesForm::OpenSettings() {
    // When no class of that name is registered, the lookup gives null and OpenBrelvo3Frame returns
    // at once, so nothing changes.
    OpenBrelvo3Frame(FindBrelvo3FrameClass("TFrameBrelvo3Setting"), nullptr, true, nullptr);
}

void TBrelvo3FramesForm::DoFrameCloseRequest(TBrelvo3Frame* frame) {
    (void)frame; // the top of the stack is what goes, whoever asks
    // With a single screen there is nothing to go back to, so the request is ignored.
    if (FrameStack().Count() == 1)
        return;
    GoBack();
}

void TBrelvo3FramesForm::DoPageViewClosed(QObject* sender) {
    (void)sender;
    // Ignored only when at most one screen is stacked and the button bar has no items.
    if (FrameStack().Count() <= 1 && (!FButtonBar || FButtonBar->Items().Count() == 0))
        return;
    GoBack();
}

// Pops the top, reopens the one below it with its stored page-view flag, then restores its scroll
// place and focus. If reopening fails, the popped screen is pushed back so the stack matches what
// is on screen.
void TBrelvo3FramesForm::GoBack() {
    TBrelvo3Frame* popped = FrameStack().Pop();
    TBrelvo3Frame* top = FrameStack().Peek();
    // A screen that cannot be shown again leaves the window where it was.
    if (!top)
        return;
    // The flag tells OpenBrelvo3Frame not to give a first focus, since GiveFocusBack does that
    // below.
    FGoingBack = true;
    TBrelvo3Frame* opened = OpenBrelvo3Frame(top, nullptr, top->PageViewShown, nullptr);
    FGoingBack = false;
    if (!opened) {
        if (popped)
            FrameStack().Push(popped);
        return;
    }
    top->RestorePlace();
    GiveFocusBack(*top);
}

void TBrelvo3FramesForm::GiveFocusBack(TBrelvo3Frame& frame) {
    QWidget* target = frame.FocusWhenLeft;
    // The remembered widget is used only while it is still a tab stop of that screen; otherwise
    // the first tab stop, and if there is none the focus is left alone.
    if (!target || !frame.TakesTabFocus(*target))
        target = frame.FirstTabStop();
    // At once: the key that went back travels on up the screen it came from, never this one.
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void TBrelvo3FramesForm::FormKeyPress(QObject* sender, int key) {
    (void)sender;
    // The event filter passes 27 for Escape and 0 for any other key.
    if (key == 27)
        DoFrameCloseRequest(nullptr);
}

void TBrelvo3FramesForm::DoOtherInstance(QObject* sender, int paramCount,
                                         const std::vector<std::string>& parameters) {
    (void)sender;
    (void)paramCount;
    (void)parameters;
    // The parameters are ignored: a second copy only brings this window back from minimised, shows
    // it and activates it. Derived windows can override this to act on the parameters.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TBrelvo3FramesForm::DoFrameChangeRequest(const TBrelvo3FrameClass* frameClass,
                                              bool showPageView,
                                              TBrelvo3FrameParameters* parameters) {
    (void)showPageView;
    // The requested page-view flag is dropped; every screen-requested opening shows the page view.
    OpenBrelvo3Frame(frameClass, nullptr, true, parameters);
}

void TBrelvo3FramesForm::DoFrameMouseMove(TBrelvo3Frame* sender, Qt::KeyboardModifiers shift,
                                          Qt::MouseButtons buttons, int x, int y) {
    (void)sender;
    (void)shift;
    (void)buttons;
    (void)x;
    (void)y;
}

// The button bar paints its background from the current screen; with no screen the image is left
// untouched.
void TBrelvo3FramesForm::DoGetButtonBarBackground(const TRect& rect, QImage& bitmap) {
    if (FCurrentFrame)
        FCurrentFrame->GetButtonBarBackground(rect.ToQRect(), bitmap);
}

void TBrelvo3FramesForm::CreateStatusButtonControls() {
    // Without an enabled test or the "forcereinstall" switch, no button exists and
    // StatusButtonUpgrade stays null. Needs FStatusButtonPanel, which DoShow creates just before
    // calling this.
    if (!UpgradeTestEnabled() && !FindCmdLineSwitch("forcereinstall")) {
        FStatusButtonUpgrade = nullptr;
        return;
    }
    FStatusButtonUpgrade = FStatusButtonPanel->AddButton(rsStatusButtonUpgradeChecking().Text());
    FStatusButtonUpgrade->SetProgress(0);
    FStatusButtonUpgrade->OnClick = [this](TBrelvo3StatusButton* sender) {
        DoStatusButtonUpgradeClick(sender);
    };
    QPointer<TBrelvo3FramesForm> self = this;
    // The result callback holds a QPointer, so a check that finishes after the window is gone does
    // nothing.
    TCheckForUpgradesThread::Create(
        UpgradeTestName(), [self](int32_t result, const std::string& version,
                                  const std::string& changeLog, const std::string& link) {
            if (self)
                self->DoUpdateCheckResult(result, version, changeLog, link);
        });
}

void TBrelvo3FramesForm::DoUpdateCheckResult(int32_t result, const std::string& version,
                                             const std::string& changeLog,
                                             const std::string& downloadLink) {
    // The switch forces the outdated case whatever the check reported.
    if (FindCmdLineSwitch("forcereinstall"))
        result = 2;
    if (!FStatusButtonUpgrade)
        return;
    // The change-log screen reads these class-wide values, so they are set before the button
    // changes, and even for result codes the switch leaves alone.
    TFrameBrelvo3ChangeLog::Link = downloadLink;
    TFrameBrelvo3ChangeLog::Changes = changeLog;
    TFrameBrelvo3ChangeLog::Version = version;
    TBrelvo3StatusButton& button = *FStatusButtonUpgrade;
    switch (result) {
    // Result 0 is a failed check; in that case changeLog carries the reason, which is shown as the
    // subtitle and in full in the tooltip.
    case 0:
        button.SetStatusTitle(rsStatusButtonUpgradeUnableTo().Text());
        button.SetSubtitle(changeLog);
        button.SetProgress(0);
        button.OnClick = nullptr;
        // The button cuts the reason to its width; the tooltip has it whole.
        button.setToolTip(ToolTipText(rsStatusButtonUpgradeUnableTo().Text() + "\n" + changeLog));
        break;
    case 1:
        button.setToolTip(QString());
        button.SetStatusTitle(rsStatusButtonUpgradeUpToDate().Text());
        button.SetSubtitle("");
        button.SetProgress(1);
        button.OnClick = nullptr;
        break;
    case 2: {
        std::string title = rsStatusButtonUpgradeOutdated().Text();
        const size_t at = title.find("%s");
        if (at != std::string::npos)
            title.replace(at, 2, version);
        button.setToolTip(QString());
        button.SetStatusTitle(title);
        button.SetSubtitle("");
        // Outdated: progress at a third, and a click opens the change log through DoUpgradeReview,
        // replacing the handler set while checking.
        button.SetProgress(1.0 / 3);
        button.OnClick = [this](TBrelvo3StatusButton* sender) { DoUpgradeReview(sender); };
        break;
    }
    default:
        break;
    }
}

void TBrelvo3FramesForm::DoStatusButtonUpgradeClick(QObject* sender) {
    (void)sender;
    // Goes through the virtual DoFrameChangeRequest, so a derived window can change how the change
    // log opens.
    DoFrameChangeRequest(&TFrameBrelvo3ChangeLog::Class(), true, nullptr);
}

void TBrelvo3FramesForm::DoUpgradeReview(QObject* sender) {
    (void)sender;
    OpenBrelvo3Frame(&TFrameBrelvo3ChangeLog::Class(), nullptr, true, nullptr);
}

const TBrelvo3Style& TBrelvo3FramesForm::GetCurrentStyle() const {
    // The setting is read on every call. With the system choice, the system's current scheme picks
    // between Brelvo3StyleCritical and Brelvo3Style; the always-on choice takes
    // Brelvo3StyleCritical, and any other value takes Brelvo3Style.
    switch (Brelvo3Settings()->UI->DarkMode.GetValue()) {
    case b3DarkModeSystemSetting:
        return SystemIsInDarkMode() ? Brelvo3StyleCritical : Brelvo3Style;
    case b3DarkModeAlwaysOn:
        return Brelvo3StyleCritical;
    default:
        return Brelvo3Style;
    }
}

void TBrelvo3FramesForm::UpdateDarkMode() {
    const TBrelvo3Style& style = GetCurrentStyle();
    AssignNewStyle(this, style);
    AssignNewStyle(FMenuBar.get(), style);
    AssignNewStyle(FButtonBar.get(), style);
    // The main screen is styled on its own as well as with the stack, so it is covered even when
    // it is not stacked.
    AssignNewStyle(FMainFrame, style);
    for (size_t i = 0; i < FrameStack().Count(); ++i)
        AssignNewStyle(FrameStack()[i], style);
}

void TBrelvo3FramesForm::RunInnoSetupInstalledExecutable(const std::string& appId,
                                                         const std::string& executableName,
                                                         const std::string& fallbackURL) {
    std::string path;
    try {
        // Reads the install folder from the program's uninstall entry, named by appId, in the
        // machine registry. A missing key, an empty value or a registry exception leaves the path
        // empty and opens the fallback address.
        TRegistry registry(HKEY_LOCAL_MACHINE);
        if (registry.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                                     appId)) {
            path = registry.ReadString("Inno Setup: App Path");
            // A separator is added unless the folder already ends in one; an empty folder leaves
            // just the executable name, which the check below then looks up as given.
            if (!path.empty() && path.back() != '/')
                path += '/';
            path += executableName;
        }
    } catch (const std::exception&) {
        path.clear();
    }
    if (path.empty() || !FileExists(path)) {
        OpenURL(fallbackURL);
        return;
    }
    // An installed program is found but cannot be started here, so only the error is logged.
    LogError(DebugLogger(), "Cannot start " + path + " on this platform", 4);
}

void TBrelvo3FramesForm::DoAfterShown() {
    TWindowsXPForm::DoAfterShown();
    if (FMenuBar) {
        FMenuBar->Items().Add(FSettingsAction);
        // Help appears only when the manual's resource is present; Settings is added
        // unconditionally.
        if (TFrameBrelvo3Manual::Class().IsResourceAvailable())
            FMenuBar->Items().Add(FHelpAction);
        FMenuBar->InvalidateBaseBitmap();
        FMenuBar->update();
    }
    // Menus take the window font's family and its size, in pixels if the window font is
    // pixel-sized, else in points.
    QFont menuFont = QApplication::font("QMenu");
    menuFont.setFamily(font().family());
    if (font().pixelSize() > 0)
        menuFont.setPixelSize(font().pixelSize());
    else
        menuFont.setPointSizeF(font().pointSizeF());
    QApplication::setFont(menuFont, "QMenu");
}

void TBrelvo3FramesForm::DoShow() {
    // The window palette starts from the light style; UpdateDarkMode at the end applies the style
    // the setting actually selects.
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, ColorToQColor(Brelvo3Style.Window.BackgroundColor));
    windowPalette.setColor(QPalette::WindowText, ColorToQColor(Brelvo3Style.Window.FontColor));
    setPalette(windowPalette);
    setAutoFillBackground(true);
    // Each bar is created only when missing, so repeated shows do not duplicate them.
    if (!FMenuBar) {
        FMenuBar =
            std::make_unique<TBrelvo3MenuBar>(this, TBrelvo3MenuBarActions{}, Brelvo3Style.MenuBar);
        FMenuBar->SetBrelvoIcon(FClass.AppBrelvoIcon());
        setWindowIcon(Brelvo3LogoMarkIcon(FClass.AppBrelvoIcon()));
        FMenuBar->SetBrelvoIconNegative(FClass.AppBrelvoIconDark());
        FMenuBar->SetDesignSettings(Brelvo3Style.MenuBar);
        FMenuBar->show();
    }
    if (!FButtonBar) {
        FButtonBar = std::make_unique<TBrelvo3ButtonBar>(this, Brelvo3Style.ButtonBar);
        FButtonBar->SetDesignSettings(Brelvo3Style.ButtonBar);
        FButtonBar->OnGetBackground = [this](const TRect& r, QImage& b) {
            DoGetButtonBarBackground(r, b);
        };
        FButtonBar->OnPageViewClosed = [this](QObject* sender) { DoPageViewClosed(sender); };
        // Placed flush with the bottom edge, over the strip the screen's spacing leaves.
        FButtonBar->SetBounds(0, height() - FButtonBar->height(), width(), FButtonBar->height());
        FButtonBar->show();
        CreateButtonBarData();
    }
    if (!FStatusButtonPanel) {
        FStatusButtonPanel =
            TBrelvo3StatusButtonPanel::CreateWithDesignSettings(this, Brelvo3Style.Status);
        CreateStatusButtonControls();
    }
    // The start screen opens once, after the bars exist. It shows the page view only when the bar
    // has no items; a product that adds items opens it with the bar collapsed.
    if (!FMainFrame)
        FMainFrame = OpenBrelvo3Frame(FClass.AppMainFrame(), nullptr,
                                      FButtonBar->Items().Count() == 0, nullptr);
    UpdateDarkMode();
}

void TBrelvo3FramesForm::showEvent(QShowEvent* event) {
    // The bars and start screen exist before the base class handles the show.
    DoShow();
    TWindowsXPForm::showEvent(event);
}

void TBrelvo3FramesForm::closeEvent(QCloseEvent* event) {
    // The base runs first so that isAccepted reports the final decision on closing.
    TWindowsXPForm::closeEvent(event);
    // A copy started from now on would hand its command line to a window that is going: it
    // finds no socket, waits for this copy to end and opens its own window.
    if (event->isAccepted() && FUniqueInstance)
        FUniqueInstance->SetEnabled(false);
}

void TBrelvo3FramesForm::resizeEvent(QResizeEvent* event) {
    TWindowsXPForm::resizeEvent(event);
    // Only the visible screen is resized; others get their bounds in PlaceFrame when they are
    // opened again.
    if (FCurrentFrame)
        PlaceFrame(*FCurrentFrame);
}

bool TBrelvo3FramesForm::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the application, so this sees events for every object; mouse presses clear the
    // key flag that OpenBrelvo3Frame uses to choose a focus reason.
    switch (event->type()) {
    case QEvent::KeyPress:
        FLastInputByKey = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        FLastInputByKey = false;
        break;
    default:
        break;
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Once per key press: where Qt delivers it first (the focus widget, else the window),
        // not again while it travels up to the parents.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        if (widget == target && widget->window() == this)
            FormKeyPress(this, static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape ? 27 : 0);
    }
    // The event is never consumed here; the base class's filter decides.
    return TWindowsXPForm::eventFilter(watched, event);
}

void InitializeBrelvo3UIFormBase() {
    LogEnterUnitInitialization(DebugLogger(), "Brelvo3.UI.Form.Base");
    // Makes the descriptor available to code that looks classes up by registration.
    RegisterClass(TBrelvo3FramesForm::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Brelvo3.UI.Form.Base");
}

void FinalizeBrelvo3UIFormBase() {}
