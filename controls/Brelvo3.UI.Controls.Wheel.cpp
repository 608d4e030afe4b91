/*
 * Runs the wheel widget. Setters copy values into the runtime record and repaint.
 * AssignRuntimeProperties hands both records to the renderer before each paint, and SetBounds
 * keeps the wheel square and places it horizontally in its parent. Each animation takes a new
 * FAnimation number and starts FTimer, and each tick posts a message tagged with that number;
 * event() passes only messages of the current animation on to AnimateWheel or to the stop.
 * AnimateWheel follows the clock, not the number of ticks: in status mode it moves the outer
 * progress towards FinalProgress over the animation span, and in continuous mode it sets the spin
 * phase from the time of day.
 */
#include "Brelvo3.UI.Controls.Wheel.h"

#include "Kalvum.ResourceStrings.h"
#include "Platform.Gui.Dialogs.h"
#include "Platform.Gui.Screen.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <cmath>
#include <numbers>

namespace {

// Built on the first call and kept as a reference; it supplies the subtitle of level animations.
const TResourceString& rsWheelSecurityLevel() {
    static const TResourceString& s =
        ResourceString("Brelvo3.UI.Controls.Wheel.rswheelsecuritylevel", "Security Level");
    return s;
}

// Timer interval in milliseconds while no animation runs; StopAnimation puts it back.
constexpr int StoppedInterval = 100;
// Unscaled distance of a right-justified wheel from its parent's right edge, besides its size.
constexpr int RightJustifiedMargin = 180;

// The look of a wheel before a style reaches it; the frame base replaces it at once.
TBrelvoWheelDesignSettings InitialDesignSettings() {
    // Widths and the distance are shares of the diameter, so 23.0 / 292 is 23 pixels at the
    // 292-pixel diameter. AnimateDuration is in days like TDateTime, so 1.0 / 86400 is one second.
    TBrelvoWheelDesignSettings s;
    s.Diameter = 292;
    s.OuterProgressWidth = 23.0 / 292;
    s.InnerProgressWidth = 3.0 / 292;
    s.ProgressDistance = 3.0 / 292;
    s.OuterIncompleteColor = 0x808080;
    s.InnerIncompleteColor = 0xC0C0C0;
    s.HoverColor = 0xFFA07A;
    s.OuterShadow = wsmSilhouette;
    s.TickCount = 60;
    s.TickWidth = 1;
    s.StatusTickCount = 3;
    s.StatusTickWidth = 4;
    s.AnimateDuration = 1.0 / 86400;
    return s;
}

double Fraction(double value) {
    return value - std::floor(value);
}

} // namespace

const TCustomBrelvoBGRAControlClass& TBrelvo3Wheel::Class() {
    // The descriptor names TBrelvo3WheelBitmapCreator as the renderer type, which is what lets
    // Renderer() cast BitmapCreator() down.
    static const TCustomBrelvoBGRAControlClassOf<TBrelvo3WheelBitmapCreator, false, TBrelvo3Wheel>
        descriptor;
    return descriptor;
}

TBrelvo3Wheel::TBrelvo3Wheel(QWidget* owner)
    : TCustomBrelvoBGRAControl(Class(), owner), FDesignSettings(InitialDesignSettings()) {
    // The timer is connected but not started; SetTickMode and AnimateSetFinalProgress start it.
    // Mouse tracking delivers moves without a pressed button.
    FTimer.setInterval(StoppedInterval);
    connect(&FTimer, &QTimer::timeout, this, &TBrelvo3Wheel::TimerAction);
    setMouseTracking(true);
}

TBrelvo3Wheel::~TBrelvo3Wheel() {
    // Stops the timer first so no further tick posts a message; tmNone then makes any AnimateWheel
    // reached during teardown do nothing.
    StopAnimation();
    FRuntimeSettings.TickMode = tmNone;
    // Messages still queued for the wheel go with it (Qt drops them with the object).
}

TBrelvo3WheelBitmapCreator& TBrelvo3Wheel::Renderer() const {
    return *static_cast<TBrelvo3WheelBitmapCreator*>(BitmapCreator());
}

void TBrelvo3Wheel::Repaint() {
    InvalidateBaseBitmap();
    update();
}

void TBrelvo3Wheel::SetTitle(const std::string& value) {
    // An equal value returns early, so repeating a set costs no repaint.
    if (value == FRuntimeSettings.Title)
        return;
    FRuntimeSettings.Title = value;
    Repaint();
}

void TBrelvo3Wheel::SetSubtitle(const std::string& value) {
    if (value == FRuntimeSettings.Subtitle)
        return;
    FRuntimeSettings.Subtitle = value;
    Repaint();
}

void TBrelvo3Wheel::SetTextMode(TBrelvo3WheelTextMode value) {
    if (value == FRuntimeSettings.TextMode)
        return;
    FRuntimeSettings.TextMode = value;
    Repaint();
}

void TBrelvo3Wheel::SetTickMode(TBrelvo3WheelTickMode value) {
    // tmContinuous passes even when it is already set, so setting it again restarts the spin. The
    // new FAnimation number drops messages posted by the earlier animation, including a pending
    // stop. std::max keeps a zero or negative interval from the style at 1.
    if (value == FRuntimeSettings.TickMode && value != tmContinuous)
        return;
    FRuntimeSettings.TickMode = value;
    if (value == tmContinuous) {
        ++FAnimation;
        FTimer.setInterval(std::max(1, FDesignSettings.ContinuousInterval));
        FTimer.start();
    }
    Repaint();
}

void TBrelvo3Wheel::SetOuterProgress(double value) {
    // Continuous mode owns the ring, so outside calls are dropped while it runs.
    if (FRuntimeSettings.TickMode == tmContinuous || value == FRuntimeSettings.OuterProgress)
        return;
    FRuntimeSettings.OuterProgress = value;
    Repaint();
}

void TBrelvo3Wheel::SetVerticalPosition(TAlignment value) {
    if (value == FVerticalPosition)
        return;
    FVerticalPosition = value;
    RealignWheel();
}

void TBrelvo3Wheel::SetDesignSettings(const TBrelvoWheelDesignSettings& value) {
    FDesignSettings = value;
    FDesignSettingsChanged = true;
    RealignSize();
    Repaint();
}

void TBrelvo3Wheel::AssignRuntimeProperties() {
    TBrelvo3WheelBitmapCreator& renderer = Renderer();
    // FDesignSettingsChanged starts true and FRendererResolution starts at 0, so the first call
    // always hands the design over as well.
    renderer.SetRuntimeSettings(FRuntimeSettings);
    // The renderer's caches, mask and shadow depend on the design and the resolution only:
    // rebuilt when either changed (a display moved to another scale refits the texts).
    const int resolution = ScreenPixelsPerInchY();
    if (FDesignSettingsChanged || resolution != FRendererResolution) {
        renderer.SetDesignSettings(FDesignSettings);
        FDesignSettingsChanged = false;
        FRendererResolution = resolution;
    }
}

void TBrelvo3Wheel::RealignSize() {
    // The records give device pixels; the widget's geometry is logical.
    // Never wider than the reference window, whatever diameter a style file gives: the wheel's
    // images are made pixel by pixel.
    const int size = std::min(DeviceToLogicalPixels(NearestInt(FDesignSettings.DiameterPixels() *
                                                               FRuntimeSettings.Scale)),
                              std::max(0, FDesignSettings.StyleWidth));
    // Anchored left and right: a wider parent stretches the wheel, and the bounds rule turns that
    // into a new centred place of the same size.
    SetAnchors(akTop | akLeft | akRight);
    // x() is passed on, but SetBounds replaces it whenever there is a parent.
    SetBounds(x(), DeviceToLogicalPixels(FDesignSettings.TopOffsetPixels()), size, size);
}

void TBrelvo3Wheel::RealignWheel() {
    SetBounds(x(), y(), width(), height());
}

void TBrelvo3Wheel::SetBounds(int left, int top, int width, int height) {
    // Without a parent the values pass through as given.
    if (const QWidget* parent = parentWidget()) {
        // Square, and placed by the wheel itself rather than by the caller.
        width = height;
        // Example with a parent 800 wide and a wheel 292 high: centred, left is (800 - 292) / 2 =
        // 254; right-justified, it is 800 - 292 - 180 = 328.
        const int parentWidth = parent->contentsRect().width();
        if (FVerticalPosition == taRightJustify)
            left = parentWidth - height - RightJustifiedMargin;
        else
            left = (parentWidth - height) / 2;
    }
    TCustomBrelvoBGRAControl::SetBounds(left, top, width, height);
}

void TBrelvo3Wheel::changeEvent(QEvent* event) {
    TCustomBrelvoBGRAControl::changeEvent(event);
    // A new parent has its own width, so the horizontal place is worked out again.
    if (event->type() == QEvent::ParentChange && !FDestroying)
        RealignWheel();
}

void TBrelvo3Wheel::AnimateSetFinalProgress(double progress, bool applyLevel) {
    const TDateTime now = CurrentTime();
    // A clock set back (or a summer-time change) must not leave an animation running for hours.
    if (now < FAnimationEnd && now >= FAnimationStart)
        return;
    if (applyLevel) {
        // The level changes only when the value differs; OnLevelChange then receives the old and
        // the new level.
        const TBrelvo3WheelColorMode level = FDesignSettings.CustomProtectionLevel(progress);
        if (level != FLevel) {
            const TBrelvo3WheelColorMode oldLevel = FLevel;
            FLevel = level;
            InvalidateBaseBitmap();
            if (OnLevelChange)
                OnLevelChange(oldLevel, level);
        }
    }
    FRuntimeSettings.TickMode = tmStatus;
    FRuntimeSettings.TextMode = txmLevel;
    // For example, progress 0.734 gives the title "73%".
    FRuntimeSettings.Title = std::to_string(NearestInt(progress * 100)) + "%";
    if (applyLevel)
        FRuntimeSettings.Subtitle = rsWheelSecurityLevel().Text();
    FRuntimeSettings.FinalProgress = progress;
    FAnimationStart = now;
    // Example: an AnimateDuration of one second at progress 0.5 lasts half a second unless
    // AnimateFixedDuration is set. A NaN, infinite or negative duration becomes 0, so the first
    // tick ends the animation.
    const double duration = FDesignSettings.AnimateFixedDuration
                                ? FDesignSettings.AnimateDuration
                                : FDesignSettings.AnimateDuration * progress;
    FAnimationEnd = now + (std::isfinite(duration) ? std::max(0.0, duration) : 0.0);
    // The new number is taken before the timer starts, so any queued ticks of an earlier animation
    // are dropped.
    ++FAnimation;
    // Starts the ring nearly empty. tmStatus was set above, so this call is not dropped as it
    // would be in continuous mode.
    SetOuterProgress(1.0 / 360);
    // The texts changed above without repainting.
    Repaint();
    FTimer.setInterval(std::max(1, FDesignSettings.AnimateInterval));
    FTimer.start();
}

void TBrelvo3Wheel::StopAnimation() {
    FTimer.stop();
    FTimer.setInterval(StoppedInterval);
}

void TBrelvo3Wheel::PostWheelMessage(int message) {
    QCoreApplication::postEvent(this, new TBrelvo3WheelEvent(message, FAnimation));
}

void TBrelvo3Wheel::TimerAction() {
    if (FDestroying)
        return;
    PostWheelMessage(LM_WHEEL_ANIMATION);
}

bool TBrelvo3Wheel::event(QEvent* event) {
    const int type = event->type();
    if (type == LM_WHEEL_ANIMATION || type == LM_WHEEL_ANIMATION_STOP) {
        // Both types return true even when dropped, so the base class never sees them. An event of
        // another class that carries the same number fails the cast and is dropped as well.
        const auto* message = dynamic_cast<const TBrelvo3WheelEvent*>(event);
        // A message of an earlier animation is dropped.
        if (message && message->Animation() == FAnimation) {
            if (type == LM_WHEEL_ANIMATION)
                LMWheelAnimation();
            else
                LMWheelAnimationStop();
        }
        return true;
    }
    return TCustomBrelvoBGRAControl::event(event);
}

void TBrelvo3Wheel::LMWheelAnimation() {
    if (FDestroying)
        return;
    AnimateWheel();
}

void TBrelvo3Wheel::LMWheelAnimationStop() {
    StopAnimation();
}

void TBrelvo3Wheel::AnimateWheel() {
    if (FDestroying) {
        FTimer.stop();
        return;
    }
    const TDateTime now = CurrentTime();
    switch (FRuntimeSettings.TickMode) {
    case tmStatus: {
        const double final = FRuntimeSettings.FinalProgress;
        // final must be above 0: a FinalProgress of 0 means no animation, and it goes straight to
        // the end branch.
        if (now < FAnimationEnd && now >= FAnimationStart && final > 0) {
            const int interval = std::max(1, FDesignSettings.AnimateInterval);
            if (FTimer.interval() != interval)
                FTimer.setInterval(interval);
            // remaining falls from 1 to 0 over the span. Example: 0.25 s into a 1-second span
            // gives remaining 0.75 and progress 0.25 * final. A zero span leaves the ring
            // unchanged on this tick.
            const double span = FAnimationEnd - FAnimationStart;
            const double remaining =
                span > 0 ? std::clamp((FAnimationEnd - now) / span, 0.0, 1.0) : 0;
            if (remaining > 0)
                SetOuterProgress((1 - remaining) * final);
        } else {
            // At the end the ring is set exactly to final and FinalProgress is cleared. A stop is
            // then posted with the current number, and the message loop turns it into
            // StopAnimation.
            if (FRuntimeSettings.OuterProgress != final && final > 0)
                SetOuterProgress(final);
            FRuntimeSettings.FinalProgress = 0;
            if (!FDestroying)
                PostWheelMessage(LM_WHEEL_ANIMATION_STOP);
        }
        break;
    }
    case tmContinuous: {
        const int interval = std::max(1, FDesignSettings.ContinuousInterval);
        if (FTimer.interval() != interval)
            FTimer.setInterval(interval);
        // TDateTime counts days, so the fraction of now times 86400 gives the seconds since
        // midnight, and ContinuousSpeed is in turns per second. Example: 10.5 s at speed 0.5 gives
        // 5.25 turns and phase 0.25, or 0.75 when clockwise.
        const double seconds = Fraction(now) * 24 * 60 * 60;
        const double f = Fraction(seconds * FDesignSettings.ContinuousSpeed);
        double phase = FDesignSettings.ContinuousClockwise ? 1 - f : f;
        // Modifier 1 reshapes the phase with a sine; for example, 0.25 becomes about 0.71.
        if (FDesignSettings.ContinuousModifier == 1) {
            const double pi = std::numbers::pi;
            phase = phase < 0.5 ? std::abs(std::sin(pi * phase))
                                : 1 - std::abs(std::sin(pi * phase + pi));
        }
        // An infinite or NaN speed would give a NaN phase; it becomes 0 instead.
        FRuntimeSettings.ContinuousPosition = std::isfinite(phase) ? phase : 0;
        Repaint();
        break;
    }
    // Nothing moves in these modes, but a running timer keeps ticking until it is stopped.
    case tmNone:
    case tmProgress:
        break;
    }
}

void TBrelvo3Wheel::PerformAction() {
    TCustomBrelvoBGRAControl::PerformAction();
    // With HandleFiles on, a click only opens the file dialog; the action and OnWheelClick do not
    // run.
    if (FHandleFiles) {
        std::vector<std::string> files;
        if (OpenFilesDialog(files) && OnFilesSelected)
            OnFilesSelected(this, files);
        return;
    }
    if (FAction)
        FAction->trigger();
    if (OnWheelClick)
        OnWheelClick(this);
}

void TBrelvo3Wheel::mousePressEvent(QMouseEvent* event) {
    TCustomBrelvoBGRAControl::mousePressEvent(event);
    // Without an action, a left press runs PerformAction at once. With an action, presses do
    // nothing here; the release below triggers the action directly, without PerformAction and
    // without OnWheelClick.
    if (!FAction && event->button() == Qt::LeftButton)
        PerformAction();
}

void TBrelvo3Wheel::mouseReleaseEvent(QMouseEvent* event) {
    TCustomBrelvoBGRAControl::mouseReleaseEvent(event);
    // With an action the ordinary click runs it: a press and a release over the wheel.
    if (FAction && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        FAction->trigger();
}
