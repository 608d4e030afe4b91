#pragma once
// Design settings of the menu bar. A default record holds the standard style's values.
// LeftOffsetPixels, ButtonWidthPixels and SystemButtonWidthPixels scale by the horizontal
// resolution, every other getter by the vertical one.

#include "Brelvo3.UI.Controls.Consts.h"

struct TBrelvoMenuBarDesignSettings : TBrelvoDesignSettings {
    bool NegativeLogo = false; // set in the critical style; not carried by the style file
    bool ReplacesSystemWindowTitleBar = true; // a left press on empty bar space drags the window
    double LogoTopOffset = 9.0 / 495;         // h
    double TopOffset = 14.0 / 495;            // h, top of the minimize and close squares
    double LeftOffset = 40.0 / 880;           // w, left edge of the logo
    double Height = 42.0 / 495;               // h
    double ButtonWidth = 100.0 / 880;         // w, item width of the fallback layout
    double ButtonSpacer = 70.0 / 880;         // w
    int32_t HoverMode = 2;                    // 1: dotted frame as well; else only the text colour
    int32_t FocusMode = 1;                    // the same for the focus
    TBrelvoFontDesignSettings Font = BuiltInFont("Work Sans", 13, 5, 0x545252, 0xFF9600, 0xFF9600);
    TColor LineColor = 0xB1B0AA;              // bottom line and the two glyphs
    double SystemButtonWidth = 14.0 / 880;    // w, side of the minimize and close squares
    double SystemButtonDistance = 13.0 / 880; // w

    int32_t LogoTopOffsetPixels() const { return HPixels(LogoTopOffset); }
    int32_t TopOffsetPixels() const { return HPixels(TopOffset); }
    int32_t LeftOffsetPixels() const { return WPixelsHorizontal(LeftOffset); }
    int32_t HeightPixels() const { return HPixels(Height); }
    int32_t ButtonWidthPixels() const { return WPixelsHorizontal(ButtonWidth); }
    int32_t ButtonSpacerPixels() const { return WPixels(ButtonSpacer); }
    int32_t SystemButtonWidthPixels() const { return WPixelsHorizontal(SystemButtonWidth); }
    int32_t SystemButtonDistancePixels() const { return WPixels(SystemButtonDistance); }
};
