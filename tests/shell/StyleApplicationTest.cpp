#include "Brelvo3.UI.Controls.ButtonBar.h"
#include "Brelvo3.UI.Controls.MenuBar.h"
#include "Brelvo3.UI.Controls.NewsLabel.h"
#include "Brelvo3.UI.Controls.Table.h"
#include "Brelvo3.UI.Controls.Wheel.h"
#include "Brelvo3.UI.Style.FormHelper.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Application.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A frame that records, after the base class has applied the style, every style object it is
// given, so a test can count how often and with what it was restyled.
class TStyledFrame : public TBrelvo3Frame {
public:
    struct TClass : TBrelvo3FrameClassOf<TStyledFrame, TBrelvo3Frame> {};
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3Frame::TBrelvo3Frame;
    void ApplyStyle(const TBrelvo3Style& style) override {
        TBrelvo3Frame::ApplyStyle(style);
        Styles.push_back(&style);
    }
    std::vector<const TBrelvo3Style*> Styles;
};

// A class distinct from TStyledFrame, so that opening it gives the window a second frame while the
// first stays on the stack, hidden.
class TOtherStyledFrame : public TStyledFrame {
public:
    struct TClass : TBrelvo3FrameClassOf<TOtherStyledFrame, TStyledFrame> {};
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TStyledFrame::TStyledFrame;
};

} // namespace

using StyleApplicationTest = TFrameTest;

TEST_F(StyleApplicationTest, WindowColoursAndEveryScreenOnce) {
    AssignNewStyle(nullptr, Brelvo3StyleCritical); // nothing happens

    TStandInWindow window;
    SetApplicationMainForm(&window);
    auto* first = static_cast<TStyledFrame*>(window.Open(TStyledFrame::Class()));
    auto* second = static_cast<TStyledFrame*>(window.Open(TOtherStyledFrame::Class()));
    // Each Open already applied the window's current style to the new frame; clearing the records
    // leaves only what SetStyle brings.
    first->Styles.clear();
    second->Styles.clear();

    // SetStyle stores the style on the window and walks the whole window, frames included.
    window.SetStyle(Brelvo3StyleCritical);
    EXPECT_EQ(window.palette().color(QPalette::Window),
              ColorToQColor(Brelvo3StyleCritical.Window.BackgroundColor));
    EXPECT_EQ(window.palette().color(QPalette::WindowText),
              ColorToQColor(Brelvo3StyleCritical.Window.FontColor));
    // The window is the main form here, so the blending colour that tables paint with follows the
    // new style's background.
    EXPECT_EQ(MainWindowColor(), Brelvo3StyleCritical.Window.BackgroundColor);
    // The hidden screen is reached too, each exactly once.
    EXPECT_FALSE(first->isVisible());
    // The first frame was hidden when the second opened, yet it holds exactly one entry, so hiding
    // does not skip a frame and no frame is visited twice.
    EXPECT_EQ(first->Styles, std::vector<const TBrelvo3Style*>{&Brelvo3StyleCritical});
    EXPECT_EQ(second->Styles, std::vector<const TBrelvo3Style*>{&Brelvo3StyleCritical});

    // A window that is not the main form leaves the blending colour alone.
    SetApplicationMainForm(nullptr);
    // The palette still changes; only the main-window colour keeps the critical style's
    // background.
    window.SetStyle(Brelvo3Style);
    EXPECT_EQ(MainWindowColor(), Brelvo3StyleCritical.Window.BackgroundColor);
    EXPECT_EQ(window.palette().color(QPalette::Window),
              ColorToQColor(Brelvo3Style.Window.BackgroundColor));
    // Puts the blending colour back to the standard style's background so it does not carry the
    // critical colour past this test.
    SetMainWindowColor(Brelvo3Style.Window.BackgroundColor);
}

// One control of each kit type directly on the window, one behind a plain widget, and two inside
// kit controls.
TEST_F(StyleApplicationTest, ControlsOfTheKitTakeTheirPartAndKeepTheirChildren) {
    TStandInWindow window;
    auto* wheel = new TBrelvo3Wheel(&window);
    auto* table = new TBrelvo3Table(&window);
    auto* menuBar = new TBrelvo3MenuBar(&window);
    auto* buttonBar = new TBrelvo3ButtonBar(&window);
    auto* label = new TBrelvo3NewsLabel(&window);
    auto* panel = new QWidget(&window); // a plain container is walked through
    auto* nested = new TBrelvo3NewsLabel(panel);
    // Children of a kit control are left alone.
    auto* insideTable = new TBrelvo3NewsLabel(table);
    // A table inside the wheel must keep the standard table style even though tables are otherwise
    // restyled.
    auto* insideWheel = new TBrelvo3Table(wheel);

    window.SetStyle(Brelvo3StyleCritical);
    EXPECT_EQ(wheel->DesignSettings().OuterIncompleteColor,
              Brelvo3StyleCritical.Wheel.OuterIncompleteColor);
    EXPECT_EQ(table->DesignSettings().TableDataFont.FontColor,
              Brelvo3StyleCritical.Table.TableDataFont.FontColor);
    EXPECT_EQ(menuBar->DesignSettings().Font.FontColor,
              Brelvo3StyleCritical.MenuBar.Font.FontColor);
    EXPECT_EQ(buttonBar->DesignSettings().Font.FontColor,
              Brelvo3StyleCritical.ButtonBar.Font.FontColor);
    EXPECT_EQ(label->DesignSettings().TextFont.FontColor,
              Brelvo3StyleCritical.NewsLabel.TextFont.FontColor);
    EXPECT_EQ(nested->DesignSettings().TextFont.FontColor,
              Brelvo3StyleCritical.NewsLabel.TextFont.FontColor);
    EXPECT_EQ(insideTable->DesignSettings().TextFont.FontColor,
              Brelvo3Style.NewsLabel.TextFont.FontColor);
    EXPECT_EQ(insideWheel->DesignSettings().TableDataFont.FontColor,
              Brelvo3Style.Table.TableDataFont.FontColor);
    // Without a real difference between the two styles, the checks on the inner children above
    // would pass even if those children had been restyled.
    ASSERT_NE(Brelvo3Style.NewsLabel.TextFont.FontColor,
              Brelvo3StyleCritical.NewsLabel.TextFont.FontColor);
}
