#pragma once
// The button bar's renderer: lays the bar out for its size and state, draws it, and answers the
// bar's hit tests. The whole bar is redrawn at every update, its focus and hover marks last, all
// on the base layer; it keeps no overlay layer.
//
// Layout for a bar W x H (SH shadow height, CH collapsed height, EH expanded height, IH icon
// side, N cells per row, RW the reference width in pixels, x0 = (W - RW) div 2):
//   the visible top is the shadow band at AnimationOffset; above it only the window colour;
//   the main row's caption band is always the bottom CH - SH rows, its icon squares stand on it;
//   an open sub-menu's caption band ends at H - EH, further rows stack upward by IconRowHeight;
//   the close button is a square of half the band's height at the right, the jumper is centred
//   JumperTopOffset below the shadow, the bottom 8 rows are the window-resize grip.

#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Controls.ButtonBar.Consts.h"
#include "Brelvo3.UI.Controls.ButtonBar.Data.h"

#include <functional>
#include <string>
#include <vector>

// States of the bar.
constexpr int32_t bbsCollapsed = 0;
constexpr int32_t bbsExpanded = 1;
constexpr int32_t bbsSubMenu = 2;
constexpr int32_t bbsPageView = 3;

// The per-instance values the bar hands to its renderer.
struct TBrelvoButtonBarRuntimeSettings {
    // Pixels by which the content is pushed down; > 0 while an animation runs.
    int32_t AnimationOffset = 0;
    int32_t ItemIndexFocused = 0;
    int32_t ItemIndexHovered = -1;
    int32_t ItemIndexOpened = -1;
    int32_t SubItemIndexFocused = 0;
    int32_t SubItemIndexHovered = 0;
    // 0: the keyboard is in the main row; 1: in the sub-item row.
    int32_t FocusLevel = 0;
    bool CloseButtonHovered = false;
    bool JumperHovered = false;
    bool CloseButtonFocused = false;
    bool JumperFocused = false;
    bool CloseButtonAvailable = false;
};

// A request to paint the background of a rectangle into a bitmap.
using TBrelvoGetBackgroundEvent = std::function<void(const TRect&, QImage&)>;

class TBrelvo3ButtonBarBitmapCreator : public TBrelvo3ControlBitmapCreator {
public:
    static const TBrelvo3ControlBitmapCreatorClass& Class();

    TBrelvo3ButtonBarBitmapCreator();

    // Stores the copy, sizes the main-row cells and lays out again.
    void SetDesignSettings(const TBrelvoButtonBarDesignSettings& value);
    const TBrelvoButtonBarDesignSettings& DesignSettings() const { return FDesignSettings; }
    void SetRuntimeSettings(const TBrelvoButtonBarRuntimeSettings& value) { FRuntime = value; }
    const TBrelvoButtonBarRuntimeSettings& RuntimeSettings() const { return FRuntime; }
    void SetState(int32_t value) { FState = value; }
    int32_t State() const { return FState; }
    void SetPageViewText(const std::string& value) { FPageViewText = value; }
    // Borrowed from the bar.
    void SetItems(const TBrelvoButtonBarItems* items) { FItems = items; }
    // The open sub-menu (borrowed), or null; a change lays out again.
    void SetSubMenuItems(const TBrelvoButtonBarItems* items);
    const TBrelvoButtonBarItems* SubMenuItems() const { return FSubMenuItems; }
    // Wired by the bar; this renderer never raises it.
    void SetOnGetBackground(TBrelvoGetBackgroundEvent handler) {
        FOnGetBackground = std::move(handler);
    }

    // The jumper moves with AnimationOffset.
    void CalculateJumperRectangle();
    bool InAnimation() const { return FRuntime.AnimationOffset > 0; }

    // Hit tests in layer pixels. Item positions are answered whether or not an item stands
    // there; the icon square above a cell counts as part of it.
    int32_t ItemIndexAtMousePosition(int32_t x, int32_t y) const;
    int32_t SubItemIndexAtMousePosition(int32_t x, int32_t y) const;
    // Left and top edges inside, right and bottom outside; independent of state and drawing.
    bool CoordinateIsCloseButton(int32_t x, int32_t y) const;
    bool CoordinateIsJumper(int32_t x, int32_t y) const;
    bool CoordinateIsFormResizeBorder(int32_t x, int32_t y) const;

    const std::vector<TRect>& CellRects() const { return FCellRects; }
    const std::vector<TRect>& IconRects() const { return FIconRects; }
    const std::vector<TRect>& SubCellRects() const { return FSubCellRects; }
    const std::vector<TRect>& SubIconRects() const { return FSubIconRects; }
    int32_t SubRowBottom() const { return FSubRowBottom; }
    const TRect& CloseRect() const { return FCloseRect; }
    const TRect& JumperRect() const { return FJumperRect; }
    const TRect& PageViewTextRect() const { return FPageViewTextRect; }
    const TRect& ResizeBorderRect() const { return FResizeBorderRect; }

    void Update(bool baseBitmapInvalid) override;

protected:
    void CalculateRectangles() override;
    void DoSizeChanged() override;

private:
    // Icons and the jumper show while the bar is (or is becoming) taller than collapsed.
    bool ShowsIcons() const;
    int32_t ItemCount() const { return FItems ? FItems->Count() : 0; }
    // A length the design gives in pixels at a ratio of 1, in device pixels.
    int32_t Unscaled(int32_t length) const { return NearestInt(Scaled(length)); }
    void DrawShadow(int32_t y);
    void DrawMainRow();
    void DrawSubRow();
    void DrawCaption(const TRect& cell, const TRect& frame, const std::string& caption,
                     bool focused, bool hovered, bool withStyle);
    void DrawIcon(TBrelvo3Icon icon, const TRect& square, bool focused, bool hovered);
    void DrawJumper();
    void DrawJumperDecoration();
    void DrawCloseGlyph(TColor color);
    void DrawCloseButtonDecoration();
    void DrawPageViewText();
    void DrawText(const TRect& rect, const std::string& text, TColor color, int32_t styleBits,
                  int flags);
    void DrawDottedFrame(const TRect& frame, TColor color);

    TBrelvoButtonBarDesignSettings FDesignSettings;
    TBrelvoButtonBarRuntimeSettings FRuntime;
    const TBrelvoButtonBarItems* FItems = nullptr;
    const TBrelvoButtonBarItems* FSubMenuItems = nullptr;
    int32_t FState = bbsCollapsed;
    std::string FPageViewText;
    std::vector<TRect> FCellRects;
    std::vector<TRect> FIconRects;
    std::vector<TRect> FSubCellRects;
    std::vector<TRect> FSubIconRects;
    int32_t FSubRowBottom = 0;
    TRect FCloseRect;
    TRect FJumperRect;
    TRect FPageViewTextRect;
    TRect FResizeBorderRect;
    TBrelvoGetBackgroundEvent FOnGetBackground;
};
