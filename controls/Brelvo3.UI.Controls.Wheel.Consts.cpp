/*
 * Builds the wheel's built-in text fonts and picks the outer ring's gradient colours for a
 * progress. CustomProtectionLevel sorts a progress into critical, warning or protected by the two
 * thresholds. GetGradientColors takes that level's start colour. By ColorChangeMode it takes
 * either that level's fixed end colour or a blend between two neighbouring levels' end colours,
 * then resolves both to RGB.
 */
#include "Brelvo3.UI.Controls.Wheel.Consts.h"

#include <algorithm>

namespace {

// Weighted average of two colours with the weights 255 - weight and weight, per channel.
TColor Blend(TColor a, TColor b, int32_t weight) {
    weight = std::clamp(weight, 0, 255); // progress outside 0..1 would leave the range
    const uint32_t ca = static_cast<uint32_t>(ColorToRGB(a));
    const uint32_t cb = static_cast<uint32_t>(ColorToRGB(b));
    uint32_t result = 0;
    // Works only the three colour channels at shifts 0, 8 and 16; the top byte of the result stays
    // zero.
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t x = (ca >> shift) & 0xFF;
        const uint32_t y = (cb >> shift) & 0xFF;
        const uint32_t w = static_cast<uint32_t>(weight);
        // Adding 127 rounds to the nearest level: x 0, y 255, w 128 gives (32640 + 127) / 255 =
        // 128.
        result |= ((x * (255 - w) + y * w + 127) / 255) << shift;
    }
    return static_cast<TColor>(result);
}

int32_t ThirdWeight(double progress, double levelStart) {
    // The weight climbs from 0 at levelStart to 255 a third later. Progress 0.4 with levelStart
    // 1/3 gives 0.0667 * 765 = 51. A progress below levelStart gives a negative weight, which
    // Blend clamps to 0.
    return std::min(255, NearestInt((progress - levelStart) * 3 * 255));
}

} // namespace

TBrelvoWheelFontDesignSettings BuiltInWheelFont(const std::string& name, double size,
                                                int32_t tracking, TColor color, double topLine,
                                                double bottomLine) {
    TBrelvoWheelFontDesignSettings font;
    font.FontName = name;
    font.FontFilename = WorkSansFilename(name);
    font.FontSize = size;
    font.Tracking = tracking;
    font.FontColor = color;
    // Lines arrive in 282nds and are kept as fractions of StyleDiameter, so a topLine of 122
    // becomes 122 / 282 with the default diameter.
    font.FontTopLine = topLine / font.StyleDiameter;
    font.FontBottomLine = bottomLine / font.StyleDiameter;
    return font;
}

TBrelvo3WheelColorMode TBrelvoWheelDesignSettings::CustomProtectionLevel(double progress) const {
    // A progress exactly on a threshold counts as the lower level. NaN fails both tests and so
    // counts as protected.
    if (progress <= CriticalThreshold)
        return wcmCritical;
    if (progress <= WarningThreshold)
        return wcmWarning;
    return wcmProtected;
}

void TBrelvoWheelDesignSettings::GetGradientColors(double progress, TColor& startColor,
                                                   TColor& endColor) const {
    const TBrelvo3WheelColorMode level = CustomProtectionLevel(progress);
    switch (level) {
    case wcmCritical:
        startColor = OuterCompleteColorCriticalStart;
        // Mode 1 blends across the critical third, from weight 0 at progress 0 to 255 at progress
        // 1/3.
        if (ColorChangeMode == 1)
            endColor = Blend(OuterCompleteColorCriticalEnd, OuterCompleteColorWarningEnd,
                             NearestInt(progress * 3 * 255));
        else
            endColor = OuterCompleteColorCriticalEnd;
        break;
    case wcmWarning:
        startColor = OuterCompleteColorWarningStart;
        if (ColorChangeMode == 1)
            endColor = Blend(OuterCompleteColorWarningEnd, OuterCompleteColorProtectedEnd,
                             ThirdWeight(progress, 1.0 / 3));
        else if (ColorChangeMode == 2)
            endColor = Blend(OuterCompleteColorCriticalEnd, OuterCompleteColorWarningEnd,
                             ThirdWeight(progress, 1.0 / 3));
        else
            endColor = OuterCompleteColorWarningEnd;
        break;
    case wcmProtected:
        startColor = OuterCompleteColorProtectedStart;
        if (ColorChangeMode == 2)
            endColor = Blend(OuterCompleteColorWarningEnd, OuterCompleteColorProtectedEnd,
                             ThirdWeight(progress, 2.0 / 3));
        else
            endColor = OuterCompleteColorProtectedEnd;
        break;
    }
    // System colours are resolved here, so callers receive plain RGB values.
    startColor = ColorToRGB(startColor);
    endColor = ColorToRGB(endColor);
}
