#pragma once
// The status button's renderer: a small ring that fills clockwise from 6 o'clock with the
// progress, cut like the wheel, a check or exclamation mark inside, and a title with an optional
// subtitle beside it.
//
// Ring and symbol go to the base layer; the texts and the focus frame to the overlay on every
// paint, so the text takes the font's focused or hovered colour without redrawing the ring.

#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Controls.StatusButton.Consts.h"

#include <QPointF>
#include <array>
#include <string>

// What a status button hands to its renderer before each paint.
struct TBrelvoStatusButtonRuntimeSettings {
    std::string StatusTitle;
    std::string Subtitle;
    double Progress = 0; // 0..1
    // False while some of what the button counts is not known: the symbol is then the
    // exclamation mark whatever the progress, as a check mark would claim an all-clear.
    bool AllKnown = true;
};

class TBrelvo3StatusButtonBitmapCreator : public TBrelvo3ControlBitmapCreator {
public:
    static const TBrelvo3ControlBitmapCreatorClass& Class();

    // Copies the record and lays out.
    void SetDesignSettings(const TBrelvoStatusButtonDesignSettings& settings);
    void SetRuntimeSettings(const TBrelvoStatusButtonRuntimeSettings& settings);
    const TBrelvoStatusButtonDesignSettings& DesignSettings() const { return FDesignSettings; }
    const TBrelvoStatusButtonRuntimeSettings& RuntimeSettings() const { return FRuntimeSettings; }

    void Update(bool baseBitmapInvalid) override;

    // Layout, in device pixels; the centre is a pixel centre.
    QPointF Centre() const { return FCentre; }
    int32_t OuterRadius() const { return FOuterRadius; }
    int32_t InnerRadius() const { return FInnerRadius; }
    const TRect& TitleRect() const { return FTitleRect; }
    const TRect& SubtitleRect() const { return FSubtitleRect; }
    const TRect& SymbolTextRect() const { return FSymbolTextRect; }
    const TRect& ButtonRect() const { return FButtonRect; }
    // The level colour of a progress: fixed thirds, not the wheel's thresholds.
    TColor LevelColor(double progress) const;
    // Whether the symbol is the check mark rather than the exclamation mark.
    bool ShowsCheckmark() const;

protected:
    void CalculateRectangles() override;

    void DrawCircle();
    void DrawInnerSymbolAsGraphic();
    void DrawInnerSymbolAsLines();
    void DrawInnerSymbolAsText();
    void DrawText();
    void DrawFocusHoverRectangles();

private:
    // An unscaled length of the design in device pixels.
    double Px(double length) const;
    QPointF SymbolPoint(int32_t dx, int32_t dy) const;

    TBrelvoStatusButtonDesignSettings FDesignSettings;
    TBrelvoStatusButtonRuntimeSettings FRuntimeSettings;
    QPointF FCentre;
    int32_t FOuterRadius = 0;
    int32_t FInnerRadius = 0;
    TRect FTitleRect;
    TRect FSubtitleRect;
    TRect FSymbolTextRect;
    TRect FButtonRect;
    // Offsets from the centre: the check mark's three points, the exclamation stroke's two
    // ends and its dot's centre.
    std::array<QPoint, 3> FCheckmark{};
    std::array<QPoint, 2> FExclamationStroke{};
    QPoint FExclamationDot;
    QImage FMask;
};
