#pragma once
// Design settings of the switch drawn in table cells. A default record holds the standard
// style's values, so the switch draws the standard look before any style exists.

#include "Brelvo3.UI.Controls.Consts.h"

struct TBrelvoCheckboxDesignSettings : TBrelvoDesignSettings {
    double Width = 200.0 / 880; // w, scaled by the horizontal resolution
    double Height = 14.0 / 495; // h
    // BackgroundColor: the body; FontColor: the grip mark.
    TBrelvoFontDesignSettings Background =
        BuiltInFont("Work Sans ExtraLight", 11, 0, 0xF5F5F0, 0xB1B0AA, 0xB1B0AA, 0xB1B0AA);
    // BackgroundColor: the lit half when on; FontColor: its text.
    TBrelvoFontDesignSettings EnabledState =
        BuiltInFont("Work Sans ExtraLight", 11, 0, 0xF5F5F0, 0xFF9600, 0xFF9600, 0xFF9600);
    // BackgroundColor: the lit half when off; FontColor: its text.
    TBrelvoFontDesignSettings DisabledState =
        BuiltInFont("Work Sans ExtraLight", 11, 0, 0xF5F5F0, 0x545252, 0x545252, 0x545252);

    int32_t WidthPixels() const { return WPixelsHorizontal(Width); }
    int32_t HeightPixels() const { return HPixels(Height); }
};
