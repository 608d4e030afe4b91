#pragma once
// The screen's resolution as the design-settings records scale by it.
//
// Geometry rule: widget geometry is in logical pixels (Qt's coordinates); renderers draw in
// device pixels. The resolution the records scale by is the device resolution, the logical DPI
// times the device pixel ratio, so every getter returns device pixels and text and icons are
// drawn at the screen's own density. Convert with LogicalToDevicePixels/DeviceToLogicalPixels at
// the boundary between widgets and renderers.

// Horizontal and vertical device pixels per inch of the primary screen (96 without a screen).
int ScreenPixelsPerInchX();
int ScreenPixelsPerInchY();
// Device pixels per logical pixel of the primary screen (1 without a screen).
double ScreenDevicePixelRatio();

// Fixes the resolution the program sees (tests); 0 for both returns to the screen's own.
void SetScreenPixelsPerInchOverride(int x, int y);
// Fixes the device pixel ratio (tests); 0 returns to the screen's own.
void SetScreenDevicePixelRatioOverride(double ratio);

// A length between the two coordinate systems, rounded to the nearest pixel.
int LogicalToDevicePixels(double logical);
int DeviceToLogicalPixels(double device);
