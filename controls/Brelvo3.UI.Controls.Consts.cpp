#include "Brelvo3.UI.Controls.Consts.h"

#include "Platform.Gui.Screen.h"

#include <cmath>

int32_t NearestInt(double value) {
    // The default rounding mode rounds halves to even.
    return static_cast<int32_t>(std::nearbyint(value));
}

int32_t ScaleToPixels(double value, int ppi) {
    return NearestInt(ppi * value / 96);
}

int32_t AbsolutePixels(double value) {
    return ScaleToPixels(value, ScreenPixelsPerInchY());
}

int32_t AbsolutePixelsHorizontal(double value) {
    return ScaleToPixels(value, ScreenPixelsPerInchX());
}

int32_t TBrelvoDesignSettings::WPixels(double fraction) const {
    return ScaleToPixels(StyleWidth * fraction, ScreenPixelsPerInchY());
}

int32_t TBrelvoDesignSettings::WPixelsHorizontal(double fraction) const {
    return ScaleToPixels(StyleWidth * fraction, ScreenPixelsPerInchX());
}

int32_t TBrelvoDesignSettings::HPixels(double fraction) const {
    return ScaleToPixels(StyleHeight * fraction, ScreenPixelsPerInchY());
}
