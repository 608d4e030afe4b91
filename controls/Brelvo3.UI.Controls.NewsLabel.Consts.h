#pragma once
// Design settings of the news label. A default record holds the standard style's values.

#include "Brelvo3.UI.Controls.Consts.h"

struct TBrelvoNewsLabelDesignSettings : TBrelvoDesignSettings {
    TBrelvoFontDesignSettings HeaderFont =
        BuiltInFont("Work Sans SemiBold", 14, 10, 0x545252, 0xFF9600, 0xFF9600);
    // Its focused and hovered colours also colour the dotted frame.
    TBrelvoFontDesignSettings TextFont =
        BuiltInFont("Work Sans", 14, 5, 0x545252, 0x545252, 0x545252);
    // 0 nothing, 1 dotted frame, 2 header in the header font's focused (hovered) colour.
    int32_t FocusMode = 2;
    int32_t HoverMode = 2;
};
