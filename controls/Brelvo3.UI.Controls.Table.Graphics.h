#pragma once
// The table's renderer: lays out every rectangle of the table in content coordinates (y = 0 at
// the table's top, before scrolling), draws the static content into the base layer and focus and
// hover marks into the overlay, and tells which field lies under a point.
//
// Long content: the layers do not hold the whole content. The control names the part of the
// content it shows (SetViewport); the overlay and the combined layer are that part's size, the
// base layer a band around it, redrawn only when it is invalid or the view leaves the band. Layout
// and hit test stay in content coordinates, so what is drawn does not depend on the window.

#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Controls.Table.Consts.h"
#include "Brelvo3.UI.Controls.Table.Data.h"

#include <QFont>
#include <QFontMetricsF>
#include <string>
#include <unordered_map>
#include <vector>

// Text widths and heights measured once per font and text. Widths do not depend on the window,
// wrapped heights do: those are kept for the few widths used last, so resizing the window does
// not add a set of entries per width forever.
class TBrelvo3TextMeasure {
public:
    void SetFont(const QFont& font);
    const QFont& Font() const { return FFont; }
    int32_t TextWidth(const std::string& text);
    // Height of the text word-wrapped to `width`.
    int32_t WrappedHeight(const std::string& text, int32_t width);
    const QFontMetricsF& Metrics() const { return FMetrics; }

    // Widths whose wrapped heights are kept, per font.
    static constexpr size_t WrappedWidthsKept = 4;
    // Wrapped heights kept for `width` of the current font (0 when none).
    size_t WrappedEntries(int32_t width) const;

private:
    using TSizes = std::unordered_map<std::string, int32_t>;
    struct TWrapped {
        int32_t Width = 0;
        uint64_t LastUse = 0;
        TSizes Heights;
    };
    struct TCache {
        TSizes Widths;
        int32_t LineHeight = -1; // of one line; -1 until asked
        size_t WidthBytes = 0;
        std::vector<TWrapped> Wrapped;
    };
    TSizes& WrappedFor(int32_t width);

    QFont FFont;
    QFontMetricsF FMetrics{QFont()};
    std::string FKey;
    std::unordered_map<std::string, TCache> FCaches; // per font
    TCache* FCache = nullptr;
    uint64_t FUses = 0;
};

class TBrelvo3TableBitmapCreator : public TBrelvo3ControlBitmapCreator {
public:
    static const TBrelvo3ControlBitmapCreatorClass& Class();

    TBrelvo3TableBitmapCreator();
    ~TBrelvo3TableBitmapCreator() override;

    // Stores the record and lays out at once.
    void SetDesignSettings(const TBrelvoTableDesignSettings& settings);
    const TBrelvoTableDesignSettings& DesignSettings() const { return FDesignSettings; }
    void SetRuntimeSettings(const TBrelvoTableRuntimeSettings& settings);
    const TBrelvoTableRuntimeSettings& RuntimeSettings() const { return FRuntimeSettings; }
    // Borrowed from the table; null before it hands them over and after it clears them.
    void SetData(TBrelvo3TableData* data) { FData = data; }
    void SetHeaders(TBrelvo3TableHeaderList* headers) { FHeaders = headers; }

    void InvalidateRectangles() { FRectanglesInvalid = true; }
    bool RectanglesInvalid() const { return FRectanglesInvalid; }
    // Lays out again and returns the content height.
    int32_t GetControlHeight();
    TBrelvoTableSelection GetFieldAtMousePosition(int32_t x, int32_t y) const;
    int32_t GetFocusedTopOffset() const;
    // The focused field's rectangle in content coordinates; empty when nothing is laid out there.
    TRect GetFocusedBounds() const;
    void MoveContainers();
    void ResizeSubControls();
    void CalculateHeaderWidths(int32_t left, int32_t availableWidth);
    int32_t GetEntryItemWidth(const TBrelvo3TableDataEntry& entry, int32_t column) const;
    // Texts the last layout gave less room than they need: column captions, and the cells of a
    // table whose columns are all fitted to their texts (nothing there is meant to be cut).
    std::vector<std::string> ClippedTexts();
    // The whole text at a point (content coordinates) when the table shows it cut with an
    // ellipsis there: the header line's caption, a category caption or a row's cell; else empty.
    std::string CutTextAt(int32_t x, int32_t y) const;
    // The header line's caption as drawn: cut with an ellipsis to its room, its kept end whole.
    QString HeaderCaptionShown() const;

    // The part of the content shown, in content coordinates; 0 height: all of it.
    void SetViewport(int32_t top, int32_t height);
    int32_t ViewTop() const { return FViewTop; }
    int32_t ViewHeight() const { return FViewHeight; }
    // The base layer's band: the content rows it holds.
    int32_t BandTop() const { return FBandTop; }
    // Redraws the base band even if it still covers the view.
    void InvalidateBand() { FBandValid = false; }
    // After Update: nothing lies over the rows in the view, so the band's view part is the view.
    bool OverlayEmpty() const { return FOverlayDirty.isEmpty(); }
    // The view's part of the base band (device pixels of the band).
    QRect BandViewRect() const {
        return QRect(0, FViewTop - FBandTop, FBitmap.width(), FOverlayBitmap.height());
    }

    void Update(bool baseBitmapInvalid) override;
    // Blends the base band and the overlay into the combined layer (the view), which carries
    // the device pixel ratio.
    void CombineView();

    TBrelvoTableSelection FocusSelection{tskHeader, -1, -1, 0};
    TBrelvoTableSelection HoverSelection{};
    int32_t ScrollOffset = 0;
    TColor DottedPenColor = clBlack;

    // Layout results, content coordinates.
    TRect HeaderRect, HeaderTextRect, HeaderCaptionRect;
    std::vector<TRect> ActionRects, ActionTextRects, ActionIconRects;
    std::vector<TRect> CategoryRects, CaptionRects, CaptionFocusRects, ArrowRects,
        ColumnHeaderRects;
    std::vector<std::vector<TRect>> EntryRects, EntryIconRects;
    int32_t LayoutHeight = 0;

protected:
    void CalculateRectangles() override;
    void DoSizeChanged() override;

private:
    struct TFonts {
        QFont Category, Header, Data, Positive, Negative, Number, Text, Action, ActionItalic;
    };

    // An unscaled length of the design in device pixels.
    int32_t Px(double length) const { return NearestInt(Scaled(length)); }
    int Logical(int32_t devicePixels) const;
    void PlaceControl(QWidget& control, const TRect& body, int32_t top) const;
    QAction* ActionAt(int32_t index) const;
    int32_t ActionCount() const;
    bool ActionRectsMatch() const;
    int32_t FittedWidth(int32_t column);
    int32_t RowHeight(const TBrelvo3TableDataEntry& entry);
    void CalculateActionRects();
    // The text as drawn in `width`: whole, or cut with an ellipsis.
    QString Elided(const QFont& font, const std::string& text, int32_t width) const;
    bool IsCut(const QFont& font, const std::string& text, int32_t width) const;
    // A wrapped text as drawn in `width`: a word wider than that cut with an ellipsis.
    QString WrappedShown(const QFont& font, const std::string& text, int32_t width) const;
    // Room for a category's caption, its row count aside.
    int32_t CategoryCaptionWidth(int32_t index) const;
    void EnsureLayers();
    // Draws content rows [top, bottom) into the base band, clipped to them.
    void DrawBand(int32_t top, int32_t bottom);

    bool IsStatusColumn(int32_t column) const;
    bool Intersects(int32_t top, int32_t bottom) const;
    void DrawHeader(QPainter& canvas);
    void DrawCategory(QPainter& canvas, int32_t index);
    void DrawCategoryText(QPainter& canvas, int32_t index, TColor color);
    void DrawEntry(QPainter& canvas, int32_t category, int32_t row);
    void DrawEntryItems(QPainter& canvas, const TBrelvo3TableDataEntry& entry, const TRect& row,
                        TColor color, int32_t styleBits);
    void DrawHeaderFocusHover(QPainter& canvas);
    void DrawCategoriesFocusHover(QPainter& canvas);
    void DrawDottedFrame(QPainter& canvas, int32_t left, int32_t top, int32_t right,
                         int32_t bottom);
    void DrawLine(QPainter& canvas, int32_t x1, int32_t x2, int32_t y, TColor color);
    void DrawActionCaption(QPainter& canvas, int32_t index, TColor color);
    const TBrelvo3TableDataEntry* EntryAt(int32_t category, int32_t row) const;

    TBrelvoTableDesignSettings FDesignSettings;
    TBrelvoTableRuntimeSettings FRuntimeSettings;
    TBrelvo3TableData* FData = nullptr;
    TBrelvo3TableHeaderList* FHeaders = nullptr;
    bool FRectanglesInvalid = true;
    int32_t FLaidOutWidth = -1;

    TFonts FFonts;
    mutable TBrelvo3TextMeasure FMeasure;
    int32_t FActionCount = -1; // actions the action rectangles were laid out for

    int32_t FViewTop = 0;
    int32_t FViewHeight = 0;
    int32_t FBandTop = 0;
    bool FBandValid = false;
    // The content rows being drawn into the band.
    int32_t FDrawTop = 0;
    int32_t FDrawBottom = 0;
    // Where the overlay was drawn on last time (view coordinates), to clear and blend only that.
    QRect FOverlayDirty;
};
