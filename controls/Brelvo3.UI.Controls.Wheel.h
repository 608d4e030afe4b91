#pragma once
// The large circular progress and status dial near the top of a screen.
//
// Its outer ring animates up to a final progress or spins continuously while something is busy.
// The timer only posts an animation message (1097) to the wheel; each step runs from the message
// loop, and the end of an animation posts 1098, which stops the timer. Each posted message
// carries the animation it belongs to: one that arrives after a newer animation has started is
// dropped, so a late stop cannot end the newer animation. Animation steps follow the clock, not
// the number of ticks; tests replace the clock and step the timer themselves (TimerAction).

#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Controls.Wheel.Consts.h"
#include "Brelvo3.UI.Controls.Wheel.Graphics.h"
#include "Platform.DateUtils.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

class QAction;

// Posted messages of the wheel.
constexpr int LM_WHEEL_ANIMATION = 1097;
constexpr int LM_WHEEL_ANIMATION_STOP = 1098;

// A posted animation message, tagged with the animation it belongs to.
class TBrelvo3WheelEvent : public QEvent {
public:
    TBrelvo3WheelEvent(int message, uint64_t animation)
        : QEvent(static_cast<QEvent::Type>(message)), FAnimation(animation) {}
    uint64_t Animation() const { return FAnimation; }

private:
    uint64_t FAnimation;
};

class TBrelvo3Wheel : public TCustomBrelvoBGRAControl {
    Q_OBJECT

public:
    static const TCustomBrelvoBGRAControlClass& Class();

    explicit TBrelvo3Wheel(QWidget* owner = nullptr);
    ~TBrelvo3Wheel() override;

    const std::string& Title() const { return FRuntimeSettings.Title; }
    void SetTitle(const std::string& value);
    const std::string& Subtitle() const { return FRuntimeSettings.Subtitle; }
    void SetSubtitle(const std::string& value);
    TBrelvo3WheelTextMode TextMode() const { return FRuntimeSettings.TextMode; }
    void SetTextMode(TBrelvo3WheelTextMode value);
    TBrelvo3WheelTickMode TickMode() const { return FRuntimeSettings.TickMode; }
    // tmContinuous always (re)starts the spin; leaving it does not stop the timer.
    void SetTickMode(TBrelvo3WheelTickMode value);
    double GetOuterProgress() const { return FRuntimeSettings.OuterProgress; }
    // Ignored while the wheel spins.
    void SetOuterProgress(double value);
    TAlignment VerticalPosition() const { return FVerticalPosition; }
    void SetVerticalPosition(TAlignment value);
    bool HandleFiles() const { return FHandleFiles; }
    void SetHandleFiles(bool value) { FHandleFiles = value; }
    const TBrelvoWheelDesignSettings& DesignSettings() const { return FDesignSettings; }
    void SetDesignSettings(const TBrelvoWheelDesignSettings& value);
    const TBrelvoWheelRuntimeSettings& RuntimeSettings() const { return FRuntimeSettings; }
    TBrelvo3WheelColorMode Level() const { return FLevel; }
    TDateTime AnimationStart() const { return FAnimationStart; }
    TDateTime AnimationEnd() const { return FAnimationEnd; }
    // The action a click or Return runs; borrowed, may be null.
    QAction* Action() const { return FAction; }
    void SetAction(QAction* action) { FAction = action; }

    // Animates the outer ring from nearly empty up to `progress`; shows it as a percentage and,
    // with `applyLevel`, the security level. Ignored while an animation runs.
    void AnimateSetFinalProgress(double progress, bool applyLevel);
    void StopAnimation();

    void PerformAction() override;
    void SetBounds(int left, int top, int width, int height) override;
    void AssignRuntimeProperties() override;

    // Size from the design settings: square of the diameter, at the design's top offset.
    void RealignSize();
    // Places the wheel horizontally in its parent by VerticalPosition.
    void RealignWheel();

    // The timer's tick: posts the animation message.
    void TimerAction();
    const QTimer& Timer() const { return FTimer; }
    // The clock the animation follows (local time); tests replace it.
    void SetClock(std::function<TDateTime()> clock) { FClock = std::move(clock); }

    std::function<void(TBrelvo3Wheel*)> OnWheelClick;
    std::function<void(TBrelvo3Wheel*, const std::vector<std::string>&)> OnFilesSelected;
    std::function<void(TBrelvo3WheelColorMode oldLevel, TBrelvo3WheelColorMode newLevel)>
        OnLevelChange;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

    void LMWheelAnimation();
    void LMWheelAnimationStop();
    void AnimateWheel();

private:
    TBrelvo3WheelBitmapCreator& Renderer() const;
    void Repaint();
    TDateTime CurrentTime() const { return FClock ? FClock() : Now(); }
    void PostWheelMessage(int message);

    TBrelvoWheelDesignSettings FDesignSettings;
    bool FDesignSettingsChanged = true;
    int FRendererResolution = 0; // pixels per inch the renderer's texts were fitted at
    TBrelvoWheelRuntimeSettings FRuntimeSettings;
    TBrelvo3WheelColorMode FLevel = wcmProtected;
    bool FHandleFiles = false;
    TAlignment FVerticalPosition = taCenter;
    TDateTime FAnimationStart = 0;
    TDateTime FAnimationEnd = 0;
    QTimer FTimer;
    // The animation that posted messages belong to; a new animation takes the next number.
    uint64_t FAnimation = 0;
    std::function<TDateTime()> FClock;
    QPointer<QAction> FAction;
};
