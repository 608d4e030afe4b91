/*
 * Lays out and paints the table model. CalculateRectangles turns header, captions, column headers
 * and rows into device-pixel rectangles and a total LayoutHeight, with widths and heights measured
 * through TBrelvo3TextMeasure, which caches per font key. Painting uses a base band somewhat
 * taller than the view for the content, an overlay the view's size for focus and hover marks, and
 * a combined image. Update keeps the band around the view set by SetViewport, redrawing it whole
 * or only a scrolled-in strip, then redraws the marks; CombineView merges both. Hit tests,
 * cut-text lookups and focus bounds read the same rectangles.
 */
#include "Brelvo3.UI.Controls.Table.Graphics.h"

#include "Brelvo3.UI.Controls.Checkbox.Graphics.h"
#include "Brelvo3.UI.Controls.ProgressBar.Graphics.h"
#include "Brelvo3.UI.Icons.h"
#include "Platform.Gui.Actions.h"
#include "Platform.Gui.Screen.h"
#include "Platform.Gui.TextFit.h"
#include "Platform.StrUtils.h"

#include <QAction>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// How far anything drawn for an element may reach beyond its rectangle (frames, action
// backgrounds, lines along a bottom edge), so a band draws every element that touches it.
constexpr int32_t DrawSlack = 64;

// Design colours may carry any alpha; every fill, line and pen built from this one is fully
// opaque, which keeps the base band opaque for the plain copy in CombineView.
QColor Opaque(TColor color) {
    QColor result = ColorToQColor(color);
    result.setAlpha(255);
    return result;
}

// Every text the table shows or measures: names from outside must not reorder it.
QString ToQ(const std::string& text) {
    return QString::fromStdString(ShowBidiControls(text));
}

// An action's caption without its mnemonic marks ("&&" shows one ampersand).
QString ActionCaption(const QAction& action) {
    // Mnemonic marks are dropped: a lone '&' vanishes, '&&' gives one '&', and a trailing '&'
    // vanishes, so 'Save && &Close' shows as 'Save & Close'.
    const QString text = action.text();
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                result += '&', ++i;
            continue;
        }
        result += text[i];
    }
    return result;
}

TBrelvo3Icon ActionIcon(const QAction& action) {
    // An image index outside the icon set, negative included, maps to siNone, so the action draws
    // no icon and gets no icon width.
    const int index = GetActionImageIndex(action);
    if (index < 0 || index >= Brelvo3IconCount)
        return siNone;
    return static_cast<TBrelvo3Icon>(index);
}

int AlignmentFlags(TBrelvo3Alignment alignment) {
    switch (alignment) {
    case haRight:
        return Qt::AlignRight;
    case haCenter:
        return Qt::AlignHCenter;
    default:
        // Any other value draws left-aligned.
        return Qt::AlignLeft;
    }
}

// Icons come from screens and rows; one without a picture draws nothing instead of failing the
// paint.
void DrawIcon(TBrelvo3Icon icon, QPainter& canvas, const TRect& rect, bool stretched) {
    try {
        if (stretched)
            Brelvo3IconCache().DrawStretched(icon, canvas, rect);
        else
            Brelvo3IconCache().Draw(icon, canvas, rect);
    } catch (const std::exception&) {
    }
}

const QImage* IconBitmap(TBrelvo3Icon icon) {
    try {
        // The same failure gives null, which callers treat as no icon.
        return Brelvo3IconCache().GetBitmap(icon);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool Inside(const TRect& r, int32_t x, int32_t y) {
    // Half-open test: the right and bottom edges belong to the next rectangle, so touching rows
    // are never both hit.
    return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom;
}

QRect ToQRect(const TRect& r) {
    return r.ToQRect();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TBrelvo3TextMeasure

void TBrelvo3TextMeasure::SetFont(const QFont& font) {
    // Called per row: the key, which formats the font's sizes, only when the font changes.
    if (FCache && font == FFont)
        return;
    // With the same key but a different QFont object, the font is stored and the metrics and
    // caches are kept. A new key gets new metrics and points FCache at that key's caches, which
    // are made empty on first use. The first call always reaches this point, since FCache starts
    // null.
    const std::string key = font.key().toStdString();
    if (FCache && key == FKey) {
        FFont = font;
        return;
    }
    FKey = key;
    FFont = font;
    FMetrics = QFontMetricsF(font);
    FCache = &FCaches[key];
}

namespace {

// Texts kept as width keys per font before the cache starts again (their bytes).
constexpr size_t WidthCacheBytes = 32u << 20;

// A text Qt lays out as one line when it fits: no line breaks of any kind.
bool IsOneLine(const std::string& text) {
    // Any byte below 0x20 (tab, newline and the other control characters) may break the line.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    return text.find("\xE2\x80\xA8") == std::string::npos &&
           text.find("\xE2\x80\xA9") == std::string::npos;
}

} // namespace

// An empty text is 0 without touching the cache; any other text needs SetFont to have been called,
// since FCache is read.
int32_t TBrelvo3TextMeasure::TextWidth(const std::string& text) {
    if (text.empty())
        return 0;
    // The whole width cache of this font is dropped once its key bytes pass WidthCacheBytes. The
    // check runs before the insert, so the total may end one text above the bound.
    if (FCache->WidthBytes > WidthCacheBytes) {
        FCache->Widths.clear();
        FCache->WidthBytes = 0;
    }
    // A new width is rounded up to whole pixels and counted against the bound by key bytes only.
    auto [it, inserted] = FCache->Widths.try_emplace(text, 0);
    if (inserted) {
        it->second = static_cast<int32_t>(std::ceil(FMetrics.horizontalAdvance(ToQ(text))));
        FCache->WidthBytes += text.size();
    }
    return it->second;
}

// Each font keeps height maps for at most WrappedWidthsKept widths. A width not among them takes a
// new slot, or, when all are taken, the least recently used slot (lowest LastUse), whose heights
// are discarded. With three slots for widths 100, 200 and 300 stamped 1, 2 and 3, asking for 400
// empties the width-100 slot and reuses it.
TBrelvo3TextMeasure::TSizes& TBrelvo3TextMeasure::WrappedFor(int32_t width) {
    std::vector<TWrapped>& sets = FCache->Wrapped;
    ++FUses;
    auto found = std::find_if(sets.begin(), sets.end(),
                              [width](const TWrapped& set) { return set.Width == width; });
    if (found == sets.end()) {
        if (sets.size() < WrappedWidthsKept) {
            found = sets.emplace(sets.end());
        } else {
            found = std::min_element(sets.begin(), sets.end(), [](const auto& a, const auto& b) {
                return a.LastUse < b.LastUse;
            });
            found->Heights.clear();
        }
        found->Width = width;
    }
    // Every call stamps the slot with the running counter, hits included.
    found->LastUse = FUses;
    return found->Heights;
}

// Reads the count without stamping, so it never changes which slot is evicted; 0 before any font
// is set or for a width not kept.
size_t TBrelvo3TextMeasure::WrappedEntries(int32_t width) const {
    if (!FCache)
        return 0;
    for (const TWrapped& set : FCache->Wrapped)
        if (set.Width == width)
            return set.Heights.size();
    return 0;
}

int32_t TBrelvo3TextMeasure::WrappedHeight(const std::string& text, int32_t width) {
    // A line that fits is one line high at any width: no wrapped layout and no entry per width.
    if (!text.empty() && IsOneLine(text) && TextWidth(text) <= width) {
        // LineHeight starts below zero as not yet measured; it is measured once per font from a
        // one-letter wrapped layout.
        if (FCache->LineHeight < 0)
            FCache->LineHeight = static_cast<int32_t>(std::ceil(
                FMetrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::TextWordWrap, "A").height()));
        return FCache->LineHeight;
    }
    // Empty, multi-line and too-wide texts are cached per width, since their height depends on it.
    auto [it, inserted] = WrappedFor(width).try_emplace(text, 0);
    if (inserted) {
        // The width is at least 1 so a zero or negative cell still lays out; the 1e6 height leaves
        // the layout unbounded.
        const QRectF bounds = FMetrics.boundingRect(QRectF(0, 0, std::max(1, width), 1e6),
                                                    Qt::TextWordWrap, ToQ(text));
        it->second = static_cast<int32_t>(std::ceil(bounds.height()));
    }
    return it->second;
}

// ---------------------------------------------------------------------------------------------
// TBrelvo3TableBitmapCreator

const TBrelvo3ControlBitmapCreatorClass& TBrelvo3TableBitmapCreator::Class() {
    // One descriptor, built on the first call.
    static const TBrelvo3BitmapCreatorClassOf<TBrelvo3TableBitmapCreator> descriptor;
    return descriptor;
}

TBrelvo3TableBitmapCreator::TBrelvo3TableBitmapCreator() {
    // Applies the default settings so fonts and rectangles exist before any settings are given.
    SetDesignSettings(FDesignSettings);
}

TBrelvo3TableBitmapCreator::~TBrelvo3TableBitmapCreator() = default;

void TBrelvo3TableBitmapCreator::SetDesignSettings(const TBrelvoTableDesignSettings& settings) {
    FDesignSettings = settings;
    const TBrelvoTableDesignSettings& d = FDesignSettings;
    FFonts.Category = MakeFont(d.TableCategoryFont);
    FFonts.Header = MakeFont(d.TableHeaderFont);
    FFonts.Data = MakeFont(d.TableDataFont);
    FFonts.Positive = MakeFont(d.TableDataStatusPositiveFont);
    FFonts.Negative = MakeFont(d.TableDataStatusNegativeFont);
    FFonts.Number = MakeFont(d.Header.NumberFont);
    FFonts.Text = MakeFont(d.Header.TextFont);
    FFonts.Action = MakeFont(d.Header.ActionFont);
    // The italic action font draws disabled actions.
    FFonts.ActionItalic = MakeFont(d.Header.ActionFont, fsItalic);
    // Dotted focus frames use the category text colour.
    DottedPenColor = d.TableCategoryFont.FontColor;
    SetDebugRects(d.DebugRects);
    // New fonts make every drawn pixel stale, so the next Update redraws the whole band; the
    // layout is recomputed now.
    FBandValid = false;
    CalculateRectangles();
}

void TBrelvo3TableBitmapCreator::SetRuntimeSettings(const TBrelvoTableRuntimeSettings& settings) {
    // Only stored; neither the layout nor the band is touched here.
    FRuntimeSettings = settings;
}

int32_t TBrelvo3TableBitmapCreator::GetControlHeight() {
    // Lays out again on every call, so the height follows the current data and width.
    CalculateRectangles();
    return LayoutHeight;
}

void TBrelvo3TableBitmapCreator::DoSizeChanged() {
    // The layers follow the view (SetViewport), not the content size; only a new width changes
    // the layout.
    FBandValid = false;
    // Only a width different from the last laid-out one triggers a relayout; embedded controls are
    // placed again either way.
    if (FWidth != FLaidOutWidth)
        CalculateRectangles();
    ResizeSubControls();
}

void TBrelvo3TableBitmapCreator::SetViewport(int32_t top, int32_t height) {
    // Negative values clamp to 0. A height of 0 means no viewport, and the layers then use the
    // control height as the view.
    FViewTop = std::max(0, top);
    FViewHeight = std::max(0, height);
}

void TBrelvo3TableBitmapCreator::EnsureLayers() {
    const int32_t viewHeight = FViewHeight > 0 ? FViewHeight : FHeight;
    if (FWidth <= 0 || viewHeight <= 0) {
        // Painters are ended before the images and their memory are dropped.
        EndCanvases();
        FBitmap = FOverlayBitmap = FCombinedBitmap = QImage();
        // Nothing to show: the kept memory is given back with the layers.
        FBitmapBuffer = FOverlayBuffer = FCombinedBuffer = TLayerBuffer();
        return;
    }
    // The band is the view plus a quarter view above and below, but no taller than the content, or
    // than the view when the content is shorter. View 400 with content 1000 gives a band of 600;
    // content 300 gives 400. Without a viewport the band is exactly the control height.
    const int32_t margin = FViewHeight > 0 ? viewHeight / 4 : 0;
    int32_t bandHeight = viewHeight + 2 * margin;
    if (FHeight > 0)
        bandHeight = std::min(bandHeight, std::max(FHeight, viewHeight));

    // A new base band is drawn whole and a new overlay cleared whole before either is read, so
    // neither starts cleared; the combined view is made when first combined. Each layer keeps
    // its memory, so a view that changes its size touches no fresh pages.
    auto ensure = [this](QImage& layer, TLayerBuffer& buffer, int32_t height) {
        // Returns true only when the layer's size changed; painters are ended first because they
        // may still draw on the old image.
        if (layer.width() == FWidth && layer.height() == height)
            return false;
        EndCanvases();
        buffer.Resize(layer, FWidth, height);
        return true;
    };
    // A resized band must be drawn whole, and a resized overlay is marked dirty whole so Update
    // clears it before drawing marks.
    if (ensure(FBitmap, FBitmapBuffer, bandHeight))
        FBandValid = false;
    if (ensure(FOverlayBitmap, FOverlayBuffer, viewHeight))
        FOverlayDirty = FOverlayBitmap.rect();
    // A combined image of the wrong size is dropped, and CombineView makes a new one.
    if (FCombinedBitmap.width() != FWidth || FCombinedBitmap.height() != viewHeight)
        FCombinedBitmap = QImage();
}

void TBrelvo3TableBitmapCreator::CalculateRectangles() {
    // Marks the layout as current and records the width it was made for, which DoSizeChanged
    // compares.
    FRectanglesInvalid = false;
    FLaidOutWidth = FWidth;
    const TBrelvoTableDesignSettings& d = FDesignSettings;
    // Margins are optional; without them both are 0.
    const int32_t m1 = Margins() ? (*Margins())[0] : 0;
    const int32_t m2 = Margins() ? (*Margins())[1] : 0;
    const int32_t w = FWidth;
    const int32_t leftOffset = d.LeftOffsetPixels();
    const int32_t leftCategoryOffset = d.LeftCategoryOffsetPixels();
    const int32_t leftEntryOffset = d.LeftEntryOffsetPixels();
    const int32_t rightOffset = d.RightOffsetPixels();
    const int32_t rowHeight = d.RowEntryHeightPixels();
    const int32_t closedHeight = d.CategoryClosedHeightPixels();
    const int32_t headerHeight = d.CategoryHeaderHeightPixels();
    const int32_t bottomPadding = d.CategoryBottomPaddingPixels();
    const bool withIcons = FRuntimeSettings.EntryIcon != siNone;
    const int32_t categories = FData ? FData->Count() : 0;

    bool anyCollapsible = false;
    for (int32_t i = 0; i < categories; ++i)
        anyCollapsible = anyCollapsible || FData->GetCategory(i)->Collapsible();
    // With entry icons or any collapsible category the columns start at the entry offset, leaving
    // room for the icon or arrow; otherwise they start at the plain left offset. The width left
    // for columns subtracts the same offsets.
    if (withIcons || anyCollapsible)
        CalculateHeaderWidths(leftEntryOffset + m1, w - m1 - leftEntryOffset - rightOffset);
    else
        CalculateHeaderWidths(leftOffset + m1, w - m1 - leftOffset - rightOffset);

    // Per-category rectangles are reset to one empty rectangle per category; row vectors are
    // cleared per category below.
    CategoryRects.assign(categories, TRect{});
    CaptionRects.assign(categories, TRect{});
    CaptionFocusRects.assign(categories, TRect{});
    ArrowRects.assign(categories, TRect{});
    ColumnHeaderRects.assign(categories, TRect{});
    EntryRects.resize(categories);
    EntryIconRects.resize(categories);
    int32_t y = 0;

    const int32_t h = FRuntimeSettings.Header.HasFullSize() ? d.Header.HeightPixels()
                                                            : d.Header.SmallSizeHeightPixels();
    HeaderRect = Rect(leftOffset + m1, 0, w - rightOffset - m2, h);
    HeaderTextRect = HeaderRect;
    HeaderTextRect.Bottom = h - d.Header.TextBottomOffsetPixels();
    // At zero width, text measuring and action layout are skipped, and the caption and action
    // rectangles keep what they held.
    if (w > 0) {
        FMeasure.SetFont(FFonts.Number);
        const int32_t nw = FMeasure.TextWidth(FRuntimeSettings.Header.Number);
        HeaderCaptionRect = HeaderTextRect;
        // The caption starts after the header number, 10 scaled pixels further when icons are
        // shown.
        HeaderCaptionRect.Left += nw + (withIcons ? Px(10) : 0);
        CalculateActionRects();
        // The caption ends an action's distance before the first action it would run under.
        for (int32_t k = 0; k < FActionCount; ++k) {
            const QAction* action = ActionAt(k);
            if (action && action->isVisible())
                HeaderCaptionRect.Right =
                    std::min(HeaderCaptionRect.Right,
                             ActionRects[k].Left - FDesignSettings.Header.ActionDistancePixels());
        }
        // Where the actions reach past the caption's start, the width clamps to 0 instead of going
        // negative.
        HeaderCaptionRect.Right = std::max(HeaderCaptionRect.Right, HeaderCaptionRect.Left);
    }
    // Header rectangles are made even when the header is hidden; only a shown header takes
    // vertical space.
    if (FRuntimeSettings.Header.Show)
        y = AddPixels(y, h);

    const int32_t fontHeight = d.TableCategoryFont.FontSizePixels();
    for (int32_t i = 0; i < categories; ++i) {
        TBrelvo3TableDataCategory* category = FData->GetCategory(i);
        TRect& caption = CaptionRects[i];
        caption = Rect(leftCategoryOffset + m1, y, w - rightOffset - m2, y + closedHeight);
        // The arrow is a square of the category font's pixel size, centred in the closed caption
        // height: caption height 30 and font 14 put its top 8 below the caption top.
        ArrowRects[i] =
            Bounds(leftOffset + m1, y + (closedHeight - fontHeight) / 2, fontHeight, fontHeight);
        // The focus frame reaches 2 scaled pixels left of the offset and right of the caption, and
        // sits 2 inside at top and bottom.
        CaptionFocusRects[i] = Rect(leftOffset - Px(2), caption.Top + Px(2), caption.Right + Px(2),
                                    caption.Bottom - Px(2));
        if (category->ShowCategoryCaption()) {
            y = AddPixels(y, closedHeight);
        } else {
            caption.Bottom = caption.Top;
            ArrowRects[i].Bottom = ArrowRects[i].Top;
            CaptionFocusRects[i].Bottom = CaptionFocusRects[i].Top;
        }
        TRect& body = CategoryRects[i];
        // The body starts empty at the caption's bottom and gets its bottom after the content; a
        // closed category keeps this zero-height body.
        body = caption;
        body.Top = body.Bottom = y;
        EntryRects[i].clear();
        EntryIconRects[i].clear();
        if (!category->Opened())
            continue;
        // Without arrows and icons, the column header and rows line up at the plain offsets.
        const bool plainLeft = !category->Collapsible() && !withIcons;
        bool emptyRows = false;
        switch (category->Kind) {
        case tckEntries: {
            const int32_t rows = category->Count();
            // An entries category with no rows gets no column header, no rows and no bottom
            // padding.
            if (rows == 0) {
                emptyRows = true;
                break;
            }
            EntryRects[i].resize(rows);
            EntryIconRects[i].resize(rows);
            // The column header line is placed even when headers are hidden; it then takes no
            // height.
            ColumnHeaderRects[i] = Rect((plainLeft ? leftEntryOffset : leftCategoryOffset) + m1, y,
                                        w - rightOffset - m2, y + headerHeight);
            if (category->ShowHeaders())
                y = AddPixels(y, headerHeight);
            const int32_t rowLeft = (plainLeft ? leftOffset : leftCategoryOffset) + m1;
            int32_t o = 0;
            // Rows stack at RowHeight each, and each entry's Bounds gets the same rectangle. The
            // icon rectangle keeps the base row height even when the row grows. A base of 28 with
            // row heights 28, 46 and 28 gives tops y, y+28 and y+74.
            for (int32_t j = 0; j < rows; ++j) {
                TBrelvo3TableDataEntry* entry = category->GetEntry(j);
                const int32_t rh = RowHeight(*entry);
                const int32_t top = AddPixels(y, o);
                EntryRects[i][j] = Rect(rowLeft, top, w - rightOffset - m2, AddPixels(top, rh));
                EntryIconRects[i][j] =
                    Rect(leftOffset + m1, top, leftCategoryOffset - m2, AddPixels(top, rowHeight));
                entry->Bounds = EntryRects[i][j];
                o = AddPixels(o, rh);
            }
            y = AddPixels(y, o);
            break;
        }
        case tckPicture:
            // A picture adds its own pixel height; a control adds its logical height scaled to
            // device pixels and rounded.
            if (category->Picture)
                y = AddPixels(y, category->Picture->height());
            break;
        case tckControl:
            if (category->Control)
                y = AddPixels(y, NearestInt(Scaled(category->Control->height())));
            break;
        default:
            break;
        }
        if (!emptyRows)
            y = AddPixels(y, bottomPadding);
        body.Bottom = y;
    }
    // The total content height, which GetControlHeight returns.
    LayoutHeight = y;
}

int32_t TBrelvo3TableBitmapCreator::ActionCount() const {
    const TBrelvo3TableActionList* actions = FRuntimeSettings.Header.Actions;
    return actions ? static_cast<int32_t>(actions->size()) : 0;
}

QAction* TBrelvo3TableBitmapCreator::ActionAt(int32_t index) const {
    const TBrelvo3TableActionList* actions = FRuntimeSettings.Header.Actions;
    // Null for a missing list or an index out of range; a stored action may itself be null.
    if (!actions || index < 0 || index >= actions->size())
        return nullptr;
    return (*actions)[index].data();
}

bool TBrelvo3TableBitmapCreator::ActionRectsMatch() const {
    // True only when the action rectangles were made for the current number of actions. Drawing
    // and hit tests check it so that a changed action list never indexes stale vectors.
    return FActionCount == ActionCount() &&
           static_cast<int32_t>(ActionRects.size()) == FActionCount;
}

// Lays the visible actions out right to left from the header text's right edge, all on the header
// baseline. Each action gets its caption width, then the icon distance, then an icon box spanning
// a quarter cap height below the baseline to a cap height and a quarter above it. The box is as
// wide as the bitmap's aspect allows (32x16 in a 20-pixel box gives 40), followed by the action
// distance. Hidden or null actions keep empty rectangles.
void TBrelvo3TableBitmapCreator::CalculateActionRects() {
    const int32_t count = ActionCount();
    FActionCount = count;
    ActionRects.assign(count, TRect{});
    ActionTextRects.assign(count, TRect{});
    ActionIconRects.assign(count, TRect{});
    FMeasure.SetFont(FFonts.Action);
    const QFontMetricsF& metrics = FMeasure.Metrics();
    const int32_t textHeight = static_cast<int32_t>(std::ceil(metrics.height()));
    const int32_t capHeight = static_cast<int32_t>(std::lround(metrics.capHeight()));
    int32_t x = HeaderTextRect.Right;
    const int32_t b = HeaderTextRect.Bottom;
    for (int32_t k = 0; k < count; ++k) {
        const QAction* action = ActionAt(k);
        if (!action || !action->isVisible())
            continue;
        const TBrelvo3Icon icon = ActionIcon(*action);
        const int32_t tw = FMeasure.TextWidth(ActionCaption(*action).toStdString());
        ActionTextRects[k] = Rect(x - tw, b - textHeight, x, b);
        x -= tw + FDesignSettings.Header.IconDistancePixels();
        TRect iconRect = Rect(0, b - capHeight - capHeight / 4, x, b + capHeight / 4);
        int32_t iw = 0;
        if (icon != siNone && iconRect.Height() >= 1) {
            const QImage* bitmap = IconBitmap(icon);
            if (bitmap && bitmap->height() > 0)
                iw = NearestInt(static_cast<double>(bitmap->width()) / bitmap->height() *
                                iconRect.Height());
        }
        // Without an icon the icon box has zero width at x, so the action rectangle starts at the
        // caption.
        iconRect.Left = x - iw;
        ActionIconRects[k] = iconRect;
        x -= iw + FDesignSettings.Header.ActionDistancePixels();
        ActionRects[k] = ActionTextRects[k];
        ActionRects[k].Left = iconRect.Left;
    }
}

// Needs a width and at least one header; otherwise the headers keep their last Left and Width.
void TBrelvo3TableBitmapCreator::CalculateHeaderWidths(int32_t left, int32_t availableWidth) {
    if (FWidth <= 0 || !FHeaders || FHeaders->Count() == 0)
        return;
    const int32_t count = FHeaders->Count();
    // A fixed column is never narrower than its caption: a translation may be longer.
    std::vector<int64_t> fixed(count, 0);
    int64_t fixedSum = 0;
    FMeasure.SetFont(FFonts.Header);
    for (int32_t i = 0; i < count; ++i) {
        const TBrelvo3TableColumnHeader* header = FHeaders->GetHeader(i);
        if (header->WidthSpec > 0)
            fixed[i] = std::max<int64_t>(header->WidthSpec, FMeasure.TextWidth(header->Caption));
        // Fit and fill columns count 0 in the fixed sum that caps fit columns below.
        fixedSum += fixed[i];
    }
    const int32_t gap = FDesignSettings.CellEntryHorizontalSpacePixels();
    int64_t l = left;
    int64_t a = availableWidth;
    // Columns are placed left to right with a gap after each; once no width is left, the rest get
    // 0, and the last column takes whatever remains. A fit column gets its widest text, capped so
    // the fixed sum still fits. A fill column gets what remains minus the following fixed columns,
    // and MaxWidth caps any column. At 500 wide with gap 10, a fit column of 150, a fixed 100 and
    // a last column get 150, 100 and 230.
    for (int32_t i = 0; i < count; ++i) {
        TBrelvo3TableColumnHeader* header = FHeaders->GetHeader(i);
        header->Left = static_cast<int32_t>(l);
        if (a < 1) {
            header->Width = 0;
            continue;
        }
        if (i == count - 1) {
            header->Width = static_cast<int32_t>(a);
            break;
        }
        int64_t d = 0;
        if (header->WidthSpec == ColumnWidthFit) {
            d = FittedWidth(i);
            if (a - fixedSum < d)
                d = a - fixedSum;
        } else if (header->WidthSpec == ColumnWidthFill) {
            int64_t following = 0;
            for (int32_t j = i + 1; j < count; ++j)
                following += fixed[j];
            d = a - following;
        } else {
            d = fixed[i];
        }
        if (header->MaxWidth >= 0 && header->MaxWidth < d)
            d = header->MaxWidth;
        // 64-bit sums keep large specs from overflowing, and each width is clamped back into 32
        // bits.
        d = std::clamp<int64_t>(d, INT32_MIN, INT32_MAX);
        header->Width = static_cast<int32_t>(d);
        l += d + gap;
        a -= d + gap;
    }
}

// The widest of the column's caption in the header font and every row text in that column in the
// data font, across all entries categories, closed ones and mark-up texts included.
int32_t TBrelvo3TableBitmapCreator::FittedWidth(int32_t column) {
    int32_t widest = 0;
    FMeasure.SetFont(FFonts.Header);
    if (column < FHeaders->Count())
        widest = FMeasure.TextWidth(FHeaders->GetHeader(column)->Caption);
    if (!FData)
        return widest;
    FMeasure.SetFont(FFonts.Data);
    for (int32_t i = 0; i < FData->Count(); ++i) {
        const TBrelvo3TableDataCategory* category = FData->GetCategory(i);
        if (category->Kind != tckEntries)
            continue;
        for (int32_t j = 0; j < category->Count(); ++j) {
            const TBrelvo3TableItems& items = category->GetEntry(j)->Items();
            if (column < items.Count())
                widest = std::max(widest, FMeasure.TextWidth(items[column]));
        }
    }
    return widest;
}

// Zero without headers or for a column out of range. With column spanning, the cell also takes the
// widths of following columns whose texts are empty or missing, up to the first non-empty one,
// with gaps not added. Widths 100, 80 and 60 with texts 'a', '' and '' give 240.
int32_t TBrelvo3TableBitmapCreator::GetEntryItemWidth(const TBrelvo3TableDataEntry& entry,
                                                      int32_t column) const {
    if (!FHeaders || column < 0 || column >= FHeaders->Count())
        return 0;
    int32_t width = FHeaders->GetHeader(column)->Width;
    if (FRuntimeSettings.ColumnSpanning) {
        const TBrelvo3TableItems& items = entry.Items();
        for (int32_t c = column + 1; c < FHeaders->Count(); ++c) {
            if (!items.Text(c).empty())
                break;
            width += FHeaders->GetHeader(c)->Width;
        }
    }
    return width;
}

// Collects the texts shown cut: captions on visible column header lines that are wider than their
// column, and, only when rows do not grow and every column is a fit column, plain row texts wider
// than their cell. Closed and non-entries categories are skipped, and a text may appear more than
// once.
std::vector<std::string> TBrelvo3TableBitmapCreator::ClippedTexts() {
    std::vector<std::string> clipped;
    if (!FHeaders || !FData)
        return clipped;
    bool allFitted = !FRuntimeSettings.RowExpanding;
    for (int32_t c = 0; c < FHeaders->Count(); ++c)
        allFitted = allFitted && FHeaders->GetHeader(c)->WidthSpec == ColumnWidthFit;
    for (int32_t i = 0; i < FData->Count(); ++i) {
        const TBrelvo3TableDataCategory* category = FData->GetCategory(i);
        if (category->Kind != tckEntries || !category->Opened())
            continue;
        if (category->ShowHeaders()) {
            FMeasure.SetFont(FFonts.Header);
            for (int32_t c = 0; c < FHeaders->Count(); ++c) {
                const TBrelvo3TableColumnHeader* header = FHeaders->GetHeader(c);
                if (header->Width > 0 && FMeasure.TextWidth(header->Caption) > header->Width)
                    clipped.push_back(header->Caption);
            }
        }
        if (!allFitted)
            continue;
        FMeasure.SetFont(FFonts.Data);
        for (int32_t j = 0; j < category->Count(); ++j) {
            const TBrelvo3TableDataEntry& entry = *category->GetEntry(j);
            const TBrelvo3TableItems& items = entry.Items();
            const int32_t columns = std::min(items.Count(), FHeaders->Count());
            for (int32_t c = 0; c < columns; ++c) {
                if (!items.IsMarkup(c) &&
                    FMeasure.TextWidth(items[c]) > GetEntryItemWidth(entry, c))
                    clipped.push_back(items[c]);
            }
        }
    }
    return clipped;
}

// Fixed-height rows, a zero width or no headers give the base height. A growing row is as tall as
// its tallest wrapped plain text plus the padding a one-line row has around its line: base 28 with
// an 18-pixel line leaves 10, so a text wrapped to 54 gives 64.
int32_t TBrelvo3TableBitmapCreator::RowHeight(const TBrelvo3TableDataEntry& entry) {
    const int32_t base = FDesignSettings.RowEntryHeightPixels();
    if (!FRuntimeSettings.RowExpanding || FWidth <= 0 || !FHeaders)
        return base;
    int32_t h = base;
    FMeasure.SetFont(FFonts.Data);
    const int32_t a = static_cast<int32_t>(std::ceil(FMeasure.Metrics().height()));
    const TBrelvo3TableItems& items = entry.Items();
    const int32_t columns = std::min(items.Count(), FHeaders->Count());
    for (int32_t c = 0; c < columns; ++c) {
        if (items.IsMarkup(c))
            continue;
        const std::string& text = items[c];
        const int32_t t = FMeasure.WrappedHeight(text, GetEntryItemWidth(entry, c));
        h = std::max(h, t + base - a);
    }
    return h;
}

// ---- drawing --------------------------------------------------------------------------------

bool TBrelvo3TableBitmapCreator::Intersects(int32_t top, int32_t bottom) const {
    // True when top..bottom, widened by DrawSlack on both sides, touches the strip being drawn.
    return bottom + DrawSlack >= FDrawTop && top - DrawSlack < FDrawBottom;
}

const TBrelvo3TableDataEntry* TBrelvo3TableBitmapCreator::EntryAt(int32_t category,
                                                                  int32_t row) const {
    // Null for any category or row index outside the data.
    if (!FData || category < 0 || category >= FData->Count())
        return nullptr;
    const TBrelvo3TableDataCategory* c = FData->GetCategory(category);
    if (row < 0 || row >= c->Count())
        return nullptr;
    return c->GetEntry(row);
}

void TBrelvo3TableBitmapCreator::Update(bool baseBitmapInvalid) {
    // Layers are fitted first; without a size there is nothing to draw.
    EnsureLayers();
    if (FBitmap.isNull() || FOverlayBitmap.isNull())
        return;
    const int32_t viewHeight = FOverlayBitmap.height();
    const int32_t bandHeight = FBitmap.height();
    // The band is redrawn when asked, when it is invalid, or when the view has left it.
    const bool outside = FViewTop < FBandTop || FViewTop + viewHeight > FBandTop + bandHeight;
    if (baseBitmapInvalid || !FBandValid || outside) {
        const bool redrawAll = baseBitmapInvalid || !FBandValid || FRectanglesInvalid;
        // A pending relayout runs before drawing and forces a full redraw.
        if (FRectanglesInvalid)
            CalculateRectangles();
        // A band around the view, inside the content where possible, covering the view.
        const int32_t margin = (bandHeight - viewHeight) / 2;
        // The band is centred on the view, moved up so it does not pass the content end, kept at
        // or below 0, and placed at the view top if it would otherwise not cover the view. With
        // band 600, view 400 at 900 and content 1000, top 800 would end at 1400, past 1300, so top
        // becomes 700.
        const int32_t contentEnd = std::max(FHeight, FViewTop + viewHeight);
        int32_t top = FViewTop - margin;
        if (top + bandHeight > contentEnd)
            top = contentEnd - bandHeight;
        top = std::max(0, top);
        if (top > FViewTop || top + bandHeight < FViewTop + viewHeight)
            top = FViewTop;
        const int32_t shift = FBandTop - top;
        // When the band moved by its height or more, it shares nothing and is drawn whole.
        if (redrawAll || std::abs(shift) >= bandHeight) {
            FBandTop = top;
            DrawBand(top, top + bandHeight);
        } else {
            // Scrolling: keep the rows both bands share and draw only the new strip.
            EndCanvases();
            // Painters end before the raw pixels move. Rows shared by the old and new band move by
            // shift lines; a positive shift means the band moved up, so kept rows move down and
            // the new strip is at the top. Moving from 800 to 750 gives shift 50, and the strip
            // 750..800 is drawn.
            const qsizetype line = FBitmap.bytesPerLine();
            uchar* bits = FBitmap.bits();
            const qsizetype kept = static_cast<qsizetype>(bandHeight - std::abs(shift)) * line;
            if (shift > 0)
                std::memmove(bits + shift * line, bits, static_cast<size_t>(kept));
            else
                std::memmove(bits, bits - shift * line, static_cast<size_t>(kept));
            FBandTop = top;
            if (shift > 0)
                DrawBand(top, top + shift);
            else
                DrawBand(top + bandHeight + shift, top + bandHeight);
        }
        FBandValid = true;
    }

    QPainter& overlay = Canvas(lyOverlay);
    // Marks are drawn again on each Update. Only the area dirtied last time is cleared, using
    // Source composition so it becomes transparent instead of being blended.
    overlay.resetTransform();
    if (!FOverlayDirty.isEmpty()) {
        overlay.save();
        overlay.setCompositionMode(QPainter::CompositionMode_Source);
        overlay.fillRect(FOverlayDirty, Qt::transparent);
        overlay.restore();
    }
    // The drawers below add their areas back to FOverlayDirty, in view coordinates.
    FOverlayDirty = QRect();
    // Content coordinates map onto the view by moving up by the view top.
    overlay.translate(0, -FViewTop);
    if (FRuntimeSettings.Header.Show)
        DrawHeaderFocusHover(overlay);
    DrawCategoriesFocusHover(overlay);
}

void TBrelvo3TableBitmapCreator::DrawBand(int32_t top, int32_t bottom) {
    // Draws content rows top..bottom into the band: it clears that strip to the window colour,
    // clips to it, and draws everything that intersects it.
    QPainter& canvas = Canvas(lyBase);
    canvas.resetTransform();
    canvas.setClipping(false);
    // The strip is in band coordinates, the content top minus the band top.
    const QRect strip(0, top - FBandTop, FWidth, bottom - top);
    canvas.save();
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(strip, ColorToQColor(MainWindowColor()));
    canvas.restore();
    // Clipped to the strip, so rows drawn across its edges leave the kept pixels untouched.
    canvas.setClipRect(strip);
    canvas.translate(0, -FBandTop);
    canvas.setRenderHint(QPainter::TextAntialiasing, true);
    FDrawTop = top;
    FDrawBottom = bottom;
    if (FRuntimeSettings.Header.Show && Intersects(HeaderRect.Top, HeaderRect.Bottom))
        DrawHeader(canvas);
    const int32_t categories = FData ? FData->Count() : 0;
    // Also bounded by the laid-out categories, since the data may hold more than the last layout
    // covered.
    for (int32_t i = 0; i < categories && i < static_cast<int32_t>(CategoryRects.size()); ++i)
        DrawCategory(canvas, i);
    canvas.setClipping(false);
}

void TBrelvo3TableBitmapCreator::CombineView() {
    // Painters on the layers end before they are read.
    EndCanvases();
    if (FBitmap.isNull() || FOverlayBitmap.isNull())
        return;
    // Not cleared: after Update the band covers the view, and the copy below writes every pixel.
    if (FCombinedBitmap.isNull())
        FCombinedBuffer.Resize(FCombinedBitmap, FWidth, FOverlayBitmap.height());
    // The ratio is 1 while painting, so the copy is placed in device pixels.
    FCombinedBitmap.setDevicePixelRatio(1.0);
    QPainter canvas(&FCombinedBitmap);
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    // The base band is opaque (it starts from the window colour), so it is copied, not blended.
    canvas.drawImage(QPoint(0, 0), FBitmap,
                     QRect(0, FViewTop - FBandTop, FWidth, FCombinedBitmap.height()));
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Outside the dirty area the overlay is transparent, so only that part is blended.
    const QRect dirty = FOverlayDirty.intersected(FCombinedBitmap.rect());
    if (!dirty.isEmpty())
        canvas.drawImage(dirty.topLeft(), FOverlayBitmap, dirty);
    canvas.end();
    // Carries the ratio, so it lands 1:1 on the screen's pixels.
    FCombinedBitmap.setDevicePixelRatio(FDevicePixelRatio);
}

void TBrelvo3TableBitmapCreator::DrawLine(QPainter& canvas, int32_t x1, int32_t x2, int32_t y,
                                          TColor color) {
    // A one-pixel line (scaled) whose top row is y.
    if (x2 > x1)
        canvas.fillRect(QRect(x1, y, x2 - x1, std::max(1, Px(1))), Opaque(color));
}

// Number and caption share the header baseline; the caption goes through HeaderCaptionShown so its
// kept end stays visible.
void TBrelvo3TableBitmapCreator::DrawHeader(QPainter& canvas) {
    const TBrelvoTableHeaderDesignSettings& h = FDesignSettings.Header;
    const int32_t baseline = HeaderTextRect.Bottom;
    canvas.setFont(FFonts.Number);
    canvas.setPen(Opaque(h.NumberFont.FontColor));
    canvas.drawText(QPointF(HeaderTextRect.Left, baseline), ToQ(FRuntimeSettings.Header.Number));
    canvas.setFont(FFonts.Text);
    canvas.setPen(Opaque(h.TextFont.FontColor));
    canvas.drawText(QPointF(HeaderCaptionRect.Left, baseline), HeaderCaptionShown());

    // Actions are drawn only while their rectangles match the current list.
    if (ActionRectsMatch()) {
        for (int32_t k = 0; k < FActionCount; ++k) {
            const QAction* action = ActionAt(k);
            if (!action || !action->isVisible())
                continue;
            if (DebugRects()) {
                canvas.save();
                canvas.setBrush(Qt::NoBrush);
                const std::pair<const TRect*, TColor> outlines[] = {{&ActionRects[k], clGreen},
                                                                    {&ActionTextRects[k], clYellow},
                                                                    {&ActionIconRects[k], clRed}};
                for (const auto& [r, color] : outlines) {
                    canvas.setPen(QPen(Opaque(color), Scaled(1.0), Qt::DashLine));
                    canvas.drawRect(
                        QRectF(PixelCentre(r->Left, r->Top), PixelCentre(r->Right, r->Bottom)));
                }
                canvas.restore();
            }
            const TBrelvo3Icon icon = ActionIcon(*action);
            const TRect& text = ActionTextRects[k];
            // The background runs from 6 scaled pixels left of the icon (or of the caption) to 6
            // right of the caption, and down to 9 below the baseline.
            if (h.ActionFont.HasBackground()) {
                const int32_t left = (icon != siNone ? ActionIconRects[k].Left : text.Left) - Px(6);
                canvas.fillRect(QRect(QPoint(left, text.Top),
                                      QPoint(text.Right + Px(6) - 1, text.Bottom + Px(9) - 1)),
                                Opaque(h.ActionFont.BackgroundColor));
            }
            DrawActionCaption(canvas, k, h.ActionFont.FontColor);
            // The icon is drawn after the background and caption.
            if (icon != siNone)
                DrawIcon(icon, canvas, ActionIconRects[k], false);
        }
    }
    // A line along the header bottom.
    DrawLine(canvas, HeaderRect.Left, HeaderRect.Right, HeaderRect.Bottom,
             FDesignSettings.EntryLineColor);
}

void TBrelvo3TableBitmapCreator::DrawActionCaption(QPainter& canvas, int32_t index, TColor color) {
    const QAction* action = ActionAt(index);
    if (!action)
        return;
    // Disabled actions draw in italics.
    canvas.setFont(action->isEnabled() ? FFonts.Action : FFonts.ActionItalic);
    canvas.setPen(Opaque(color));
    canvas.drawText(QPointF(ActionTextRects[index].Left, HeaderTextRect.Bottom),
                    ActionCaption(*action));
}

void TBrelvo3TableBitmapCreator::DrawCategoryText(QPainter& canvas, int32_t index, TColor color) {
    // Also used by the overlay to redraw a caption in its hover or focus colour.
    const TBrelvo3TableDataCategory* category = FData->GetCategory(index);
    const QRect r = ToQRect(CaptionRects[index]);
    canvas.setFont(FFonts.Category);
    canvas.setPen(Opaque(color));
    canvas.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    Elided(FFonts.Category, category->Caption(), CategoryCaptionWidth(index)));
    // The row count is right-aligned on the same line; CategoryCaptionWidth leaves room for it.
    if (category->Kind == tckEntries && category->ShowEntryCount)
        canvas.drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                        QString::number(category->Count()));
}

void TBrelvo3TableBitmapCreator::DrawCategory(QPainter& canvas, int32_t i) {
    const TBrelvo3TableDataCategory* category = FData->GetCategory(i);
    const TBrelvoTableDesignSettings& d = FDesignSettings;
    const bool withIcons = FRuntimeSettings.EntryIcon != siNone;
    // Nothing of a category outside the strip is drawn, its bottom line included.
    if (!Intersects(CaptionRects[i].Top, CategoryRects[i].Bottom))
        return;
    if (category->ShowCategoryCaption() && Intersects(CaptionRects[i].Top, CaptionRects[i].Bottom))
        DrawCategoryText(canvas, i, d.TableCategoryFont.FontColor);
    if (category->Collapsible() && Intersects(ArrowRects[i].Top, ArrowRects[i].Bottom))
        DrawIcon(category->Opened() ? siTableArrowUp : siTableArrowDown, canvas, ArrowRects[i],
                 false);
    if (category->Opened()) {
        const TRect& body = CategoryRects[i];
        switch (category->Kind) {
        case tckEntries: {
            const std::vector<TRect>& rows = EntryRects[i];
            // A count mismatch means the layout is older than the data, and the rows are skipped.
            if (rows.empty() || static_cast<int32_t>(rows.size()) != category->Count())
                break;
            const TRect& line = ColumnHeaderRects[i];
            if (category->ShowHeaders() && Intersects(line.Top, line.Bottom) && FHeaders) {
                const bool plainLeft = !category->Collapsible() && !withIcons;
                DrawLine(canvas, plainLeft ? d.LeftOffsetPixels() : d.LeftCategoryOffsetPixels(),
                         line.Right, line.Bottom, d.LineColor);
                canvas.setFont(FFonts.Header);
                canvas.setPen(Opaque(d.TableHeaderFont.FontColor));
                for (int32_t c = 0; c < FHeaders->Count(); ++c) {
                    const TBrelvo3TableColumnHeader* header = FHeaders->GetHeader(c);
                    if (header->Width <= 0)
                        continue;
                    canvas.drawText(QRect(header->Left, line.Top, header->Width, line.Height()),
                                    AlignmentFlags(header->Alignment) | Qt::AlignVCenter |
                                        Qt::TextSingleLine,
                                    ToQ(header->Caption));
                }
            }
            // Only the rows near the band: rows are sorted by their top.
            const int32_t bandTop = FDrawTop - DrawSlack;
            // Finds the first row whose bottom reaches the slack-widened strip top; the loop stops
            // at the first row below the strip.
            auto first =
                std::lower_bound(rows.begin(), rows.end(), bandTop,
                                 [](const TRect& r, int32_t value) { return r.Bottom < value; });
            for (auto it = first; it != rows.end(); ++it) {
                if (!Intersects(it->Top, it->Bottom))
                    break;
                DrawEntry(canvas, i, static_cast<int32_t>(it - rows.begin()));
            }
            break;
        }
        case tckPicture:
            if (category->Picture && !category->Picture->isNull()) {
                // The picture is scaled into the body minus its bottom padding.
                TRect target = body;
                target.Bottom -= d.CategoryBottomPaddingPixels();
                if (!target.IsEmpty())
                    canvas.drawImage(ToQRect(target), *category->Picture);
            }
            break;
        case tckControl:
            // Drawing the band also places the embedded control at its body, shifted by
            // ScrollOffset.
            if (category->Control)
                PlaceControl(*category->Control, body, body.Top - ScrollOffset);
            break;
        default:
            break;
        }
    }
    // A line goes under each category, closed ones included.
    if (Intersects(CategoryRects[i].Bottom, CategoryRects[i].Bottom))
        DrawLine(canvas, HeaderRect.Left, HeaderRect.Right, CategoryRects[i].Bottom, d.LineColor);
}

void TBrelvo3TableBitmapCreator::DrawEntry(QPainter& canvas, int32_t i, int32_t j) {
    const TBrelvo3TableDataEntry* entry = EntryAt(i, j);
    // Guards against rows added since the last layout.
    if (!entry || j >= static_cast<int32_t>(EntryRects[i].size()))
        return;
    const TBrelvoTableDesignSettings& d = FDesignSettings;
    const TRect& row = EntryRects[i][j];
    DrawLine(canvas, row.Left, row.Right, row.Bottom, d.EntryLineColor);
    // Icons and numbers appear only when entry icons are shown.
    if (FRuntimeSettings.ShowEntryIcons) {
        const TBrelvo3Icon icon = FRuntimeSettings.EntryIcon;
        if (icon != siNone) {
            TRect r = EntryIconRects[i][j];
            // The icon is inset on every side by a tenth of its height, rounded; a 28-pixel box
            // loses 3 pixels on each side.
            const int32_t shrink = NearestInt(r.Height() / 10.0);
            r = Rect(r.Left + shrink, r.Top + shrink, r.Right - shrink, r.Bottom - shrink);
            // siIndividual means each row shows its own icon; a row with none draws nothing.
            const TBrelvo3Icon shown = icon == siIndividual ? entry->Icon() : icon;
            if (shown != siNone && shown != siIndividual && !r.IsEmpty())
                DrawIcon(shown, canvas, r, true);
        }
        // Numbers count from 1 ('1.', '2.') and are drawn left-aligned in the row rectangle.
        if (FRuntimeSettings.ShowEntryNumbers) {
            canvas.setFont(FFonts.Data);
            canvas.setPen(Opaque(d.TableDataFont.FontColor));
            canvas.drawText(ToQRect(row), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                            QString::asprintf("%d.", j + 1));
        }
    }
    DrawEntryItems(canvas, *entry, row, d.TableDataFont.FontColor, 0);
}

bool TBrelvo3TableBitmapCreator::IsStatusColumn(int32_t column) const {
    // Linear search of the runtime list of status columns.
    const std::vector<int32_t>& columns = FRuntimeSettings.StatusColumns;
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

void TBrelvo3TableBitmapCreator::DrawEntryItems(QPainter& canvas,
                                                const TBrelvo3TableDataEntry& entry,
                                                const TRect& row, TColor color, int32_t styleBits) {
    const TBrelvo3TableItems& items = entry.Items();
    if (items.IsEmpty() || !FHeaders)
        return;
    const TBrelvoTableDesignSettings& d = FDesignSettings;
    // Style bits from overlay hover or focus build a styled copy of the data font; 0 uses the
    // cached font.
    const QFont dataFont = styleBits ? MakeFont(d.TableDataFont, styleBits) : FFonts.Data;
    canvas.setFont(dataFont);
    const int32_t columns = std::min(items.Count(), FHeaders->Count());
    for (int32_t c = 0; c < columns; ++c) {
        const TBrelvo3TableColumnHeader* header = FHeaders->GetHeader(c);
        // Zero-width columns draw nothing.
        if (header->Width <= 0)
            continue;
        const std::string& text = items[c];
        // A cell may span the empty columns after it.
        const TRect cell =
            Rect(header->Left, row.Top, header->Left + GetEntryItemWidth(entry, c), row.Bottom);
        // Only cells flagged as mark-up are read as a switch or progress bar; a flagged text that
        // is neither falls through and is drawn as text.
        if (items.IsMarkup(c)) {
            if (SameText(text, CheckboxFalseText) || SameText(text, CheckboxTrueText)) {
                const bool on = SameText(text, CheckboxTrueText);
                DrawBrelvo3CheckboxRect(canvas, cell, on, taRightJustify,
                                        on ? FRuntimeSettings.CheckboxCheckedText
                                           : FRuntimeSettings.CheckboxUncheckedText);
                continue;
            }
            double value = 0;
            std::string caption;
            if (IsBrelvo3ProgressText(text, value, caption)) {
                DrawBrelvo3ProgressBarRect(value, canvas, cell, caption);
                continue;
            }
        }
        const QFont* font = &dataFont;
        TColor textColor = color;
        // Status 1 or 2 on a status column switches font and colour, and the data font is restored
        // after the cell.
        if ((entry.Status == 1 || entry.Status == 2) && IsStatusColumn(c)) {
            const bool positive = entry.Status == 1;
            font = positive ? &FFonts.Positive : &FFonts.Negative;
            textColor = positive ? d.TableDataStatusPositiveFont.FontColor
                                 : d.TableDataStatusNegativeFont.FontColor;
            canvas.setFont(*font);
        }
        canvas.setPen(Opaque(textColor));
        const int flags = AlignmentFlags(header->Alignment) | Qt::AlignVCenter;
        // Growing rows wrap the text and cut only words wider than the cell; fixed rows show one
        // line elided at the right.
        if (FRuntimeSettings.RowExpanding) {
            canvas.drawText(ToQRect(cell), flags | Qt::TextWordWrap,
                            WrappedShown(*font, text, cell.Width()));
        } else {
            canvas.drawText(ToQRect(cell), flags | Qt::TextSingleLine,
                            Elided(*font, text, cell.Width()));
        }
        if (font != &dataFont)
            canvas.setFont(dataFont);
    }
}

// ---- focus and hover ------------------------------------------------------------------------

void TBrelvo3TableBitmapCreator::DrawDottedFrame(QPainter& canvas, int32_t left, int32_t top,
                                                 int32_t right, int32_t bottom) {
    // Empty or inverted frames draw nothing.
    if (right <= left || bottom <= top)
        return;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Opaque(DottedPenColor), std::max(1, Px(1)), Qt::DotLine);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
    // Right and bottom are exclusive, so the frame's last pixels are right - 1 and bottom - 1.
    canvas.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    canvas.restore();
    // The frame's area, in view coordinates, joins the overlay's dirty area so the next Update
    // clears it.
    FOverlayDirty |= QRect(QPoint(left, top - FViewTop), QPoint(right, bottom - FViewTop));
}

void TBrelvo3TableBitmapCreator::DrawHeaderFocusHover(QPainter& canvas) {
    const TBrelvoTableHeaderDesignSettings& h = FDesignSettings.Header;
    // Mode 0 marks nothing, and the rectangles must match the action list.
    if (!ActionRectsMatch() || FDesignSettings.ActionFocusMode == 0)
        return;
    // The selection's Entry holds the action index for header selections. Mode 1 frames the action
    // 2 pixels outside it. Mode 2 redraws its caption in the hover or focus colour, skipping
    // hidden actions and disabled ones unless focused. The dirty area is padded by 4 pixels.
    auto mark = [&](int32_t k, bool focused) {
        const QAction* action = ActionAt(k);
        if (!action || k < 0 || k >= FActionCount)
            return;
        const TRect& r = ActionRects[k];
        if (FDesignSettings.ActionFocusMode == 1) {
            canvas.setPen(QPen(Opaque(h.ActionFont.FontColor), Scaled(1.0)));
            canvas.setBrush(Qt::NoBrush);
            canvas.drawRect(QRectF(PixelCentre(r.Left - Px(2), r.Top - Px(2)),
                                   PixelCentre(r.Right + Px(2), r.Bottom + Px(2))));
        } else if (FDesignSettings.ActionFocusMode == 2) {
            if (!action->isVisible() || (!focused && !action->isEnabled()))
                return;
            DrawActionCaption(
                canvas, k, focused ? h.ActionFont.FontFocusedColor : h.ActionFont.FontHoveredColor);
        }
        FOverlayDirty |= QRect(QPoint(r.Left - 4, r.Top - 4 - FViewTop),
                               QPoint(r.Right + 4, r.Bottom + 4 - FViewTop));
    };
    // Hover is drawn first so a focus mark on the same action lies over it.
    if (HoverSelection.Kind == tskHeader)
        mark(HoverSelection.Entry, false);
    if (Focused() && FocusSelection.Kind == tskHeader)
        mark(FocusSelection.Entry, true);
}

void TBrelvo3TableBitmapCreator::DrawCategoriesFocusHover(QPainter& canvas) {
    if (!FData)
        return;
    const TBrelvoTableDesignSettings& d = FDesignSettings;
    const int32_t categories = std::min(FData->Count(), static_cast<int32_t>(CategoryRects.size()));
    // An index outside the laid-out categories reads as -1.
    auto categoryIndex = [&](const TBrelvoTableSelection& s) {
        return s.Category >= 0 && s.Category < categories ? s.Category : -1;
    };
    // Hover comes first, then focus only while the control has focus; either may be missing.
    const TBrelvoTableSelection* selections[2] = {&HoverSelection,
                                                  Focused() ? &FocusSelection : nullptr};
    const int32_t slack = 4;

    // Captions.
    for (int pass = 0; pass < 2; ++pass) {
        const TBrelvoTableSelection* s = selections[pass];
        if (!s || s->Kind != tskCategory)
            continue;
        const int32_t i = categoryIndex(*s);
        if (i < 0 || !FData->GetCategory(i)->ShowCategoryCaption())
            continue;
        // Mode 1 frames the caption. Mode 2 redraws its text over the base, in the hover colour
        // for the first pass and the focus colour for the second, with a dirty area padded 4
        // pixels above and below.
        if (d.CategoryFocusMode == 1) {
            const TRect& r = CaptionFocusRects[i];
            DrawDottedFrame(canvas, r.Left, r.Top, r.Right, r.Bottom);
        } else if (d.CategoryFocusMode == 2) {
            DrawCategoryText(canvas, i,
                             pass == 0 ? d.TableCategoryFont.FontHoveredColor
                                       : d.TableCategoryFont.FontFocusedColor);
            const TRect& r = CaptionRects[i];
            FOverlayDirty |= QRect(QPoint(r.Left, r.Top - FViewTop - slack),
                                   QPoint(r.Right, r.Bottom - FViewTop + slack));
        }
    }

    // Rows and row icons, of opened categories with rows laid out.
    auto rowOf = [&](const TBrelvoTableSelection* s, const TRect** row, const TRect** icon) {
        // Gives the row and icon rectangles only for a row or icon selection in an opened entries
        // category whose layout still has one rectangle per row.
        if (!s || (s->Kind != tskEntry && s->Kind != tskEntryIcon))
            return false;
        const int32_t i = categoryIndex(*s);
        if (i < 0)
            return false;
        const TBrelvo3TableDataCategory* category = FData->GetCategory(i);
        if (!category->Opened() || category->Kind != tckEntries || s->Entry < 0 ||
            s->Entry >= static_cast<int32_t>(EntryRects[i].size()) ||
            static_cast<int32_t>(EntryRects[i].size()) != category->Count())
            return false;
        *row = &EntryRects[i][s->Entry];
        *icon = &EntryIconRects[i][s->Entry];
        return true;
    };
    const int32_t leftCategoryOffset = d.LeftCategoryOffsetPixels();
    // Mode 1 frames each selected row from the category offset, or, for an icon selection with
    // icons shown, the icon.
    if (d.RowFocusMode == 1) {
        for (const TBrelvoTableSelection* s : selections) {
            const TRect* row = nullptr;
            const TRect* icon = nullptr;
            if (!rowOf(s, &row, &icon))
                continue;
            if (s->Kind == tskEntry)
                DrawDottedFrame(canvas, leftCategoryOffset - Px(2), row->Top + Px(2),
                                row->Right + Px(2), row->Bottom - Px(2));
            else if (FRuntimeSettings.ShowEntryIcons)
                DrawDottedFrame(canvas, icon->Left - Px(2), icon->Top + Px(2), icon->Right + Px(2),
                                icon->Bottom - Px(2));
        }
    } else if (d.RowFocusMode == 2) {
        // Mode 2 restyles one row only: the hovered one, or else the focused one. Its texts are
        // drawn again over the base in that colour and style, and the dirty area spans the full
        // width.
        const TRect* row = nullptr;
        const TRect* icon = nullptr;
        const TBrelvoTableSelection* s = nullptr;
        TColor color = d.TableDataFont.FontHoveredColor;
        int32_t style = d.TableDataFont.FontHoveredStyle;
        if (HoverSelection.Kind == tskEntry && rowOf(&HoverSelection, &row, &icon)) {
            s = &HoverSelection;
        } else if (selections[1] && selections[1]->Kind == tskEntry &&
                   rowOf(selections[1], &row, &icon)) {
            s = selections[1];
            color = d.TableDataFont.FontFocusedColor;
            style = d.TableDataFont.FontFocusedStyle;
        }
        if (s) {
            DrawEntryItems(canvas, *FData->GetCategory(s->Category)->GetEntry(s->Entry), *row,
                           color, style);
            FOverlayDirty |= QRect(QPoint(0, row->Top - FViewTop - slack),
                                   QPoint(FWidth, row->Bottom - FViewTop + slack));
        }
    }

    // Picture blocks, whatever the modes.
    for (const TBrelvoTableSelection* s : selections) {
        // Picture blocks are framed in every mode, excluding the bottom padding.
        if (!s || s->Kind != tskPicture)
            continue;
        const int32_t i = categoryIndex(*s);
        if (i < 0)
            continue;
        const TBrelvo3TableDataCategory* category = FData->GetCategory(i);
        if (!category->Opened() || category->Kind != tckPicture || !category->Picture)
            continue;
        const TRect& body = CategoryRects[i];
        DrawDottedFrame(canvas, body.Left - Px(2), body.Top - Px(2), body.Right + Px(2),
                        body.Bottom - d.CategoryBottomPaddingPixels() + Px(2));
    }
}

// ---- hit test and positions -----------------------------------------------------------------

TBrelvoTableSelection TBrelvo3TableBitmapCreator::GetFieldAtMousePosition(int32_t x,
                                                                          int32_t y) const {
    // Tests in order: header actions, then for each category its caption focus rectangle, then its
    // rows with their icon cells or its picture block; the first hit wins. Coordinates are those
    // of the layout.
    TBrelvoTableSelection result{tskNone, -1, -1, -1};
    if (ActionRectsMatch()) {
        for (int32_t k = 0; k < FActionCount; ++k)
            if (Inside(ActionRects[k], x, y))
                return {tskHeader, -1, k, -1};
    }
    if (!FData)
        return result;
    const int32_t categories =
        std::min(FData->Count(), static_cast<int32_t>(CaptionFocusRects.size()));
    for (int32_t i = 0; i < categories; ++i) {
        // The caption focus rectangle, wider than the caption, serves as the caption's hit area.
        if (Inside(CaptionFocusRects[i], x, y))
            return {tskCategory, i, -1, -1};
        const TBrelvo3TableDataCategory* category = FData->GetCategory(i);
        if (!category->Opened())
            continue;
        if (category->Kind == tckEntries) {
            const std::vector<TRect>& rows = EntryRects[i];
            if (static_cast<int32_t>(rows.size()) != category->Count())
                continue;
            for (int32_t j = 0; j < static_cast<int32_t>(rows.size()); ++j) {
                if (Inside(rows[j], x, y)) {
                    int32_t column = -1;
                    // The column is the first header whose span holds x, right edge included, so
                    // an x on a boundary goes to the left column; -1 in a gap or past the last
                    // column.
                    for (int32_t c = 0; FHeaders && c < FHeaders->Count(); ++c) {
                        const TBrelvo3TableColumnHeader* h = FHeaders->GetHeader(c);
                        if (h->Left <= x && x <= h->Left + h->Width) {
                            column = c;
                            break;
                        }
                    }
                    return {tskEntry, i, j, column};
                }
                if (Inside(EntryIconRects[i][j], x, y))
                    return {tskEntryIcon, i, j, -1};
            }
        } else if (category->Kind == tckPicture) {
            // Control categories are never hit.
            if (Inside(CategoryRects[i], x, y))
                return {tskPicture, i, -1, -1};
        }
    }
    return result;
}

QString TBrelvo3TableBitmapCreator::Elided(const QFont& font, const std::string& text,
                                           int32_t width) const {
    // Text that fits is returned whole; otherwise Qt elides it at the right to the width, never
    // below 0.
    FMeasure.SetFont(font);
    if (FMeasure.TextWidth(text) <= width)
        return ToQ(text);
    return QFontMetrics(font).elidedText(ToQ(text), Qt::ElideRight, std::max(0, width));
}

QString TBrelvo3TableBitmapCreator::WrappedShown(const QFont& font, const std::string& text,
                                                 int32_t width) const {
    // Only a text wider than the cell can hold a word wider than it.
    if (!IsCut(font, text, width))
        return ToQ(text);
    return ElideLongRuns(ToQ(text), QFontMetrics(font), std::max(0, width));
}

QString TBrelvo3TableBitmapCreator::HeaderCaptionShown() const {
    const std::string& text = FRuntimeSettings.Header.Text;
    const int32_t width = std::max(0, HeaderCaptionRect.Width());
    // The last TextKeptEnd bytes stay visible where possible; 0 falls back to plain right elision.
    const size_t kept = std::min(FRuntimeSettings.Header.TextKeptEnd, text.size());
    if (kept == 0 || !IsCut(FFonts.Text, text, width))
        return Elided(FFonts.Text, text, width);
    // The start gives way first, down to its ellipsis; then the end is cut too.
    const QString start = ToQ(text.substr(0, text.size() - kept));
    const QString end = ToQ(text.substr(text.size() - kept));
    const QFontMetrics metrics(FFonts.Text);
    const QString ellipsis(QChar(0x2026));
    const int32_t ellipsisWidth = metrics.horizontalAdvance(ellipsis);
    // The start gets what the end leaves. With width 200, end 60 and ellipsis 10, the start is
    // elided into 140. With an end 195 wide, 5 is less than the ellipsis, so the result is an
    // ellipsis followed by the end elided into 190.
    const int32_t startRoom = width - metrics.horizontalAdvance(end);
    if (startRoom >= ellipsisWidth)
        return metrics.elidedText(start, Qt::ElideRight, startRoom) + end;
    return ellipsis + metrics.elidedText(end, Qt::ElideRight, std::max(0, width - ellipsisWidth));
}

bool TBrelvo3TableBitmapCreator::IsCut(const QFont& font, const std::string& text,
                                       int32_t width) const {
    FMeasure.SetFont(font);
    return FMeasure.TextWidth(text) > width;
}

int32_t TBrelvo3TableBitmapCreator::CategoryCaptionWidth(int32_t index) const {
    const TBrelvo3TableDataCategory* category = FData->GetCategory(index);
    // The caption width minus the count's width and 10 scaled pixels, never below 0.
    int32_t width = CaptionRects[index].Width();
    // The number of rows sits at the right end of the same line.
    if (category->Kind == tckEntries && category->ShowEntryCount) {
        FMeasure.SetFont(FFonts.Category);
        width -= FMeasure.TextWidth(std::to_string(category->Count())) + Px(10);
    }
    return std::max(0, width);
}

std::string TBrelvo3TableBitmapCreator::CutTextAt(int32_t x, int32_t y) const {
    // The header caption is checked first, by its area, and then the hit test decides. Only text
    // shown cut is returned in full; anything else gives an empty text.
    if (FRuntimeSettings.Header.Show && x >= HeaderCaptionRect.Left &&
        x < HeaderCaptionRect.Right && y >= HeaderRect.Top && y < HeaderRect.Bottom) {
        const std::string& text = FRuntimeSettings.Header.Text;
        return IsCut(FFonts.Text, text, HeaderCaptionRect.Width()) ? text : std::string();
    }
    const TBrelvoTableSelection hit = GetFieldAtMousePosition(x, y);
    if (hit.Kind == tskCategory && hit.Category < static_cast<int32_t>(CaptionRects.size())) {
        const TBrelvo3TableDataCategory* category = FData->GetCategory(hit.Category);
        if (category->ShowCategoryCaption() &&
            IsCut(FFonts.Category, category->Caption(), CategoryCaptionWidth(hit.Category)))
            return category->Caption();
    }
    // Mark-up cells never count as cut, and the font is the one the cell is drawn with.
    if (hit.Kind == tskEntry && hit.Column >= 0) {
        const TBrelvo3TableDataEntry* entry = EntryAt(hit.Category, hit.Entry);
        if (!entry || hit.Column >= entry->Items().Count() || entry->Items().IsMarkup(hit.Column))
            return {};
        const std::string& text = entry->Items()[hit.Column];
        const bool status =
            (entry->Status == 1 || entry->Status == 2) && IsStatusColumn(hit.Column);
        const QFont& font =
            !status ? FFonts.Data : (entry->Status == 1 ? FFonts.Positive : FFonts.Negative);
        const int32_t width = GetEntryItemWidth(*entry, hit.Column);
        // Rows that grow with their texts wrap them: only a word wider than the cell is cut.
        if (FRuntimeSettings.RowExpanding ? WrappedShown(font, text, width) != ToQ(text)
                                          : IsCut(font, text, width))
            return text;
    }
    return {};
}

TRect TBrelvo3TableBitmapCreator::GetFocusedBounds() const {
    // Gives an empty rectangle for any selection outside the laid-out range.
    const TBrelvoTableSelection& s = FocusSelection;
    const int32_t c = s.Category;
    switch (s.Kind) {
    case tskHeader:
        return HeaderRect;
    case tskCategory:
        return c >= 0 && c < static_cast<int32_t>(CaptionRects.size()) ? CaptionRects[c] : TRect{};
    case tskEntry:
    case tskEntryIcon:
        if (c >= 0 && c < static_cast<int32_t>(EntryRects.size()) && s.Entry >= 0 &&
            s.Entry < static_cast<int32_t>(EntryRects[c].size()))
            return EntryRects[c][s.Entry];
        return {};
    case tskPicture:
        return c >= 0 && c < static_cast<int32_t>(CategoryRects.size()) ? CategoryRects[c]
                                                                        : TRect{};
    default:
        return {};
    }
}

int32_t TBrelvo3TableBitmapCreator::GetFocusedTopOffset() const {
    // A header focus scrolls to the top.
    return FocusSelection.Kind == tskHeader ? 0 : GetFocusedBounds().Top;
}

int TBrelvo3TableBitmapCreator::Logical(int32_t devicePixels) const {
    // Converts device pixels to logical ones, so 150 at ratio 1.5 becomes 100.
    return static_cast<int>(std::lround(devicePixels / FDevicePixelRatio));
}

// Left and width come from rounded edges, and the height stays the control's own.
void TBrelvo3TableBitmapCreator::PlaceControl(QWidget& control, const TRect& body,
                                              int32_t top) const {
    // The layout is in device pixels, the embedded control's geometry in logical ones.
    control.setGeometry(Logical(body.Left), Logical(top), Logical(body.Right) - Logical(body.Left),
                        control.height());
}

void TBrelvo3TableBitmapCreator::MoveContainers() {
    if (!FData)
        return;
    // Moves each embedded control vertically to its body top minus ScrollOffset, keeping x and
    // size.
    for (int32_t i = 0; i < FData->Count() && i < static_cast<int32_t>(CategoryRects.size()); ++i) {
        TBrelvo3TableDataCategory* category = FData->GetCategory(i);
        if (category->Kind == tckControl && category->Control)
            category->Control->move(category->Control->x(),
                                    Logical(CategoryRects[i].Top - ScrollOffset));
    }
}

void TBrelvo3TableBitmapCreator::ResizeSubControls() {
    if (!FData)
        return;
    // Places each embedded control at its unscrolled body top, with its width taken from the body.
    for (int32_t i = 0; i < FData->Count() && i < static_cast<int32_t>(CategoryRects.size()); ++i) {
        TBrelvo3TableDataCategory* category = FData->GetCategory(i);
        if (category->Kind == tckControl && category->Control) {
            const TRect& body = CategoryRects[i];
            PlaceControl(*category->Control, body, body.Top);
        }
    }
}
