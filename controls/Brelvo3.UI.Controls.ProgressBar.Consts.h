#pragma once
// Design settings of the progress bar drawn in table cells (the type name is spelled with three
// s). A default record holds the standard style's values.

#include "Brelvo3.UI.Controls.Consts.h"

struct TBrelvoProgresssBarDesignSettings : TBrelvoDesignSettings {
    double Height = 14.0 / 495; // h
    // BackgroundColor: the track; FontColor: the caption over the track.
    TBrelvoFontDesignSettings Background =
        BuiltInFont("Work Sans ExtraLight", 11, 0, 0x545252, 0x545252, 0x545252, 0xDCDCD7);
    // FontColor: the caption over the progressed part.
    TBrelvoFontDesignSettings Progressed =
        BuiltInFont("Work Sans ExtraLight", 11, 0, 0xF5F5F0, 0xF5F5F0, 0xF5F5F0, 0xFF9600);

    int32_t HeightPixels() const { return HPixels(Height); }
};
