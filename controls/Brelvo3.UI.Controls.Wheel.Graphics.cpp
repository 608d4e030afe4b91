#include "Brelvo3.UI.Controls.Wheel.Graphics.h"

#include "Brelvo3.UI.Controls.Consts.h"

#include <algorithm>
#include <cmath>

namespace {

// The standard style's gradient values, until the style model carries them.
struct TGradientSource {
    TColor CriticalStart = 0xFF9600, CriticalEnd = 0x2300FF;
    TColor WarningStart = 0xFF9600, WarningEnd = 0xFF00BE;
    TColor ProtectedStart = 0xFF9600, ProtectedEnd = 0xFFC800;
    double CriticalThreshold = 1.0 / 3;
    double WarningThreshold = 2.0 / 3;
    int32_t ColorChangeMode = 2;
};

int Channel(TColor color, int shift) {
    return (ColorToRGB(color) >> shift) & 0xFF;
}

} // namespace

TColor BlendWheelColors(TColor a, TColor b, int32_t weight) {
    weight = std::clamp(weight, 0, 255);
    TColor result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int value =
            (Channel(a, shift) * (255 - weight) + Channel(b, shift) * weight + 127) / 255;
        result |= value << shift;
    }
    return result;
}

void GetStandardWheelGradientColors(double progress, TColor& startColor, TColor& endColor) {
    const TGradientSource s;
    // The thirds in the weights are fixed, whatever the thresholds.
    const auto weightAbove = [progress](double from) {
        return std::min(255, NearestInt((progress - from) * 3 * 255));
    };
    if (progress <= s.CriticalThreshold) {
        startColor = s.CriticalStart;
        endColor = s.ColorChangeMode == 1
                       ? BlendWheelColors(s.CriticalEnd, s.WarningEnd, weightAbove(0))
                       : s.CriticalEnd;
    } else if (progress <= s.WarningThreshold) {
        startColor = s.WarningStart;
        endColor = s.ColorChangeMode == 1
                       ? BlendWheelColors(s.WarningEnd, s.ProtectedEnd, weightAbove(1.0 / 3))
                   : s.ColorChangeMode == 2
                       ? BlendWheelColors(s.CriticalEnd, s.WarningEnd, weightAbove(1.0 / 3))
                       : s.WarningEnd;
    } else {
        startColor = s.ProtectedStart;
        endColor = s.ColorChangeMode == 2
                       ? BlendWheelColors(s.WarningEnd, s.ProtectedEnd, weightAbove(2.0 / 3))
                       : s.ProtectedEnd;
    }
}
