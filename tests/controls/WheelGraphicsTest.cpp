#include "Brelvo3.UI.Controls.Wheel.Graphics.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(WheelGradientTest, BlendWeighsEachChannel) {
    EXPECT_EQ(BlendWheelColors(0x000000, 0xFFFFFF, 0), 0x000000);
    EXPECT_EQ(BlendWheelColors(0x000000, 0xFFFFFF, 255), 0xFFFFFF);
    EXPECT_EQ(BlendWheelColors(0x2300FF, 0xFF00BE, 128), 0x9100DE);
    // Weights outside 0..255 (progress outside 0..1) are limited.
    EXPECT_EQ(BlendWheelColors(0x000000, 0xFFFFFF, 400), 0xFFFFFF);
    EXPECT_EQ(BlendWheelColors(0x000000, 0xFFFFFF, -5), 0x000000);
}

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
        {0.7, 0xFF14AB},
        /* weight 26 */ {1, 0xFFC800}, // protected: from warning end to protected end
        {1.5, 0xFFC800},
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

} // namespace
