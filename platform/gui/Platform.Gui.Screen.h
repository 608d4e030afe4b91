#pragma once
// The screen's resolution as the design-settings records scale by it.

// Horizontal and vertical pixels per inch of the primary screen (96 without a screen).
int ScreenPixelsPerInchX();
int ScreenPixelsPerInchY();

// Fixes the resolution the program sees (tests); 0 for both returns to the screen's own.
void SetScreenPixelsPerInchOverride(int x, int y);
