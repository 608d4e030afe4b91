/*
 * Lays out the menu bar and paints it into two layers. The base layer holds the logo, the bottom
 * line and the minimize and close glyphs; the overlay holds the item captions and their hover and
 * focus marks. CalculateRectangles places the system squares at the right edge and the logo at the
 * left, then the items from right to left ending before the minimize square.
 * ItemIndexAtMousePosition hit-tests those same rectangles. Update does nothing until the bitmap
 * exists; it repaints the base layer only when asked and redraws the overlay every time.
 */
#include "Brelvo3.UI.Controls.MenuBar.Graphics.h"

#include <QFontMetrics>

namespace {

// The gap between an item's text and its rectangle's edges, in pixels at a ratio of 1.
constexpr int32_t ItemTextPadding = 16;

// Square caps extend each end by half the pen width, so the cross's arms reach the square's
// corners.
QPen GlyphPen(TColor color, double width) {
    QPen pen(ColorToQColor(color), width);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// Flat caps keep each dot from growing past its length.
QPen DottedPen(TColor color, double width) {
    QPen pen(ColorToQColor(color), width, Qt::DotLine);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

} // namespace

// One static descriptor is shared by every instance.
const TBrelvo3ControlBitmapCreatorClass& TBrelvo3MenuBarBitmapCreator::Class() {
    static const TBrelvo3BitmapCreatorClassOf<TBrelvo3MenuBarBitmapCreator> descriptor;
    return descriptor;
}

TBrelvo3MenuBarBitmapCreator::TBrelvo3MenuBarBitmapCreator() {
    SetBrelvoIcon(siBrelvoQuarvelFreeOnelinerBlue);
}

// Every rectangle derives from the settings, so they are recomputed on each assignment.
void TBrelvo3MenuBarBitmapCreator::SetDesignSettings(const TBrelvoMenuBarDesignSettings& value) {
    FDesignSettings = value;
    CalculateRectangles();
}

void TBrelvo3MenuBarBitmapCreator::SetBrelvoIcon(TBrelvo3Icon icon) {
    FBrelvoIcon = icon;
    // Before the first layout the logo has no height to fit: the icon is read once it has
    // (CalculateRectangles sets it again), so a default replaced at start-up is never parsed.
    if (icon == siNone || FLogoRect.Height() <= 0)
        return;
    // Keeps the bitmap's aspect ratio at the logo's height. Example: height 24 and a 200 by 50
    // bitmap give a width of 96. The zero-height check avoids a division by zero.
    try {
        const QImage* bitmap = Brelvo3IconCache().GetBitmap(icon);
        if (bitmap && bitmap->height() > 0)
            FLogoRect.Right = NearestInt(static_cast<double>(FLogoRect.Height()) * bitmap->width() /
                                         bitmap->height()) +
                              FLogoRect.Left;
    } catch (...) {
        // A logo that cannot be rendered is left out; the bar works without it.
        FBrelvoIcon = siNone;
    }
}

// Example at 96 ppi with w 880, sw 14 and sd 13: the close square spans 853 to 867 and the
// minimize square spans 826 to 840.
void TBrelvo3MenuBarBitmapCreator::CalculateRectangles() {
    const int32_t w = Width();
    const int32_t h = Height();
    const int32_t sw = FDesignSettings.SystemButtonWidthPixels();
    const int32_t sd = FDesignSettings.SystemButtonDistancePixels();
    const int32_t top = FDesignSettings.TopOffsetPixels();
    FGlyphSide = sw;
    FGlyphDistance = sd;
    FCloseRect = Rect(w - sd - sw, top, w - sd, top + sw);
    FMinimizeRect = Rect(w - 2 * sd - 2 * sw, top, w - 2 * sd - sw, top + sw);

    const int32_t count = FItems ? FItems->Count() : 0;
    FItemRects.assign(count, TRect{});

    // Example of the fallback: 3 items, buttonWidth 100 and w 880 give items 2, 1 and 0 at 780,
    // 680 and 580, each 100 wide.
    if (FBitmap.isNull()) {
        // Before the layers exist no text can be measured: fixed widths at the right edge.
        const int32_t buttonWidth = FDesignSettings.ButtonWidthPixels();
        for (int32_t i = count - 1; i >= 0; --i) {
            TRect& r = FItemRects[i];
            r.Top = 0;
            r.Bottom = h;
            r.Left = w - (count - i) * buttonWidth;
            r.Right = r.Left + buttonWidth;
        }
        return;
    }

    // The logo keeps its previous size at its new position. The bitmap's own size replaces that
    // size when the bitmap loads, and SetBrelvoIcon then runs with the height now known.
    const int32_t logoWidth = FLogoRect.Width();
    const int32_t logoHeight = FLogoRect.Height();
    FLogoRect.Top = FDesignSettings.LogoTopOffsetPixels();
    FLogoRect.Left = FDesignSettings.LeftOffsetPixels();
    FLogoRect.Right = FLogoRect.Left + logoWidth;
    FLogoRect.Bottom = FLogoRect.Top + logoHeight;
    if (FBrelvoIcon != siNone) {
        try {
            if (const QImage* bitmap = Brelvo3IconCache().GetBitmap(FBrelvoIcon)) {
                FLogoRect.Right = FLogoRect.Left + bitmap->width();
                FLogoRect.Bottom = FLogoRect.Top + bitmap->height();
            }
        } catch (...) {
            FBrelvoIcon = siNone; // a logo that cannot be rendered is left out
        }
    }
    SetBrelvoIcon(FBrelvoIcon);

    const QFontMetrics metrics(MakeFont(FDesignSettings.Font));
    const int32_t padding = NearestInt(Scaled(ItemTextPadding));
    // Starts one further gap left of the minimize square. Example: w 880, sd 13 and sw 14 give
    // 813. With spacer 70, padding 16 and text 60, the last item spans 683 to 759, and x becomes
    // 699 for the next item.
    int32_t x = w - 3 * sd - 2 * sw;
    for (int32_t i = count - 1; i >= 0; --i) {
        TRect& r = FItemRects[i];
        r.Top = 0;
        r.Bottom = h;
        r.Right = x - FDesignSettings.ButtonSpacerPixels() + padding;
        const int32_t textWidth =
            metrics.horizontalAdvance(QString::fromStdString(FItems->GetItem(i)->Caption()));
        x = r.Right - textWidth;
        r.Left = x - padding;
    }
}

// Only x is tested, with inclusive edges. Items are checked first, so an item overlapping the logo
// or a square wins.
int32_t TBrelvo3MenuBarBitmapCreator::ItemIndexAtMousePosition(int32_t x, int32_t) const {
    for (size_t i = 0; i < FItemRects.size(); ++i)
        if (FItemRects[i].Left <= x && x <= FItemRects[i].Right)
            return static_cast<int32_t>(i);
    if (FLogoRect.Left <= x && x <= FLogoRect.Right)
        return mbhLogo;
    if (FCloseRect.Left <= x && x <= FCloseRect.Right)
        return mbhClose;
    if (FMinimizeRect.Left <= x && x <= FMinimizeRect.Right)
        return mbhMinimize;
    return mbhEmpty;
}

void TBrelvo3MenuBarBitmapCreator::Update(bool baseBitmapInvalid) {
    if (FBitmap.isNull())
        return;
    if (baseBitmapInvalid) {
        ClearBitmap();
        QPainter& canvas = Canvas(lyBase);
        // NegativeLogo swaps in the negative variant of the icon.
        const TBrelvo3Icon logo = FDesignSettings.NegativeLogo ? FBrelvoIconNegative : FBrelvoIcon;
        try {
            Brelvo3IconCache().Draw(logo, canvas, FLogoRect);
        } catch (...) {
            // An unreadable logo leaves the logo area empty.
        }
        // The bottom line's thickness is the rounded scaled width, never below one pixel.
        const int32_t line = std::max(1, NearestInt(Scaled(1)));
        canvas.fillRect(QRect(0, Height() - line, Width(), line),
                        ColorToQColor(FDesignSettings.LineColor));
        // Drawn with the base layer only: antialiased edges drawn again over themselves at
        // every paint would thicken.
        DrawGlyphs();
    }
    ClearOverlayBitmap();
    DrawItems();
}

// First pass: every caption is drawn plain with style 0. Second pass: focused or hovered captions
// are drawn again over it with their own style and colour. A caption that is both uses the focused
// look.
void TBrelvo3MenuBarBitmapCreator::DrawItems() {
    if (!FItems)
        return;
    const TBrelvoFontDesignSettings& font = FDesignSettings.Font;
    // Items added since the last CalculateRectangles are not drawn, and no rectangle is read past
    // the end.
    const int32_t count = std::min<int32_t>(FItems->Count(), FItemRects.size());
    SetFontStyle(lyOverlay, 0);
    for (int32_t i = 0; i < count; ++i)
        DrawBrelvoTextRect(FItemRects[i], FItems->GetItem(i)->Caption(), font, taCenter, tlCenter,
                           false, false, true, false);

    QPainter& canvas = Canvas(lyOverlay);
    for (int32_t i = 0; i < count; ++i) {
        // The focus mark appears only while the control has focus.
        const bool focused = Focused() && i == FRuntime.ItemIndexFocused;
        const bool hovered = i == FRuntime.ItemIndexHovered;
        if (!focused && !hovered)
            continue;
        const TRect& r = FItemRects[i];
        SetFontStyle(lyOverlay, focused ? font.FontFocusedStyle : font.FontHoveredStyle);
        DrawBrelvoTextRect(r, FItems->GetItem(i)->Caption(), font, taCenter, tlCenter, focused,
                           hovered, false, false);
        // Resets the style so the next item starts plain.
        SetFontStyle(lyOverlay, 0);
        const bool framed =
            focused ? FDesignSettings.FocusMode == 1 : FDesignSettings.HoverMode == 1;
        if (!framed)
            continue;
        canvas.save();
        canvas.setPen(
            DottedPen(focused ? font.FontFocusedColor : font.FontHoveredColor, Scaled(1.0)));
        canvas.setBrush(Qt::NoBrush);
        // The dotted frame runs from the top-left corner to two pixels inside the right and bottom
        // edges.
        canvas.drawRect(QRectF(PixelCentre(r.Left, r.Top), PixelCentre(r.Right - 2, r.Bottom - 2)));
        canvas.restore();
    }
}

// Minimize is a horizontal line at half the square's side. Close is the two diagonals of its
// square.
void TBrelvo3MenuBarBitmapCreator::DrawGlyphs() {
    QPainter& canvas = Canvas(lyBase);
    canvas.save();
    canvas.setPen(GlyphPen(FDesignSettings.LineColor, Scaled(1.0)));
    const int32_t y = FMinimizeRect.Top + FGlyphSide / 2;
    canvas.drawLine(PixelCentre(FMinimizeRect.Left, y), PixelCentre(FMinimizeRect.Right, y));
    const TRect& c = FCloseRect;
    canvas.drawLine(PixelCentre(c.Left, c.Top), PixelCentre(c.Right, c.Bottom));
    canvas.drawLine(PixelCentre(c.Right, c.Top), PixelCentre(c.Left, c.Bottom));
    canvas.restore();
}
