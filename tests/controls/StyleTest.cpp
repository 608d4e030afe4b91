/*
 * Tests for the built-in style values, for deriving the warning and critical styles from palettes,
 * and for the start-up that fills the three global styles from the command line and a replaceable
 * clock. StyleStartupTest runs InitializeBrelvo3UIStyle with the given switches and time. Its
 * TearDown clears both and runs initialization once more before finalizing, so the globals return
 * to their defaults. The value tests read fields through lambdas in tables and compare lengths as
 * pixels at 96 pixels per inch. The derivation test says for each sampled colour whether it takes
 * a palette entry or keeps the standard value.
 */
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Screen.h"
#include "Platform.Process.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Runs the style unit's start-up with given switches and local time, and restores the
// defaults afterwards.
class StyleStartupTest : public ::testing::Test {
protected:
    // The switches and the clock have to be set before InitializeBrelvo3UIStyle reads them. The
    // lambda captures now by value, so the clock keeps returning that time after this call.
    void Start(std::vector<std::string> switches, TDateTime now) {
        SetCommandLine(std::move(switches));
        SetBrelvo3StyleClock([now] { return now; });
        InitializeBrelvo3UIStyle();
    }
    // Clearing the switches and the clock and then initializing again rebuilds the globals as an
    // ordinary start would, before FinalizeBrelvo3UIStyle runs.
    void TearDown() override {
        SetCommandLine(std::vector<std::string>{});
        SetBrelvo3StyleClock(nullptr);
        InitializeBrelvo3UIStyle();
        FinalizeBrelvo3UIStyle();
    }
};

// A single double return type lets colours, modes, flags and pixel counts share one comparison;
// Name labels the failure.
struct TValueCase {
    const char* Name;
    // Reads one value from a style; lengths are read through their pixel getters.
    std::function<double(const TBrelvo3Style&)> Get;
    double Expected;
};

// A sample of every record of the standard style, checked against the design values (pixel
// values at 96 pixels per inch where the value is a length).
TEST(StyleBuiltInTest, StandardStyleHoldsTheBuiltInValues) {
    // At 96 dpi the pixel getters give the design values.
    SetScreenPixelsPerInchOverride(96, 96);
    const TBrelvo3Style s = BuiltInBrelvo3Style();
    using S = const TBrelvo3Style&;
    // WarningThreshold is multiplied by 3 so that two thirds compares as 2. DotRadiusX is 2/495 of
    // the 880-pixel width, which is 3.56, and the getter rounds it to 4.
    const TValueCase cases[] = {
        {"Window.Width", [](S x) { return x.Window.WidthPixels(); }, 880},
        {"Window.Height", [](S x) { return x.Window.HeightPixels(); }, 495},
        {"Window.BackgroundColor", [](S x) { return x.Window.BackgroundColor; }, 0xF5F5F0},
        {"Window.FontColor", [](S x) { return x.Window.FontColor; }, 0x545252},
        {"Checkbox.Width", [](S x) { return x.Checkbox.WidthPixels(); }, 200},
        {"Checkbox.DisabledState.FontHoveredColor",
         [](S x) { return x.Checkbox.DisabledState.FontHoveredColor; }, 0x545252},
        {"ProgressBar.Height", [](S x) { return x.ProgressBar.HeightPixels(); }, 14},
        {"ProgressBar.Progressed.BackgroundColor",
         [](S x) { return x.ProgressBar.Progressed.BackgroundColor; }, 0xFF9600},
        {"Wheel.OuterShadow", [](S x) { return x.Wheel.OuterShadow; }, wsmSilhouette},
        {"Wheel.InnerProgressWidth", [](S x) { return x.Wheel.InnerProgressWidthPixels(); }, 3},
        {"Wheel.OuterCompleteColorWarningEnd",
         [](S x) { return x.Wheel.OuterCompleteColorWarningEnd; }, 0xFF00BE},
        {"Wheel.ContinuousClockwise", [](S x) { return x.Wheel.ContinuousClockwise; }, 1},
        {"Wheel.ContinuousSpeed", [](S x) { return x.Wheel.ContinuousSpeed; }, 0.5},
        {"Wheel.WarningThreshold", [](S x) { return x.Wheel.WarningThreshold * 3; }, 2},
        {"Wheel.ProgressText.Upper.FontTopLine",
         [](S x) { return x.Wheel.ProgressText.Upper.FontTopLinePixels(); }, 111},
        {"Wheel.StandardText.Lower.Tracking",
         [](S x) { return x.Wheel.StandardText.Lower.Tracking; }, 10},
        {"Status.Height", [](S x) { return x.Status.HeightPixels(); }, 44},
        {"Status.HoverMode", [](S x) { return x.Status.HoverMode; }, sbfhmTextColor},
        {"Status.Font.FontSize", [](S x) { return x.Status.Font.FontSize; }, 13},
        {"Status.DebugRects", [](S x) { return x.Status.DebugRects; }, 0},
        {"ButtonBar.DebugRects", [](S x) { return x.ButtonBar.DebugRects; }, 1},
        {"ButtonBar.JumperTopOffset", [](S x) { return x.ButtonBar.JumperTopOffsetPixels(); }, 16},
        {"ButtonBar.FocusColor", [](S x) { return x.ButtonBar.FocusColor; }, 0xFFC800},
        {"MenuBar.TopOffset", [](S x) { return x.MenuBar.TopOffsetPixels(); }, 14},
        {"MenuBar.ReplacesSystemWindowTitleBar",
         [](S x) { return x.MenuBar.ReplacesSystemWindowTitleBar; }, 1},
        {"NewsLabel.HoverMode", [](S x) { return x.NewsLabel.HoverMode; }, 2},
        {"Table.Header.IconDistance", [](S x) { return x.Table.Header.IconDistancePixels(); }, 4},
        {"Table.CategoryClosedHeight", [](S x) { return x.Table.CategoryClosedHeightPixels(); },
         39},
        {"Table.TableHeaderFont.FontSize", [](S x) { return x.Table.TableHeaderFont.FontSize; },
         11},
        {"StatisticsOverview.Height", [](S x) { return x.StatisticsOverview.HeightPixels(); }, 180},
        {"StatisticsOverview.TickWidth", [](S x) { return x.StatisticsOverview.TickWidth; }, 3},
        {"StatisticsOverview.CountFont.FontColor",
         [](S x) { return x.StatisticsOverview.CountFont.FontColor; }, 0xFF9600},
        {"StatisticsHistory.DotRadiusX (2/495 of the width)",
         [](S x) { return x.StatisticsHistory.DotRadiusXPixels(); }, 4 /* 3.56 */},
        {"StatisticsHistory.BottomAxleTextOffset",
         [](S x) { return x.StatisticsHistory.BottomAxleTextOffsetPixels(); }, 5},
        {"StatisticsHistory.LineColor", [](S x) { return x.StatisticsHistory.LineColor; },
         0xB1B0AA},
        {"DrivePicker.Height", [](S x) { return x.DrivePicker.HeightPixels(); }, 311},
        {"DrivePicker.ColumnWidth", [](S x) { return x.DrivePicker.ColumnWidthPixels(); }, 130},
        {"OnAccessDialog.Width", [](S x) { return x.OnAccessDialog.WidthPixels(); }, 450},
        {"OnAccessDialog.TextSideDistance",
         [](S x) { return x.OnAccessDialog.TextSideDistancePixels(); }, 48},
        {"OnAccessDialog.BackgroundColor", [](S x) { return x.OnAccessDialog.BackgroundColor; },
         0x4E4138},
        {"OnAccessDialog.HeaderFont.FontSize",
         [](S x) { return x.OnAccessDialog.HeaderFont.FontSize; }, 26},
        {"OnAccessDialog.CaptionFont.FontFocusedColor",
         [](S x) { return x.OnAccessDialog.CaptionFont.FontFocusedColor; }, 0xFF9600},
    };
    // Each sampled value is checked and labelled with its field path.
    for (const TValueCase& c : cases)
        EXPECT_EQ(c.Get(s), c.Expected) << c.Name;
    // Text fields are checked on their own because TValueCase only returns numbers.
    EXPECT_EQ(s.Window.FontName, "Work Sans");
    EXPECT_EQ(s.OnAccessDialog.DetailFont.FontFilename, "WorkSans-SemiBold.ttf");
    EXPECT_EQ(s.StatisticsOverview.FontCaption.FontFilename, "WorkSans-Thin.ttf");
    SetScreenPixelsPerInchOverride(0, 0);
}

// A table row naming one colour field and where its derived value comes from.
struct TDerivedCase {
    const char* Name;
    std::function<TColor(const TBrelvo3Style&)> Get;
    // The palette is indexed from 1 here, so 4 picks entry 3 of the palette.
    int PaletteColor; // 1..5, or 0: keeps the standard value
};

// For each palette, a listed colour must be either the palette entry or the standard's value.
// Sizes, modes and texts are copied unchanged.
TEST(StyleDerivationTest, PaletteRecolorsOnlyTheListedFields) {
    const TBrelvo3Style standard = BuiltInBrelvo3Style();
    using S = const TBrelvo3Style&;
    const TDerivedCase cases[] = {
        {"Window.BackgroundColor", [](S x) { return x.Window.BackgroundColor; }, 1},
        {"Window.FontColor", [](S x) { return x.Window.FontColor; }, 4},
        {"Checkbox.EnabledState.FontColor", [](S x) { return x.Checkbox.EnabledState.FontColor; },
         1},
        {"Checkbox.Background.FontHoveredColor",
         [](S x) { return x.Checkbox.Background.FontHoveredColor; }, 2},
        {"Checkbox.Background.BackgroundColor",
         [](S x) { return x.Checkbox.Background.BackgroundColor; }, 0},
        {"Wheel.InnerIncompleteColor", [](S x) { return x.Wheel.InnerIncompleteColor; }, 2},
        {"Wheel.OneLineTextFont.FontColor", [](S x) { return x.Wheel.OneLineTextFont.FontColor; },
         4},
        {"Wheel.OneLineTextFont.FontHoveredColor",
         [](S x) { return x.Wheel.OneLineTextFont.FontHoveredColor; }, 0},
        {"Wheel.LevelText.Upper.FontColor", [](S x) { return x.Wheel.LevelText.Upper.FontColor; },
         4},
        {"Wheel.StandardText.Lower.FontColor",
         [](S x) { return x.Wheel.StandardText.Lower.FontColor; }, 4},
        {"Wheel.HoverColor", [](S x) { return x.Wheel.HoverColor; }, 0},
        {"Wheel.OuterCompleteColorProtectedEnd",
         [](S x) { return x.Wheel.OuterCompleteColorProtectedEnd; }, 0},
        {"Status.IncompleteColor", [](S x) { return x.Status.IncompleteColor; }, 2},
        {"Status.Font.FontColor", [](S x) { return x.Status.Font.FontColor; }, 4},
        {"Status.Font.FontFocusedColor", [](S x) { return x.Status.Font.FontFocusedColor; }, 5},
        {"Status.CompleteColorGood", [](S x) { return x.Status.CompleteColorGood; }, 0},
        {"ButtonBar.ShadowColor", [](S x) { return x.ButtonBar.ShadowColor; }, 3},
        {"ButtonBar.UpperLineColor", [](S x) { return x.ButtonBar.UpperLineColor; }, 3},
        {"ButtonBar.PageViewTextColor", [](S x) { return x.ButtonBar.PageViewTextColor; }, 5},
        {"ButtonBar.Font.FontColor", [](S x) { return x.ButtonBar.Font.FontColor; }, 4},
        {"ButtonBar.JumperColor", [](S x) { return x.ButtonBar.JumperColor; }, 0},
        {"MenuBar.LineColor", [](S x) { return x.MenuBar.LineColor; }, 3},
        {"MenuBar.Font.FontHoveredColor", [](S x) { return x.MenuBar.Font.FontHoveredColor; }, 5},
        {"NewsLabel.TextFont.FontFocusedColor",
         [](S x) { return x.NewsLabel.TextFont.FontFocusedColor; }, 5},
        {"Table.Header.NumberFont.FontColor",
         [](S x) { return x.Table.Header.NumberFont.FontColor; }, 4},
        {"Table.Header.ActionFont.BackgroundColor",
         [](S x) { return x.Table.Header.ActionFont.BackgroundColor; }, 2},
        {"Table.TableDataFont.FontHoveredColor",
         [](S x) { return x.Table.TableDataFont.FontHoveredColor; }, 5},
        {"Table.TableDataStatusNegativeFont.FontColor",
         [](S x) { return x.Table.TableDataStatusNegativeFont.FontColor; }, 0},
        {"Table.TableDataStatusPositiveFont.FontColor",
         [](S x) { return x.Table.TableDataStatusPositiveFont.FontColor; }, 0},
        {"Table.LineColor", [](S x) { return x.Table.LineColor; }, 0},
        {"Table.EntryLineColor", [](S x) { return x.Table.EntryLineColor; }, 0},
        {"ProgressBar.Background.FontColor", [](S x) { return x.ProgressBar.Background.FontColor; },
         0},
        {"StatisticsOverview.FontCaption.FontColor",
         [](S x) { return x.StatisticsOverview.FontCaption.FontColor; }, 4},
        {"StatisticsHistory.LineColor", [](S x) { return x.StatisticsHistory.LineColor; }, 3},
        {"StatisticsHistory.Font.FontFocusedColor",
         [](S x) { return x.StatisticsHistory.Font.FontFocusedColor; }, 5},
        {"DrivePicker.Font.FontColor", [](S x) { return x.DrivePicker.Font.FontColor; }, 0},
        {"OnAccessDialog.LineColor", [](S x) { return x.OnAccessDialog.LineColor; }, 0},
    };
    // Both palettes are run through the same table, so the same field list is recoloured in each.
    for (const TBrelvo3StylePalette* palette : {&ColorsWarning, &ColorsCritical}) {
        const TBrelvo3Style derived = DeriveBrelvo3Style(standard, *palette);
        for (const TDerivedCase& c : cases) {
            // With PaletteColor 0 the expected value comes from the standard style, otherwise from
            // the palette.
            const TColor expected =
                c.PaletteColor == 0 ? c.Get(standard) : (*palette)[c.PaletteColor - 1];
            // The palette's first colour is streamed with the name, which shows which palette
            // failed.
            EXPECT_EQ(c.Get(derived), expected) << c.Name << " " << (*palette)[0];
        }
        // Sizes, modes and texts are copied whole.
        EXPECT_EQ(derived.Table.Header.TextFont.FontName, "Work Sans SemiBold");
        // Lengths, modes and font names are not touched by the palette.
        EXPECT_EQ(derived.Status.Height, standard.Status.Height);
        EXPECT_EQ(derived.ButtonBar.HoverMode, standard.ButtonBar.HoverMode);
    }
    // Fixed values pin one colour of each derived style.
    EXPECT_EQ(DeriveBrelvo3Style(standard, ColorsWarning).Window.BackgroundColor, 0x807A78);
    EXPECT_EQ(DeriveBrelvo3Style(standard, ColorsCritical).Status.IncompleteColor, 0x45372C);
}

// The frosty wheel runs from the first moment of 24 December to the end of the year; 23 December
// at 23:59:59.999 and 1 January do not count. "-betweentheyears" turns it on in any month, but
// without the dash the word is not taken as the switch.
TEST_F(StyleStartupTest, DateAndSwitchDecideTheFrostyWheel) {
    const struct {
        const char* Name;
        std::vector<std::string> Switches;
        TDateTime Now;
        TBrelvo3WheelShadowMode Shadow;
    } cases[] = {
        {"23 December, late", {}, EncodeDateTime(2026, 12, 23, 23, 59, 59, 999), wsmSilhouette},
        {"24 December, just after midnight",
         {},
         EncodeDateTime(2026, 12, 24, 0, 0, 0, 0),
         wsmFrostyWheel},
        {"31 December", {}, EncodeDateTime(2026, 12, 31, 23, 59, 0, 0), wsmFrostyWheel},
        {"1 January", {}, EncodeDateTime(2027, 1, 1, 0, 0, 0, 0), wsmSilhouette},
        {"24 November", {}, EncodeDateTime(2026, 11, 24, 12, 0, 0, 0), wsmSilhouette},
        {"switch in July",
         {"-betweentheyears"},
         EncodeDateTime(2026, 7, 1, 12, 0, 0, 0),
         wsmFrostyWheel},
        {"switch without dash",
         {"betweentheyears"},
         EncodeDateTime(2026, 7, 1, 12, 0, 0, 0),
         wsmSilhouette},
    };
    // Start reinitializes each time, so each case is independent of the one before.
    for (const auto& c : cases) {
        Start(c.Switches, c.Now);
        // The shadow mode is set in all three styles, so the warning and critical styles show the
        // same wheel.
        EXPECT_EQ(Brelvo3Style.Wheel.OuterShadow, c.Shadow) << c.Name;
        EXPECT_EQ(Brelvo3StyleWarning.Wheel.OuterShadow, c.Shadow) << c.Name;
        EXPECT_EQ(Brelvo3StyleCritical.Wheel.OuterShadow, c.Shadow) << c.Name;
    }
}

// "-debugrect" sets the Status, Table and OnAccessDialog debug rectangles in all three styles,
// while Wheel ShowDebugLines stays off either way.
TEST_F(StyleStartupTest, DebugRectSwitchReachesAllThreeStyles) {
    for (const bool given : {false, true}) {
        Start(given ? std::vector<std::string>{"-debugrect"} : std::vector<std::string>{},
              EncodeDate(2026, 6, 1));
        for (const TBrelvo3Style* s :
             {&Brelvo3Style, &Brelvo3StyleWarning, &Brelvo3StyleCritical}) {
            EXPECT_EQ(s->Status.DebugRects, given);
            EXPECT_TRUE(s->ButtonBar.DebugRects); // set in every built-in style
            EXPECT_EQ(s->Table.DebugRects, given);
            EXPECT_EQ(s->OnAccessDialog.DebugRects, given);
            EXPECT_FALSE(s->Wheel.ShowDebugLines);
        }
    }
}

// The critical style alone has NegativeLogo set. The warning samples match its palette, and the
// negative status font colour is the same in all three styles because derivation keeps it.
TEST_F(StyleStartupTest, CriticalStyleAloneShowsTheNegativeLogo) {
    Start({}, EncodeDate(2026, 6, 1));
    EXPECT_FALSE(Brelvo3Style.MenuBar.NegativeLogo);
    EXPECT_FALSE(Brelvo3StyleWarning.MenuBar.NegativeLogo);
    EXPECT_TRUE(Brelvo3StyleCritical.MenuBar.NegativeLogo);
    EXPECT_EQ(Brelvo3StyleWarning.Window.BackgroundColor, 0x807A78);
    EXPECT_EQ(Brelvo3StyleWarning.Status.Font.FontColor, 0xF5F5F5);
    EXPECT_EQ(Brelvo3StyleWarning.Status.Font.FontHoveredColor, 0xFF9600);
    EXPECT_EQ(Brelvo3StyleWarning.Table.LineColor, 0x545252);
    for (const TBrelvo3Style* s : {&Brelvo3Style, &Brelvo3StyleWarning, &Brelvo3StyleCritical})
        EXPECT_EQ(s->Table.TableDataStatusNegativeFont.FontColor, 0xFF9600);
}

} // namespace
