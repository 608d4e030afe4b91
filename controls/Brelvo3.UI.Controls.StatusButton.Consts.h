#pragma once
// Focus/hover modes and design settings of the status buttons. A default record holds the
// standard style's values. Every getter uses the vertical resolution; the ring and text lengths
// are fractions of the button's own pixel size.

#include "Brelvo3.UI.Controls.Consts.h"

enum TBrelvo3StatusButtonFocusHoverMode : int32_t {
    sbfhmNone,
    sbfhmWheelBackground,
    sbfhmTextFocusFrame,
    sbfhmColoredBackground,
    sbfhmTextColor
};

struct TBrelvoStatusButtonDesignSettings : TBrelvoDesignSettings {
    bool DebugRects = false;
    double TopOffset = 27.0 / 495;    // h, panel below its parent's top
    double RightOffset = 52.0 / 880;  // w, button from its parent's right edge
    double Width = 240.0 / 880;       // w, button and panel
    double Height = 44.0 / 495;       // h, one button
    double ProgressWidth = 30.0 / 44; // ring diameter, fraction of HeightPixels
    double WheelWidth = 2.0 / 44;     // ring width, fraction of HeightPixels
    int32_t StatusTickCount = 3;
    int32_t StatusTickWidth = 4; // device pixels, not scaled
    TColor CompleteColorCritical = 0xFFC800;
    TColor CompleteColorWarning = 0xFFC800;
    TColor CompleteColorGood = 0xFFC800;
    TColor IncompleteColor = 0xDCDCD7;
    double CheckmarkThreshold = 0.5; // not carried by the style file
    TBrelvo3StatusButtonFocusHoverMode HoverMode = sbfhmTextColor;
    TColor HoverColor = 0xFF9600;
    TBrelvo3StatusButtonFocusHoverMode FocusMode = sbfhmTextFocusFrame;
    TColor FocusColor = 0xFFC800;
    TBrelvoFontDesignSettings Font = BuiltInFont("Work Sans", 13, 5, 0x545252, 0xFF9600, 0xFF9600);
    double TextTopOffset = 6.0 / 44; // fraction of HeightPixels
    double TextLeftOffset = 0.01875; // fraction of WidthPixels (4.5 of 240)
    int32_t InnerSymbolMode = 2;     // 0 drawn graphic, 1 none, 2 lines, 3 text

    int32_t TopOffsetPixels() const { return HPixels(TopOffset); }
    int32_t RightOffsetPixels() const { return WPixels(RightOffset); }
    int32_t WidthPixels() const { return WPixels(Width); }
    int32_t HeightPixels() const { return HPixels(Height); }
    int32_t ProgressWidthPixels() const { return PixelLength(HeightPixels() * ProgressWidth); }
    int32_t WheelWidthPixels() const { return PixelLength(HeightPixels() * WheelWidth); }
    int32_t TextTopOffsetPixels() const { return PixelLength(HeightPixels() * TextTopOffset); }
    int32_t TextLeftOffsetPixels() const { return PixelLength(WidthPixels() * TextLeftOffset); }
};
