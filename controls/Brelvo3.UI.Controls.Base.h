#pragma once
// Base of every custom-drawn control of the kit and of the renderers that draw them.
//
// A control is a thin QWidget. Before each paint it hands its per-instance values to its
// renderer (AssignRuntimeProperties), which draws into three QImage layers of the control's size:
//   base layer     - all that does not change with focus or hover; redrawn only on the first
//                    paint and after InvalidateBaseBitmap (explicit, or by a change of bounds);
//   overlay layer  - focus and hover decoration on transparent pixels, redrawn on every paint;
//   combined layer - the main window's colour, then the base and the overlay blended over it;
//                    the control copies it to the screen.
// The combined layer is kept between paints: a paint whose base is unchanged composes again only
// where the overlay was drawn then and now. The layers' cache keys tell which ones were written;
// the overlay's drawn area is known from the texts drawn on it and from the use of its painter.
// An opaque base on an opaque window is its own composition with the window's colour, so then
// the combined layer is the base layer itself, the overlay blended into it where it was drawn;
// the base's pixels there are put back before anything draws on the base again. A renderer that
// writes the base's pixels directly rather than through its painter rewrites all of them.
// A renderer knows nothing of widgets: only the layer size and the values handed to it, so it is
// tested without a window. Each renderer replaces Update with this discipline: when the base
// layer is invalid, ClearBitmap and draw the static content on Canvas(lyBase); always
// ClearOverlayBitmap and draw the focus and hover marks on Canvas(lyOverlay).
//
// Geometry: integer rectangles are TRect (Right and Bottom just outside). Floating-point
// coordinates of lines and outlines name pixel centres, so a one-pixel line through (x, y)
// covers pixel (x, y); PixelCentre converts them to Qt's coordinates.

#include "Brelvo3.UI.Controls.Consts.h"
#include "Platform.Gui.Classes.h"
#include "Platform.Gui.Rect.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class QScrollBar;
class TBrelvo3ControlBitmapCreator;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TBrelvo3Layer { lyBase, lyOverlay };
// Where a control places itself in its parent's client area.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
// What moved the own scroll bar.
enum TScrollCode {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom
};

// Qt coordinates of a point given as a pixel centre.
inline QPointF PixelCentre(double x, double y) {
    return QPointF(x + 0.5, y + 0.5);
}

// A colour of the records drawn fully opaque (clNone as black, not as nothing).
inline QColor OpaqueColor(TColor color) {
    QColor result = ColorToQColor(color);
    result.setAlpha(255);
    return result;
}

// The five margins a control hands to its renderer; the table offsets its layout by the first two.
class TBrelvoControlMargins {
public:
    int32_t& operator[](size_t index) { return FValues.at(index); }
    int32_t operator[](size_t index) const { return FValues.at(index); }
    void Assign(const TBrelvoControlMargins& source) { FValues = source.FValues; }

private:
    std::array<int32_t, 5> FValues{};
};

// Class descriptor of a renderer: its virtual constructor. This type itself describes the
// abstract renderer base (TBrelvo3ControlBitmapCreator::Class()), whose Create raises.
class TBrelvo3ControlBitmapCreatorClass : public TClassDescriptor {
public:
    std::string ClassName() const override { return "TBrelvo3ControlBitmapCreator"; }
    virtual std::unique_ptr<TBrelvo3ControlBitmapCreator> Create() const;

protected:
    bool IsAncestorOf(const TClassDescriptor& descendant) const override {
        return dynamic_cast<const TBrelvo3ControlBitmapCreatorClass*>(&descendant) != nullptr;
    }
};

// The descriptor of renderer class TCreator. TBaseClass is the descriptor type of the renderer's
// base class when that is not the renderer base (so InheritsFrom sees the chain), or one that
// adds class-level queries.
template <class TCreator, class TBaseClass = TBrelvo3ControlBitmapCreatorClass>
class TBrelvo3BitmapCreatorClassOf : public TClassDescriptorOf<TCreator, TBaseClass> {
public:
    std::unique_ptr<TBrelvo3ControlBitmapCreator> Create() const override {
        return std::make_unique<TCreator>();
    }
};

// A block of memory handed back to a small process-wide reserve when freed, for layers and
// per-size scratch arrays: a control made again, or a frame's temporary image, then reuses pages
// already mapped. The C library maps blocks this large anew on each allocation and unmaps them on
// each free, and a page fault is dear on some machines. Only such blocks are held, at most a few
// megabytes; the reserve's smaller blocks are let go before fresh memory is taken, so it adds
// little to the peak.
class TKeptBlock {
public:
    TKeptBlock() = default;
    // Contents undefined.
    explicit TKeptBlock(size_t bytes);
    ~TKeptBlock();
    TKeptBlock(TKeptBlock&& other) noexcept;
    TKeptBlock& operator=(TKeptBlock&& other) noexcept;
    TKeptBlock(const TKeptBlock&) = delete;
    TKeptBlock& operator=(const TKeptBlock&) = delete;

    uchar* Data() const { return FData; }
    size_t Capacity() const { return FCapacity; }
    // Gives the memory back now.
    void Reset();
    // Bytes waiting in the reserve.
    static size_t ReserveBytes();

private:
    uchar* FData = nullptr;
    size_t FCapacity = 0;
};

// An array of trivially copyable T over a kept block; resizing within what it holds reuses it.
template <typename T> class TKeptArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    // `count` elements, each `value`.
    void Assign(size_t count, T value) {
        Resize(count);
        std::fill(Data(), Data() + count, value);
    }
    // `count` elements left unset.
    void Resize(size_t count) {
        if (count * sizeof(T) > FBlock.Capacity()) {
            FBlock.Reset();
            FBlock = TKeptBlock(count * sizeof(T));
        }
        FSize = count;
    }
    void Clear() {
        FBlock.Reset();
        FSize = 0;
    }
    T* Data() const { return reinterpret_cast<T*>(FBlock.Data()); }
    size_t Size() const { return FSize; }
    bool Empty() const { return FSize == 0; }
    T& operator[](size_t i) const { return Data()[i]; }

private:
    TKeptBlock FBlock;
    size_t FSize = 0;
};

// The pixels of a layer, kept between sizes. Resize makes the image width x height premultiplied
// ARGB over the memory it had while that is large enough and no other image shares it, so a
// control that shrinks and grows again, or is redrawn at the same size, touches no fresh pages;
// only a layer growing past what it ever held takes new memory, once. An image copied out of the
// layer keeps the memory it shows alive, and writing to the layer then detaches as any QImage.
class TLayerBuffer {
public:
    // Leaves `image` a null image when either side is 0 or less.
    void Resize(QImage& image, int32_t width, int32_t height);
    // Bytes held, whatever the current size.
    size_t Capacity() const { return FStore ? FStore->Capacity() : 0; }

private:
    std::shared_ptr<TKeptBlock> FStore;
};

class TBrelvo3ControlBitmapCreator {
public:
    // The descriptor of the abstract base; renderers hide it with their own.
    static const TBrelvo3ControlBitmapCreatorClass& Class();

    TBrelvo3ControlBitmapCreator() = default;
    virtual ~TBrelvo3ControlBitmapCreator();
    TBrelvo3ControlBitmapCreator(const TBrelvo3ControlBitmapCreator&) = delete;
    TBrelvo3ControlBitmapCreator& operator=(const TBrelvo3ControlBitmapCreator&) = delete;

    // The control's layer size, handed over before each Update; a change resizes the layers
    // and lays out again (DoSizeChanged), the same size does nothing.
    void SetControl(int32_t width, int32_t height);
    // Draws the layers; `baseBitmapInvalid` asks for the base layer too. The base only resets
    // the debug colour cycle; renderers replace it without calling it.
    virtual void Update(bool baseBitmapInvalid);

    void ClearBitmap();
    // Clears what was drawn on the overlay since it was last cleared.
    void ClearOverlayBitmap();
    // Blends base and overlay over the main window's colour into the combined layer, which then
    // carries the device pixel ratio so it is drawn 1:1 onto the screen's pixels.
    void CombineBitmaps();

    // Draws one text with a font record into `rect`: on the overlay layer when focused, hovered
    // or `forceOverlay`, else on the base layer. Single line with an ellipsis, or word-wrapped.
    // The face and height come from the record, the style (bold, italic, ...) from the target
    // layer's current font, which SetFontStyle sets.
    void DrawBrelvoTextRect(const TRect& rect, const std::string& text,
                            const TBrelvoFontDesignSettings& font, TAlignment alignment,
                            TTextLayout layout, bool focused, bool hovered, bool forceOverlay,
                            bool endEllipsis);
    // Whether a text drawn by DrawBrelvoTextRect since the last ResetTextCut did not show whole:
    // cut with an ellipsis, a word wider than its rectangle, or more lines than it holds.
    bool TextCut() const { return FTextCut; }
    void ResetTextCut() { FTextCut = false; }
    // The text the last DrawBrelvoTextRect drew, as it shows (cut with its ellipsis).
    const QString& LastDrawnText() const { return FLastDrawnText; }
    // Replaces hue and saturation of every pixel by those of `color`, keeping lightness and alpha.
    static void ColorizeIcon(QImage& bitmap, TColor color);
    // The face and pixel height of a font record, with the given font-style bits.
    static QFont MakeFont(const TBrelvoFontDesignSettings& font, int32_t styleBits = 0);
    // The font-style bits (TBrelvoFontStyleBit) of a layer's later texts, and of a Qt font.
    void SetFontStyle(TBrelvo3Layer layer, int32_t styleBits);
    int32_t FontStyle(TBrelvo3Layer layer);
    static int32_t FontStyleBits(const QFont& font);

    // The painter of a layer, begun on first use, antialiased; ended before the layers are
    // combined or resized. Only valid once the layers exist. The overlay's painter from here may
    // draw anywhere, so the whole overlay is cleared and combined again; texts drawn with
    // DrawBrelvoTextRect only count with their rectangles.
    QPainter& Canvas(TBrelvo3Layer layer);
    void EndCanvases();

    // Layers; null images until the first non-zero size. The combined layer is complete after
    // CombineBitmaps, and may be the base layer, which then shows the overlay too (see above).
    const QImage& Bitmap() const { return FBitmap; }
    const QImage& OverlayBitmap() const { return FOverlayBitmap; }
    const QImage& CombinedBitmap() const { return FCombinedIsBase ? FBitmap : FCombinedBitmap; }

    // Layer size in device pixels.
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // Device pixels per logical pixel of the screen drawn on, set by the control before Update.
    // The design's unscaled lengths (line widths of 1.0, fixed offsets) are multiplied by it.
    double DevicePixelRatio() const { return FDevicePixelRatio; }
    void SetDevicePixelRatio(double value) { FDevicePixelRatio = value > 0 ? value : 1.0; }
    double Scaled(double unscaledLength) const { return unscaledLength * FDevicePixelRatio; }
    bool Focused() const { return FFocused; }
    void SetFocused(bool value) { FFocused = value; }
    bool Hovered() const { return FHovered; }
    void SetHovered(bool value) { FHovered = value; }
    bool DebugRects() const { return FDebugRects; }
    void SetDebugRects(bool value) { FDebugRects = value; }
    // Borrowed from the control.
    const TBrelvoControlMargins* Margins() const { return FMargins; }
    void SetMargins(const TBrelvoControlMargins* margins) { FMargins = margins; }

protected:
    // Lays out the renderer's rectangles for the current Width and Height.
    virtual void CalculateRectangles() = 0;
    // `text` cut at the right with an ellipsis to `width` by `metrics` of `font`. The latest
    // results are kept: a redraw cuts the same texts again.
    QString ElidedText(const QFont& font, const QFontMetrics& metrics, const QString& text,
                       int width);
    // Creates or resizes the layers, then CalculateRectangles.
    virtual void DoSizeChanged();
    // Whether DoSizeChanged makes an overlay layer; a renderer that draws nothing there keeps a
    // null one, which CombineBitmaps skips.
    virtual bool UsesOverlay() const { return true; }

    // Makes the combined layer the size of the base layer, over its kept memory.
    void SizeCombinedBitmap();

    QImage FBitmap;
    QImage FOverlayBitmap;
    QImage FCombinedBitmap;
    TLayerBuffer FBitmapBuffer;
    TLayerBuffer FOverlayBuffer;
    TLayerBuffer FCombinedBuffer;
    // Set by a renderer whose drawing on the base painter never lowers a pixel's opacity (no
    // composition modes but source-over), so a base it draws after ClearBitmap is known opaque
    // without looking at its pixels.
    bool FBaseStaysOpaque = false;
    bool FDebugRects = false;
    const TBrelvoControlMargins* FMargins = nullptr;
    bool FFocused = false;
    bool FHovered = false;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FDebugCounter = 0;
    double FDevicePixelRatio = 1.0;

private:
    QPainter& LayerCanvas(TBrelvo3Layer layer);
    // Widens the overlay's drawn area to the whole layer when the overlay was written other than
    // through its painter since that was last ended.
    void NoteUntrackedOverlayWrites();
    // Forgets that the base is opaque when it was written other than through this class or its
    // painter since the last such write.
    void NoteUntrackedBaseWrites();
    // Puts back the base's pixels under the overlay blended into it, unless the base was written
    // since; ready for drawing (unscaled).
    void RestoreBase();
    // The overlay blended into the opaque base, or the window's colour, the base and the overlay
    // composed in the combined layer.
    void CombineIntoBase(const QRect& overlayArea, bool baseWritten);
    void CombineIntoOwnLayer(const QRect& overlayArea, bool baseWritten, TColor windowColor);
    // The window's colour, then the base over it, into `area` of the combined layer.
    void ComposeBase(const QRect& area, QRgb window);

    // Recent elided texts, replaced in turn.
    struct TElidedText {
        QFont Font;
        int Dpi = 0;
        QString Text;
        int Width = 0;
        QString Result;
    };
    std::vector<TElidedText> FElidedTexts;
    size_t FElidedTextNext = 0;
    bool FTextCut = false;
    QString FLastDrawnText;
    // The font of the last text drawn and what it was made from.
    QFont FTextFont;
    std::string FTextFontName;
    int32_t FTextFontPixels = 0;
    int32_t FTextFontStyle = -1;

    std::unique_ptr<QPainter> FBitmapCanvas;
    std::unique_ptr<QPainter> FOverlayCanvas;
    // Where the overlay may hold pixels: all it was drawn on since it was last cleared.
    QRect FOverlayArea;
    qint64 FOverlayKnownKey = 0;
    // The base's cache key when last combined (any later write changes it), and whether it was
    // opaque then.
    qint64 FCombinedBaseKey = 0;
    bool FBaseOpaque = false;
    // The base is opaque by the way it was drawn: cleared to an opaque colour, then drawn only
    // through this class or a painter that keeps it opaque; its key after the last such write.
    bool FBaseOpaqueKnown = false;
    qint64 FBaseTrackedKey = 0;
    // The combined layer is the base; the base's own pixels under the overlay's area.
    bool FCombinedIsBase = false;
    QRect FPatchArea;
    QImage FPatchBackup;
    // What the own combined layer holds: its cache key (which any other write changes), the
    // window's colour and where the overlay went; and the overlay's key when last combined.
    bool FCombinedValid = false;
    qint64 FCombinedKey = 0;
    qint64 FCombinedOverlayKey = 0;
    bool FCombinedWindowKnown = false;
    TColor FCombinedWindowColor = clNone;
    QRgb FCombinedWindowPixel = 0;
    QRect FCombinedOverlayArea;
};

// Placement of a widget among its siblings, as the design's controls place themselves.
//
// Alignment shares the parent's client area among its visible aligned children in creation
// order: first every top-aligned child takes a strip at the top, then the bottom, left and right
// ones, and the client-aligned ones take what is left. A child's border spacing (Around added to
// each side) keeps it that far from the strip's edges and from its neighbours, and alignment wins
// over the child's own left and top. Children that are not aligned follow their anchors when the
// parent's size changes: anchored left and right they stretch, anchored right (or bottom) only
// they keep their distance to that edge. Works for any QWidget; the controls of the kit place
// themselves through SetBounds, the one rule for their bounds.
enum TAnchorKind : int { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = int;
constexpr TAnchors DefaultAnchors = akLeft | akTop;

struct TControlBorderSpacing {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Around = 0;
    bool operator==(const TControlBorderSpacing&) const = default;
};

TAlign ControlAlign(const QWidget& control);
void SetControlAlign(QWidget& control, TAlign align);
TAnchors ControlAnchors(const QWidget& control);
void SetControlAnchors(QWidget& control, TAnchors anchors);
TControlBorderSpacing ControlBorderSpacing(const QWidget& control);
void SetControlBorderSpacing(QWidget& control, const TControlBorderSpacing& spacing);
// Places the aligned and anchored children of `parent`. Runs on its own when the parent is
// resized (a hidden parent's resize reaches it when shown) or a child's placement changes.
void AlignControls(QWidget& parent);

// A control that tracks hover and keyboard focus and turns Return or Space into its action.
class TCustomBrelvoControl : public QWidget {
    Q_OBJECT

public:
    explicit TCustomBrelvoControl(QWidget* parent = nullptr);
    ~TCustomBrelvoControl() override;

    bool Hovered() const { return FHovered; }
    TAlign Align() const { return ControlAlign(*this); }
    void SetAlign(TAlign value) { SetControlAlign(*this, value); }
    TAnchors Anchors() const { return ControlAnchors(*this); }
    void SetAnchors(TAnchors value) { SetControlAnchors(*this, value); }
    TControlBorderSpacing BorderSpacing() const { return ControlBorderSpacing(*this); }
    void SetBorderSpacing(const TControlBorderSpacing& value) {
        SetControlBorderSpacing(*this, value);
    }
    // The one rule for the control's bounds (logical pixels): every change of bounds ends here,
    // also those Qt makes (resize, setGeometry, layouts), which are sent through it afterwards.
    // Descendants that keep a rule (a square, a fixed height) replace it and call the inherited
    // one with the values they accept.
    virtual void SetBounds(int left, int top, int width, int height);

    // The control's main action (Return, Space); nothing in the base.
    virtual void PerformAction() {}
    // The control gained the mouse or the keyboard focus.
    virtual void DoGetFocusOrHover() {}
    // The control lost the keyboard focus while the mouse is not over it.
    virtual void DoLooseFocusOrHover() {}

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // True once destruction has begun; event handlers then do nothing.
    bool FDestroying = false;

private:
    // Sends bounds that Qt set directly through SetBounds.
    void KeepBoundsRule();

    bool FHovered = false;
    bool FInSetBounds = false;
};

// Class descriptor of a custom-drawn control: its class-level queries.
class TCustomBrelvoBGRAControlClass : public TClassDescriptor {
public:
    std::string ClassName() const override { return "TCustomBrelvoBGRAControl"; }
    // The renderer class of this control kind.
    virtual const TBrelvo3ControlBitmapCreatorClass& GetBitmapCreatorClass() const = 0;
    // Whether the control kind has its own vertical scroll bar.
    virtual bool IsScrolling() const { return false; }

protected:
    bool IsAncestorOf(const TClassDescriptor& descendant) const override {
        return dynamic_cast<const TCustomBrelvoBGRAControlClass*>(&descendant) != nullptr;
    }
};

// The descriptor of a control kind drawn by renderer class TCreator. TControl names the control
// class (its ClassName); TBaseClass is the descriptor type of its base control kind, if any.
template <class TCreator, bool Scrolling = false, class TControl = void,
          class TBaseClass = TCustomBrelvoBGRAControlClass>
class TCustomBrelvoBGRAControlClassOf : public TBaseClass {
public:
    std::string ClassName() const override {
        if constexpr (std::is_void_v<TControl>)
            return TBaseClass::ClassName();
        else
            return DemangledClassName(typeid(TControl));
    }
    const TBrelvo3ControlBitmapCreatorClass& GetBitmapCreatorClass() const override {
        return TCreator::Class();
    }
    bool IsScrolling() const override { return Scrolling; }

protected:
    bool IsAncestorOf(const TClassDescriptor& descendant) const override {
        return dynamic_cast<const TCustomBrelvoBGRAControlClassOf*>(&descendant) != nullptr;
    }
};

// A control painted by its renderer's combined layer, optionally with its own scroll bar.
// A control kind passes its class descriptor to the constructor, which creates the renderer.
//
// The widget's geometry is in logical pixels; its renderer works in device pixels (see
// Platform.Gui.Screen.h): the layers are the client size times DevicePixelRatio, ContentHeight
// is in device pixels, and pointer positions go through DevicePoint before a hit test.
class TCustomBrelvoBGRAControl : public TCustomBrelvoControl {
    Q_OBJECT

public:
    TCustomBrelvoBGRAControl(const TCustomBrelvoBGRAControlClass& controlClass,
                             QWidget* parent = nullptr);
    ~TCustomBrelvoBGRAControl() override;

    const TCustomBrelvoBGRAControlClass& ClassType() const { return FClass; }
    TBrelvo3ControlBitmapCreator* BitmapCreator() const { return FBitmapCreator.get(); }
    bool BaseBitmapInvalid() const { return FBaseBitmapInvalid; }
    TBrelvoControlMargins& Margins() { return FMargins; }
    // Height of the whole content of a scrolling control, in device pixels.
    int32_t ContentHeight() const { return FContentHeight; }
    // The own scroll bar, or null when the control kind does not scroll.
    QScrollBar* ScrollBar() const { return FScrollBar; }

    // Marks the base layer for redrawing at the next paint and updates the scroll bar; does not
    // repaint by itself.
    virtual void InvalidateBaseBitmap();
    // Shows or hides the own scroll bar; descendants call it after changing ContentHeight. A
    // hidden bar scrolls nothing; a shown bar keeps its position within the new range.
    void UpdateScrollbar();
    // A top above 65535 is taken as 0.
    void SetBounds(int left, int top, int width, int height) override;
    // Device pixels per logical pixel, the factor between the widget and its renderer.
    double DevicePixelRatio() const;
    // The size of the renderer's layers in device pixels: the client size, or the width x
    // ContentHeight when scrolling; neither side of the client size beyond MaxLayerExtent.
    virtual QSize LayerSize() const;
    static constexpr int MaxLayerExtent = 4096;
    // The first row of the combined layer that shows at the control's top, in device pixels:
    // the scroll position while the bar is shown, else 0.
    virtual int32_t LayerScrollOffset() const;
    // A position in the control (logical, as mouse events give it) in the layers' device pixels,
    // the scroll offset included.
    QPoint DevicePoint(const QPointF& position) const;

    // Copies the per-instance values (design record, runtime record, texts, state) into the
    // renderer; called at the start of every paint, and by companion classes (the table's
    // header line) that draw with the control's renderer.
    virtual void AssignRuntimeProperties() = 0;

protected:
    // The scroll bar moved; `scrollPos` may be changed. The base repaints.
    virtual void DoScroll(TScrollCode scrollCode, int& scrollPos);
    // The paint sequence.
    void Paint(QPainter& canvas);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    int32_t FContentHeight = 0;

    // The height in logical pixels in which an own-scrolling control's content can be read: its
    // height less the bottom band that the button bar's shadow lies over.
    int ScrollViewHeight() const;

private:
    void PlaceScrollBar();
    // Gives the own scroll bar the colours of the window it stands on, once per window colour.
    void ColorScrollBar();
    void ScrollBarAction(int action);
    // Scrolls by a number of logical pixels as the bar's own moves do.
    void ScrollBy(int pixels);

    const TCustomBrelvoBGRAControlClass& FClass;
    std::unique_ptr<TBrelvo3ControlBitmapCreator> FBitmapCreator;
    bool FBaseBitmapInvalid = true;
    TBrelvoControlMargins FMargins;
    QScrollBar* FScrollBar = nullptr;
    int32_t FScrollBarBottomSpacing = 0;
    TColor FScrollBarWindowColor = clNone;
    // Wheel turns below one pixel, kept until they add up.
    double FWheelRemainder = 0;
};
