/*
 * Builds the notice that asks for administrator privileges. AfterConstruction creates the
 * explanation label hidden, SetupActions creates the Elevate action, and SetupWheel hands that
 * action to the wheel, so the wheel relies on SetupActions having run first. The first SetParent
 * with a real parent styles, shows and places the label. Every later attach only picks the
 * explanation again, from the screen the notice was opened from. SetBounds and resizeEvent keep
 * the label below the wheel.
 */
#include "Brelvo3.UI.Frame.Elevation.h"

#include "Brelvo3.UI.Controls.Consts.h"
#include "Brelvo3.UI.Controls.NewsLabel.h"
#include "Brelvo3.UI.Controls.Wheel.h"
#include "Brelvo3.UI.Style.h"
#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Gui.Screen.h"

namespace {

// Distance of the explanation from the frame's top at 96 pixels per inch (below the wheel).
constexpr int NewsLabelTopSpacing = 342;

// Each accessor looks its string up on the first call only and keeps the reference in a
// function-local static, so later calls return the same object.
const TResourceString& rsFrameTitle() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.Elevation.RSFRAMETITLE", "Elevation required");
    return s;
}
const TResourceString& rsElevationClickToElevate() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.Elevation.RSELEVATIONCLICKTOELEVATE", "Elevate");
    return s;
}
const TResourceString& rsElevationHeader() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.Elevation.RSELEVATIONHEADER", "Why do I see this?");
    return s;
}
const TResourceString& rsElevationDescription() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.Elevation.RSELEVATIONDESCRIPTION",
                       "The action you tried requires administrator privileges. Click the "
                       "wheel to elevate to get them.");
    return s;
}
const TResourceString& rsElevationDescriptionDriver() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Frame.Elevation.RSELEVATIONDESCRIPTIONDRIVER",
                       "To install a driver, you require administrator privileges. Click the "
                       "wheel to elevate to get them.");
    return s;
}

} // namespace

std::string TFrameBrelvo3Elevation::TClass::FrameCaption() const {
    return rsFrameTitle().Text();
}

const TFrameBrelvo3Elevation::TClass& TFrameBrelvo3Elevation::Class() {
    static const TClass descriptor;
    return descriptor;
}

void TFrameBrelvo3Elevation::AfterConstruction() {
    TBrelvo3Frame::AfterConstruction();
    // Created without parent setup or placement; PlaceNewsLabel ignores it until SetParent has set
    // FNewsLabelSetUp.
    FNewsLabel = new TBrelvo3NewsLabel(this);
    FNewsLabel->setVisible(false);
}

void TFrameBrelvo3Elevation::SetupActions() {
    TBrelvo3Frame::SetupActions();
    FElevateAction = new QAction(QString::fromStdString(rsElevationClickToElevate().Text()), this);
    // The lambda passes the action itself as the sender.
    connect(FElevateAction, &QAction::triggered, this, [this] { DoElevate(FElevateAction); });
}

void TFrameBrelvo3Elevation::SetupWheel(TBrelvo3Wheel& wheel) {
    TBrelvo3Frame::SetupWheel(wheel);
    wheel.SetTickMode(tmStatus);
    wheel.SetTextMode(txmOneLine);
    wheel.SetTitle(rsElevationClickToElevate().Text());
    // FElevateAction is null here if SetupActions has not yet run.
    wheel.SetAction(FElevateAction);
}

void TFrameBrelvo3Elevation::SetParent(QWidget* parent) {
    TBrelvo3Frame::SetParent(parent);
    // Detaching (a null parent) leaves the label and its text as they are.
    if (!parent)
        return;
    // The label is set up once per frame, even if the screen is attached again later.
    if (!FNewsLabelSetUp) {
        FNewsLabelSetUp = true;
        FNewsLabel->setParent(this);
        FNewsLabel->SetDesignSettings(Brelvo3Style.NewsLabel);
        FNewsLabel->SetHeaderText(rsElevationHeader().Text());
        FNewsLabel->setVisible(true);
        PlaceNewsLabel();
    }
    // Runs on every attach, because the screen below may differ between openings.
    RefreshInformation();
}

void TFrameBrelvo3Elevation::RefreshInformation() {
    // The general text is set first and replaced only in the driver case, so it also covers an
    // empty stack or no screen below.
    FNewsLabel->SetBodyText(rsElevationDescription().Text());
    // While the window opens this screen it is not yet on the stack, so the screen it comes
    // from is the top; once it is on top, the one below.
    const TFrameStack& stack = FrameStack();
    // Example: stack [Main, VPN] while opening gives Peek() = VPN; once shown, [Main, VPN,
    // Elevation] has Peek() = this, so PeekPrevious() = VPN.
    TBrelvo3Frame* previous = stack.Peek() == this ? stack.PeekPrevious() : stack.Peek();
    // Compares the class name exactly, so only a screen of that exact name gets the driver text.
    if (previous && previous->ClassType().ClassName() == "TFrameBrelvo3VPN")
        FNewsLabel->SetBodyText(rsElevationDescriptionDriver().Text());
}

void TFrameBrelvo3Elevation::SetBounds(int left, int top, int width, int height) {
    TBrelvo3Frame::SetBounds(left, top, width, height);
    PlaceNewsLabel();
}

void TFrameBrelvo3Elevation::resizeEvent(QResizeEvent* event) {
    TBrelvo3Frame::resizeEvent(event);
    PlaceNewsLabel();
}

void TFrameBrelvo3Elevation::PlaceNewsLabel() {
    // Placement needs the wheel, because the label's top is measured from the wheel's design
    // height.
    if (!FNewsLabel || !FNewsLabelSetUp || !parentWidget() || !Wheel())
        return;
    // Scaled like the wheel above it, so the text stays below the wheel on every screen.
    const int top =
        DeviceToLogicalPixels(ScaleToPixels(NewsLabelTopSpacing, ScreenPixelsPerInchY()));
    FNewsLabel->SetBorderSpacing({0, top, 0, 0, 0});
    FNewsLabel->SetAlign(alClient);
    // The height is clamped at zero: a frame 300 high with top 342 gives 0, not -42.
    FNewsLabel->SetBounds(0, top, width(), std::max(0, height() - top));
}

void TFrameBrelvo3Elevation::DoElevate(QObject* sender) {
    (void)sender;
}

// Registering the descriptor lets the window create this screen by its class.
void InitializeBrelvo3UIFrameElevation() {
    LogEnterUnitInitialization(DebugLogger(), "Brelvo3.UI.Frame.Elevation");
    AddBrelvo3FrameClass(TFrameBrelvo3Elevation::Class());
    LogLeaveUnitInitialization(DebugLogger(), "Brelvo3.UI.Frame.Elevation");
}

void FinalizeBrelvo3UIFrameElevation() {}
