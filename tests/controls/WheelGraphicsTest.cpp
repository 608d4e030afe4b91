#include "Brelvo3.UI.Controls.Wheel.Graphics.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Colors.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.GuiScreen.h"
#include "TestSupport.TempHome.h"

#include <QFontMetricsF>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <set>

namespace {

TEST(WheelGradientTest, StandardStyleColoursByLevel) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double Progress;
        TColor End;
    } cases[] = {
        {0, 0x2300FF},
        {1.0 / 3, 0x2300FF}, // critical: its own end colour
        {0.5, 0x9100DE},
        {2.0 / 3, 0xFF00BE}, // warning: from critical end to warning end
        {0.7, 0xFF14AB} /* weight 26 */,
        {1, 0xFFC800},
        {1.5, 0xFFC800}, // protected: from warning end to protected end
        {-1, 0x2300FF},
        {nan, 0xFF00BE},
    };
    for (const auto& c : cases) {
        TColor start = 0, end = 0;
        GetStandardWheelGradientColors(c.Progress, start, end);
        EXPECT_EQ(start, 0xFF9600) << c.Progress;
        EXPECT_EQ(end, c.End) << std::hex << c.Progress << " " << end;
    }
}

constexpr TColor StandardWindowColor = 0xF5F5F0;

TBrelvo3Style CriticalStyle() {
    return DeriveBrelvo3Style(BuiltInBrelvo3Style(), ColorsCritical);
}

// A screen of the given resolution: 192 is a 96 pixels per inch screen with twice as many
// device pixels.
void SetResolution(int ppi) {
    SetScreenPixelsPerInchOverride(ppi, ppi);
    SetScreenDevicePixelRatioOverride(ppi / 96.0);
}

// Draws a wheel with its renderer alone, as the control would before a paint.
class WheelRenderTest : public TGuiScreenTest {
protected:
    WheelRenderTest() : TGuiScreenTest(StandardWindowColor) {}

    QImage Render(const TBrelvoWheelDesignSettings& design,
                  const TBrelvoWheelRuntimeSettings& runtime, bool focused = false,
                  bool hovered = false, int size = 0) {
        Renderer.SetRuntimeSettings(runtime);
        Renderer.SetDesignSettings(design);
        if (size == 0)
            size = NearestInt(design.DiameterPixels() * runtime.Scale);
        Renderer.SetDevicePixelRatio(ScreenDevicePixelRatio());
        Renderer.SetControl(size, size);
        Renderer.SetFocused(focused);
        Renderer.SetHovered(hovered);
        Renderer.Update(true);
        Renderer.CombineBitmaps();
        return Renderer.CombinedBitmap().convertToFormat(QImage::Format_ARGB32);
    }

    // The colour halfway across the outer ring at a clock position (hours, 12 at the top).
    static TColor RingPixel(const QImage& image, const TBrelvo3WheelBitmapCreator& renderer,
                            double hours) {
        const double radius = (renderer.OuterRadius() + renderer.OuterRingInnerRadius()) / 2.0;
        const double angle = (90 - hours * 30) * std::numbers::pi / 180;
        const double c = (image.width() - 1) / 2.0;
        const int x = NearestInt(c + radius * std::cos(angle));
        const int y = NearestInt(c - radius * std::sin(angle));
        return QColorToColor(image.pixelColor(x, y));
    }

    static void Shot(const QImage& image, const std::string& name) {
        SaveShot(image, name + ".png");
    }

    TBrelvo3WheelBitmapCreator Renderer;
};

// Where the completed arc ends and which colours it shows, by progress and gradient mode.
TEST_F(WheelRenderTest, OuterRingByProgress) {
    const TBrelvoWheelDesignSettings design;
    const TColor incomplete = design.OuterIncompleteColor;
    TBrelvoWheelRuntimeSettings runtime;
    runtime.TickMode = tmNone;
    runtime.TextMode = txmNone;

    runtime.OuterProgress = 0;
    QImage image = Render(design, runtime);
    for (double hours : {4.5, 7.5, 9.5, 12.5})
        EXPECT_EQ(RingPixel(image, Renderer, hours), incomplete) << hours;

    // A quarter runs clockwise from 6 to 9 o'clock, from the start to the end colour.
    runtime.OuterProgress = 0.25;
    image = Render(design, runtime);
    TColor start = 0, end = 0;
    design.GetGradientColors(0.25, start, end);
    const auto near = [](TColor a, TColor b) {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 12)
                return false;
        return true;
    };
    EXPECT_TRUE(near(RingPixel(image, Renderer, 6.1), start));
    EXPECT_TRUE(near(RingPixel(image, Renderer, 8.9), end));
    for (double hours : {9.2, 12.0, 3.0, 5.8})
        EXPECT_EQ(RingPixel(image, Renderer, hours), incomplete) << hours;

    runtime.OuterProgress = 1;
    image = Render(design, runtime);
    for (double hours : {1.0, 4.0, 7.0, 11.0})
        EXPECT_NE(RingPixel(image, Renderer, hours), incomplete) << hours;

    // Values outside 0..1 draw as their limits; NaN as nothing done.
    runtime.OuterProgress = std::numeric_limits<double>::quiet_NaN();
    image = Render(design, runtime);
    EXPECT_EQ(RingPixel(image, Renderer, 7.5), incomplete);
    runtime.OuterProgress = 7;
    image = Render(design, runtime);
    EXPECT_NE(RingPixel(image, Renderer, 4.5), incomplete);

    // A plain fill takes the level's start colour.
    TBrelvoWheelDesignSettings plain = design;
    plain.OuterGradientMode = wgmPlain;
    plain.OuterCompleteColorCriticalStart = 0x0000FF;
    runtime.OuterProgress = 0.2;
    image = Render(plain, runtime);
    EXPECT_EQ(RingPixel(image, Renderer, 7), 0x0000FF);
}

// Cuts show the window colour through the ring.
TEST_F(WheelRenderTest, CutsByTickMode) {
    const TBrelvoWheelDesignSettings design;
    TBrelvoWheelRuntimeSettings runtime;
    runtime.TextMode = txmNone;
    runtime.OuterProgress = 1;

    runtime.TickMode = tmStatus;
    QImage image = Render(design, runtime);
    for (double hours : {6.0, 2.0, 10.0})
        EXPECT_EQ(RingPixel(image, Renderer, hours), StandardWindowColor) << hours;
    for (double hours : {3.0, 12.0, 9.0, 4.0})
        EXPECT_NE(RingPixel(image, Renderer, hours), StandardWindowColor) << hours;

    // 36 ticks: 10 degrees apart, the first at 3 o'clock.
    runtime.TickMode = tmProgress;
    image = Render(design, runtime);
    const auto cutNear = [&](double hours) {
        // Rounding puts a thin cut up to a pixel off its exact angle.
        for (double h = hours - 0.05; h <= hours + 0.05; h += 0.01)
            if (RingPixel(image, Renderer, h) == StandardWindowColor)
                return true;
        return false;
    };
    for (int i = 0; i < 36; ++i) {
        const double hours = 3 - i * (10.0 / 30);
        EXPECT_TRUE(cutNear(hours)) << i;
        EXPECT_NE(RingPixel(image, Renderer, hours + 5.0 / 30), StandardWindowColor) << i;
    }

    // The inner ring has its one cut at 6 o'clock; without the inner ring nothing is drawn there.
    const int c = image.width() / 2;
    const int innerRing = (Renderer.InnerRingOuterRadius() + Renderer.InnerRingInnerRadius()) / 2;
    EXPECT_EQ(QColorToColor(image.pixelColor(c - 2, c + innerRing)), StandardWindowColor);
    EXPECT_EQ(QColorToColor(image.pixelColor(c, c - innerRing)),
              ColorToRGB(design.InnerCompleteColorStart));
    runtime.ShowInnerWheel = false;
    image = Render(design, runtime);
    EXPECT_EQ(QColorToColor(image.pixelColor(c, c - innerRing)), StandardWindowColor);
}

// The comet's head is in the continuous colour, its tail fades into the incomplete colour.
TEST_F(WheelRenderTest, ContinuousSpinPaintsTheComet) {
    TBrelvoWheelDesignSettings design;
    design.OuterShadow = wsmNone;
    TBrelvoWheelRuntimeSettings runtime;
    runtime.TickMode = tmContinuous;
    runtime.TextMode = txmNone;
    runtime.ContinuousPosition = 0;
    QImage image = Render(design, runtime);
    // t = share of the circle from 6 o'clock; the head lies at t = ContinuousLength (9 o'clock).
    const TColor head = RingPixel(image, Renderer, 8.9);
    const TColor tail = RingPixel(image, Renderer, 6.1);
    const TColor rest = RingPixel(image, Renderer, 12.5);
    EXPECT_EQ(rest, design.OuterIncompleteColor);
    EXPECT_LT(std::abs((head & 0xFF) - (design.ContinuousColor & 0xFF)), 12);
    EXPECT_LT(std::abs((tail & 0xFF) - (design.OuterIncompleteColor & 0xFF)), 12);
    // A growing position moves the head counter-clockwise.
    runtime.ContinuousPosition = 0.25;
    image = Render(design, runtime);
    EXPECT_EQ(RingPixel(image, Renderer, 8.9), design.OuterIncompleteColor);
    EXPECT_NE(RingPixel(image, Renderer, 5.9), design.OuterIncompleteColor);
}

TEST_F(WheelRenderTest, FocusAndHoverBackground) {
    TBrelvoWheelDesignSettings design;
    design.FocusMode = design.HoverMode = fhmWheelBackground;
    design.FocusColor = 0x00FF00;
    design.HoverColor = 0x0000FF;
    TBrelvoWheelRuntimeSettings runtime;
    runtime.TextMode = txmOneLine;
    runtime.Title = "";
    const QImage focused = Render(design, runtime, true, false);
    const int c = focused.width() / 2;
    EXPECT_EQ(QColorToColor(focused.pixelColor(c, c)), 0x00FF00);
    EXPECT_EQ(Renderer.GetOneLineTextColor(), design.FocusTextColor);
    // Hover is drawn last and wins.
    const QImage both = Render(design, runtime, true, true);
    EXPECT_EQ(QColorToColor(both.pixelColor(c, c)), 0x0000FF);
    EXPECT_EQ(Renderer.GetTwoLineUpperTextColor(), design.HoverTextColor);
    // In the inner-circle mode the inner ring takes the one-line font's colour instead.
    design.FocusMode = design.HoverMode = fhmInnerCircleColor;
    const QImage inner = Render(design, runtime, true, false);
    const int innerRing = (Renderer.InnerRingOuterRadius() + Renderer.InnerRingInnerRadius()) / 2;
    EXPECT_EQ(QColorToColor(inner.pixelColor(c, c - innerRing)),
              ColorToRGB(design.OneLineTextFont.FontColor));
    EXPECT_EQ(QColorToColor(inner.pixelColor(c, c)), StandardWindowColor);
    EXPECT_EQ(Renderer.GetOneLineTextColor(), design.OneLineTextFont.FontColor);
}

// A wheel has no overlay until debug lines are asked for; then they show across it.
TEST_F(WheelRenderTest, DebugLinesOnDemand) {
    TBrelvoWheelDesignSettings design;
    TBrelvoWheelRuntimeSettings runtime;
    runtime.TextMode = txmLevel;
    const QImage plain = Render(design, runtime);
    EXPECT_TRUE(Renderer.OverlayBitmap().isNull());
    const int row = NearestInt(Renderer.Scaled(85)); // the level text's first line
    EXPECT_EQ(QColorToColor(plain.pixelColor(0, row)), StandardWindowColor);
    design.ShowDebugLines = true;
    const QImage lined = Render(design, runtime);
    EXPECT_EQ(QColorToColor(lined.pixelColor(0, row)), ColorToRGB(clGreen));
}

TEST_F(WheelRenderTest, TextFitting) {
    TBrelvoWheelDesignSettings design;
    TBrelvoWheelRuntimeSettings runtime;
    Render(design, runtime);
    const int32_t maxWidth = NearestInt(2 * Renderer.OuterRingInnerRadius() * 0.85);
    const auto widthAt = [&](const std::string& name, int32_t height, const std::string& text) {
        TBrelvoFontDesignSettings record;
        record.FontName = name;
        QFont font = TBrelvo3ControlBitmapCreator::MakeFont(record);
        font.setPixelSize(height);
        return QFontMetricsF(font).horizontalAdvance(QString::fromStdString(text));
    };
    const std::string font = design.StandardText.Upper.FontName;

    // Shrinking in steps of 2 until the text fits.
    const std::string longText = "A very long title that cannot fit";
    const int32_t shrunk = Renderer.FittedFontHeight(txmTwoLines, true, longText);
    EXPECT_LT(shrunk, design.StandardText.Upper.FontSizePixels());
    EXPECT_EQ((design.StandardText.Upper.FontSizePixels() - shrunk) % 2, 0);
    EXPECT_LE(widthAt(font, shrunk, longText), maxWidth);
    EXPECT_GT(widthAt(font, shrunk + 2, longText), maxWidth);
    // A short text keeps its size under tsmJustShrink and grows to just below the width under
    // tsmBoth; an empty one stays as it is.
    EXPECT_EQ(Renderer.FittedFontHeight(txmTwoLines, true, "ab"),
              design.StandardText.Upper.FontSizePixels());
    design.StandardText.Upper.TextSizeMode = tsmBoth;
    Render(design, runtime);
    const int32_t grown = Renderer.FittedFontHeight(txmTwoLines, true, "ab");
    EXPECT_GT(grown, design.StandardText.Upper.FontSizePixels());
    EXPECT_LT(widthAt(font, grown, "ab"), maxWidth);
    EXPECT_GE(widthAt(font, grown + 2, "ab"), maxWidth);
    EXPECT_EQ(Renderer.FittedFontHeight(txmTwoLines, true, ""),
              design.StandardText.Upper.FontSizePixels());
    // A text that fits at no height stops at the smallest one.
    EXPECT_GT(Renderer.FittedFontHeight(txmTwoLines, false, std::string(2000, 'W')), 0);
}

// Odd sizes, tiny wheels, wild values and a missing icon draw without failing.
TEST_F(WheelRenderTest, DegenerateValues) {
    TBrelvoWheelDesignSettings design;
    design.OuterShadowOffset = 0;
    design.StatusTickCount = 0;
    design.TickCount = -3;
    design.ContinuousLength = 0;
    design.OuterShadow = wsmFrostyWheel;
    TBrelvoWheelRuntimeSettings runtime;
    runtime.Icon = siStatusCheckmark;
    runtime.InnerProgress = -2;
    for (TBrelvo3WheelTickMode mode : {tmNone, tmStatus, tmProgress, tmContinuous})
        for (int size : {1, 3, 17, 40}) {
            runtime.TickMode = mode;
            EXPECT_EQ(Render(design, runtime, true, true, size).width(), size);
        }
    design.OuterShadow = wsmSilhouette;
    design.InnerGradientMode = wgmLinear;
    runtime.Icon = static_cast<TBrelvo3Icon>(26); // an icon without a picture
    runtime.TextMode = txmNone;
    EXPECT_FALSE(Render(design, runtime, false, false, 60).isNull());
    // Wider than tall or taller than wide: only the quarters are mirror images.
    for (const QSize size : {QSize(61, 40), QSize(40, 61)}) {
        TBrelvo3WheelBitmapCreator oblong;
        runtime.TickMode = tmContinuous;
        oblong.SetRuntimeSettings(runtime);
        oblong.SetDesignSettings(TBrelvoWheelDesignSettings());
        oblong.SetControl(size.width(), size.height());
        oblong.Update(true);
        oblong.CombineBitmaps();
        EXPECT_EQ(oblong.CombinedBitmap().size(), size);
    }
    // A zero size draws nothing.
    TBrelvo3WheelBitmapCreator empty;
    empty.SetControl(0, 0);
    empty.Update(true);
    EXPECT_TRUE(empty.Bitmap().isNull());
}

TEST_F(WheelRenderTest, ReferenceImages) {
    struct TCase {
        const char* Name;
        double Progress;
        TBrelvo3WheelTickMode TickMode;
        TBrelvo3WheelTextMode TextMode;
        const char* Title;
        const char* Subtitle;
    };
    const TCase cases[] = {
        {"progress-0", 0, tmStatus, txmLevel, "0%", "Security Level"},
        {"progress-25", 0.25, tmStatus, txmLevel, "25%", "Security Level"},
        {"progress-100", 1, tmStatus, txmLevel, "100%", "Security Level"},
        {"two-lines", 0.6, tmStatus, txmTwoLines, "3 of 5", "breaches acknowledged"},
        {"ticks", 0.8, tmProgress, txmOneLine, "Scanning", ""},
        {"spin", 0.8, tmContinuous, txmTwoLines, "Checking", "3 accounts"},
    };
    // A few of the pictures are kept as references; all of them go to the shots folder.
    const std::set<std::string> Kept = {
        "wheel-progress-25-standard-96",   "wheel-progress-0-critical-96",
        "wheel-progress-100-standard-192", "wheel-progress-25-critical-192",
        "wheel-ticks-standard-96",         "wheel-two-lines-critical-192"};
    for (const bool critical : {false, true})
        for (const int ppi : {96, 192}) {
            SetResolution(ppi);
            const TBrelvo3Style style = critical ? CriticalStyle() : BuiltInBrelvo3Style();
            SetMainWindowColor(style.Window.BackgroundColor);
            const TBrelvoWheelDesignSettings& design = style.Wheel;
            for (const TCase& c : cases) {
                TBrelvoWheelRuntimeSettings runtime;
                runtime.OuterProgress = c.Progress;
                runtime.TickMode = c.TickMode;
                runtime.TextMode = c.TextMode;
                runtime.Title = c.Title;
                runtime.Subtitle = c.Subtitle;
                const QImage image = Render(design, runtime);
                if (c.TickMode == tmProgress) {
                    // The frosty shadow of the days between the years, for a look.
                    TBrelvoWheelDesignSettings frosty = design;
                    frosty.OuterShadow = wsmFrostyWheel;
                    Shot(Render(frosty, runtime), std::string("wheel-frosty-") +
                                                      (critical ? "critical" : "standard") + "-" +
                                                      std::to_string(ppi));
                }
                const std::string name = std::string("wheel-") + c.Name + "-" +
                                         (critical ? "critical" : "standard") + "-" +
                                         std::to_string(ppi);
                Shot(image, name);
                if (Kept.count(name) != 0) {
                    EXPECT_TRUE(MatchesReferenceImage(
                        image, TestDataPath("images/" + name + ".png"), 24, 40));
                }
            }
        }
}

} // namespace
