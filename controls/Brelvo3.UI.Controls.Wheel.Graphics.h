#pragma once
// The wheel's renderer: outer ring with level colours, cuts or ticks and the continuous spin,
// shadow effects, inner ring, focus and hover background, texts, icon and guide lines.
//
// Unlike the other renderers it redraws the whole wheel into the base layer on every Update, the
// unmasked wheel going first into the combined layer, which CombineBitmaps then makes afresh (or
// leaves aside, the base being opaque); the overlay, made only for them, carries the guide lines.
// Angles run from 6 o'clock: the completed part of a ring grows clockwise from there, the
// incomplete part is the sector counter-clockwise from there. Positions of shapes are pixel
// centres (PixelCentre), so the centre C of a W x H wheel is ((W - 1) / 2, (H - 1) / 2).

#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Controls.Wheel.Consts.h"
#include "Brelvo3.UI.Icons.h"

#include <QLineF>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Start and end colour of the wheel's gradient at `progress` (0..1) in the standard style: what
// the standard style's wheel record's GetGradientColors gives. The table's progress-bar cell
// paints its bar with them.
void GetStandardWheelGradientColors(double progress, TColor& startColor, TColor& endColor);

// What a wheel instance hands to its renderer before each paint.
struct TBrelvoWheelRuntimeSettings {
    double InnerProgress = 1.0;
    double OuterProgress = 1.0;
    double ParallaxX = 0; // silhouette shadow shift factors
    double ParallaxY = 0;
    TBrelvo3WheelTickMode TickMode = tmStatus;
    TBrelvo3WheelTextMode TextMode = txmOneLine;
    std::string Title = "Brelvo";
    std::string Subtitle = "version 3.0";
    bool ShowInnerWheel = true;
    double FinalProgress = 0;      // target of the running animation, 0 when none runs
    double ContinuousPosition = 0; // phase 0..1 of the continuous spin
    TBrelvo3Icon Icon = siNone;
    double Scale = 1.0; // factor on the diameter and both ring widths
};

class TBrelvo3WheelBitmapCreator : public TBrelvo3ControlBitmapCreator {
public:
    static const TBrelvo3ControlBitmapCreatorClass& Class();

    TBrelvo3WheelBitmapCreator();

    // Copies the record; empties the fitted-height caches, rebuilds mask and shadow, lays out.
    void SetDesignSettings(const TBrelvoWheelDesignSettings& settings);
    // Copies the record; a new tick mode or inner-ring switch rebuilds the mask, new parallax
    // factors the silhouette.
    void SetRuntimeSettings(const TBrelvoWheelRuntimeSettings& settings);
    const TBrelvoWheelDesignSettings& DesignSettings() const { return FDesignSettings; }
    const TBrelvoWheelRuntimeSettings& RuntimeSettings() const { return FRuntimeSettings; }

    // Redraws the whole wheel, whatever `baseBitmapInvalid` says.
    void Update(bool baseBitmapInvalid) override;

    // Geometry of the current size: outer radius, the outer ring's inner radius, the inner
    // ring's outer and inner radius.
    int32_t OuterRadius() const { return FR; }
    int32_t OuterRingInnerRadius() const { return FR1; }
    int32_t InnerRingOuterRadius() const { return FR2; }
    int32_t InnerRingInnerRadius() const { return FR3; }
    const TRect& TextArea() const { return FTextArea; }
    // Upper and lower text rectangle of a text mode (empty for txmNone and txmOneLine).
    const TRect& UpperRect(TBrelvo3WheelTextMode mode) const { return FUpperRects[mode]; }
    const TRect& LowerRect(TBrelvo3WheelTextMode mode) const { return FLowerRects[mode]; }
    // The pixel height a line of `text` is drawn at under its fitting rule (cached per text).
    int32_t FittedFontHeight(TBrelvo3WheelTextMode mode, bool upper, const std::string& text);

    TColor GetOneLineTextColor() const;
    TColor GetTwoLineUpperTextColor() const;
    TColor GetTwoLineLowerTextColor() const;

protected:
    void CalculateRectangles() override;
    void DoSizeChanged() override;
    // Only the debug lines go on the overlay: without them a wheel has none, a layer of fresh
    // memory less for a new wheel's first frame.
    bool UsesOverlay() const override { return FDesignSettings.ShowDebugLines; }

    void FillOuterWheelBackgroundImage(QImage& image);
    void FillOuterWheelContinuousBackgroundImage(QImage& image);
    void ApplyOuterWheelShadow(QImage& image);
    void FillInnerWheelBackgroundImage(QImage& image);
    void UpdateMaskImage();
    void DrawTexts();
    void DrawIcon();
    void DrawDebugLines();

private:
    const TBrelvoWheelFontDesignSettings* TextFont(TBrelvo3WheelTextMode mode, bool upper) const;
    TColor TextColor(TColor ownColor) const;
    bool InnerCircleHighlighted() const;
    // The fitted height of `text` starting from `height` by `mode`; widest allowed `maxWidth`.
    int32_t FitFontHeight(const QFont& font, const std::string& text, int32_t height,
                          TBrelvo3WheelTextSizeMode mode, int32_t maxWidth) const;
    // Works the shadow's levels out and applies them to `image` in the same pass.
    void RebuildShadowImage(QImage& image);
    // Composes the shape between `inner` and `outer` from the centre into the mask as the
    // painter would: an odd-even ring over it, or (`innerRemoves`) the outer disc over it and the
    // inner disc taken out.
    void MaskRing(double outer, double inner, bool innerRemoves);
    // Takes flat-ended strokes of `width` along `lines` (Qt's coordinates) out of the mask.
    void CutMask(const std::vector<QLineF>& lines, int32_t width);
    // Calls `visit(x0, x1)` for the columns of row `y` the mask may keep.
    template <typename TVisit> void ForEachShadowSpan(int32_t y, TVisit visit) const;
    // Calls `paint(pixel, angle)` for each pixel of `image` near the outer ring, the only ones
    // the mask keeps, with the pixel's share of the circle.
    template <typename TPaint> void ForEachOuterRingPixel(QImage& image, TPaint paint);
    // Fills FAngles for the pixels whose distance from the centre lies in [inner, outer].
    void PrepareRingAngles(double inner, double outer);

    TBrelvoWheelDesignSettings FDesignSettings;
    TBrelvoWheelRuntimeSettings FRuntimeSettings;

    int32_t FR = 0, FR1 = 0, FR2 = 0, FR3 = 0;
    double FCX = 0, FCY = 0;
    TRect FTextArea;
    std::array<TRect, 5> FUpperRects{};
    std::array<TRect, 5> FLowerRects{};

    // Levels 0..255 per pixel, row by row: the mask's opacity, and the shadow's (the silhouette's
    // alpha or the frosty fade). Only the ring's band is ever read.
    TKeptArray<uint8_t> FMask;
    TKeptArray<uint8_t> FShadow;
    bool FMaskInvalid = true;
    bool FShadowInvalid = true;
    // Share of the circle clockwise from 6 o'clock for the pixels of the ring's band
    // (FAnglesInner to FAnglesOuter from the centre), row by row where FRingRows places them;
    // built at the first paint of a size, as only the ring's pixels are ever looked up.
    TKeptArray<float> FAngles;
    // Where each row's entries of FAngles lie: the columns of its spans (up to two) reaching the
    // band, stored one after the other from Start.
    struct TRingRow {
        size_t Start = 0;
        int32_t Count = 0;
        std::array<int32_t, 2> X0{}, X1{};
    };
    std::vector<TRingRow> FRingRows;
    double FAnglesInner = -1, FAnglesOuter = -1;

    TBrelvo3WheelTickMode FLastTickMode = tmStatus;
    bool FLastShowInnerWheel = true;
    double FLastParallaxX = 0;
    double FLastParallaxY = 0;

    // Fitted heights by text: the one-line text, then upper and lower per text mode.
    std::array<std::map<std::string, int32_t>, 11> FHeightCaches;
};
