#include "Brelvo3.UI.Controls.Wheel.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Colors.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiDialogs.h"
#include "TestSupport.GuiInput.h"
#include "TestSupport.GuiRender.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double Second = 1.0 / 86400;

// A wheel on a parent, with a clock the test moves by hand.
class WheelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Parent.resize(880, 495);
        Wheel = new TBrelvo3Wheel(&Parent);
        Wheel->SetClock([this] { return Clock; });
        Wheel->SetDesignSettings(TBrelvoWheelDesignSettings{});
    }

    // One timer tick and the messages it leads to.
    void Tick() {
        Wheel->TimerAction();
        Deliver();
    }
    void Deliver() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(Wheel, 0);
    }
    void At(double seconds) { Clock = Start + seconds * Second; }

    QWidget Parent;
    TBrelvo3Wheel* Wheel = nullptr;
    const TDateTime Start = 46000.5;
    TDateTime Clock = Start;
};

TEST_F(WheelTest, AnimationToFinalProgress) {
    int levelChanges = 0;
    Wheel->OnLevelChange = [&](TBrelvo3WheelColorMode, TBrelvo3WheelColorMode) { ++levelChanges; };
    Wheel->AnimateSetFinalProgress(0.75, true);
    EXPECT_EQ(Wheel->Title(), "75%");
    EXPECT_EQ(Wheel->Subtitle(), "Security Level");
    EXPECT_EQ(Wheel->TextMode(), txmLevel);
    EXPECT_EQ(Wheel->TickMode(), tmStatus);
    EXPECT_EQ(Wheel->Level(), wcmProtected);
    EXPECT_EQ(levelChanges, 0);
    EXPECT_DOUBLE_EQ(Wheel->GetOuterProgress(), 1.0 / 360);
    EXPECT_TRUE(Wheel->Timer().isActive());
    EXPECT_EQ(Wheel->Timer().interval(), 10);
    // Without a fixed duration a 0.75 wheel takes 0.75 s; the value is linear in time.
    EXPECT_NEAR(Wheel->AnimationEnd() - Wheel->AnimationStart(), 0.75 * Second, 1e-9);

    // A second call while it runs changes nothing.
    Wheel->AnimateSetFinalProgress(0.2, true);
    EXPECT_EQ(Wheel->Title(), "75%");

    At(0.375);
    Tick();
    EXPECT_NEAR(Wheel->GetOuterProgress(), 0.375, 1e-6);
    EXPECT_TRUE(Wheel->Timer().isActive());
    At(0.75);
    Tick();
    EXPECT_DOUBLE_EQ(Wheel->GetOuterProgress(), 0.75);
    EXPECT_EQ(Wheel->RuntimeSettings().FinalProgress, 0);
    EXPECT_FALSE(Wheel->Timer().isActive());
    EXPECT_EQ(Wheel->Timer().interval(), 100);
}

TEST_F(WheelTest, LevelChangeAndTexts) {
    std::vector<std::pair<TBrelvo3WheelColorMode, TBrelvo3WheelColorMode>> changes;
    Wheel->OnLevelChange = [&](TBrelvo3WheelColorMode from, TBrelvo3WheelColorMode to) {
        changes.emplace_back(from, to);
    };
    Wheel->AnimateSetFinalProgress(0.2, true);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, wcmProtected);
    EXPECT_EQ(changes[0].second, wcmCritical);
    EXPECT_EQ(Wheel->Level(), wcmCritical);

    // Without the level flag neither the level nor the subtitle changes.
    At(5);
    Wheel->SetSubtitle("kept");
    Wheel->AnimateSetFinalProgress(0.9, false);
    EXPECT_EQ(Wheel->Level(), wcmCritical);
    EXPECT_EQ(Wheel->Subtitle(), "kept");
    EXPECT_EQ(Wheel->Title(), "90%");
    EXPECT_EQ(changes.size(), 1u);
}

// Progress 0 ends at once: the next tick only stops the timer, the ring stays nearly empty.
TEST_F(WheelTest, ZeroAndInvalidFinalProgressEndAtOnce) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double progress : {0.0, -0.5, nan}) {
        At(10 * (1 + (progress != progress)));
        Wheel->AnimateSetFinalProgress(progress, true);
        EXPECT_EQ(Wheel->AnimationEnd(), Wheel->AnimationStart());
        Tick();
        EXPECT_DOUBLE_EQ(Wheel->GetOuterProgress(), 1.0 / 360) << progress;
        EXPECT_FALSE(Wheel->Timer().isActive()) << progress;
    }
    EXPECT_EQ(Wheel->Title(), "0%");
}

// A stop posted for an earlier animation must not stop the one that followed it.
TEST_F(WheelTest, LateStopMessageIsDropped) {
    Wheel->SetTickMode(tmContinuous);
    EXPECT_TRUE(Wheel->Timer().isActive());
    EXPECT_EQ(Wheel->Timer().interval(), 50);
    // The look-up ends: the next status tick finds no animation and posts a stop...
    Wheel->SetTickMode(tmStatus);
    Wheel->TimerAction();
    QCoreApplication::sendPostedEvents(Wheel, LM_WHEEL_ANIMATION);
    // ...which is still queued when the final progress starts a new animation.
    Wheel->AnimateSetFinalProgress(0.5, true);
    Deliver();
    EXPECT_TRUE(Wheel->Timer().isActive());
    At(0.25);
    Tick();
    EXPECT_NEAR(Wheel->GetOuterProgress(), 0.25, 1e-6);
    At(0.5);
    Tick();
    EXPECT_DOUBLE_EQ(Wheel->GetOuterProgress(), 0.5);
    EXPECT_FALSE(Wheel->Timer().isActive());
}

TEST_F(WheelTest, ContinuousSpinFollowsTheClock) {
    Wheel->SetOuterProgress(0.4);
    Wheel->SetTickMode(tmContinuous);
    Wheel->SetOuterProgress(0.9); // ignored while spinning
    EXPECT_DOUBLE_EQ(Wheel->GetOuterProgress(), 0.4);
    // 0.25 s after midnight at half a turn per second: an eighth of a turn, clockwise.
    Clock = 46000 + 0.25 * Second;
    Tick();
    EXPECT_NEAR(Wheel->RuntimeSettings().ContinuousPosition, 0.875, 1e-6);
    TBrelvoWheelDesignSettings eased;
    eased.ContinuousClockwise = false;
    eased.ContinuousModifier = 1;
    Wheel->SetDesignSettings(eased);
    Tick();
    EXPECT_NEAR(Wheel->RuntimeSettings().ContinuousPosition, std::sin(3.14159265358979 * 0.125),
                1e-6);
    // Leaving the spin keeps the timer running until the next status tick stops it.
    Wheel->SetTickMode(tmStatus);
    EXPECT_TRUE(Wheel->Timer().isActive());
    Tick();
    EXPECT_FALSE(Wheel->Timer().isActive());
    // Progress and tick modes do nothing on a tick.
    Wheel->SetTickMode(tmContinuous);
    Wheel->SetTickMode(tmProgress);
    Tick();
    EXPECT_TRUE(Wheel->Timer().isActive());
    Wheel->StopAnimation();
    EXPECT_FALSE(Wheel->Timer().isActive());
}

// A clock set back while an animation runs does not block the next one.
TEST_F(WheelTest, ClockSetBackEndsTheAnimation) {
    Wheel->AnimateSetFinalProgress(1, true);
    Clock = Start - 3600 * Second;
    Tick();
    EXPECT_DOUBLE_EQ(Wheel->GetOuterProgress(), 1);
    Wheel->AnimateSetFinalProgress(0.5, false);
    EXPECT_EQ(Wheel->Title(), "50%");
}

TEST_F(WheelTest, SquareAndPlaced) {
    EXPECT_EQ(Wheel->width(), 282);
    EXPECT_EQ(Wheel->height(), 282);
    EXPECT_EQ(Wheel->y(), 29);
    EXPECT_EQ(Wheel->x(), 299);
    Wheel->SetVerticalPosition(taRightJustify);
    EXPECT_EQ(Wheel->x(), 418);
    // The caller's left and width are replaced; the parent's resize moves the wheel along.
    Wheel->SetVerticalPosition(taCenter);
    Wheel->SetBounds(5, 40, 100, 200);
    EXPECT_EQ(Wheel->geometry(), QRect(340, 40, 200, 200));
    Parent.show(); // a hidden widget hears of its new size only when shown
    Parent.resize(600, 495);
    EXPECT_EQ(Wheel->x(), 200);
    // At 192 pixels per inch the wheel is twice as large.
    SetScreenPixelsPerInchOverride(192, 192);
    Wheel->SetDesignSettings(TBrelvoWheelDesignSettings{});
    SetScreenPixelsPerInchOverride(0, 0);
    EXPECT_EQ(Wheel->height(), 564);
    EXPECT_EQ(Wheel->width(), 564);
    EXPECT_EQ(Wheel->y(), 58);
    // On a screen with twice the device pixels the widget keeps its logical size.
    SetScreenPixelsPerInchOverride(192, 192);
    SetScreenDevicePixelRatioOverride(2);
    Wheel->SetDesignSettings(TBrelvoWheelDesignSettings{});
    SetScreenPixelsPerInchOverride(0, 0);
    SetScreenDevicePixelRatioOverride(0);
    EXPECT_EQ(Wheel->geometry(), QRect(159, 29, 282, 282));
    // Without a parent the bounds pass unchanged.
    TBrelvo3Wheel loose;
    loose.SetBounds(5, 6, 70, 80);
    EXPECT_EQ(loose.geometry(), QRect(5, 6, 70, 80));
}

TEST_F(WheelTest, ActionsAndClicks) {
    int clicks = 0, triggered = 0;
    Wheel->OnWheelClick = [&](TBrelvo3Wheel* sender) {
        EXPECT_EQ(sender, Wheel);
        ++clicks;
    };
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(Wheel, &space);
    EXPECT_EQ(clicks, 1);
    SendClick(*Wheel, QPointF(10, 10));
    EXPECT_EQ(clicks, 2);

    // With an action, a click runs the action once; Return runs the action and the event.
    QAction action;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    Wheel->SetAction(&action);
    SendClick(*Wheel, QPointF(10, 10));
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(clicks, 2);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(Wheel, &enter);
    EXPECT_EQ(triggered, 2);
    EXPECT_EQ(clicks, 3);

    // Only the left button clicks, with and without an action.
    for (QAction* withAction : {&action, static_cast<QAction*>(nullptr)}) {
        Wheel->SetAction(withAction);
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton})
            SendClick(*Wheel, QPointF(10, 10), button);
    }
    EXPECT_EQ(triggered, 2);
    EXPECT_EQ(clicks, 3);
}

// A display moved to another scale: the wheel draws its texts as a wheel made there would.
TEST_F(WheelTest, RefitsItsTextsWhenTheScaleChanges) {
    const auto prepare = [](TBrelvo3Wheel& wheel) {
        wheel.SetDesignSettings(BuiltInBrelvo3Style().Wheel);
        wheel.SetTextMode(txmLevel);
        wheel.SetTitle("75%");
        wheel.SetSubtitle("Security level");
        wheel.SetOuterProgress(0.75);
    };
    prepare(*Wheel);
    RenderControlImage(*Wheel);
    TScreenResolutionScope scope(96, 2.0);
    const QImage moved = RenderControlImage(*Wheel);
    QWidget parent;
    parent.resize(880, 495);
    auto* fresh = new TBrelvo3Wheel(&parent);
    fresh->SetClock([this] { return Clock; });
    prepare(*fresh);
    const QImage expected = RenderControlImage(*fresh);
    ASSERT_EQ(moved.size(), expected.size());
    EXPECT_TRUE(moved == expected);
}

// A wheel that handles files opens the file dialog on Return, Space or a press, never raises
// its click event, and reports only files the user confirmed.
TEST_F(WheelTest, HandleFilesOpensTheFileDialog) {
    TFakeDialogs dialogs;
    dialogs.FileAnswers.push_back(std::vector<std::string>{"/tmp/a.txt", "/tmp/b.txt"});
    dialogs.FileAnswers.push_back(std::nullopt);
    int clicks = 0;
    std::vector<std::vector<std::string>> selections;
    Wheel->OnWheelClick = [&](TBrelvo3Wheel*) { ++clicks; };
    Wheel->OnFilesSelected = [&](TBrelvo3Wheel*, const std::vector<std::string>& files) {
        selections.push_back(files);
    };
    Wheel->SetHandleFiles(true);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(Wheel, &space);
    SendMouse(*Wheel, QEvent::MouseButtonPress, QPointF(10, 10));
    ASSERT_EQ(dialogs.Calls.size(), 2u);
    EXPECT_EQ(dialogs.Calls[0].Kind, TFakeDialogs::ckOpenFiles);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], (std::vector<std::string>{"/tmp/a.txt", "/tmp/b.txt"}));
    EXPECT_EQ(clicks, 0);
}

// The whole paint path: the widget shows its renderer's wheel at the screen's density.
TEST_F(WheelTest, PaintsAtTheScreensDensity) {
    SetScreenPixelsPerInchOverride(192, 192);
    SetScreenDevicePixelRatioOverride(2);
    Wheel->SetDesignSettings(TBrelvoWheelDesignSettings{});
    Wheel->SetOuterProgress(1);
    QImage image(Wheel->size() * 2, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    Wheel->render(&image);
    SetScreenPixelsPerInchOverride(0, 0);
    SetScreenDevicePixelRatioOverride(0);
    image.setDevicePixelRatio(1);
    ASSERT_EQ(image.width(), 564);
    const TColor window = MainWindowColor();
    // Corner and centre show the window; the ring at 9 o'clock its gradient's end colour.
    EXPECT_EQ(QColorToColor(image.pixelColor(2, 2)), ColorToRGB(window));
    EXPECT_EQ(QColorToColor(image.pixelColor(282, 282)), ColorToRGB(window));
    const QColor ring = image.pixelColor(12, 282);
    EXPECT_GT(ring.blue(), 200);
    EXPECT_GT(ring.green(), 150);
}

// Messages still queued when the wheel goes are not delivered to it.
TEST_F(WheelTest, DestroyedWithMessagesQueued) {
    Wheel->SetTickMode(tmContinuous);
    Wheel->TimerAction();
    Wheel->TimerAction();
    delete Wheel;
    Wheel = nullptr;
    QCoreApplication::sendPostedEvents();
}

} // namespace
