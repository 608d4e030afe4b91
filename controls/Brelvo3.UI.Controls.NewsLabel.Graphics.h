#pragma once
// The news label's renderer: a header band over a word-wrapped body, with a dotted frame or a
// recoloured header while the label is focused or hovered.

#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Controls.NewsLabel.Consts.h"

#include <string>

// What a news label hands to its renderer before each paint.
struct TBrelvoNewsLabelRuntimeSettings {
    std::string HeaderText;
    std::string BodyText;
};

class TBrelvo3NewsLabelBitmapCreator : public TBrelvo3ControlBitmapCreator {
public:
    static const TBrelvo3ControlBitmapCreatorClass& Class();

    // Copies the record and lays out.
    void SetDesignSettings(const TBrelvoNewsLabelDesignSettings& settings);
    void SetRuntimeSettings(const TBrelvoNewsLabelRuntimeSettings& settings);

    void Update(bool baseBitmapInvalid) override;

    const TRect& HeaderRect() const { return FHeaderRect; }
    const TRect& BodyRect() const { return FBodyRect; }
    const TRect& FrameRect() const { return FFrameRect; }

protected:
    void CalculateRectangles() override;

    void DrawHeader(bool focused, bool hovered);
    void DrawBody();
    void DrawFocusFrame();

private:
    // An unscaled length of the design in device pixels.
    int32_t Px(int32_t length) const;

    TBrelvoNewsLabelDesignSettings FDesignSettings;
    TBrelvoNewsLabelRuntimeSettings FRuntimeSettings;
    TRect FHeaderRect;
    TRect FBodyRect;
    TRect FFrameRect;
};
