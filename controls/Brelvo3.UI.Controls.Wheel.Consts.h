#pragma once
// Enumerations and design settings of the wheel. A default record holds the standard style's
// values. Every getter uses the vertical resolution.

#include "Brelvo3.UI.Controls.Consts.h"

enum TBrelvo3WheelTickMode : int32_t { tmNone, tmStatus, tmProgress, tmContinuous };
enum TBrelvo3WheelTextMode : int32_t { txmNone, txmOneLine, txmTwoLines, txmProgress, txmLevel };
enum TBrelvo3WheelTextSizeMode : int32_t { tsmFixed, tsmBoth, tsmJustShrink };
enum TBrelvo3WheelColorMode : int32_t { wcmCritical, wcmWarning, wcmProtected };
enum TBrelvo3WheelFocusHoverMode : int32_t { fhmNone, fhmWheelBackground, fhmInnerCircleColor };
enum TBrelvo3WheelGradientMode : int32_t { wgmPlain, wgmLinear, wgmCircular };
enum TBrelvo3WheelShadowMode : int32_t { wsmNone, wsmSilhouette, wsmFrostyAll, wsmFrostyWheel };

// The font of one wheel text line; its lines are fractions of StyleDiameter from the wheel's top.
struct TBrelvoWheelFontDesignSettings {
    int32_t StyleDiameter = 282;
    std::string FontName;
    std::string FontFilename; // carried, not used by the wheel
    double FontSize = 0;      // absolute
    int32_t Tracking = 0;     // carried, not used by the wheel
    TColor FontColor = clBlack;
    TColor BackgroundColor = clNone; // carried, not used by the wheel
    TBrelvo3WheelTextSizeMode TextSizeMode = tsmJustShrink;
    double FontTopLine = 0;    // cap line
    double FontBottomLine = 0; // base line

    int32_t FontSizePixels() const { return AbsolutePixels(FontSize); }
    int32_t FontTopLinePixels() const { return AbsolutePixels(StyleDiameter * FontTopLine); }
    int32_t FontBottomLinePixels() const { return AbsolutePixels(StyleDiameter * FontBottomLine); }
};

// A wheel font of the built-in styles; the lines are given in 282nds of the diameter.
TBrelvoWheelFontDesignSettings BuiltInWheelFont(const std::string& name, double size,
                                                int32_t tracking, TColor color, double topLine,
                                                double bottomLine);

struct TBrelvoWheelDesignTextSettings {
    TBrelvoWheelFontDesignSettings Upper;
    TBrelvoWheelFontDesignSettings Lower;
};

struct TBrelvoWheelDesignSettings : TBrelvoDesignSettings {
    bool ShowDebugLines = false;            // not carried by the style file
    double TopOffset = 29.0 / 495;          // h
    double Diameter = 282;                  // absolute
    double OuterProgressWidth = 25.0 / 282; // fraction of Diameter
    double InnerProgressWidth = 3.0 / 282;  // fraction of Diameter
    double ProgressDistance = 6.0 / 282;    // fraction of Diameter
    TBrelvo3WheelShadowMode OuterShadow = wsmSilhouette;
    TColor OuterShadowColor = clBlack;
    double OuterShadowOpacity = 0.4;      // not carried by the style file
    double OuterShadowOffset = 6.0 / 282; // fraction of Diameter; not carried
    double OuterShadowSpread = 0;         // fraction of Diameter; not carried
    bool OuterShadowParallax = false;
    TBrelvo3WheelGradientMode OuterGradientMode = wgmCircular;
    TBrelvo3WheelGradientMode InnerGradientMode = wgmPlain;
    int32_t ColorChangeMode = 2; // 0, 1 or 2, see GetGradientColors
    TColor OuterIncompleteColor = 0xDCDCD7;
    TColor InnerIncompleteColor = 0xDCDCD7;
    TColor OuterCompleteColorProtectedStart = 0xFF9600;
    TColor OuterCompleteColorProtectedEnd = 0xFFC800;
    TColor OuterCompleteColorWarningStart = 0xFF9600;
    TColor OuterCompleteColorWarningEnd = 0xFF00BE;
    TColor OuterCompleteColorCriticalStart = 0xFF9600;
    TColor OuterCompleteColorCriticalEnd = 0x2300FF;
    TColor InnerCompleteColorStart = 0xFF9600;
    TColor InnerCompleteColorEnd = 0xFF9600;
    TBrelvo3WheelFocusHoverMode HoverMode = fhmInnerCircleColor;
    TColor HoverColor = 0xFF9600;
    TColor HoverTextColor = 0xFFFFFF;
    TBrelvo3WheelFocusHoverMode FocusMode = fhmInnerCircleColor;
    TColor FocusColor = 0xFFC800;
    TColor FocusTextColor = 0xFFFFFF;
    TColor ContinuousColor = 0xFFC800;
    double ContinuousSpeed = 0.5; // turns per second; not carried
    bool ContinuousClockwise = true;
    int32_t ContinuousInterval = 50; // milliseconds; not carried
    double ContinuousLength = 0.25;  // share of the circle; not carried
    int32_t ContinuousModifier = 0;  // 1 eases the spin
    int32_t TickCount = 36;
    double TickWidth = 3; // absolute
    int32_t StatusTickCount = 3;
    double StatusTickWidth = 4;         // absolute
    double CriticalThreshold = 1.0 / 3; // not carried
    double WarningThreshold = 2.0 / 3;  // not carried
    TBrelvoWheelDesignTextSettings StandardText = {
        BuiltInWheelFont("Work Sans ExtraLight", 33, 0, 0x545252, 122, 146),
        BuiltInWheelFont("Work Sans SemiBold", 12, 10, 0x545252, 160, 169)};
    TBrelvoWheelDesignTextSettings ProgressText = {
        BuiltInWheelFont("Work Sans ExtraLight", 54, 0, 0xFF9600, 111, 146),
        BuiltInWheelFont("Work Sans SemiBold", 12, 10, 0x545252, 160, 169)};
    TBrelvoWheelDesignTextSettings LevelText = {
        BuiltInWheelFont("Work Sans ExtraLight", 54, 0, 0xFF9600, 85, 122),
        BuiltInWheelFont("Work Sans ExtraLight", 33, 10, 0x545252, 139, 162)};
    TBrelvo3WheelTextSizeMode LineOneAutoSize = tsmJustShrink;
    TBrelvoFontDesignSettings OneLineTextFont =
        BuiltInFont("Work Sans ExtraLight", 33, 0, 0x545252, 0x545252, 0x545252);
    double AnimateDuration = 1.0 / 86400; // days; not carried
    bool AnimateFixedDuration = false;
    int32_t AnimateInterval = 10; // milliseconds; not carried

    int32_t DiameterPixels() const { return AbsolutePixels(Diameter); }
    int32_t TopOffsetPixels() const { return HPixels(TopOffset); }
    int32_t OuterProgressWidthPixels() const {
        return AbsolutePixels(Diameter * OuterProgressWidth);
    }
    int32_t InnerProgressWidthPixels() const {
        return AbsolutePixels(Diameter * InnerProgressWidth);
    }
    int32_t ProgressDistancePixels() const { return AbsolutePixels(Diameter * ProgressDistance); }
    int32_t TickWidthPixels() const { return AbsolutePixels(TickWidth); }
    int32_t StatusTickWidthPixels() const { return AbsolutePixels(StatusTickWidth); }

    // The protection level of a progress: up to CriticalThreshold critical, up to
    // WarningThreshold warning, else (also for NaN) protected.
    TBrelvo3WheelColorMode CustomProtectionLevel(double progress) const;
    // Start and end colour ($00BBGGRR, system colours resolved) of the outer ring's completed
    // part for a progress, by its level and ColorChangeMode.
    void GetGradientColors(double progress, TColor& startColor, TColor& endColor) const;
};
