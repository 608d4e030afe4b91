#pragma once
// The wheel's renderer and the colour arithmetic it shares with other controls.

#include "Platform.Gui.Colors.h"

#include <cstdint>

// The weighted average of two colours, weights 255 - weight and weight (limited to 0..255).
TColor BlendWheelColors(TColor a, TColor b, int32_t weight);

// Start and end colour of the wheel's gradient at `progress` (0..1) in the standard style: what
// the standard style's wheel record's GetGradientColors gives. The table's progress-bar cell
// paints its bar with them.
void GetStandardWheelGradientColors(double progress, TColor& startColor, TColor& endColor);
