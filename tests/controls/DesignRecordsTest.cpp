/*
 * Pins the default design records of several controls: their stored values, the pixel sizes their
 * getters give at two resolutions, and that copying a record yields an independent one. Getter
 * cases are lambdas calling into records built once, so the same table is evaluated again after
 * the resolution override changes. The wheel tests then fix how a progress value picks a
 * protection level, and how the colour change modes derive a gradient's start and end colours from
 * that level.
 */
#include "Brelvo3.UI.Controls.ButtonBar.Consts.h"
#include "Brelvo3.UI.Controls.Checkbox.Consts.h"
#include "Brelvo3.UI.Controls.MenuBar.Consts.h"
#include "Brelvo3.UI.Controls.NewsLabel.Consts.h"
#include "Brelvo3.UI.Controls.ProgressBar.Consts.h"
#include "Brelvo3.UI.Controls.StatusButton.Consts.h"
#include "Brelvo3.UI.Controls.Table.Consts.h"
#include "Brelvo3.UI.Controls.Wheel.Consts.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiScreen.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

class DesignRecordsTest : public TGuiScreenTest {};

struct TGetterCase {
    const char* Name;
    std::function<int32_t()> Getter;
    int32_t At96;
    int32_t At144; // vertical 144, horizontal 120
};

// A default record is the standard look: its getters give the design pixels at 96 pixels per
// inch; at 144/120 they show which resolution each getter scales by.
TEST_F(DesignRecordsTest, DefaultRecordsGiveTheStandardPixels) {
    const TBrelvoCheckboxDesignSettings checkbox;
    const TBrelvoProgresssBarDesignSettings progress;
    const TBrelvoTableDesignSettings table;
    const TBrelvoWheelDesignSettings wheel;
    const TBrelvoStatusButtonDesignSettings status;
    const TBrelvoMenuBarDesignSettings menu;
    const TBrelvoButtonBarDesignSettings bar;
    // The lambdas hold the records by reference and compute on each call, so one table serves both
    // resolutions. Halves round to even: 39 x 1.5 = 58.5 gives 58, 77 x 1.5 = 115.5 gives 116, and
    // a text left offset of 4.5 design pixels gives 4 at 96 and 6.75, so 7, at 144.
    const TGetterCase cases[] = {
        {"Checkbox.Width (horizontal)", [&] { return checkbox.WidthPixels(); }, 200, 250},
        {"Checkbox.Height", [&] { return checkbox.HeightPixels(); }, 14, 21},
        {"ProgressBar.Height", [&] { return progress.HeightPixels(); }, 14, 21},
        {"Table.Header.Height", [&] { return table.Header.HeightPixels(); }, 94, 141},
        {"Table.Header.SmallSizeHeight", [&] { return table.Header.SmallSizeHeightPixels(); }, 39,
         58 /* 58.5 */},
        {"Table.Header.HeaderSizeDifference",
         [&] { return table.Header.HeaderSizeDifferencePixels(); }, 55, 83},
        {"Table.Header.ActionDistance", [&] { return table.Header.ActionDistancePixels(); }, 20,
         30},
        {"Table.LeftEntryOffset", [&] { return table.LeftEntryOffsetPixels(); }, 77,
         116 /* 115.5 */},
        {"Table.RowEntryHeight", [&] { return table.RowEntryHeightPixels(); }, 28, 42},
        {"Table.CellEntryHorizontalSpace", [&] { return table.CellEntryHorizontalSpacePixels(); },
         10, 15},
        {"Table.CategoryBottomPadding", [&] { return table.CategoryBottomPaddingPixels(); }, 14,
         21},
        {"Wheel.Diameter", [&] { return wheel.DiameterPixels(); }, 282, 423},
        {"Wheel.TopOffset", [&] { return wheel.TopOffsetPixels(); }, 29, 44 /* 43.5 */},
        {"Wheel.OuterProgressWidth", [&] { return wheel.OuterProgressWidthPixels(); }, 25,
         38 /* 37.5 */},
        {"Wheel.ProgressDistance", [&] { return wheel.ProgressDistancePixels(); }, 6, 9},
        {"Wheel.TickWidth", [&] { return wheel.TickWidthPixels(); }, 3, 4 /* 4.5 */},
        {"Wheel.StatusTickWidth", [&] { return wheel.StatusTickWidthPixels(); }, 4, 6},
        {"Wheel.LevelText.Upper.FontTopLine",
         [&] { return wheel.LevelText.Upper.FontTopLinePixels(); }, 85, 128 /* 127.5 */},
        {"Wheel.StandardText.Lower.FontBottomLine",
         [&] { return wheel.StandardText.Lower.FontBottomLinePixels(); }, 169, 254 /* 253.5 */},
        {"Wheel.ProgressText.Upper.FontSize",
         [&] { return wheel.ProgressText.Upper.FontSizePixels(); }, 54, 81},
        {"Status.TopOffset", [&] { return status.TopOffsetPixels(); }, 27, 40 /* 40.5 */},
        {"Status.RightOffset", [&] { return status.RightOffsetPixels(); }, 52, 78},
        {"Status.Width", [&] { return status.WidthPixels(); }, 240, 360},
        {"Status.Height", [&] { return status.HeightPixels(); }, 44, 66},
        {"Status.ProgressWidth", [&] { return status.ProgressWidthPixels(); }, 30, 45},
        {"Status.WheelWidth", [&] { return status.WheelWidthPixels(); }, 2, 3},
        {"Status.TextTopOffset", [&] { return status.TextTopOffsetPixels(); }, 6, 9},
        {"Status.TextLeftOffset", [&] { return status.TextLeftOffsetPixels(); }, 4 /* 4.5 */,
         7 /* 6.75 */},
        {"MenuBar.LogoTopOffset", [&] { return menu.LogoTopOffsetPixels(); }, 9, 14 /* 13.5 */},
        {"MenuBar.LeftOffset (horizontal)", [&] { return menu.LeftOffsetPixels(); }, 40, 50},
        {"MenuBar.Height", [&] { return menu.HeightPixels(); }, 42, 63},
        {"MenuBar.ButtonWidth (horizontal)", [&] { return menu.ButtonWidthPixels(); }, 100, 125},
        {"MenuBar.ButtonSpacer", [&] { return menu.ButtonSpacerPixels(); }, 70, 105},
        {"MenuBar.SystemButtonWidth (horizontal)", [&] { return menu.SystemButtonWidthPixels(); },
         14, 17 /* 880 x (14/880) is a hair below 14 */},
        {"MenuBar.SystemButtonDistance", [&] { return menu.SystemButtonDistancePixels(); }, 13,
         20 /* 19.5 */},
        {"ButtonBar.IconHeight", [&] { return bar.IconHeightPixels(); }, 69, 104 /* 103.5 */},
        {"ButtonBar.CollapsedBarHeight", [&] { return bar.CollapsedBarHeightPixels(); }, 52, 78},
        {"ButtonBar.ExpandedBarHeight", [&] { return bar.ExpandedBarHeightPixels(); }, 161,
         242 /* 241.5 */},
        {"ButtonBar.IconRowHeight", [&] { return bar.IconRowHeightPixels(); }, 131,
         196 /* 196.5 */},
        {"ButtonBar.ShadowHeight", [&] { return bar.ShadowHeightPixels(); }, 10, 15},
        {"ButtonBar.UpperLineWidth", [&] { return bar.UpperLineWidthPixels(); }, 1, 2 /* 1.5 */},
        {"ButtonBar.JumperWidth", [&] { return bar.JumperWidthPixels(); }, 30, 45},
        {"ButtonBar.ShadowTransparencyByte", [&] { return int32_t(bar.ShadowTransparencyByte()); },
         102, 102},
    };
    SetScreenPixelsPerInchOverride(96, 96);
    for (const TGetterCase& c : cases)
        EXPECT_EQ(c.Getter(), c.At96) << c.Name;
    // Horizontal 120, vertical 144: only getters marked horizontal scale by 1.25 (200 becomes
    // 250), the rest by 1.5. The system button width is stored as 14 / 880, which multiplies back
    // to a hair under 14, so 1.25 times it falls under 17.5 and rounds to 17.
    SetScreenPixelsPerInchOverride(120, 144);
    for (const TGetterCase& c : cases)
        EXPECT_EQ(c.Getter(), c.At144) << c.Name;
}

// A plain TEST without the screen fixture, since stored values do not depend on resolution.
TEST(DesignRecordsValuesTest, DefaultRecordsHoldTheStandardValues) {
    const TBrelvoCheckboxDesignSettings checkbox;
    // The 880 x 495 design area that the records' width and height fractions are taken of.
    EXPECT_EQ(checkbox.StyleWidth, 880);
    EXPECT_EQ(checkbox.StyleHeight, 495);
    // Colours keep red in the low byte, so this one has red 0x00 and blue 0xFF.
    EXPECT_EQ(checkbox.EnabledState.BackgroundColor, 0xFF9600);
    EXPECT_EQ(checkbox.Background.FontName, "Work Sans ExtraLight");
    EXPECT_EQ(checkbox.Background.FontFilename, "WorkSans-ExtraLight.ttf");

    const TBrelvoProgresssBarDesignSettings progress;
    EXPECT_EQ(progress.Background.BackgroundColor, 0xDCDCD7);
    EXPECT_EQ(progress.Progressed.FontColor, 0xF5F5F0);

    const TBrelvoTableDesignSettings table;
    EXPECT_FALSE(table.DebugRects);
    EXPECT_FALSE(table.AllowDefaultCloseAction);
    EXPECT_EQ(table.Header.StyleHeight, 495);
    EXPECT_EQ(table.Header.NumberFont.FontFilename, "WorkSans-Thin.ttf");
    EXPECT_EQ(table.Header.ActionFont.BackgroundColor, 0xDCDCD7);
    EXPECT_EQ(table.Header.TextFont.BackgroundColor, clNone);
    EXPECT_EQ(table.TableDataFont.FontFilename, "WorkSans-Regular.ttf");
    EXPECT_EQ(table.TableDataStatusNegativeFont.FontFilename, "Work Sans SemiBold");
    EXPECT_EQ(table.TableDataStatusNegativeFont.FontColor, 0xFF9600);
    EXPECT_EQ(table.LineColor, 0x545252);
    EXPECT_EQ(table.EntryLineColor, 0xB1B0AA);
    EXPECT_EQ(table.RowFocusMode, 2);

    const TBrelvoWheelDesignSettings wheel;
    EXPECT_FALSE(wheel.ShowDebugLines);
    EXPECT_EQ(wheel.OuterShadow, wsmSilhouette);
    EXPECT_EQ(wheel.OuterGradientMode, wgmCircular);
    EXPECT_EQ(wheel.InnerGradientMode, wgmPlain);
    EXPECT_EQ(wheel.OuterCompleteColorCriticalEnd, 0x2300FF);
    EXPECT_EQ(wheel.HoverMode, fhmInnerCircleColor);
    EXPECT_EQ(wheel.TickCount, 36);
    EXPECT_DOUBLE_EQ(wheel.AnimateDuration * 86400, 1.0);
    EXPECT_EQ(wheel.AnimateInterval, 10);
    EXPECT_EQ(wheel.LevelText.Lower.FontName, "Work Sans ExtraLight");
    EXPECT_EQ(wheel.LevelText.Lower.Tracking, 10);
    // Matches the wheel diameter of 282 pixels that the getter table expects at 96 pixels per
    // inch.
    EXPECT_EQ(wheel.LevelText.Lower.StyleDiameter, 282);
    EXPECT_EQ(wheel.LevelText.Lower.TextSizeMode, tsmJustShrink);
    EXPECT_EQ(wheel.LevelText.Lower.BackgroundColor, clNone);
    EXPECT_EQ(wheel.OneLineTextFont.FontSize, 33);

    const TBrelvoStatusButtonDesignSettings status;
    EXPECT_EQ(status.HoverMode, sbfhmTextColor);
    EXPECT_EQ(status.FocusMode, sbfhmTextFocusFrame);
    EXPECT_EQ(status.Font.FontFocusedColor, 0xFF9600);
    EXPECT_DOUBLE_EQ(status.CheckmarkThreshold, 0.5);

    const TBrelvoNewsLabelDesignSettings news;
    EXPECT_EQ(news.HeaderFont.Tracking, 10);
    EXPECT_EQ(news.TextFont.FontHoveredColor, 0x545252);
    EXPECT_EQ(news.FocusMode, 2);

    const TBrelvoMenuBarDesignSettings menu;
    EXPECT_FALSE(menu.NegativeLogo);
    EXPECT_TRUE(menu.ReplacesSystemWindowTitleBar);
    EXPECT_EQ(menu.FocusMode, 1);

    const TBrelvoButtonBarDesignSettings bar;
    EXPECT_TRUE(bar.DebugRects);
    EXPECT_EQ(bar.HoverHue, 40000);
    EXPECT_EQ(bar.CloseButtonShape, 2);
    EXPECT_FALSE(bar.PageViewShowsJumper);
    // 1 / 864000 against the wheel's 1 / 86400: the button bar's animation duration is a tenth of
    // the wheel's.
    EXPECT_DOUBLE_EQ(bar.AnimationDuration * 864000, 1.0);
}

TEST(DesignRecordsValuesTest, ACopiedRecordIsIndependent) {
    TBrelvoTableDesignSettings control;
    // Copying copies the nested header and font records and their strings by value, so edits to
    // the copy stay out of the original.
    TBrelvoTableDesignSettings renderer = control;
    renderer.Header.TextFont.FontName = "Other";
    renderer.LineColor = clBlack;
    EXPECT_EQ(control.Header.TextFont.FontName, "Work Sans SemiBold");
    EXPECT_EQ(control.LineColor, 0x545252);
}

TEST(WheelLevelTest, ThirdsDecideTheLevel) {
    const TBrelvoWheelDesignSettings wheel;
    const struct {
        double Progress;
        TBrelvo3WheelColorMode Level;
    } cases[] = {{0, wcmCritical},
                 {1.0 / 3, wcmCritical},
                 {0.34, wcmWarning},
                 {2.0 / 3, wcmWarning},
                 {0.67, wcmProtected},
                 {1, wcmProtected},
                 {std::numeric_limits<double>::quiet_NaN(), wcmProtected}};
    // Progress up to a third is critical and up to two thirds warning, both bounds included, so
    // 1/3 and 2/3 stay in the lower level while 0.34 and 0.67 move up; a NaN progress is expected
    // to give protected, as full progress does.
    for (const auto& c : cases)
        EXPECT_EQ(wheel.CustomProtectionLevel(c.Progress), c.Level) << c.Progress;
}

TEST(WheelLevelTest, GradientColorsFollowLevelAndChangeMode) {
    TBrelvoWheelDesignSettings wheel;
    // Distinct start colours make each level's pick visible; every case below expects the level's
    // start colour unchanged.
    wheel.OuterCompleteColorCriticalStart = 0x000001;
    wheel.OuterCompleteColorWarningStart = 0x000002;
    wheel.OuterCompleteColorProtectedStart = 0x000003;
    wheel.OuterCompleteColorCriticalEnd = 0x000000;
    wheel.OuterCompleteColorWarningEnd = 0x0000FF;
    wheel.OuterCompleteColorProtectedEnd = 0xFF00FF;
    const struct {
        int32_t Mode;
        double Progress;
        TColor Start;
        TColor End;
    } cases[] = {
        {0, 0.2, 0x000001, 0x000000},
        {0, 0.5, 0x000002, 0x0000FF},
        {0, 0.9, 0x000003, 0xFF00FF},
        // Mode 1 moves toward the next better level within a level: 0.5 weighs 128 on protected.
        {1, 0.5, 0x000002, 0x8000FF},
        {1, 0.2, 0x000001, 0x000099}, // weight round(153) on the warning colour
        {1, 0.9, 0x000003, 0xFF00FF},
        // Mode 2 starts each level at the end colour of the level below.
        {2, 0.2, 0x000001, 0x000000},
        {2, 0.5, 0x000002, 0x000080},
        {2, 1.0, 0x000003, 0xFF00FF},
    };
    for (const auto& c : cases) {
        // Mode 0 returns the level's own pair. Mode 1 blends the level's end colour toward the
        // next better level's end by the position inside the level out of 255: at 0.2 that is 0.2
        // / (1/3) = 0.6, weight 153 = 0x99 on the red byte from 0x000000 toward 0x0000FF; at 0.5
        // it is 0.5, weight 128 = 0x80 on blue from 0x0000FF toward 0xFF00FF; protected has no
        // better level, so 0.9 keeps 0xFF00FF.
        wheel.ColorChangeMode = c.Mode;
        // Both outputs are reset before each call so a case cannot pass on colours left from the
        // previous one.
        TColor start = 0, end = 0;
        // Mode 2 blends from the level below's end colour toward the level's own end: warning at
        // 0.5 goes halfway from 0x000000 to 0x0000FF, giving 0x000080, and protected at 1.0
        // reaches its end 0xFF00FF.
        wheel.GetGradientColors(c.Progress, start, end);
        EXPECT_EQ(start, c.Start) << c.Mode << " " << c.Progress;
        EXPECT_EQ(end, c.End) << c.Mode << " " << c.Progress;
    }
}

} // namespace
