#pragma once
// Design settings of the button bar. A default record holds the standard style's values. Every
// getter uses the vertical resolution, the width fraction JumperWidth too.

#include "Brelvo3.UI.Controls.Consts.h"

struct TBrelvoButtonBarDesignSettings : TBrelvoDesignSettings {
    bool DebugRects = true;         // not read by the bar
    double IconHeight = 69.0 / 495; // h, square an item's icon is placed in
    bool IconWidthRelative = true;  // style data only
    int32_t IconMaxHorizontalCount = 6;
    bool SubMenuMultiRow = true;
    bool SubMenuSpreadSingleRowWidth = true;
    double CollapsedBarHeight = 52.0 / 495; // h, collapsed and page view
    double ExpandedBarHeight = 161.0 / 495; // h
    double IconRowHeight = 131.0 / 495;     // h, each further row of sub-items
    double AnimationDuration = 0.1 / 86400; // days; not carried by the style file
    int32_t AnimationUpdateFrequencyMS = 50;
    double ShadowHeight = 10.0 / 495; // h
    TColor ShadowColor = 0xB1B0AA;
    double ShadowTransparency = 0.4;                // opacity at the band's lower edge; not carried
    TColor ShadowTransparencyStartColor = 0xC0C0C0; // style data only
    double UpperLineWidth = 1.0 / 495;              // h, style data only
    TColor UpperLineColor = 0xB1B0AA;
    TColor HoverColor = 0xFF9600;
    int32_t HoverHue = 40000; // style data only
    int32_t HoverMode = 1;
    TColor FocusColor = 0xFFC800;
    int32_t FocusHue = 40000; // style data only
    int32_t FocusMode = 2;
    TBrelvoFontDesignSettings Font = BuiltInFont("Work Sans", 14, 5, 0x545252, 0xFF9600, 0xFF9600);
    TColor PageViewTextColor = 0xFF9600;
    TColor JumperColor = 0x808080;       // jumper lines and close glyph
    double JumperTopOffset = 16.0 / 495; // h, below the shadow band
    double JumperWidth = 30.0 / 880;     // w
    double JumperHeight = 9.0 / 495;     // h
    int32_t JumperLineCount = 3;
    int32_t FocusDistancePixels = 2;  // not scaled
    bool PageViewShowsJumper = false; // not carried by the style file
    int32_t CloseButtonShape = 2;     // 0 cross, 1 chevron, 2 triangle; not carried

    int32_t IconHeightPixels() const { return HPixels(IconHeight); }
    int32_t CollapsedBarHeightPixels() const { return HPixels(CollapsedBarHeight); }
    int32_t ExpandedBarHeightPixels() const { return HPixels(ExpandedBarHeight); }
    int32_t IconRowHeightPixels() const { return HPixels(IconRowHeight); }
    int32_t ShadowHeightPixels() const { return HPixels(ShadowHeight); }
    int32_t UpperLineWidthPixels() const { return HPixels(UpperLineWidth); }
    int32_t JumperTopOffsetPixels() const { return HPixels(JumperTopOffset); }
    int32_t JumperWidthPixels() const { return WPixels(JumperWidth); }
    int32_t JumperHeightPixels() const { return HPixels(JumperHeight); }
    // nearest(255 x ShadowTransparency), kept in 8 bits.
    uint8_t ShadowTransparencyByte() const {
        return static_cast<uint8_t>(NearestInt(255 * ShadowTransparency) & 0xFF);
    }
};
