/*
 * Covers the shared arithmetic that design records use to turn stored style fractions and absolute
 * lengths into device pixels, and the conversions between design colours and QColor. Fractions are
 * scaled against the 880 x 495 style area and then by the overridden screen resolution, with
 * halves rounded to even and out-of-range doubles saturated rather than overflowing. A probe
 * struct opens the protected conversion helpers to the tests. Further cases check which getters
 * use the horizontal resolution and that copies share no state.
 */
#include "Brelvo3.UI.Controls.Consts.h"
#include "Platform.Gui.Colors.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiScreen.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Runs a test at a given resolution and returns to the screen's own afterwards.
class ResolutionTest : public TGuiScreenTest {};

struct TPixelCase {
    int PixelsPerInch;
    double Value;
    int Expected;
};

// Exposes the protected arithmetic of the records' getters.
struct TProbeSettings : TBrelvoDesignSettings {
    using TBrelvoDesignSettings::HPixels;
    using TBrelvoDesignSettings::WPixels;
    using TBrelvoDesignSettings::WPixelsHorizontal;
};

TEST_F(ResolutionTest, PixelRulesRoundHalvesToEven) {
    const TProbeSettings settings;
    // Width fractions, height fractions and absolute lengths at 96 and 144 pixels per inch.
    const TPixelCase widths[] = {{96, 200.0 / 880, 200}, {144, 200.0 / 880, 300}};
    const TPixelCase heights[] = {{96, 14.0 / 495, 14}, {144, 14.0 / 495, 21}};
    // Absolute lengths scale by the vertical resolution alone and round halves to even: 12.5 gives
    // 12 and 13.5 gives 14; 9 at 144 is 13.5 and gives 14; 6.25 and 6.75 at 192 double to 12.5 and
    // 13.5.
    const TPixelCase absolutes[] = {{96, 13, 13},   {144, 13, 20},           {96, 12.5, 12},
                                    {96, 13.5, 14}, {144, 9, 14} /* 13.5 */, {192, 6.25, 12},
                                    {192, 6.75, 14}};
    for (const TPixelCase& c : widths) {
        // Only the vertical resolution varies here, yet WPixels still scales: 200 / 880 of 880 is
        // 200 at 96 and 300 at 144.
        SetScreenPixelsPerInchOverride(96, c.PixelsPerInch);
        EXPECT_EQ(settings.WPixels(c.Value), c.Expected) << c.PixelsPerInch;
    }
    for (const TPixelCase& c : heights) {
        SetScreenPixelsPerInchOverride(96, c.PixelsPerInch);
        EXPECT_EQ(settings.HPixels(c.Value), c.Expected) << c.PixelsPerInch;
    }
    for (const TPixelCase& c : absolutes) {
        SetScreenPixelsPerInchOverride(96, c.PixelsPerInch);
        TBrelvoFontDesignSettings font;
        font.FontSize = c.Value;
        EXPECT_EQ(font.FontSizePixels(), c.Expected) << c.PixelsPerInch << " " << c.Value;
        // The font's size getter and the free AbsolutePixels function are expected to agree.
        EXPECT_EQ(AbsolutePixels(c.Value), c.Expected);
    }
}

// Lengths can come from a hand-edited style file; a wild one must not overflow the conversion.
TEST(NearestIntTest, OutOfRangeValuesSaturate) {
    const struct {
        double Value;
        int32_t Expected;
    } cases[] = {{1e300, INT32_MAX},
                 {-1e300, INT32_MIN},
                 {std::numeric_limits<double>::infinity(), INT32_MAX},
                 {-std::numeric_limits<double>::infinity(), INT32_MIN},
                 {std::numeric_limits<double>::quiet_NaN(), 0},
                 {2147483647.4, INT32_MAX},
                 {-2147483648.4, INT32_MIN}};
    // The last two values lie within half a unit of the ends of the int32 range and round onto
    // those ends.
    for (const auto& c : cases)
        EXPECT_EQ(NearestInt(c.Value), c.Expected) << c.Value;
}

TEST_F(ResolutionTest, OnlyTheHorizontalGettersUseTheHorizontalResolution) {
    // Horizontal 144, vertical 96: WPixels and HPixels ignore the horizontal value, while
    // WPixelsHorizontal gives 300 and AbsolutePixelsHorizontal turns 13 into 19.5, rounded to 20.
    SetScreenPixelsPerInchOverride(144, 96);
    const TProbeSettings settings;
    EXPECT_EQ(settings.WPixels(200.0 / 880), 200);
    EXPECT_EQ(settings.WPixelsHorizontal(200.0 / 880), 300);
    EXPECT_EQ(settings.HPixels(14.0 / 495), 14);
    EXPECT_EQ(AbsolutePixelsHorizontal(13), 20);

    TBrelvoOnAccessDialogDesignSettings dialog;
    dialog.Width = 450.0 / 880;
    dialog.Height = 300.0 / 495;
    // The dialog's width getter follows the vertical resolution too; scaling by the horizontal one
    // would give 675.
    EXPECT_EQ(dialog.WidthPixels(), 450);
    EXPECT_EQ(dialog.HeightPixels(), 300);
}

TEST_F(ResolutionTest, StyleOnlyRecordsScaleTheirFields) {
    SetScreenPixelsPerInchOverride(96, 96);
    TBrelvoStatisticsHistoryDesignSettings history;
    history.Height = 180.0 / 495;
    history.DotRadiusX = 2.0 / 495;
    history.TopOffset = 15.0 / 495;
    history.BottomAxleOffset = 10.0 / 495;
    history.BottomAxleTextOffset = 5.0 / 495;
    EXPECT_EQ(history.HeightPixels(), 180);
    EXPECT_EQ(history.DotRadiusXPixels(), 4); // a width fraction: 880 * 2/495 = 3.56
    EXPECT_EQ(history.TopOffsetPixels(), 15);
    EXPECT_EQ(history.BottomAxleOffsetPixels(), 10);
    EXPECT_EQ(history.BottomAxleTextOffsetPixels(), 5);

    TBrelvoDrivePickerDesignSettings picker;
    picker.Height = 311.0 / 495;
    picker.TopOffset = 80.0 / 495;
    picker.ColumnWidth = 130.0 / 880;
    EXPECT_EQ(picker.HeightPixels(), 311);
    EXPECT_EQ(picker.TopOffsetPixels(), 80);
    EXPECT_EQ(picker.ColumnWidthPixels(), 130);
    EXPECT_EQ(picker.StyleWidth, 880);
    EXPECT_EQ(picker.StyleHeight, 495);
}

TEST(DesignSettingsTest, CopiedRecordsAreIndependent) {
    TBrelvoStatisticsOverviewDesignSettings control;
    control.Font.FontName = "Work Sans";
    control.Height = 0.5;
    TBrelvoStatisticsOverviewDesignSettings renderer = control;
    renderer.Font.FontName = "Work Sans Thin";
    renderer.Height = 0.25;
    EXPECT_EQ(control.Font.FontName, "Work Sans");
    EXPECT_EQ(control.Height, 0.5);
}

TEST(ColorsTest, ConvertsDesignColours) {
    EXPECT_EQ(ColorToQColor(0xFF9600), QColor(0x00, 0x96, 0xFF));
    EXPECT_EQ(ColorToQColor(0x545252), QColor(0x52, 0x52, 0x54));
    EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
    EXPECT_EQ(ColorToRGB(clNone), 0xFFFFFF);
    EXPECT_EQ(QColorToColor(QColor(0x00, 0x96, 0xFF)), 0xFF9600);
    EXPECT_EQ(RGBToColor(0x12, 0x34, 0x56), 0x563412);

    const QPalette palette = QGuiApplication::palette();
    // System colour constants resolve through the application palette's active group.
    EXPECT_EQ(ColorToQColor(clBtnFace), palette.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(ColorToQColor(clHighlightText),
              palette.color(QPalette::Active, QPalette::HighlightedText));
    EXPECT_LT(clBtnFace, 0); // system colours are negative 32-bit values, as stored in files

    // The main window colour is global state; it is saved first and put back at the end, which
    // still runs after a failed EXPECT because EXPECT does not leave the test.
    const TColor old = MainWindowColor();
    SetMainWindowColor(0xF5F5F0);
    EXPECT_EQ(ColorToQColor(MainWindowColor()), QColor(0xF0, 0xF5, 0xF5));
    SetMainWindowColor(old);
}

} // namespace
