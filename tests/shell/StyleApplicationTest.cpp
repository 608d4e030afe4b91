#include "Brelvo3.UI.Style.FormHelper.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Application.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

namespace {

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
    first->Styles.clear();
    second->Styles.clear();

    window.SetStyle(Brelvo3StyleCritical);
    EXPECT_EQ(window.palette().color(QPalette::Window),
              ColorToQColor(Brelvo3StyleCritical.Window.BackgroundColor));
    EXPECT_EQ(window.palette().color(QPalette::WindowText),
              ColorToQColor(Brelvo3StyleCritical.Window.FontColor));
    EXPECT_EQ(MainWindowColor(), Brelvo3StyleCritical.Window.BackgroundColor);
    // The hidden screen is reached too, each exactly once.
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(first->Styles, std::vector<const TBrelvo3Style*>{&Brelvo3StyleCritical});
    EXPECT_EQ(second->Styles, std::vector<const TBrelvo3Style*>{&Brelvo3StyleCritical});

    // A window that is not the main form leaves the blending colour alone.
    SetApplicationMainForm(nullptr);
    window.SetStyle(Brelvo3Style);
    EXPECT_EQ(MainWindowColor(), Brelvo3StyleCritical.Window.BackgroundColor);
    EXPECT_EQ(window.palette().color(QPalette::Window),
              ColorToQColor(Brelvo3Style.Window.BackgroundColor));
    SetMainWindowColor(Brelvo3Style.Window.BackgroundColor);
}
