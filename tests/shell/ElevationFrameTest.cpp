/*
 * Tests the elevation notice screen: its caption, the explanation chosen from the screen below it,
 * the wheel acting as an elevate button with no effect, and its layout in the standard and
 * critical styles and on a 200 percent screen. Two empty frame classes serve as screens to open it
 * from; only the class name of one of them marks it as the driver screen. The fixture registers
 * the elevation frame class before each test so it can be found by name.
 */
#include "Brelvo3.UI.Controls.NewsLabel.h"
#include "Brelvo3.UI.Controls.Wheel.h"
#include "Brelvo3.UI.Frame.Elevation.h"
#include "ShellTestSupport.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.TempHome.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Stands in for the family's driver screen, known to the notice by its class name.
class TFrameBrelvo3VPN : public TBrelvo3Frame {
public:
    // No overrides: the notice tells this screen apart only by its class name.
    struct TClass : TBrelvo3FrameClassOf<TFrameBrelvo3VPN, TBrelvo3Frame> {};
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3Frame::TBrelvo3Frame;
};

// A screen with no special meaning, which leads the notice to the general text.
class TPlainFrame : public TBrelvo3Frame {
public:
    struct TClass : TBrelvo3FrameClassOf<TPlainFrame, TBrelvo3Frame> {};
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3Frame::TBrelvo3Frame;
};

class ElevationFrameTest : public TFrameTest {
protected:
    void SetUp() override {
        TFrameTest::SetUp();
        InitializeBrelvo3UIFrameElevation();
    }
};

const char* const GeneralText = "The action you tried requires administrator privileges. Click "
                                "the wheel to elevate to get them.";
const char* const DriverText = "To install a driver, you require administrator privileges. "
                               "Click the wheel to elevate to get them.";

} // namespace

TEST_F(ElevationFrameTest, ExplanationFollowsTheScreenItWasOpenedFrom) {
    EXPECT_EQ(FindBrelvo3FrameClass("TFrameBrelvo3Elevation"), &TFrameBrelvo3Elevation::Class());
    EXPECT_EQ(TFrameBrelvo3Elevation::Class().FrameCaption(), "Elevation required");

    TStandInWindow window;
    window.show();
    auto* notice = static_cast<TFrameBrelvo3Elevation*>(
        window.Open(TFrameBrelvo3Elevation::Class(), nullptr, false));
    TBrelvo3NewsLabel* label = notice->NewsLabel();
    EXPECT_EQ(label->HeaderText(), "Why do I see this?");
    // Nothing lies below the notice, so it gives the general explanation.
    EXPECT_EQ(label->BodyText(), GeneralText); // the only screen

    window.Open(TFrameBrelvo3VPN::Class());
    window.Open(TFrameBrelvo3Elevation::Class());
    // The same label object is read again: the cached notice is reused, and its text is chosen
    // anew on each open from the screen below.
    EXPECT_EQ(label->BodyText(), DriverText);
    window.Open(TPlainFrame::Class());
    window.Open(TFrameBrelvo3Elevation::Class());
    EXPECT_EQ(label->BodyText(), GeneralText);
    // Shown again while on top: the screen below decides.
    window.Open(TFrameBrelvo3VPN::Class());
    window.Open(TFrameBrelvo3Elevation::Class());
    // Opening the notice while it is already on top does not push it again, so the screen below is
    // still the driver screen.
    window.Open(TFrameBrelvo3Elevation::Class());
    EXPECT_EQ(label->BodyText(), DriverText);

    // The explanation stands below the wheel.
    EXPECT_EQ(label->y(), 342);
    // geometry().bottom() is the label's last pixel row, so plus one equals the notice's height:
    // the label reaches the notice's lower edge.
    EXPECT_EQ(label->geometry().bottom() + 1, notice->height());
    EXPECT_GE(label->y(), notice->Wheel()->geometry().bottom());
}

TEST_F(ElevationFrameTest, TheWheelIsTheElevateButtonThatDoesNothing) {
    QWidget owner;
    auto* notice =
        static_cast<TFrameBrelvo3Elevation*>(TFrameBrelvo3Elevation::Class().Create(&owner));
    TBrelvo3Wheel* wheel = notice->Wheel();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->TickMode(), tmStatus);
    EXPECT_EQ(wheel->TextMode(), txmOneLine);
    EXPECT_EQ(wheel->Title(), "Elevate");
    // The wheel fires the notice's own ElevateAction.
    EXPECT_EQ(wheel->Action(), notice->ElevateAction());
    EXPECT_EQ(notice->ElevateAction()->text(), "Elevate");
    int triggered = 0;
    QObject::connect(notice->ElevateAction(), &QAction::triggered, [&] { ++triggered; });
    wheel->PerformAction();
    EXPECT_EQ(triggered, 1);
    // Triggering the action runs once and opens no frame.
    EXPECT_EQ(FrameStack().Count(), 0u);
}

TEST_F(ElevationFrameTest, Picture) {
    TStandInWindow window;
    // The main window colour is read before anything changes and set back at the end, with the
    // main form cleared, so later tests start as before.
    const TColor mainWindowColor = MainWindowColor();
    SetApplicationMainForm(&window);
    window.show();
    window.SetStyle(Brelvo3Style);
    window.Open(TFrameBrelvo3Elevation::Class());
    QApplication::processEvents();
    const QImage image = RenderControlImage(window);
    SaveShot(image, "elevation-standard-96.png");
    window.SetStyle(Brelvo3StyleCritical);
    QApplication::processEvents();
    SaveShot(RenderControlImage(window), "elevation-critical-96.png");
    SetApplicationMainForm(nullptr);
    SetMainWindowColor(mainWindowColor);
    // Only the standard picture is compared with a reference; the critical one is only saved.
    EXPECT_TRUE(
        MatchesReferenceImage(image, TestDataPath("images/elevation-standard-96.png"), 24, 60));
}

TEST_F(ElevationFrameTest, TheExplanationStaysBelowTheWheelOnA200PercentScreen) {
    // Simulates a 96 dpi screen scaled by 2.0, and sets the frame base up again under it before
    // the notice is built.
    TScreenResolutionScope screen(96, 2.0);
    FinalizeBrelvo3UIFrameBase();
    InitializeBrelvo3UIFrameBase();
    TStandInWindow window;
    window.show();
    auto* notice =
        static_cast<TFrameBrelvo3Elevation*>(window.Open(TFrameBrelvo3Elevation::Class()));
    QApplication::processEvents();
    // The label keeps the same position as at 100 percent, below the wheel.
    EXPECT_EQ(notice->NewsLabel()->y(), 342);
}
