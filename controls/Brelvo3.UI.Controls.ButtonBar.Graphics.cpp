/*
 * Lays out and paints the button bar. SetDesignSettings and SetSubMenuItems rebuild every
 * rectangle through CalculateRectangles. The hit tests only read those rectangles. Update clears
 * the base layer and repaints shadow, rows, jumper, page-view parts and decorations in a fixed
 * order chosen by FState and the FRuntime fields. Every mark, focus and hover included, goes onto
 * the base layer, so later draws blend over earlier ones.
 */
#include "Brelvo3.UI.Controls.ButtonBar.Graphics.h"

#include "Platform.Gui.Screen.h"

#include <QFontMetrics>
#include <QLinearGradient>

namespace {

// Unscaled lengths of the layout, in pixels at a ratio of 1.
constexpr int32_t ResizeBorderHeight = 8;
// Step between the tops of successive jumper lines in DrawJumper.
constexpr int32_t JumperLineSpacing = 3;
// Inset of focus and hover frames from the left and right of a cell, and their gap above an icon.
constexpr int32_t FrameInset = 3;
// Gap between a frame's lower edge and its cell's bottom.
constexpr int32_t FrameBottomInset = 5;
// Offset of a collapsed, settled frame below its cell top.
constexpr int32_t CollapsedFrameTopInset = 5;
// The page-view text rectangle, in pixels at 96 per inch.
constexpr double PageViewTextLeft = 40;
// Top and bottom are measured up from the bar's bottom edge: h - 42 and h - 13, scaled.
constexpr double PageViewTextTop = 42;
constexpr double PageViewTextBottom = 13;

// Half-open test: for Rect(0, 0, 10, 10), x = 9 is inside and x = 10 is not. Only the close,
// jumper and resize-border tests use it.
bool Contains(const TRect& r, int32_t x, int32_t y) {
    return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom;
}

// The outline through the outermost pixels of `r` (Right and Bottom outside).
QRectF OutlineOf(const TRect& r) {
    // Right - 1 and Bottom - 1 are the last pixels inside r, so Rect(0, 0, 10, 4) is outlined from
    // pixel (0, 0) to pixel (9, 3).
    return QRectF(PixelCentre(r.Left, r.Top), PixelCentre(r.Right - 1, r.Bottom - 1));
}

} // namespace

const TBrelvo3ControlBitmapCreatorClass& TBrelvo3ButtonBarBitmapCreator::Class() {
    // A function-local static is built on the first call, and every later call returns that same
    // descriptor.
    static const TBrelvo3BitmapCreatorClassOf<TBrelvo3ButtonBarBitmapCreator> descriptor;
    return descriptor;
}

TBrelvo3ButtonBarBitmapCreator::TBrelvo3ButtonBarBitmapCreator() {
    // Shadows, texts, icons and lines are all blended over the cleared base.
    FBaseStaysOpaque = true;
}

void TBrelvo3ButtonBarBitmapCreator::SetDesignSettings(
    const TBrelvoButtonBarDesignSettings& value) {
    // The cell and icon arrays are sized to IconMaxHorizontalCount, and a negative count gives
    // empty arrays. All rectangles are then recomputed from the new settings.
    FDesignSettings = value;
    const size_t cells = std::max(0, FDesignSettings.IconMaxHorizontalCount);
    FCellRects.assign(cells, TRect{});
    FIconRects.assign(cells, TRect{});
    CalculateRectangles();
}

void TBrelvo3ButtonBarBitmapCreator::SetSubMenuItems(const TBrelvoButtonBarItems* items) {
    // Passing the same list again does nothing. A changed Count in that list only reaches the
    // sub-item rectangles through a later call that runs CalculateRectangles.
    if (items == FSubMenuItems)
        return;
    // The list is not owned here. Null means there are no sub-items.
    FSubMenuItems = items;
    CalculateRectangles();
}

void TBrelvo3ButtonBarBitmapCreator::CalculateJumperRectangle() {
    const TBrelvoButtonBarDesignSettings& ds = FDesignSettings;
    const int32_t w = ds.JumperWidthPixels();
    // The jumper sits below the shadow band and moves down with AnimationOffset. With a 10 px
    // shadow, an offset of 0 and a 16 px top offset, Top is 26.
    FJumperRect.Top =
        ds.ShadowHeightPixels() + FRuntime.AnimationOffset + ds.JumperTopOffsetPixels();
    // The extra pixel keeps the row at Top + JumperHeight inside the half-open rectangle.
    FJumperRect.Bottom = FJumperRect.Top + ds.JumperHeightPixels() + 1;
    // Centred by integer division, so an odd remainder leaves one more pixel on the right.
    FJumperRect.Left = (Width() - w) / 2;
    FJumperRect.Right = FJumperRect.Left + w;
}

// Coordinates run from the bar's top. Both item rows are anchored to the bar's bottom edge, and
// the sub-row stacks upward.
void TBrelvo3ButtonBarBitmapCreator::CalculateRectangles() {
    const TBrelvoButtonBarDesignSettings& ds = FDesignSettings;
    const int32_t w = Width();
    const int32_t h = Height();
    const int32_t sh = ds.ShadowHeightPixels();
    const int32_t ch = ds.CollapsedBarHeightPixels();
    const int32_t eh = ds.ExpandedBarHeightPixels();
    const int32_t ih = ds.IconHeightPixels();
    const int32_t rh = ds.IconRowHeightPixels();
    const int32_t n = ds.IconMaxHorizontalCount;
    // rw is the row width: StyleWidth in 96-dpi pixels, scaled by the vertical pixels per inch.
    // For example, 880 at 144 dpi gives 1320.
    const int32_t rw = NearestInt(ScreenPixelsPerInchY() * static_cast<double>(ds.StyleWidth) / 96);
    // x0 centres the row, and it is negative when the bar is narrower than rw.
    const int32_t x0 = (w - rw) / 2;

    CalculateJumperRectangle();
    // band is the caption band, the collapsed bar's height below its shadow: 52 - 10 = 42.
    const int32_t band = ch - sh;
    // The resize border is the bottom strip, ResizeBorderHeight unscaled pixels high, across the
    // full width.
    FResizeBorderRect = Rect(0, h - Unscaled(ResizeBorderHeight), w, h);

    // The close square's side is half the band, rounded up, and it is centred in the band by
    // margin. For a band of 42, side is 21 and margin is 10, and the square sits 10 px from the
    // right edge.
    const int32_t side = (band + 1) / 2;
    const int32_t margin = (band - side) / 2;
    FCloseRect = Rect(w - margin - side, sh + margin, w - margin, sh + margin + side);

    // The text runs from 40 px at the left to the close square's left edge.
    FPageViewTextRect =
        Rect(NearestInt(ScreenPixelsPerInchX() / 96.0 * PageViewTextLeft),
             h - NearestInt(ScreenPixelsPerInchY() / 96.0 * PageViewTextTop), FCloseRect.Left,
             h - NearestInt(ScreenPixelsPerInchY() / 96.0 * PageViewTextBottom));

    // y0 is the top of the main row's caption band, and icons sit directly above it.
    const int32_t y0 = h - ch + sh;
    if (n > 0) {
        // For rw 880 and n 6, each cell is 146 px, and the 4 px remainder on the right stays
        // unused.
        const int32_t cell = rw / n;
        FCellRects.resize(n);
        FIconRects.resize(n);
        for (int32_t i = 0; i < n; ++i) {
            FCellRects[i] = Rect(x0 + i * cell, y0, x0 + (i + 1) * cell, h);
            // Each icon square of side ih is centred horizontally in its cell.
            const int32_t left = x0 + i * cell + (cell - ih) / 2;
            FIconRects[i] = Rect(left, y0 - ih, left + ih, y0);
        }
    } else {
        FCellRects.clear();
        FIconRects.clear();
    }

    // The sub-row's bottom lies eh above the bar's bottom edge. Update also draws the second
    // shadow band there.
    FSubRowBottom = h - eh;
    const int32_t count = FSubMenuItems ? FSubMenuItems->Count() : 0;
    // The arrays are reset even for zero sub-items, so the sub-item hit test then finds nothing.
    FSubCellRects.assign(count, TRect{});
    FSubIconRects.assign(count, TRect{});
    if (count == 0)
        return;
    // Rows of N only with a usable N; otherwise one row of all sub-items.
    const bool multiRow = ds.SubMenuMultiRow && n > 0;
    // By default the sub-items spread over the whole row, so 3 sub-items at rw 880 get 293 px
    // each. With multiRow, more than n sub-items, or spreading turned off, use the main cell width
    // instead: 8 sub-items get 146 px in rows of 6 and 2. Without multiRow, 8 sub-items get 110 px
    // in one row. count is at least 1 here.
    int32_t subCell = rw / count;
    if (multiRow && (count > n || !ds.SubMenuSpreadSingleRowWidth))
        subCell = rw / n;
    // The sub-row's caption band has the same height as the main one.
    const int32_t captionTop = FSubRowBottom - band;
    for (int32_t j = 0; j < count; ++j) {
        // Row 0 is the lowest, and each further row moves up by rh. With n 6, j = 7 lands in row
        // 1, column 1.
        const int32_t row = multiRow ? j / n : 0;
        const int32_t column = multiRow ? j % n : j;
        const int32_t left = x0 + column * subCell;
        const int32_t up = row * rh;
        FSubCellRects[j] = Rect(left, captionTop - up, left + subCell, FSubRowBottom - up);
        const int32_t iconLeft = left + (subCell - ih) / 2;
        FSubIconRects[j] = Rect(iconLeft, captionTop - ih - up, iconLeft + ih, captionTop - up);
    }
}

// Icons show in the expanded and sub-menu states. In the collapsed state they show only while
// AnimationOffset is positive.
bool TBrelvo3ButtonBarBitmapCreator::ShowsIcons() const {
    return FState == bbsExpanded || FState == bbsSubMenu ||
           (FState == bbsCollapsed && FRuntime.AnimationOffset > 0);
}

// Unlike Contains, this test includes both edges. A cell spans from its icon top to its own
// bottom, and a point on a shared edge goes to the first cell found. Returns -1 when no cell
// matches.
int32_t TBrelvo3ButtonBarBitmapCreator::ItemIndexAtMousePosition(int32_t x, int32_t y) const {
    for (size_t i = 0; i < FCellRects.size() && i < FIconRects.size(); ++i) {
        const TRect& cell = FCellRects[i];
        if (cell.Left <= x && x <= cell.Right && FIconRects[i].Top <= y && y <= cell.Bottom)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Uses the same inclusive test as the main row. Returns -1 when there is no list or no match.
int32_t TBrelvo3ButtonBarBitmapCreator::SubItemIndexAtMousePosition(int32_t x, int32_t y) const {
    if (!FSubMenuItems)
        return -1;
    for (size_t j = 0; j < FSubCellRects.size(); ++j) {
        const TRect& cell = FSubCellRects[j];
        if (cell.Left <= x && x <= cell.Right && FSubIconRects[j].Top <= y && y <= cell.Bottom)
            return static_cast<int32_t>(j);
    }
    return -1;
}

bool TBrelvo3ButtonBarBitmapCreator::CoordinateIsCloseButton(int32_t x, int32_t y) const {
    return Contains(FCloseRect, x, y);
}

bool TBrelvo3ButtonBarBitmapCreator::CoordinateIsJumper(int32_t x, int32_t y) const {
    return Contains(FJumperRect, x, y);
}

bool TBrelvo3ButtonBarBitmapCreator::CoordinateIsFormResizeBorder(int32_t x, int32_t y) const {
    return Contains(FResizeBorderRect, x, y);
}

// The parameter is not used. Without a bitmap nothing is drawn.
void TBrelvo3ButtonBarBitmapCreator::Update(bool) {
    if (FBitmap.isNull())
        return;
    ClearBitmap();
    DrawShadow(FRuntime.AnimationOffset);
    // The range test covers every state whose value lies from bbsCollapsed to bbsSubMenu, so it
    // depends on the enumerators' order.
    if (FState >= bbsCollapsed && FState <= bbsSubMenu) {
        DrawMainRow();
        if (FState == bbsSubMenu) {
            // The sub-row's shadow is drawn before its items, so they are painted over it.
            DrawShadow(FSubRowBottom);
            DrawSubRow();
        }
        if (ShowsIcons())
            DrawJumper();
    }
    if (FState == bbsPageView) {
        if (FDesignSettings.PageViewShowsJumper)
            DrawJumper();
        if (FRuntime.CloseButtonAvailable)
            DrawCloseGlyph(FDesignSettings.JumperColor);
        DrawPageViewText();
    }
    // Decorations run in every state, and each one checks the state itself. They come last so
    // their frames lie over everything else.
    DrawJumperDecoration();
    DrawCloseButtonDecoration();
}

void TBrelvo3ButtonBarBitmapCreator::DoSizeChanged() {
    // The base class handles the resize first.
    TBrelvo3ControlBitmapCreator::DoSizeChanged();
    // Every update redraws the whole bar, so its focus and hover marks go on the base layer
    // after the rest. An overlay as large as the bar would only add two passes over every
    // pixel to each animation step.
    FOverlayBitmap = QImage();
}

// The gradient runs from transparent at y to ShadowTransparencyByte opacity at y + sh: 0.4 gives
// alpha 102. The band's last rows are then covered by an opaque UpperLineColor line at least 1 px
// thick.
void TBrelvo3ButtonBarBitmapCreator::DrawShadow(int32_t y) {
    const TBrelvoButtonBarDesignSettings& ds = FDesignSettings;
    const int32_t sh = ds.ShadowHeightPixels();
    QPainter& canvas = Canvas(lyBase);
    QColor shadow = ColorToQColor(ds.ShadowColor);
    QColor clear = shadow;
    clear.setAlpha(0);
    shadow.setAlpha(ds.ShadowTransparencyByte());
    QLinearGradient gradient(0, y, 0, y + sh);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(1, shadow);
    canvas.fillRect(QRect(0, y, Width(), sh), gradient);
    const int32_t line = std::max(1, Unscaled(1));
    canvas.fillRect(QRect(0, y + sh - line, Width(), line), ColorToQColor(ds.UpperLineColor));
}

void TBrelvo3ButtonBarBitmapCreator::DrawText(const TRect& rect, const std::string& text,
                                              TColor color, int32_t styleBits, int flags) {
    QPainter& canvas = Canvas(lyBase);
    // save and restore keep this call's font, pen and clip from reaching later draws.
    canvas.save();
    const QFont font = MakeFont(FDesignSettings.Font, styleBits);
    const QRect target = rect.ToQRect();
    canvas.setFont(font);
    const QColor textColor = OpaqueColor(color);
    canvas.setPen(textColor);
    canvas.setClipRect(target);
    // The text is elided to the target width and drawn as one clipped line.
    const QString elided =
        ElidedText(font, QFontMetrics(font), QString::fromStdString(text), target.width());
    canvas.drawText(target, flags | Qt::TextSingleLine, elided);
    canvas.restore();
}

void TBrelvo3ButtonBarBitmapCreator::DrawDottedFrame(const TRect& frame, TColor color) {
    QPainter& canvas = Canvas(lyBase);
    canvas.save();
    QPen pen(ColorToQColor(color), Scaled(1.0), Qt::DotLine);
    pen.setCapStyle(Qt::FlatCap);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(OutlineOf(frame));
    canvas.restore();
}

// Focus takes precedence over hover. A dotted frame is drawn only when the matching mode is 2.
// withStyle set to false keeps the caption's font style plain whatever its state.
void TBrelvo3ButtonBarBitmapCreator::DrawCaption(const TRect& cell, const TRect& frame,
                                                 const std::string& caption, bool focused,
                                                 bool hovered, bool withStyle) {
    const TBrelvoButtonBarDesignSettings& ds = FDesignSettings;
    const TBrelvoFontDesignSettings& font = ds.Font;
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter;
    if (focused) {
        DrawText(cell, caption, font.FontFocusedColor, withStyle ? font.FontFocusedStyle : 0,
                 flags);
        if (ds.FocusMode == 2)
            DrawDottedFrame(frame, ds.FocusColor);
    } else if (hovered) {
        DrawText(cell, caption, font.FontHoveredColor, withStyle ? font.FontHoveredStyle : 0,
                 flags);
        if (ds.HoverMode == 2)
            DrawDottedFrame(frame, ds.HoverColor);
    } else {
        DrawText(cell, caption, font.FontColor, 0, flags);
    }
}

void TBrelvo3ButtonBarBitmapCreator::DrawMainRow() {
    // Items beyond IconMaxHorizontalCount have no cell and are not drawn.
    const int32_t count = std::min<int32_t>(ItemCount(), FCellRects.size());
    // The frame's top depends on the state only once the animation has settled. While the bar
    // moves, the frame starts at the cell top.
    const bool settled = FRuntime.AnimationOffset == 0;
    for (int32_t i = 0; i < count; ++i) {
        const TBrelvoButtonBarItem& item = *FItems->GetItem(i);
        const TRect& cell = FCellRects[i];
        TRect frame = cell;
        // In the expanded and sub-menu states, the frame also encloses the icon, starting
        // FrameInset above it.
        if (settled && (FState == bbsExpanded || FState == bbsSubMenu))
            frame.Top = FIconRects[i].Top - Unscaled(FrameInset);
        else if (settled && FState == bbsCollapsed)
            frame.Top += Unscaled(CollapsedFrameTopInset);
        frame.Left += Unscaled(FrameInset);
        frame.Right -= Unscaled(FrameInset);
        frame.Bottom -= Unscaled(FrameBottomInset);
        // The caption's focus mark needs the control focused. The icon gets the bare index match
        // because DrawIcon checks Focused() itself.
        const bool focused = Focused() && i == FRuntime.ItemIndexFocused;
        const bool hovered = i == FRuntime.ItemIndexHovered;
        DrawCaption(cell, frame, item.Caption(), focused, hovered, true);
        DrawIcon(item.Icon(), FIconRects[i], i == FRuntime.ItemIndexFocused, hovered);
    }
}

void TBrelvo3ButtonBarBitmapCreator::DrawSubRow() {
    if (!FSubMenuItems)
        return;
    const int32_t count = std::min<int32_t>(FSubMenuItems->Count(), FSubCellRects.size());
    for (int32_t j = 0; j < count; ++j) {
        const TBrelvoButtonBarItem& item = *FSubMenuItems->GetItem(j);
        const TRect& cell = FSubCellRects[j];
        const int32_t inset = Unscaled(FrameInset);
        // A sub-item's frame always encloses its icon, whatever the animation state.
        const TRect frame = Rect(cell.Left + inset, FSubIconRects[j].Top - inset,
                                 cell.Right - inset, cell.Bottom - Unscaled(FrameBottomInset));
        const bool focused = Focused() && j == FRuntime.SubItemIndexFocused;
        const bool hovered = j == FRuntime.SubItemIndexHovered;
        DrawCaption(cell, frame, item.Caption(), focused, hovered, false);
        DrawIcon(item.Icon(), FSubIconRects[j], j == FRuntime.SubItemIndexFocused, hovered);
    }
}

void TBrelvo3ButtonBarBitmapCreator::DrawIcon(TBrelvo3Icon icon, const TRect& square, bool focused,
                                              bool hovered) {
    // Nothing is drawn for siNone or while icons are hidden.
    if (icon == siNone || !ShowsIcons())
        return;
    const QImage* bitmap = nullptr;
    // Any exception from the cache is caught, and the icon is then omitted.
    try {
        bitmap = Brelvo3IconCache().GetBitmap(icon);
    } catch (...) {
        return; // an icon that cannot be rendered is left out
    }
    if (!bitmap || bitmap->isNull())
        return;
    // fitted keeps a bitmap of another size centred on the square with its bottom on the square's
    // bottom. A 75 px bitmap on a 69 px square gives dx 3 and a Top 6 px higher.
    TRect fitted = square;
    const int32_t dx = (bitmap->width() - square.Width()) / 2;
    fitted.Left -= dx;
    fitted.Right += dx;
    fitted.Top -= bitmap->height() - square.Height();

    // Only a coloured icon needs a copy; the cache's own is drawn as it is.
    QImage coloured;
    // Colouring needs both the item's mark and the control's own focus or hover.
    if (focused && Focused()) {
        coloured = bitmap->copy();
        ColorizeIcon(coloured, FDesignSettings.FocusColor);
    } else if (hovered && Hovered()) {
        coloured = bitmap->copy();
        ColorizeIcon(coloured, FDesignSettings.HoverColor);
    }
    const QImage& shown = coloured.isNull() ? *bitmap : coloured;

    QPainter& canvas = Canvas(lyBase);
    // Nothing shows above the moving shadow band: the rows above it are left out of the draw.
    const int32_t cut =
        FRuntime.AnimationOffset > 0
            ? std::min<int32_t>(shown.height(),
                                std::max(0, FDesignSettings.ShadowHeightPixels() +
                                                FRuntime.AnimationOffset - fitted.Top))
            : 0;
    // cut counts the image rows above the moving shadow band's bottom edge. With sh 10, offset 30
    // and fitted.Top 25, cut is 15. When the whole icon lies above that edge, nothing is drawn.
    if (cut >= shown.height())
        return;
    const QRect target = fitted.ToQRect();
    // Equal sizes allow drawing just the lower source rows. The sizes differ when the width
    // difference is odd, because dx is halved. In that case the top cut rows are cleared and the
    // whole image is scaled.
    if (cut > 0 && target.size() == shown.size()) {
        canvas.drawImage(target.adjusted(0, cut, 0, 0), shown,
                         QRect(0, cut, shown.width(), shown.height() - cut));
    } else if (cut > 0) {
        QImage masked = shown.copy();
        QPainter mask(&masked);
        // Source mode makes the transparent fill replace the pixels instead of blending over them.
        mask.setCompositionMode(QPainter::CompositionMode_Source);
        mask.fillRect(QRect(0, 0, masked.width(), cut), Qt::transparent);
        // The painter on masked is ended before that image is drawn.
        mask.end();
        canvas.drawImage(target, masked);
    } else {
        canvas.drawImage(target, shown);
    }
}

void TBrelvo3ButtonBarBitmapCreator::DrawJumper() {
    // With no items there is no jumper.
    if (ItemCount() == 0)
        return;
    QPainter& canvas = Canvas(lyBase);
    const QColor color = ColorToQColor(FDesignSettings.JumperColor);
    const int32_t line = std::max(1, Unscaled(1));
    // JumperLineCount lines start at the rectangle's top, JumperLineSpacing apart, each as wide as
    // the rectangle.
    for (int32_t k = 0; k < FDesignSettings.JumperLineCount; ++k)
        canvas.fillRect(QRect(FJumperRect.Left, FJumperRect.Top + Unscaled(JumperLineSpacing) * k,
                              FJumperRect.Width(), line),
                        color);
}

void TBrelvo3ButtonBarBitmapCreator::DrawJumperDecoration() {
    // The frame lies FocusDistancePixels outside the jumper, and the + 1 suits OutlineOf's
    // exclusive right and bottom. Hover and focus can both draw, and the focus frame comes second.
    if (ItemCount() == 0 || (FState == bbsPageView && !FDesignSettings.PageViewShowsJumper))
        return;
    const int32_t d = Unscaled(FDesignSettings.FocusDistancePixels);
    const TRect& r = FJumperRect;
    const TRect frame = Rect(r.Left - d, r.Top - d, r.Right + d + 1, r.Bottom + d + 1);
    if (Hovered() && FRuntime.JumperHovered)
        DrawDottedFrame(frame, FDesignSettings.HoverColor);
    if (Focused() && FRuntime.JumperFocused)
        DrawDottedFrame(frame, FDesignSettings.FocusColor);
}

// Shape 0 draws a cross. Shapes 1 and 2 draw a chevron pointing left, and shape 2 closes it into a
// triangle with a line on the right. Any other value draws nothing.
void TBrelvo3ButtonBarBitmapCreator::DrawCloseGlyph(TColor color) {
    QPainter& canvas = Canvas(lyBase);
    canvas.save();
    QPen pen(ColorToQColor(color), Scaled(1.0));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    canvas.setPen(pen);
    const TRect& c = FCloseRect;
    const int32_t middle = c.Top + (c.Bottom - c.Top) / 2;
    switch (FDesignSettings.CloseButtonShape) {
    case 0:
        canvas.drawLine(PixelCentre(c.Left, c.Top), PixelCentre(c.Right, c.Bottom));
        canvas.drawLine(PixelCentre(c.Right, c.Top), PixelCentre(c.Left, c.Bottom));
        break;
    case 1:
        canvas.drawLine(PixelCentre(c.Right, c.Top), PixelCentre(c.Left, middle));
        canvas.drawLine(PixelCentre(c.Right, c.Bottom), PixelCentre(c.Left, middle));
        break;
    case 2:
        canvas.drawLine(PixelCentre(c.Right, c.Top), PixelCentre(c.Left, middle));
        canvas.drawLine(PixelCentre(c.Right, c.Bottom), PixelCentre(c.Left, middle));
        canvas.drawLine(PixelCentre(c.Right, c.Top), PixelCentre(c.Right, c.Bottom));
        break;
    default:
        break;
    }
    canvas.restore();
}

void TBrelvo3ButtonBarBitmapCreator::DrawCloseButtonDecoration() {
    // Only the page view has a close button; a focus left on it must not mark other states.
    if (FState != bbsPageView || !FRuntime.CloseButtonAvailable)
        return;
    const TBrelvoButtonBarDesignSettings& ds = FDesignSettings;
    // Hover takes precedence over focus. Mode 1 redraws the glyph in the mark's colour over the
    // plain glyph, mode 2 frames it, and mode 0 adds nothing.
    int32_t mode = 0;
    TColor color = clNone;
    if (Hovered() && FRuntime.CloseButtonHovered) {
        mode = ds.HoverMode;
        color = ds.HoverColor;
    } else if (Focused() && FRuntime.CloseButtonFocused) {
        mode = ds.FocusMode;
        color = ds.FocusColor;
    }
    const int32_t d = Unscaled(ds.FocusDistancePixels);
    const TRect& c = FCloseRect;
    if (mode == 1)
        DrawCloseGlyph(color);
    else if (mode == 2)
        DrawDottedFrame(Rect(c.Left - d, c.Top - d, c.Right + d + 1, c.Bottom + d + 1), color);
}

void TBrelvo3ButtonBarBitmapCreator::DrawPageViewText() {
    // The text is left- and bottom-aligned and elided to the rectangle's width.
    DrawText(FPageViewTextRect, FPageViewText, FDesignSettings.PageViewTextColor, 0,
             Qt::AlignLeft | Qt::AlignBottom);
}
