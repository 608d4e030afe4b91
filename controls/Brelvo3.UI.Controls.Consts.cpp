/*
 * Pixel arithmetic for the design settings: rounding, clamping, and scaling of 96-ppi lengths by
 * the screen's resolution. Fraction getters multiply by the reference size, then pass through
 * ScaleToPixels, PixelLength and NearestInt, so every getter result lies within plus or minus
 * MaxStylePixels. The file also builds the font records of the built-in styles.
 */
#include "Brelvo3.UI.Controls.Consts.h"

#include "Platform.Gui.Screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

int32_t NearestInt(double value) {
    // The default rounding mode rounds halves to even.
    const double rounded = std::nearbyint(value);
    // Converting a value outside the integer range is undefined; a wild style value saturates.
    if (std::isnan(rounded))
        return 0;
    // Infinities also land in these two branches. Example: +inf saturates to the int32 maximum.
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

int32_t PixelLength(double value) {
    // The bound is 1048576 pixels either way.
    return std::clamp(NearestInt(value), -MaxStylePixels, MaxStylePixels);
}

int32_t AddPixels(int32_t position, int64_t length) {
    // The sum is formed in 64 bits, so a position near the int32 limit plus a large length cannot
    // overflow before it is clamped to plus or minus 2^30.
    return static_cast<int32_t>(
        std::clamp<int64_t>(position + length, -MaxContentPixels, MaxContentPixels));
}

// Example: value 14 at 144 ppi gives 21. At 120 ppi it gives 17.5, which rounds to the even 18.
int32_t ScaleToPixels(double value, int ppi) {
    return PixelLength(ppi * value / 96);
}

int32_t AbsolutePixels(double value) {
    return ScaleToPixels(value, ScreenPixelsPerInchY());
}

int32_t AbsolutePixelsHorizontal(double value) {
    return ScaleToPixels(value, ScreenPixelsPerInchX());
}

// Example: a Width of 200/880 times StyleWidth 880 is 200, which becomes 300 at 144 ppi.
int32_t TBrelvoDesignSettings::WPixels(double fraction) const {
    return ScaleToPixels(StyleWidth * fraction, ScreenPixelsPerInchY());
}

int32_t TBrelvoDesignSettings::WPixelsHorizontal(double fraction) const {
    return ScaleToPixels(StyleWidth * fraction, ScreenPixelsPerInchX());
}

int32_t TBrelvoDesignSettings::HPixels(double fraction) const {
    return ScaleToPixels(StyleHeight * fraction, ScreenPixelsPerInchY());
}

// An exact family name gives the regular file. A longer name starting with the family drops the
// family and the one character after it, and the rest forms the style part. Any other name is
// returned unchanged.
std::string WorkSansFilename(const std::string& faceName) {
    static const std::string family = "Work Sans";
    if (faceName == family)
        return "WorkSans-Regular.ttf";
    if (faceName.size() > family.size() + 1 && faceName.compare(0, family.size(), family) == 0)
        return "WorkSans-" + faceName.substr(family.size() + 1) + ".ttf";
    return faceName;
}

TBrelvoFontDesignSettings BuiltInFont(const std::string& name, double size, int32_t tracking,
                                      TColor color, TColor focusedColor, TColor hoveredColor,
                                      TColor backgroundColor, const std::string& filename) {
    // The focused and hovered styles stay at the struct's default 0.
    TBrelvoFontDesignSettings font;
    font.FontName = name;
    font.FontFilename = filename.empty() ? WorkSansFilename(name) : filename;
    font.FontSize = size;
    font.Tracking = tracking;
    font.FontColor = color;
    font.FontFocusedColor = focusedColor;
    font.FontHoveredColor = hoveredColor;
    font.BackgroundColor = backgroundColor;
    return font;
}
