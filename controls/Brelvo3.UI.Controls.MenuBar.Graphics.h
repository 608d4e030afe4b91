#pragma once
// The menu bar's renderer: lays out the logo, the items and the minimize and close glyphs,
// draws them, and answers the bar's hit test.
//
// Layout for a bar W wide (SW, SD: side of and distance between the glyph squares):
//   close square at W - SD - SW, minimize square SD + SW left of it, both TopOffset down;
//   items right-aligned before the minimize glyph, each its caption's width + 16 wide, with
//   ButtonSpacer - 32 between them; the logo at (LeftOffset, LogoTopOffset), its cached
//   bitmap's size. The hit test looks at X only, edges inclusive.

#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Controls.MenuBar.Consts.h"
#include "Brelvo3.UI.Controls.MenuBar.Data.h"
#include "Brelvo3.UI.Icons.h"

#include <vector>

// The per-instance values the bar hands to its renderer before every paint.
struct TBrelvoMenuBarRuntimeSettings {
    int32_t ItemIndexFocused = -1; // the item with the keyboard focus decoration
    int32_t ItemIndexHovered = -1; // the hit code under the pointer; items are codes >= 0
};

// Hit codes besides item indices.
constexpr int32_t mbhEmpty = -1;
constexpr int32_t mbhLogo = -2;
constexpr int32_t mbhClose = -3;
constexpr int32_t mbhMinimize = -4;

class TBrelvo3MenuBarBitmapCreator : public TBrelvo3ControlBitmapCreator {
public:
    static const TBrelvo3ControlBitmapCreatorClass& Class();

    TBrelvo3MenuBarBitmapCreator();

    // Stores the copy and lays out again.
    void SetDesignSettings(const TBrelvoMenuBarDesignSettings& value);
    const TBrelvoMenuBarDesignSettings& DesignSettings() const { return FDesignSettings; }
    void SetRuntimeSettings(const TBrelvoMenuBarRuntimeSettings& value) { FRuntime = value; }
    // Borrowed from the bar.
    void SetItems(const TBrelvoMenuBarItems* items) { FItems = items; }

    // Takes the logo and sizes its rectangle to the logo's aspect ratio; a logo that cannot be
    // rendered becomes siNone.
    void SetBrelvoIcon(TBrelvo3Icon icon);
    void SetBrelvoIconNegative(TBrelvo3Icon icon) { FBrelvoIconNegative = icon; }
    TBrelvo3Icon BrelvoIcon() const { return FBrelvoIcon; }
    TBrelvo3Icon BrelvoIconNegative() const { return FBrelvoIconNegative; }

    // An item index, or mbhEmpty, mbhLogo, mbhClose, mbhMinimize. Y is not used.
    int32_t ItemIndexAtMousePosition(int32_t x, int32_t y) const;

    const std::vector<TRect>& ItemRects() const { return FItemRects; }
    const TRect& LogoRect() const { return FLogoRect; }
    const TRect& CloseRect() const { return FCloseRect; }
    const TRect& MinimizeRect() const { return FMinimizeRect; }

    void Update(bool baseBitmapInvalid) override;

protected:
    void CalculateRectangles() override;

private:
    void DrawItems();
    void DrawGlyphs();

    TBrelvoMenuBarDesignSettings FDesignSettings;
    TBrelvoMenuBarRuntimeSettings FRuntime;
    const TBrelvoMenuBarItems* FItems = nullptr;
    std::vector<TRect> FItemRects;
    TRect FLogoRect;
    TBrelvo3Icon FBrelvoIcon = siNone;
    TBrelvo3Icon FBrelvoIconNegative = siNone;
    int32_t FGlyphSide = 0;
    int32_t FGlyphDistance = 0;
    TRect FCloseRect;
    TRect FMinimizeRect;
};
